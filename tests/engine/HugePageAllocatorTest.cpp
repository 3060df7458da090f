// The index's allocator: arrays on either side of a huge page, grown across
// it, copied and freed (under AddressSanitizer a block freed the other way
// than it was allocated is an error), with each large one on a huge-page
// boundary and every element kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "HugePageAllocator.h"

namespace corvala {
namespace {

using Array = std::vector<uint32_t, HugePageAllocator<uint32_t>>;

constexpr std::size_t kPageElements = kHugePageBytes / sizeof(uint32_t);

TEST(HugePageAllocator, ArraysOnEitherSideOfAHugePageKeepTheirElements) {
  const struct {
    const char* name;
    std::size_t elements;
  } cases[] = {
      {"empty", 0},
      {"one element", 1},
      {"one short of a huge page", kPageElements - 1},
      {"one huge page", kPageElements},
      {"a huge page and a bit", kPageElements + 3},
      {"three huge pages", 3 * kPageElements},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Array array(c.elements);
    for (std::size_t i = 0; i < c.elements; ++i) array[i] = static_cast<uint32_t>(i * 2654435761u);
    if (c.elements * sizeof(uint32_t) >= kHugePageBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.data()) % kHugePageBytes, 0u);
    }
    // Grown past a huge page from wherever it is: the old block is freed
    // as it was allocated.
    const Array copy = array;
    array.resize(c.elements + kPageElements + 1);
    ASSERT_EQ(copy.size(), c.elements);
    for (std::size_t i = 0; i < c.elements; ++i) {
      ASSERT_EQ(array[i], copy[i]) << i;
      ASSERT_EQ(copy[i], static_cast<uint32_t>(i * 2654435761u)) << i;
    }
    array.clear();
    array.shrink_to_fit();
  }
}

}  // namespace
}  // namespace corvala
