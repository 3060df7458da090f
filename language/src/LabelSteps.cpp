#include "LabelSteps.h"

#include <algorithm>
#include <cmath>

#include "Processor.h"

namespace corvala::language {

namespace {

uint32_t FirstLargest(const std::vector<double>& values) {
  return static_cast<uint32_t>(std::max_element(values.begin(), values.end()) - values.begin());
}

}  // namespace

// Four chains find the first largest of their own values; the largest of
// theirs, the earliest of equals, is then the first largest of all. A value
// that is not a number never takes the lead, as in the plain search, unless
// it comes first: a chain that starts with one would pass over the rest of
// its values, so the plain search decides then.
uint32_t LeadingLabel(const std::vector<double>& values, LabelKernel kernel) {
  constexpr uint32_t kChains = 4;
  const auto count = static_cast<uint32_t>(values.size());
  if (kernel == LabelKernel::kPlain || count < 2 * kChains) return FirstLargest(values);
  double best[kChains];
  uint32_t at[kChains];
  for (uint32_t j = 0; j < kChains; ++j) {
    if (std::isnan(values[j])) return FirstLargest(values);
    best[j] = values[j];
    at[j] = j;
  }
  uint32_t i = kChains;
  for (; i + kChains <= count; i += kChains) {
    for (uint32_t j = 0; j < kChains; ++j) {
      const double value = values[i + j];
      if (best[j] < value) {
        best[j] = value;
        at[j] = i + j;
      }
    }
  }
  for (; i < count; ++i) {
    const double value = values[i];
    if (best[0] < value) {
      best[0] = value;
      at[0] = i;
    }
  }
  uint32_t leader = 0;
  for (uint32_t j = 1; j < kChains; ++j) {
    if (best[leader] < best[j] || (best[leader] == best[j] && at[j] < at[leader])) leader = j;
  }
  return at[leader];
}

namespace {

// Each label as it is: where it came from, and its total from there.
void StepLabelsPlain(const double* before, const double* gained, double* after, uint32_t* cameFrom, uint32_t k,
                     uint32_t leader, double switched) {
  for (uint32_t l = 0; l < k; ++l) {
    const uint32_t came = switched > before[l] ? leader : l;
    after[l] = (came != l ? switched : before[l]) + gained[l];
    cameFrom[l] = came;
  }
}

// From label `from` on, in one pass without branches: a label that switches
// takes the switched total, and the leader, which may seem to switch from
// itself when a switch costs nothing, is set apart after the pass.
void StepLabelsFrom(const double* before, const double* gained, double* after, uint32_t* cameFrom, uint32_t k,
                    uint32_t leader, double switched, uint32_t from) {
  for (uint32_t l = from; l < k; ++l) {
    const bool switches = switched > before[l];
    after[l] = (switches ? switched : before[l]) + gained[l];
    cameFrom[l] = switches ? leader : l;
  }
  after[leader] = before[leader] + gained[leader];
  cameFrom[leader] = leader;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same, four labels at a time.
__attribute__((target("avx2"))) void StepLabelsAvx2(const double* before, const double* gained, double* after,
                                                    uint32_t* cameFrom, uint32_t k, uint32_t leader,
                                                    double switched) {
  const __m256d switchedTotals = _mm256_set1_pd(switched);
  const __m128i leaders = _mm_set1_epi32(static_cast<int32_t>(leader));
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 0, 0, 0);
  __m128i labels = _mm_setr_epi32(0, 1, 2, 3);
  uint32_t l = 0;
  for (; l + 4 <= k; l += 4) {
    const __m256d totals = _mm256_loadu_pd(before + l);
    const __m256d switches = _mm256_cmp_pd(switchedTotals, totals, _CMP_GT_OQ);  // false where not a number, as >
    const __m256d chosen = _mm256_blendv_pd(totals, switchedTotals, switches);
    _mm256_storeu_pd(after + l, _mm256_add_pd(chosen, _mm256_loadu_pd(gained + l)));
    const __m128i switchLanes =
        _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(switches), lowHalves));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cameFrom + l), _mm_blendv_epi8(labels, leaders, switchLanes));
    labels = _mm_add_epi32(labels, _mm_set1_epi32(4));
  }
  StepLabelsFrom(before, gained, after, cameFrom, k, leader, switched, l);
}

const bool kHasAvx2 = ProcessorHasAvx2();
#endif

}  // namespace

void StepLabels(const double* before, const double* gained, double* after, uint32_t* cameFrom, uint32_t k,
                uint32_t leader, double switched, LabelKernel kernel) {
  if (kernel == LabelKernel::kPlain) {
    StepLabelsPlain(before, gained, after, cameFrom, k, leader, switched);
    return;
  }
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHasAvx2) {
    StepLabelsAvx2(before, gained, after, cameFrom, k, leader, switched);
    return;
  }
#endif
  StepLabelsFrom(before, gained, after, cameFrom, k, leader, switched, 0);
}

}  // namespace corvala::language
