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
uint32_t Spread(uint32_t hash) { return hash * 0x9E3779B1u; }  // as the index spreads them

// Lookups handled together, as the index batches them: their memory loads
// are issued together.
constexpr std::size_t kBatch = 64;

// A row of 16-bit counts times a window's count, added into 32-bit sums,
// which go into `dots` before any of them could pass 32 bits (`bound`: the
// most that any sum holds). Compiled twice on x86-64, the wider vectors
// chosen when the processor has them (as the index's dense rows are added).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void AddRows(const uint16_t* __restrict rows, const uint32_t* __restrict rowOf, const uint32_t* __restrict touched,
             std::size_t touchedCount, uint32_t* __restrict counts, uint32_t* __restrict sums,
             int64_t* __restrict dots, std::size_t lanes) {
  uint64_t bound = 0;
  for (std::size_t t = 0; t < touchedCount; ++t) {
    const uint32_t trigram = touched[t];
    const uint32_t count = counts[trigram];
    counts[trigram] = 0;
    if (rowOf[trigram] == UINT32_MAX) continue;  // in no language
    const uint64_t largestAddition = uint64_t{count} * kMaxCount;
    if (bound + largestAddition > UINT32_MAX) {
      for (std::size_t l = 0; l < lanes; ++l) {
        dots[l] += sums[l];
        sums[l] = 0;
      }
      bound = 0;
    }
    bound += largestAddition;
    const uint16_t* const row = rows + std::size_t{rowOf[trigram]} * lanes;
    for (std::size_t l = 0; l < lanes; ++l) sums[l] += count * row[l];
  }
  for (std::size_t l = 0; l < lanes; ++l) {
    dots[l] += sums[l];
    sums[l] = 0;
  }
}

// The rows of `count` trigrams, one occurrence each, added into 32-bit sums
// (the caller keeps them from passing 32 bits).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void AddTrigramRows(const uint16_t* __restrict rows, const uint32_t* __restrict rowOf,
                    const uint32_t* __restrict trigrams, std::size_t count, uint32_t* __restrict sums,
                    std::size_t lanes) {
  for (std::size_t i = 0; i < count; ++i) {
    const uint32_t row = rowOf[trigrams[i]];
    if (row == UINT32_MAX) continue;
    const uint16_t* const counts = rows + std::size_t{row} * lanes;
    for (std::size_t l = 0; l < lanes; ++l) sums[l] += counts[l];
  }
}

// The index's dense rows, added as AddRows adds rows.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void AddRow(uint32_t* __restrict sums, const uint16_t* __restrict row, uint32_t count, std::size_t lanes) {
  for (std::size_t l = 0; l < lanes; ++l) sums[l] += count * row[l];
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
    // Each distinct trigram looked up once, a batch at a time.
    buckets_.assign(hashes.size(), nullptr);
    if (!index_.buckets_.empty()) {
      const std::size_t mask = index_.buckets_.size() - 1;
      for (std::size_t first = 0; first < hashes.size(); first += kBatch) {
        const std::size_t last = std::min(hashes.size(), first + kBatch);
        for (std::size_t t = first; t < last; ++t) __builtin_prefetch(&index_.buckets_[Spread(hashes[t]) & mask]);
        for (std::size_t t = first; t < last; ++t) buckets_[t] = index_.Find(hashes[t]);
      }
    }
    const std::size_t lanes = index_.rowLength_;
    std::size_t present = 0;
    for (const LanguageIndex::Bucket* bucket : buckets_) present += bucket != nullptr;
    rows_.clear();
    rowOf_.clear();
    if (present * lanes * sizeof(uint16_t) <= rowBytes_) {
      rowOf_.assign(hashes.size(), UINT32_MAX);
      rows_.assign(present * lanes, 0);
      uint32_t next = 0;
      for (std::size_t t = 0; t < hashes.size(); ++t) {
        const LanguageIndex::Bucket* bucket = buckets_[t];
        if (bucket == nullptr) continue;
        uint16_t* const row = rows_.data() + std::size_t{next} * lanes;
        rowOf_[t] = next++;
        if (bucket->dense != 0) {
          std::memcpy(row, &index_.rows_[bucket->begin], lanes * sizeof(uint16_t));
          continue;
        }
        for (uint32_t p = bucket->begin; p < bucket->end; ++p) {
          row[index_.postings_[p].language] = index_.postings_[p].count;
        }
      }
    }
    kept_.clear();
    keptDots_.clear();
    counts_.assign(hashes.size(), 0);
    touched_.assign(hashes.size() + 1, 0);  // one past the last, written and not counted
    sums_.assign(lanes, 0);
    dots_.assign(lanes, 0);
    return true;
  } catch (const std::bad_alloc&) {
    trigramAt_.clear();
    buckets_.clear();
    rows_.clear();
    rowOf_.clear();
    kept_.clear();
    keptDots_.clear();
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

void WindowRanker::Rank(std::size_t begin, std::size_t end, LanguageIDListT& list, bool keep) noexcept {
  std::memset(&list, 0, sizeof list);
  const std::size_t to = end >= begin + kTrigramBytes ? end - (kTrigramBytes - 1) : begin;
  const float norm = Count(begin, to);
  std::fill(dots_.begin(), dots_.end(), 0);
  const auto firstKept = std::lower_bound(kept_.begin(), kept_.end(), begin,
                                          [](const Kept& kept, std::size_t at) { return kept.begin < at; });
  if (!rowOf_.empty() && firstKept != kept_.end() && firstKept->end <= end) {
    for (std::size_t t = 0; t < touchedCount_; ++t) counts_[touched_[t]] = 0;
    AddWithKept(begin, end);
  } else if (!rowOf_.empty()) {
    AddRows(rows_.data(), rowOf_.data(), touched_.data(), touchedCount_, counts_.data(), sums_.data(), dots_.data(),
            sums_.size());
  } else {
    AddIndexRows();
  }
  // A window of at most this many trigrams has every dot product within 32
  // bits.
  constexpr std::size_t kKeptTrigrams = UINT32_MAX / kMaxCount;
  if (keep && !rowOf_.empty() && to - begin <= kKeptTrigrams && (kept_.empty() || begin >= kept_.back().end) &&
      (keptDots_.size() + sums_.size()) * sizeof(uint32_t) <= rowBytes_) {
    bool room = true;
    try {
      if (kept_.size() == kept_.capacity()) kept_.reserve(2 * kept_.size() + 16);
      if (keptDots_.size() + sums_.size() > keptDots_.capacity()) {
        keptDots_.reserve(2 * keptDots_.size() + 16 * sums_.size());
      }
    } catch (const std::bad_alloc&) {
      room = false;  // not kept; the windows holding it add up its trigrams
    }
    if (room) {
      kept_.push_back({begin, end});
      for (std::size_t l = 0; l < sums_.size(); ++l) keptDots_.push_back(static_cast<uint32_t>(dots_[l]));
    }
  }
  index_.Offer(list, norm, dots_.data());
  SortCandidates(list);
}

void WindowRanker::AddWithKept(std::size_t begin, std::size_t end) noexcept {
  const std::size_t lanes = sums_.size();
  const std::size_t to = end >= begin + kTrigramBytes ? end - (kTrigramBytes - 1) : begin;
  uint64_t bound = 0;
  // Makes room in the 32-bit sums for `amount` more in any of them.
  const auto room = [&](uint64_t amount) {
    if (bound + amount <= UINT32_MAX) {
      bound += amount;
      return;
    }
    for (std::size_t l = 0; l < lanes; ++l) {
      dots_[l] += sums_[l];
      sums_[l] = 0;
    }
    bound = amount;
  };
  const auto addTrigrams = [&](std::size_t from, std::size_t until) {
    constexpr std::size_t kChunk = UINT32_MAX / kMaxCount;
    for (std::size_t at = from; at < until; at += kChunk) {
      const std::size_t count = std::min(kChunk, until - at);
      room(uint64_t{count} * kMaxCount);
      AddTrigramRows(rows_.data(), rowOf_.data(), trigramAt_.data() + at, count, sums_.data(), lanes);
    }
  };
  std::size_t at = begin;
  auto kept = std::lower_bound(kept_.begin(), kept_.end(), begin,
                               [](const Kept& k, std::size_t position) { return k.begin < position; });
  for (; kept != kept_.end() && kept->end <= end; ++kept) {
    // The trigrams before it (those that run into it among them), then its own.
    addTrigrams(at, std::min(kept->begin, to));
    const std::size_t trigrams = kept->end - kept->begin >= kTrigramBytes ? kept->end - kept->begin - 2 : 0;
    room(uint64_t{trigrams} * kMaxCount);
    const uint32_t* const dots = keptDots_.data() + static_cast<std::size_t>(kept - kept_.begin()) * lanes;
    for (std::size_t l = 0; l < lanes; ++l) sums_[l] += dots[l];
    at = kept->begin + trigrams;
  }
  addTrigrams(at, to);
  for (std::size_t l = 0; l < lanes; ++l) {
    dots_[l] += sums_[l];
    sums_[l] = 0;
  }
}

void WindowRanker::RankAmong(std::size_t begin, std::size_t end, const std::vector<uint16_t>& positions,
                             LanguageIDListT& list) noexcept {
  std::memset(&list, 0, sizeof list);
  const std::size_t to = end >= begin + kTrigramBytes ? end - (kTrigramBytes - 1) : begin;
  const float norm = Count(begin, to);
  const std::size_t among = std::min(positions.size(), dots_.size());
  std::fill(dots_.begin(), dots_.begin() + static_cast<std::ptrdiff_t>(among), 0);
  for (std::size_t t = 0; t < touchedCount_; ++t) {
    const uint32_t trigram = touched_[t];
    const uint32_t count = counts_[trigram];
    counts_[trigram] = 0;
    for (std::size_t j = 0; j < among; ++j) dots_[j] += int64_t{count} * CountIn(trigram, positions[j]);
  }
  // As the ranking of those languages alone: each offered in turn.
  for (std::size_t j = 0; j < among; ++j) {
    const LanguageIndex::Language& language = index_.languages_[positions[j]];
    AddCandidate(list, CosineScore(dots_[j], norm, language.norm), language.name, language.id);
  }
  SortCandidates(list);
}

uint32_t WindowRanker::CountIn(uint32_t trigram, std::size_t position) const noexcept {
  if (!rowOf_.empty()) {
    const uint32_t row = rowOf_[trigram];
    return row == UINT32_MAX ? 0 : rows_[std::size_t{row} * sums_.size() + position];
  }
  const LanguageIndex::Bucket* bucket = buckets_[trigram];
  if (bucket == nullptr) return 0;
  if (bucket->dense != 0) return index_.rows_[bucket->begin + position];
  for (uint32_t p = bucket->begin; p < bucket->end; ++p) {
    if (index_.postings_[p].language == position) return index_.postings_[p].count;
  }
  return 0;
}

void WindowRanker::AddIndexRows() noexcept {
  uint64_t bound = 0;
  const auto flush = [&] {
    for (std::size_t l = 0; l < sums_.size(); ++l) {
      dots_[l] += sums_[l];
      sums_[l] = 0;
    }
    bound = 0;
  };
  for (std::size_t t = 0; t < touchedCount_; ++t) {
    const uint32_t trigram = touched_[t];
    const uint32_t count = counts_[trigram];
    counts_[trigram] = 0;
    const LanguageIndex::Bucket* bucket = buckets_[trigram];
    if (bucket == nullptr) continue;
    if (bucket->dense != 0) {
      const uint64_t largestAddition = uint64_t{count} * kMaxCount;
      if (bound + largestAddition > UINT32_MAX) flush();
      bound += largestAddition;
      AddRow(sums_.data(), &index_.rows_[bucket->begin], count, sums_.size());
      continue;
    }
    const LanguageIndex::Posting* posting = index_.postings_.data() + bucket->begin;
    const LanguageIndex::Posting* const last = index_.postings_.data() + bucket->end;
    for (; posting != last; ++posting) dots_[posting->language] += int64_t{count} * posting->count;
  }
  flush();
}

const LanguageIndex* IdentifierIndex(void* identifier) noexcept {
  return identifier != nullptr ? static_cast<LanguageIdentifierT*>(identifier)->Index() : nullptr;
}

}  // namespace corvala
