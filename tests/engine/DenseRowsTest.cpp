// Every dense-row kernel this machine runs against sums formed one product
// at a time: one row and more rows than one pass holds, rows longer than the
// kernels' look-ahead and a row of a single vector step, and counts and
// weights on both sides of the signed 16-bit limit that the kernels' multiply
// takes (weights above it are split), up to a row that alone brings a sum to
// within a product of 2^32. Each kernel's sums are read back as the index
// reads them: in the kernels' order, plus the amount the kernel returns.
// AddRows picks the widest kernel, so on a processor with AVX2 the SSE2
// kernel (and without AVX-VNNI the AVX2 one) runs only here.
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
  std::size_t rowCount;
  std::size_t length;
  uint16_t largestCount;
  uint16_t largestWeight;  // of the first row; the others weigh less
};

std::string KernelName(DenseRowsKernel kernel) {
  switch (kernel) {
    case DenseRowsKernel::kPlain:
      return "plain";
    case DenseRowsKernel::kSse2:
      return "SSE2";
    case DenseRowsKernel::kAvx2:
      return "AVX2";
    case DenseRowsKernel::kAvxVnni:
      return "AVX-VNNI";
  }
  return "unknown";
}

TEST(DenseRows, EveryKernelAddsWhatOneProductAtATimeAdds) {
  const RowsCase cases[] = {
      {"one row of one step", 1, kDenseRowMultiple, 65535, 1},
      {"counts and weights within 15 bits", 7, 64, 32767, 32767},
      {"counts past 15 bits", 5, 48, 65535, 255},
      {"a weight just past 15 bits", 3, 32, 65535, 32768},
      {"more rows than a pass holds", 19, 512, 65535, 255},
      {"rows past the look-ahead", 16, 1024, 40000, 100},
      {"one row at 65535 times 65535", 1, 32, 65535, 65535},
  };
  for (const DenseRowsKernel kernel : RunnableDenseRowsKernels()) {
    for (const RowsCase& c : cases) {
      SCOPED_TRACE(KernelName(kernel) + ": " + c.name);
      std::mt19937 random(static_cast<uint32_t>(c.rowCount * 131 + c.length));
      std::vector<std::vector<uint16_t>> counts(c.rowCount, std::vector<uint16_t>(c.length));
      std::vector<std::vector<uint16_t>> kept(c.rowCount);  // as a row keeps its counts
      std::vector<WeightedRow> rows;
      std::uniform_int_distribution<uint32_t> count(0, c.largestCount);
      for (std::size_t r = 0; r < c.rowCount; ++r) {
        for (uint16_t& value : counts[r]) value = static_cast<uint16_t>(count(random));
        // The limit itself, and 0, at both ends of a row.
        counts[r].front() = c.largestCount;
        counts[r].back() = static_cast<uint16_t>(r % 2 == 0 ? c.largestCount : 0);
        // The others small enough that every sum stays below 2^32, as the
        // index keeps it.
        const uint16_t weight = r == 0 ? c.largestWeight : static_cast<uint16_t>(1 + random() % 100);
        for (const uint16_t value : counts[r]) kept[r].push_back(FlipDenseCount(value));
        rows.push_back({kept[r].data(), weight});
      }
      std::vector<uint32_t> expected(c.length, 7);
      for (std::size_t r = 0; r < c.rowCount; ++r) {
        for (std::size_t l = 0; l < c.length; ++l) expected[l] += uint32_t{rows[r].weight} * counts[r][l];
      }
      std::vector<uint32_t> sums(c.length, 7);
      const uint32_t lacking = AddRowsWith(kernel, sums.data(), rows.data(), rows.size(), c.length);
      std::vector<uint32_t> added(c.length);
      for (std::size_t l = 0; l < c.length; ++l) added[l] = sums[DenseSumSlot(l)] + lacking;
      EXPECT_EQ(expected, added);
    }
  }
}

}  // namespace
}  // namespace corvala
