#include "WindowRanker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "DocumentAnalysis.h"
#include "LanguageIdentifier.h"

namespace corvala {

namespace {

constexpr std::size_t kTrigramBytes = 3;

// The norm is kept as an exact integer while every float step would be
// exact, as the document table keeps it.
constexpr uint64_t kExactFloatLimit = uint64_t{1} << 24;

// Trigram hashes are below 2^21 (three bytes, weighted 4096, 64 and 1).
uint32_t Spread(uint32_t hash) { return hash * 0x9E3779B1u; }

// As the index's dense rows are added: 16-bit counts times a count, in
// 32-bit sums, the wider vectors chosen when the processor has them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void AddRow(uint32_t* __restrict sums, const uint16_t* __restrict row, uint32_t count, std::size_t languages) {
  for (std::size_t l = 0; l < languages; ++l) sums[l] += count * row[l];
}

}  // namespace

bool WindowRanker::Prepare(const unsigned char* text, std::size_t length) noexcept {
  try {
    const std::size_t starts = length >= kTrigramBytes ? length - (kTrigramBytes - 1) : 0;
    trigramAt_.resize(starts);
    buckets_.clear();
    std::vector<uint32_t> hashes;
    // Open addressing from hash to distinct trigram, twice the room that
    // the distinct trigrams can take.
    std::size_t capacity = 16;
    while (capacity < 2 * std::min<std::size_t>(starts, std::size_t{1} << 21)) capacity *= 2;
    std::vector<uint32_t> slotHash(capacity, 0);  // 0: empty (no trigram hashes to 0)
    std::vector<uint32_t> slotTrigram(capacity);
    for (std::size_t p = 0; p < starts; ++p) {
      const uint32_t hash = HashTrigramBytes(text + p);
      std::size_t s = Spread(hash) & (capacity - 1);
      while (slotHash[s] != 0 && slotHash[s] != hash) s = (s + 1) & (capacity - 1);
      if (slotHash[s] == 0) {
        slotHash[s] = hash;
        slotTrigram[s] = static_cast<uint32_t>(hashes.size());
        hashes.push_back(hash);
      }
      trigramAt_[p] = slotTrigram[s];
    }
    buckets_.resize(hashes.size());
    for (std::size_t t = 0; t < hashes.size(); ++t) buckets_[t] = index_.buckets_.empty() ? nullptr : index_.Find(hashes[t]);
    counts_.assign(hashes.size(), 0);
    touched_.assign(hashes.size() + 1, 0);  // one past the last, written and not counted
    denseSums_.assign(index_.rowLength_, 0);
    dots_.assign(index_.languages_.size(), 0);
    return true;
  } catch (const std::bad_alloc&) {
    trigramAt_.clear();
    buckets_.clear();
    return false;
  }
}

float WindowRanker::Count(std::size_t from, std::size_t to) noexcept {
  // As the document table counts: a count stops at its limit, and the norm
  // is exact until it reaches 2^24, after which each step rounds to a float.
  bool exactNorm = true;
  uint64_t exact = 0;
  float norm = 0.0f;
  std::size_t touched = 0;
  for (std::size_t p = from; p < to; ++p) {
    const uint32_t trigram = trigramAt_[p];
    const uint32_t before = counts_[trigram];
    if (before == kMaxCount) continue;
    counts_[trigram] = before + 1;
    touched_[touched] = trigram;
    touched += before == 0 ? 1 : 0;
    if (exactNorm) {
      exact += 2 * uint64_t{before} + 1;
      if (exact < kExactFloatLimit) continue;
      exactNorm = false;
      norm = static_cast<float>(exact);
      continue;
    }
    norm = UpdatedNorm(norm, before, before + 1);
  }
  touchedCount_ = touched;
  return exactNorm ? static_cast<float>(exact) : norm;
}

void WindowRanker::Rank(std::size_t begin, std::size_t end, LanguageIDListT& list) noexcept {
  std::memset(&list, 0, sizeof list);
  const std::size_t from = begin;
  const std::size_t to = end >= begin + kTrigramBytes ? end - (kTrigramBytes - 1) : begin;
  const float norm = Count(from, to);
  std::fill(dots_.begin(), dots_.end(), 0);
  uint64_t denseBound = 0;
  const auto flush = [&] {
    for (std::size_t l = 0; l < dots_.size(); ++l) {
      dots_[l] += denseSums_[l];
      denseSums_[l] = 0;
    }
    denseBound = 0;
  };
  for (std::size_t t = 0; t < touchedCount_; ++t) {
    const uint32_t trigram = touched_[t];
    const uint32_t count = counts_[trigram];
    counts_[trigram] = 0;
    const LanguageIndex::Bucket* bucket = buckets_[trigram];
    if (bucket == nullptr) continue;
    if (bucket->dense != 0) {
      const uint64_t largestAddition = uint64_t{count} * kMaxCount;
      if (denseBound + largestAddition > UINT32_MAX) flush();
      denseBound += largestAddition;
      AddRow(denseSums_.data(), &index_.rows_[bucket->begin], count, index_.rowLength_);
      continue;
    }
    const LanguageIndex::Posting* posting = index_.postings_.data() + bucket->begin;
    const LanguageIndex::Posting* const last = index_.postings_.data() + bucket->end;
    for (; posting != last; ++posting) dots_[posting->language] += int64_t{count} * posting->count;
  }
  flush();
  index_.Offer(list, norm, dots_.data());
  SortCandidates(list);
}

const LanguageIndex* IdentifierIndex(void* identifier) noexcept {
  return identifier != nullptr ? static_cast<LanguageIdentifierT*>(identifier)->Index() : nullptr;
}

}  // namespace corvala
