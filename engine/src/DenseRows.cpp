#include "DenseRows.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define CORVALA_DENSE_ROWS_X86 1
#endif

namespace corvala {

namespace {

// Rows handled in one pass over the languages: their sums stay in registers
// for each block of languages, and the weights of pairs are formed once.
constexpr std::size_t kRowsPerPass = 8;

// Counts ahead of the block being added whose loads are asked for early:
// a pass reads several rows side by side, more streams than the
// processor's own prefetching follows.
constexpr std::size_t kPrefetchAhead = 128;

// One pass: `pairs` pairs of narrow rows (two by two in `narrow`, their two
// weights in the halves of `pairWeights`) and `wide` rows of any counts.
struct Pass {
  const WeightedRow* narrow;
  const uint32_t* pairWeights;
  std::size_t pairs;
  const WeightedRow* wide;
  std::size_t wideCount;
};

#ifdef CORVALA_DENSE_ROWS_X86

// Both kinds give 32-bit products in the order of 16-bit interleaving
// within 128-bit halves: `low` holds languages 0-3 and 8-11 of a block of
// 16, `high` 4-7 and 12-15; the halves are exchanged before the sums are
// written.
__attribute__((target("avx2"))) void AddPassAvx2(uint32_t* sums, const Pass& pass, std::size_t length) {
  for (std::size_t j = 0; j < length; j += kDenseRowMultiple) {
    const bool ahead = j + kPrefetchAhead < length;
    __m256i low = _mm256_setzero_si256();
    __m256i high = _mm256_setzero_si256();
    for (std::size_t p = 0; p < pass.pairs; ++p) {
      if (ahead) {
        __builtin_prefetch(pass.narrow[2 * p].row + j + kPrefetchAhead);
        __builtin_prefetch(pass.narrow[2 * p + 1].row + j + kPrefetchAhead);
      }
      const __m256i weight = _mm256_set1_epi32(static_cast<int32_t>(pass.pairWeights[p]));
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pass.narrow[2 * p].row + j));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pass.narrow[2 * p + 1].row + j));
      low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weight));
      high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weight));
    }
    for (std::size_t w = 0; w < pass.wideCount; ++w) {
      if (ahead) __builtin_prefetch(pass.wide[w].row + j + kPrefetchAhead);
      const __m256i weight = _mm256_set1_epi16(static_cast<int16_t>(pass.wide[w].weight));
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pass.wide[w].row + j));
      const __m256i productLow = _mm256_mullo_epi16(a, weight);
      const __m256i productHigh = _mm256_mulhi_epu16(a, weight);
      low = _mm256_add_epi32(low, _mm256_unpacklo_epi16(productLow, productHigh));
      high = _mm256_add_epi32(high, _mm256_unpackhi_epi16(productLow, productHigh));
    }
    auto* out = reinterpret_cast<__m256i*>(sums + j);
    _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(low, high, 0x20)));
    _mm256_storeu_si256(out + 1,
                        _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(low, high, 0x31)));
  }
}

// The same with 128-bit vectors (every x86-64 processor has them), 8
// languages a step, where the halves come out in order.
void AddPassSse2(uint32_t* sums, const Pass& pass, std::size_t length) {
  constexpr std::size_t kStep = 8;
  for (std::size_t j = 0; j < length; j += kStep) {
    __m128i low = _mm_setzero_si128();
    __m128i high = _mm_setzero_si128();
    for (std::size_t p = 0; p < pass.pairs; ++p) {
      const __m128i weight = _mm_set1_epi32(static_cast<int32_t>(pass.pairWeights[p]));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pass.narrow[2 * p].row + j));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pass.narrow[2 * p + 1].row + j));
      low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weight));
      high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weight));
    }
    for (std::size_t w = 0; w < pass.wideCount; ++w) {
      const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(pass.wide[w].weight));
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pass.wide[w].row + j));
      const __m128i productLow = _mm_mullo_epi16(a, weight);
      const __m128i productHigh = _mm_mulhi_epu16(a, weight);
      low = _mm_add_epi32(low, _mm_unpacklo_epi16(productLow, productHigh));
      high = _mm_add_epi32(high, _mm_unpackhi_epi16(productLow, productHigh));
    }
    auto* out = reinterpret_cast<__m128i*>(sums + j);
    _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), low));
    _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), high));
  }
}

#endif

void AddPassPlain(uint32_t* sums, const Pass& pass, std::size_t length) {
  for (std::size_t r = 0; r < 2 * pass.pairs; ++r) {
    for (std::size_t l = 0; l < length; ++l) sums[l] += uint32_t{pass.narrow[r].weight} * pass.narrow[r].row[l];
  }
  for (std::size_t r = 0; r < pass.wideCount; ++r) {
    for (std::size_t l = 0; l < length; ++l) sums[l] += uint32_t{pass.wide[r].weight} * pass.wide[r].row[l];
  }
}

void AddPass(DenseRowsKernel kernel, uint32_t* sums, const Pass& pass, std::size_t length) {
  switch (kernel) {
#ifdef CORVALA_DENSE_ROWS_X86
    case DenseRowsKernel::kAvx2:
      AddPassAvx2(sums, pass, length);
      return;
    case DenseRowsKernel::kSse2:
      AddPassSse2(sums, pass, length);
      return;
#endif
    default:
      AddPassPlain(sums, pass, length);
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

void AddRows(uint32_t* sums, const WeightedRow* narrow, std::size_t narrowCount, const WeightedRow* wide,
             std::size_t wideCount, std::size_t length) {
  AddRowsWith(kWidestKernel, sums, narrow, narrowCount, wide, wideCount, length);
}

void AddRowsWith(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* narrow, std::size_t narrowCount,
                 const WeightedRow* wide, std::size_t wideCount, std::size_t length) {
  uint32_t pairWeights[kRowsPerPass / 2];
  // An odd narrow row out goes with the wide ones.
  const std::size_t pairedCount = narrowCount / 2 * 2;
  std::size_t n = 0;
  std::size_t w = 0;
  while (n < pairedCount || w < wideCount) {
    Pass pass{narrow + n, pairWeights, 0, wide + w, 0};
    const std::size_t pairs = std::min((pairedCount - n) / 2, kRowsPerPass / 2);
    for (std::size_t p = 0; p < pairs; ++p) {
      pairWeights[p] = uint32_t{narrow[n + 2 * p].weight} | uint32_t{narrow[n + 2 * p + 1].weight} << 16;
    }
    pass.pairs = pairs;
    n += 2 * pairs;
    pass.wideCount = std::min(wideCount - w, kRowsPerPass - 2 * pairs);
    w += pass.wideCount;
    AddPass(kernel, sums, pass, length);
  }
  if (pairedCount != narrowCount) {
    const Pass last{nullptr, nullptr, 0, narrow + pairedCount, 1};
    AddPass(kernel, sums, last, length);
  }
}

}  // namespace corvala
