// Adding the index's dense rows (a 16-bit count per language) into 32-bit
// sums, each row weighted by the document's count of its trigram.
//
// The vector kernels multiply with a 16-bit multiply-add, which takes
// signed values, so a row keeps each count with its top bit flipped: the
// count less 32768 as a signed value, which always fits and which the
// multiply-add takes as it is. The weight, at most 15 bits, stands in one
// half of each 32-bit lane with 0 in the other, so that one multiply-add
// gives the products of a block's even languages and another those of its
// odd ones; each block's sums are kept in that order, even languages first.
// No count is widened, no two rows are interleaved, and no sums are
// reordered while rows are added. Each product is then 32768 * weight short,
// the same for every sum: the kernels return that amount, for the caller to
// add once when it reads the sums. The sums wrap around 2^32 on the way and
// come out exact, as the caller keeps every true sum below 2^32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvala {

// Rows are padded to a multiple of this many counts (with zeros), so that
// the kernels run in whole vector steps.
inline constexpr std::size_t kDenseRowMultiple = 16;

// A count as a row keeps it, and back (the same flip both ways).
constexpr uint16_t FlipDenseCount(uint16_t count) { return static_cast<uint16_t>(count ^ 0x8000u); }

struct WeightedRow {
  const uint16_t* row;  // `length` counts, each as FlipDenseCount leaves it
  uint16_t weight;
};

// Where the kernels keep language l's sum: each block of kDenseRowMultiple
// sums holds its block's even languages first, then its odd ones.
constexpr std::size_t DenseSumSlot(std::size_t language) {
  return (language & ~(kDenseRowMultiple - 1)) + (language & 1) * (kDenseRowMultiple / 2) +
         (language & (kDenseRowMultiple - 1)) / 2;
}

// sums[DenseSumSlot(l)] += weight * count of row l, for each row and each
// l < length (a multiple of kDenseRowMultiple), less an amount that is the
// same for every sum and is returned: each true sum is the kept one plus
// that amount, modulo 2^32. Counts and weights may be any 16-bit values.
uint32_t AddRows(uint32_t* sums, const WeightedRow* rows, std::size_t count, std::size_t length);

// The ways AddRows can add: one product at a time, or with the x86-64
// vector instructions (AVX-VNNI's multiply-add that adds into the sums
// where the processor has it). AddRows takes the widest the processor runs;
// the others are reachable here so that every kernel shipped can be checked
// against the plain one on any machine that runs it.
enum class DenseRowsKernel { kPlain, kSse2, kAvx2, kAvxVnni };

// The kernels this build and processor can run, kPlain first.
std::vector<DenseRowsKernel> RunnableDenseRowsKernels();

// AddRows with the given kernel, which must be runnable.
uint32_t AddRowsWith(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t count,
                     std::size_t length);

}  // namespace corvala
