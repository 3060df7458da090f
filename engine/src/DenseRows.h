// Adding the index's dense rows (a 16-bit count per language) into 32-bit
// sums, each row weighted by the document's count of its trigram.
//
// The vector kernels multiply with a 16-bit multiply-add, which takes
// signed values: a row's counts are read with their top bit flipped (each
// count less 32768, which always fits), and the weight, at most 15 bits,
// stands in one half of each 32-bit lane with 0 in the other, so that one
// multiply-add gives the products of the even languages and another those
// of the odd ones. No count is widened and no two rows are interleaved.
// Each product is then 32768 * weight short, and that much for the rows of
// a pass is added to every sum once. The sums wrap around 2^32 on the way
// and come out exact, as the caller keeps every true sum below 2^32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvala {

// Rows are padded to a multiple of this many counts (with zeros), so that
// the kernels run in whole vector steps.
inline constexpr std::size_t kDenseRowMultiple = 16;

struct WeightedRow {
  const uint16_t* row;  // `length` counts
  uint16_t weight;
};

// sums[l] += weight * row[l] for each row and each l < length (a multiple of
// kDenseRowMultiple). Counts and weights may be any 16-bit values.
void AddRows(uint32_t* sums, const WeightedRow* rows, std::size_t count, std::size_t length);

// The ways AddRows can add: one product at a time, or with the x86-64
// vector instructions. AddRows takes the widest the processor runs; the
// others are reachable here so that every kernel shipped can be checked
// against the plain one on any machine that runs it.
enum class DenseRowsKernel { kPlain, kSse2, kAvx2 };

// The kernels this build and processor can run, kPlain first.
std::vector<DenseRowsKernel> RunnableDenseRowsKernels();

// AddRows with the given kernel, which must be runnable.
void AddRowsWith(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t count,
                 std::size_t length);

}  // namespace corvala
