// Adding the index's dense rows (a 16-bit count per language) into 32-bit
// sums, each row weighted by the document's count of its trigram.
//
// Rows whose counts and weight all fit 15 bits are added two at a time by a
// 16-bit multiply-add (each 32-bit lane takes a * weightA + b * weightB,
// which stays below 2^31); any other row by a widening 16-bit multiply. The
// sums of a group of rows are held in registers and written once per block
// of languages. Both give the same integer sums as adding one product
// at a time; the caller keeps every sum below 2^32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvala {

// Rows are padded to a multiple of this many counts (with zeros), so that
// the kernels run in whole vector steps.
inline constexpr std::size_t kDenseRowMultiple = 16;

// The largest count or weight a row may hold to be added in pairs.
inline constexpr uint32_t kNarrowCountLimit = 32767;

struct WeightedRow {
  const uint16_t* row;  // `length` counts
  uint16_t weight;
};

// sums[l] += weight * row[l] for each row and each l < length (a multiple of
// kDenseRowMultiple). The rows in `narrow` must have every count and their
// weight at most kNarrowCountLimit; those in `wide` may hold any counts.
void AddRows(uint32_t* sums, const WeightedRow* narrow, std::size_t narrowCount, const WeightedRow* wide,
             std::size_t wideCount, std::size_t length);

// The ways AddRows can add: one product at a time, or with the x86-64
// vector instructions. AddRows takes the widest the processor runs; the
// others are reachable here so that every kernel shipped can be checked
// against the plain one on any machine that runs it.
enum class DenseRowsKernel { kPlain, kSse2, kAvx2 };

// The kernels this build and processor can run, kPlain first.
std::vector<DenseRowsKernel> RunnableDenseRowsKernels();

// AddRows with the given kernel, which must be runnable.
void AddRowsWith(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* narrow, std::size_t narrowCount,
                 const WeightedRow* wide, std::size_t wideCount, std::size_t length);

}  // namespace corvala
