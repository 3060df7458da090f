#include "DenseRows.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CORVALA_DENSE_ROWS_X86 1
#endif

namespace corvala {

namespace {

// Rows handled in one pass over the languages: their sums stay in registers
// for each block of languages, and their weights are formed once.
constexpr std::size_t kRowsPerPass = 8;

// The largest weight a multiply-add takes (a signed 16-bit value); a larger
// one is split into parts no larger.
constexpr uint16_t kLargestWeight = 32767;

// Counts ahead of the block being added whose loads are asked for early:
// a pass reads several rows side by side, more streams than the
// processor's own prefetching follows.
constexpr std::size_t kPrefetchAhead = 128;

// What each product of a pass's rows lacks, summed: the counts are read as
// count - 32768 (modulo 2^32, as the sums are).
template <std::size_t kRows>
uint32_t Shortfall(const WeightedRow* rows) {
  uint32_t shortfall = 0;
  for (std::size_t r = 0; r < kRows; ++r) shortfall += uint32_t{rows[r].weight} << 15;
  return shortfall;
}

#ifdef CORVALA_DENSE_ROWS_X86

// 16 languages a step. The even products land in `even` (languages 0, 2,
// ..., 14) and the odd ones in `odd`; interleaving their 32-bit lanes gives
// languages 0-3 and 8-11 in `low`, 4-7 and 12-15 in `high`, whose 128-bit
// halves are exchanged before the sums are written.
template <std::size_t kRows>
__attribute__((target("avx2"))) void AddPassAvx2(uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  constexpr std::size_t kStep = 16;
  const uint16_t* row[kRows];
  __m256i evenWeight[kRows];
  __m256i oddWeight[kRows];
  for (std::size_t r = 0; r < kRows; ++r) {
    row[r] = rows[r].row;
    evenWeight[r] = _mm256_set1_epi32(static_cast<int32_t>(rows[r].weight));
    oddWeight[r] = _mm256_set1_epi32(static_cast<int32_t>(uint32_t{rows[r].weight} << 16));
  }
  const __m256i topBit = _mm256_set1_epi16(static_cast<int16_t>(0x8000));
  const __m256i shortfall = _mm256_set1_epi32(static_cast<int32_t>(Shortfall<kRows>(rows)));
  for (std::size_t j = 0; j < length; j += kStep) {
    // One early load per 64-byte line, every other step.
    const bool ahead = j % (2 * kStep) == 0 && j + kPrefetchAhead < length;
    __m256i even = _mm256_setzero_si256();
    __m256i odd = _mm256_setzero_si256();
    for (std::size_t r = 0; r < kRows; ++r) {
      if (ahead) __builtin_prefetch(row[r] + j + kPrefetchAhead);
      const __m256i counts =
          _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row[r] + j)), topBit);
      even = _mm256_add_epi32(even, _mm256_madd_epi16(counts, evenWeight[r]));
      odd = _mm256_add_epi32(odd, _mm256_madd_epi16(counts, oddWeight[r]));
    }
    const __m256i low = _mm256_add_epi32(_mm256_unpacklo_epi32(even, odd), shortfall);
    const __m256i high = _mm256_add_epi32(_mm256_unpackhi_epi32(even, odd), shortfall);
    auto* out = reinterpret_cast<__m256i*>(sums + j);
    _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(low, high, 0x20)));
    _mm256_storeu_si256(out + 1,
                        _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(low, high, 0x31)));
  }
}

// The same with 128-bit vectors (every x86-64 processor has them), 8
// languages a step, where interleaving gives them in order.
template <std::size_t kRows>
void AddPassSse2(uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  constexpr std::size_t kStep = 8;
  const __m128i topBit = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i shortfall = _mm_set1_epi32(static_cast<int32_t>(Shortfall<kRows>(rows)));
  for (std::size_t j = 0; j < length; j += kStep) {
    __m128i even = _mm_setzero_si128();
    __m128i odd = _mm_setzero_si128();
    for (std::size_t r = 0; r < kRows; ++r) {
      const __m128i counts = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].row + j)), topBit);
      even = _mm_add_epi32(even, _mm_madd_epi16(counts, _mm_set1_epi32(static_cast<int32_t>(rows[r].weight))));
      odd = _mm_add_epi32(
          odd, _mm_madd_epi16(counts, _mm_set1_epi32(static_cast<int32_t>(uint32_t{rows[r].weight} << 16))));
    }
    auto* out = reinterpret_cast<__m128i*>(sums + j);
    _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_add_epi32(_mm_unpacklo_epi32(even, odd), shortfall)));
    _mm_storeu_si128(out + 1,
                     _mm_add_epi32(_mm_loadu_si128(out + 1), _mm_add_epi32(_mm_unpackhi_epi32(even, odd), shortfall)));
  }
}

#endif

template <std::size_t kRows>
void AddPassPlain(uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  for (std::size_t r = 0; r < kRows; ++r) {
    for (std::size_t l = 0; l < length; ++l) sums[l] += uint32_t{rows[r].weight} * rows[r].row[l];
  }
}

template <std::size_t kRows>
void AddPass(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  switch (kernel) {
#ifdef CORVALA_DENSE_ROWS_X86
    case DenseRowsKernel::kAvx2:
      AddPassAvx2<kRows>(sums, rows, length);
      return;
    case DenseRowsKernel::kSse2:
      AddPassSse2<kRows>(sums, rows, length);
      return;
#endif
    default:
      AddPassPlain<kRows>(sums, rows, length);
  }
}

// A pass of `count` rows (1 to kRowsPerPass), each kernel compiled for each
// number so that the rows' weights and addresses stay in registers.
void AddPassOf(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t count,
               std::size_t length) {
  static_assert(kRowsPerPass == 8);
  switch (count) {
    case 1: return AddPass<1>(kernel, sums, rows, length);
    case 2: return AddPass<2>(kernel, sums, rows, length);
    case 3: return AddPass<3>(kernel, sums, rows, length);
    case 4: return AddPass<4>(kernel, sums, rows, length);
    case 5: return AddPass<5>(kernel, sums, rows, length);
    case 6: return AddPass<6>(kernel, sums, rows, length);
    case 7: return AddPass<7>(kernel, sums, rows, length);
    default: return AddPass<8>(kernel, sums, rows, length);
  }
}

DenseRowsKernel WidestKernel() {
#ifdef CORVALA_DENSE_ROWS_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? DenseRowsKernel::kAvx2 : DenseRowsKernel::kSse2;
#else
  return DenseRowsKernel::kPlain;
#endif
}

const DenseRowsKernel kWidestKernel = WidestKernel();

}  // namespace

std::vector<DenseRowsKernel> RunnableDenseRowsKernels() {
  std::vector<DenseRowsKernel> kernels{DenseRowsKernel::kPlain};
  if (kWidestKernel != DenseRowsKernel::kPlain) kernels.push_back(DenseRowsKernel::kSse2);
  if (kWidestKernel == DenseRowsKernel::kAvx2) kernels.push_back(DenseRowsKernel::kAvx2);
  return kernels;
}

void AddRows(uint32_t* sums, const WeightedRow* rows, std::size_t count, std::size_t length) {
  AddRowsWith(kWidestKernel, sums, rows, count, length);
}

void AddRowsWith(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t count,
                 std::size_t length) {
  WeightedRow pass[kRowsPerPass];
  std::size_t filled = 0;
  for (std::size_t r = 0; r < count; ++r) {
    // A weight above 15 bits (a trigram counted that often in one document)
    // goes in as parts that fit.
    for (uint32_t rest = rows[r].weight; rest != 0;) {
      const uint16_t part = static_cast<uint16_t>(std::min<uint32_t>(rest, kLargestWeight));
      pass[filled++] = {rows[r].row, part};
      rest -= part;
      if (filled == kRowsPerPass) {
        AddPassOf(kernel, sums, pass, filled, length);
        filled = 0;
      }
    }
  }
  if (filled != 0) AddPassOf(kernel, sums, pass, filled, length);
}

}  // namespace corvala
