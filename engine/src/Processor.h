// What the processor that runs the code can do, where kernels are chosen at
// run time (each keeps a plain form for processors without them), and the
// vector steps that several kernels share.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace corvala {

// Whether the processor has AVX2 (false off x86-64). It may be asked while
// libraries load: the feature table is set up first.
inline bool ProcessorHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
// Dot products from 0 to below 2^52, one in each 64-bit lane, as doubles:
// by their bits, exactly (the processor has no instruction for it before
// AVX-512).
__attribute__((target("avx2"))) inline __m256d SmallDotsAsDoubles(__m256i dots) {
  const __m256i magicBits = _mm256_set1_epi64x(0x4330000000000000);  // the double 2^52
  return _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(dots, magicBits)), _mm256_castsi256_pd(magicBits));
}

// Four score estimates, dot * inverseRoot * factor, each the double that
// the plain loop forms, from dot products below 2^52.
__attribute__((target("avx2"))) inline __m256d EstimatesOfFour(__m256i dots, const double* inverseRoots,
                                                              __m256d factors) {
  return _mm256_mul_pd(_mm256_mul_pd(SmallDotsAsDoubles(dots), _mm256_loadu_pd(inverseRoots)), factors);
}
#endif

}  // namespace corvala
