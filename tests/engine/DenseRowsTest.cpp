// Every dense-row kernel this machine runs against sums formed one product
// at a time: rows in pairs and odd ones out, more rows than one pass holds,
// rows longer than the kernels' look-ahead, and counts and weights at the
// limits (15 bits for the paired rows, 16 for the others, and one row that
// alone brings a sum to within a product of 2^32). AddRows picks the widest
// kernel, so on a processor with AVX2 the SSE2 kernel runs only here.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "DenseRows.h"

namespace corvala {
namespace {

struct RowsCase {
  const char* name;
  std::size_t narrowCount;
  std::size_t wideCount;
  std::size_t length;
  uint16_t largestCount;   // of the wide rows (narrow rows stay within kNarrowCountLimit)
  uint16_t largestWeight;  // of the wide rows
};

std::string KernelName(DenseRowsKernel kernel) {
  switch (kernel) {
    case DenseRowsKernel::kPlain:
      return "plain";
    case DenseRowsKernel::kSse2:
      return "SSE2";
    case DenseRowsKernel::kAvx2:
      return "AVX2";
  }
  return "unknown";
}

TEST(DenseRows, EveryKernelAddsWhatOneProductAtATimeAdds) {
  const RowsCase cases[] = {
      {"one pair", 2, 0, kDenseRowMultiple, 0, 0},
      {"a narrow row alone", 1, 0, kDenseRowMultiple, 0, 0},
      {"pairs and an odd narrow row", 7, 0, 64, 0, 0},
      {"wide rows alone", 0, 5, 48, 65535, 255},
      {"more rows than a pass holds", 13, 11, 512, 65535, 255},
      {"rows past the look-ahead", 8, 8, 1024, 40000, 100},
      {"one wide row at 65535 times 65535", 0, 1, 32, 65535, 65535},
  };
  for (const DenseRowsKernel kernel : RunnableDenseRowsKernels()) {
    for (const RowsCase& c : cases) {
      SCOPED_TRACE(KernelName(kernel) + ": " + c.name);
      std::mt19937 random(static_cast<uint32_t>(c.narrowCount * 131 + c.wideCount * 7 + c.length));
      const std::size_t rowCount = c.narrowCount + c.wideCount;
      std::vector<std::vector<uint16_t>> counts(rowCount, std::vector<uint16_t>(c.length));
      std::vector<WeightedRow> narrow;
      std::vector<WeightedRow> wide;
      for (std::size_t r = 0; r < rowCount; ++r) {
        const bool isNarrow = r < c.narrowCount;
        const uint32_t largest = isNarrow ? kNarrowCountLimit : c.largestCount;
        std::uniform_int_distribution<uint32_t> count(0, largest);
        for (uint16_t& value : counts[r]) value = static_cast<uint16_t>(count(random));
        // The limits themselves, at both ends of a row.
        counts[r].front() = static_cast<uint16_t>(largest);
        counts[r].back() = static_cast<uint16_t>(largest);
        // The first pair at the limit; the others small enough that every
        // sum stays below 2^32, as the index keeps it.
        const uint16_t weight =
            isNarrow ? static_cast<uint16_t>(r < 2 ? kNarrowCountLimit : 1 + random() % 1000) : c.largestWeight;
        (isNarrow ? narrow : wide).push_back({counts[r].data(), weight});
      }
      std::vector<uint32_t> expected(c.length, 7);
      for (const auto* rows : {&narrow, &wide}) {
        for (const WeightedRow& row : *rows) {
          for (std::size_t l = 0; l < c.length; ++l) expected[l] += uint32_t{row.weight} * row.row[l];
        }
      }
      std::vector<uint32_t> sums(c.length, 7);
      AddRowsWith(kernel, sums.data(), narrow.data(), narrow.size(), wide.data(), wide.size(), c.length);
      EXPECT_EQ(expected, sums);
    }
  }
}

}  // namespace
}  // namespace corvala
