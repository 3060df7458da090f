#include "DenseRows.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define CORVALA_DENSE_ROWS_X86 1
#endif

#include "Processor.h"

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

#ifdef CORVALA_DENSE_ROWS_X86

// 16 languages a step: the even languages' products land in one vector,
// the odd ones' in another, each added to its half of the block's sums.
// The rows' weights, twice: in the even and in the odd halves of the lanes.
template <std::size_t kRows>
struct PassWeights {
  __m256i even[kRows];
  __m256i odd[kRows];
};

template <std::size_t kRows>
__attribute__((target("avx2"))) PassWeights<kRows> WeightsOf(const WeightedRow* rows) {
  PassWeights<kRows> weights;
  for (std::size_t r = 0; r < kRows; ++r) {
    weights.even[r] = _mm256_set1_epi32(static_cast<int32_t>(rows[r].weight));
    weights.odd[r] = _mm256_set1_epi32(static_cast<int32_t>(uint32_t{rows[r].weight} << 16));
  }
  return weights;
}

// One early load per 64-byte line, every other step.
inline bool PrefetchStep(std::size_t j, std::size_t length) {
  return j % 32 == 0 && j + kPrefetchAhead < length;
}

template <std::size_t kRows>
__attribute__((target("avx2"))) void AddPassAvx2(uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  const PassWeights<kRows> weights = WeightsOf<kRows>(rows);
  for (std::size_t j = 0; j < length; j += 16) {
    const bool ahead = PrefetchStep(j, length);
    auto* out = reinterpret_cast<__m256i*>(sums + j);
    __m256i even = _mm256_loadu_si256(out);
    __m256i odd = _mm256_loadu_si256(out + 1);
    for (std::size_t r = 0; r < kRows; ++r) {
      if (ahead) __builtin_prefetch(rows[r].row + j + kPrefetchAhead);
      const __m256i counts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r].row + j));
      even = _mm256_add_epi32(even, _mm256_madd_epi16(counts, weights.even[r]));
      odd = _mm256_add_epi32(odd, _mm256_madd_epi16(counts, weights.odd[r]));
    }
    _mm256_storeu_si256(out, even);
    _mm256_storeu_si256(out + 1, odd);
  }
}

// The same where one instruction multiplies and adds into the sums.
template <std::size_t kRows>
__attribute__((target("avx2,avxvnni"))) void AddPassAvxVnni(uint32_t* sums, const WeightedRow* rows,
                                                             std::size_t length) {
  const PassWeights<kRows> weights = WeightsOf<kRows>(rows);
  for (std::size_t j = 0; j < length; j += 16) {
    const bool ahead = PrefetchStep(j, length);
    auto* out = reinterpret_cast<__m256i*>(sums + j);
    __m256i even = _mm256_loadu_si256(out);
    __m256i odd = _mm256_loadu_si256(out + 1);
    for (std::size_t r = 0; r < kRows; ++r) {
      if (ahead) __builtin_prefetch(rows[r].row + j + kPrefetchAhead);
      const __m256i counts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r].row + j));
      even = _mm256_dpwssd_avx_epi32(even, counts, weights.even[r]);
      odd = _mm256_dpwssd_avx_epi32(odd, counts, weights.odd[r]);
    }
    _mm256_storeu_si256(out, even);
    _mm256_storeu_si256(out + 1, odd);
  }
}

// The same with 128-bit vectors (every x86-64 processor has them), 8
// languages a step: the first or second half of a block's even and odd
// languages.
template <std::size_t kRows>
void AddPassSse2(uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  constexpr std::size_t kStep = 8;
  for (std::size_t j = 0; j < length; j += kStep) {
    auto* even = reinterpret_cast<__m128i*>(sums + DenseSumSlot(j));
    auto* odd = reinterpret_cast<__m128i*>(sums + DenseSumSlot(j + 1));
    __m128i evenSum = _mm_loadu_si128(even);
    __m128i oddSum = _mm_loadu_si128(odd);
    for (std::size_t r = 0; r < kRows; ++r) {
      const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[r].row + j));
      evenSum = _mm_add_epi32(evenSum, _mm_madd_epi16(counts, _mm_set1_epi32(static_cast<int32_t>(rows[r].weight))));
      oddSum = _mm_add_epi32(
          oddSum, _mm_madd_epi16(counts, _mm_set1_epi32(static_cast<int32_t>(uint32_t{rows[r].weight} << 16))));
    }
    _mm_storeu_si128(even, evenSum);
    _mm_storeu_si128(odd, oddSum);
  }
}

#endif

template <std::size_t kRows>
void AddPassPlain(uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  for (std::size_t r = 0; r < kRows; ++r) {
    for (std::size_t l = 0; l < length; ++l) {
      sums[DenseSumSlot(l)] += uint32_t{rows[r].weight} * FlipDenseCount(rows[r].row[l]);
    }
  }
}

template <std::size_t kRows>
void AddPass(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t length) {
  switch (kernel) {
#ifdef CORVALA_DENSE_ROWS_X86
    case DenseRowsKernel::kAvxVnni:
      AddPassAvxVnni<kRows>(sums, rows, length);
      return;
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
  if (!ProcessorHasAvx2()) return DenseRowsKernel::kSse2;
  // AVX-VNNI is bit 4 of EAX in CPUID leaf 7, subleaf 1 (the compiler's
  // own test does not know it in every version); its state is AVX2's.
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  const bool vnni = __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) && (eax & (1u << 4)) != 0;
  return vnni ? DenseRowsKernel::kAvxVnni : DenseRowsKernel::kAvx2;
#else
  return DenseRowsKernel::kPlain;
#endif
}

const DenseRowsKernel kWidestKernel = WidestKernel();

}  // namespace

std::vector<DenseRowsKernel> RunnableDenseRowsKernels() {
  std::vector<DenseRowsKernel> kernels{DenseRowsKernel::kPlain};
  if (kWidestKernel != DenseRowsKernel::kPlain) kernels.push_back(DenseRowsKernel::kSse2);
  if (kWidestKernel == DenseRowsKernel::kAvx2 || kWidestKernel == DenseRowsKernel::kAvxVnni) {
    kernels.push_back(DenseRowsKernel::kAvx2);
  }
  if (kWidestKernel == DenseRowsKernel::kAvxVnni) kernels.push_back(DenseRowsKernel::kAvxVnni);
  return kernels;
}

uint32_t AddRows(uint32_t* sums, const WeightedRow* rows, std::size_t count, std::size_t length) {
  return AddRowsWith(kWidestKernel, sums, rows, count, length);
}

uint32_t AddRowsWith(DenseRowsKernel kernel, uint32_t* sums, const WeightedRow* rows, std::size_t count,
                     std::size_t length) {
  // The vector kernels take each count less 32768: each product lacks 32768
  // times its weight.
  const unsigned lackShift = kernel == DenseRowsKernel::kPlain ? 32 : 15;
  uint64_t lacking = 0;
  WeightedRow pass[kRowsPerPass];
  std::size_t filled = 0;
  for (std::size_t r = 0; r < count; ++r) {
    // A weight above 15 bits (a trigram counted that often in one document)
    // goes in as parts that fit.
    for (uint32_t rest = rows[r].weight; rest != 0;) {
      const uint16_t part = static_cast<uint16_t>(std::min<uint32_t>(rest, kLargestWeight));
      pass[filled++] = {rows[r].row, part};
      lacking += (uint64_t{part} << lackShift);
      rest -= part;
      if (filled == kRowsPerPass) {
        AddPassOf(kernel, sums, pass, filled, length);
        filled = 0;
      }
    }
  }
  if (filled != 0) AddPassOf(kernel, sums, pass, filled, length);
  return static_cast<uint32_t>(lacking);
}

}  // namespace corvala
