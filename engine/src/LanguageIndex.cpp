#include "LanguageIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DocumentAnalysis.h"

namespace corvala {

namespace {

struct Entry {
  uint32_t hash;
  uint32_t language;
  uint32_t count;
};

uint32_t Spread(uint32_t hash) { return hash * 0x9E3779B1u; }

// 1 / sqrt(norm) for a positive finite norm, else infinity.
double InverseRoot(float norm) {
  if (!(norm > 0.0f) || !std::isfinite(norm)) return HUGE_VAL;
  return 1.0 / std::sqrt(static_cast<double>(norm));
}

// A score estimated from two inverse roots is within a few units in the
// last place of a double of the exact quotient; this margin covers that
// many times over, so an estimate below the list's lowest score even after
// it is scaled up proves the exact score no higher.
constexpr double kEstimateMargin = 1.0 + 1e-9;

// Lookups handled together: enough to keep many memory loads in flight, few
// enough for the staging arrays to stay on the stack.
constexpr std::size_t kBatch = 64;

// A trigram gets a dense row when at least one language in this many holds
// it: the row's 2-byte counts then take at most twice the memory of the
// 4-byte postings they replace, and its vectorised additions cost fewer
// instructions than that many scattered ones.
constexpr std::size_t kDenseShare = 4;

// Dense rows are padded with zero counts to a multiple of the widest
// vector's 16-bit lanes, so that adding one is whole vector steps.
constexpr std::size_t kRowMultiple = 16;

// Count products fit 32 bits: both factors are 16-bit counts. Compiled
// twice on x86-64, the wider vectors chosen when the processor has them.
// The choice is an ifunc resolved while the library is relocated, before
// ThreadSanitizer's runtime is up; a thread-sanitized build keeps one version.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("avx2", "default")))
#endif
void AddRow(uint32_t* __restrict sums, const uint16_t* __restrict row, uint16_t documentCount,
            std::size_t languages) {
  for (std::size_t l = 0; l < languages; ++l) sums[l] += uint32_t{documentCount} * row[l];
}

// Sorts by hash, keeping the order of equal hashes (entries arrive in
// language order, so each hash's postings come out front first). A stable
// radix sort: a full index holds about a million entries, which a
// comparison sort takes many times longer over. Digits above the largest
// hash are 0 in every entry and need no pass (trigrams of single bytes
// hash below 2^21: two passes).
void SortByHash(std::vector<Entry>& entries) {
  constexpr unsigned kDigitBits = 11;
  constexpr std::size_t kDigits = std::size_t{1} << kDigitBits;
  uint32_t largest = 0;
  for (const Entry& entry : entries) largest = std::max(largest, entry.hash);
  std::vector<Entry> sorted(entries.size());
  std::vector<std::size_t> starts(kDigits);
  for (unsigned shift = 0; shift < 32 && (largest >> shift) != 0; shift += kDigitBits) {
    std::fill(starts.begin(), starts.end(), 0);
    for (const Entry& entry : entries) ++starts[(entry.hash >> shift) & (kDigits - 1)];
    std::size_t total = 0;
    for (std::size_t& start : starts) {
      const std::size_t count = start;
      start = total;
      total += count;
    }
    for (const Entry& entry : entries) sorted[starts[(entry.hash >> shift) & (kDigits - 1)]++] = entry;
    entries.swap(sorted);
  }
}

}  // namespace

bool LanguageIndex::Build(const LangIDHashTableT* languages) noexcept {
  try {
    languages_.clear();
    postings_.clear();
    rows_.clear();
    buckets_.clear();
    // Room for every occupied slot at once: growing a vector of a million
    // entries step by step copies it and touches twice the memory.
    std::size_t occupiedSlots = 0;
    for (const LangIDHashTableT* table = languages; table != nullptr; table = table->Next) {
      for (uint32_t i = 0; i < table->TableSize; ++i) occupiedSlots += table->Slots[i].Count != 0;
    }
    std::vector<Entry> entries;
    entries.reserve(occupiedSlots);
    for (const LangIDHashTableT* table = languages; table != nullptr; table = table->Next) {
      if (languages_.size() > UINT16_MAX) throw std::bad_alloc();  // postings hold 16-bit positions
      const auto language = static_cast<uint32_t>(languages_.size());
      languages_.push_back({table->Norm, table->LanguageID, table->LanguageName, InverseRoot(table->Norm)});
      if (table->TableSize == 0) continue;  // nothing to index (and no modulo to form)
      const FastModulo modulo(table->TableSize);
      for (uint32_t i = 0; i < table->TableSize; ++i) {
        const NgramEntry& slot = table->Slots[i];
        if (slot.Hash == 0 || slot.Count == 0) continue;
        // Record each hash once, where the table's own lookup finds it.
        const NgramEntry* found =
            Probe(table->Slots, table->TableSize, table->MaxProbes, modulo(slot.Hash), slot.Hash);
        if (found == &slot) entries.push_back({slot.Hash, language, slot.Count});
      }
    }
    SortByHash(entries);

    // Each run of one hash becomes a dense row or a list of postings; their
    // sizes first, so that each array is allocated once.
    const std::size_t languageCount = languages_.size();
    rowLength_ = (languageCount + kRowMultiple - 1) / kRowMultiple * kRowMultiple;
    const auto runEnd = [&entries](std::size_t i) {
      std::size_t last = i;
      while (last < entries.size() && entries[last].hash == entries[i].hash) ++last;
      return last;
    };
    std::size_t distinct = 0;
    std::size_t denseRows = 0;
    for (std::size_t i = 0, last = 0; i < entries.size(); i = last) {
      last = runEnd(i);
      ++distinct;
      denseRows += (last - i) * kDenseShare >= languageCount;
    }
    std::size_t capacity = 16;
    while (capacity < distinct * 2) capacity *= 2;
    buckets_.assign(capacity, Bucket{0, 0, 0, 0});
    if (denseRows * rowLength_ > UINT32_MAX) throw std::bad_alloc();  // offsets are 32-bit
    rows_.reserve(denseRows * rowLength_);
    postings_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size();) {
      const uint32_t hash = entries[i].hash;
      const std::size_t last = runEnd(i);
      Bucket bucket{hash, 0, 0, 0};
      if ((last - i) * kDenseShare >= languageCount) {
        bucket.begin = static_cast<uint32_t>(rows_.size());
        bucket.dense = 1;
        rows_.resize(rows_.size() + rowLength_, 0);
        for (; i < last; ++i) rows_[bucket.begin + entries[i].language] = static_cast<uint16_t>(entries[i].count);
      } else {
        bucket.begin = static_cast<uint32_t>(postings_.size());
        for (; i < last; ++i) {
          postings_.push_back({static_cast<uint16_t>(entries[i].language), static_cast<uint16_t>(entries[i].count)});
        }
        bucket.end = static_cast<uint32_t>(postings_.size());
      }
      std::size_t b = Spread(hash) & (capacity - 1);
      while (buckets_[b].hash != 0) b = (b + 1) & (capacity - 1);
      buckets_[b] = bucket;
    }
    dots_.assign(languageCount, 0);
    denseSums_.assign(rowLength_, 0);
    return true;
  } catch (const std::bad_alloc&) {
    languages_.clear();
    postings_.clear();
    rows_.clear();
    buckets_.clear();
    return false;
  }
}

const LanguageIndex::Bucket* LanguageIndex::Find(uint32_t hash) const {
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t b = Spread(hash) & mask;; b = (b + 1) & mask) {
    const Bucket& bucket = buckets_[b];
    if (bucket.hash == hash) return &bucket;
    if (bucket.hash == 0) return nullptr;
  }
}

void LanguageIndex::AccumulateBatch(const NgramEntry* const* slots, std::size_t count) {
  uint32_t hashes[kBatch];
  uint16_t counts[kBatch];
  const Bucket* found[kBatch];
  std::size_t pending = 0;
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (slots[i]->Count == 0) continue;
    hashes[pending] = slots[i]->Hash;
    counts[pending] = slots[i]->Count;
    __builtin_prefetch(&buckets_[Spread(hashes[pending]) & mask]);
    ++pending;
  }
  std::size_t matched = 0;
  for (std::size_t i = 0; i < pending; ++i) {
    const Bucket* bucket = Find(hashes[i]);
    if (bucket == nullptr) continue;
    __builtin_prefetch(bucket->dense != 0 ? static_cast<const void*>(&rows_[bucket->begin])
                                          : static_cast<const void*>(&postings_[bucket->begin]));
    counts[matched] = counts[i];
    found[matched++] = bucket;
  }
  for (std::size_t i = 0; i < matched; ++i) {
    if (found[i]->dense != 0) {
      const uint64_t largestAddition = uint64_t{counts[i]} * kMaxCount;
      if (denseBound_ + largestAddition > UINT32_MAX) FlushDenseSums();
      denseBound_ += largestAddition;
      AddRow(denseSums_.data(), &rows_[found[i]->begin], counts[i], rowLength_);
      continue;
    }
    const int64_t documentCount = counts[i];
    const Posting* posting = postings_.data() + found[i]->begin;
    const Posting* const end = postings_.data() + found[i]->end;
    for (; posting != end; ++posting) dots_[posting->language] += documentCount * posting->count;
  }
}

void LanguageIndex::FlushDenseSums() {
  for (std::size_t l = 0; l < dots_.size(); ++l) {
    dots_[l] += denseSums_[l];
    denseSums_[l] = 0;
  }
  denseBound_ = 0;
}

void LanguageIndex::Offer(LanguageIDListT& list, float documentNorm, const int64_t* dots) const {
  // The best four are kept here as scores and positions, filled and
  // replaced as AddCandidate fills and replaces the list's entries, and
  // written to the list at the end: an entry's fields depend only on the
  // language that holds it last, so only those names are copied.
  struct Held {
    float score;
    std::size_t language;
  };
  Held held[LI_MAX_RESULTS];
  const auto lowestHeld = [&held] {  // as LowestScore finds it in a full list
    float lowest = kLowestScoreStart;
    for (const Held& entry : held) {
      if (entry.score < lowest) lowest = entry.score;
    }
    return lowest;
  };

  // The list takes the first languages whatever their scores. After that an
  // offer changes it only when its score beats the list's lowest, and a
  // language without a shared trigram scores 0, which never does (scores
  // are never negative: dot products and document norms are not).
  const std::size_t first = std::min<std::size_t>(languages_.size(), LI_MAX_RESULTS);
  for (std::size_t l = 0; l < first; ++l) {
    held[l] = {CosineScore(dots[l], documentNorm, languages_[l].norm), l};
  }
  if (first == LI_MAX_RESULTS) {
    // A score is formed exactly only where an upper estimate of it, the dot
    // product times the two norms' inverse roots (no square root or division
    // per language), reaches the lowest score: an estimate below it proves
    // the exact score no higher, as the score rounds the same quotient to a
    // float and the lowest score is a float. A document norm that is not a
    // positive finite number gives an infinite estimate: every score is
    // then exact.
    const double documentFactor = InverseRoot(documentNorm) * kEstimateMargin;
    float lowest = lowestHeld();
    for (std::size_t l = first; l < languages_.size(); ++l) {
      if (dots[l] == 0) continue;
      const Language& language = languages_[l];
      if (static_cast<double>(dots[l]) * language.inverseRoot * documentFactor < static_cast<double>(lowest)) {
        continue;
      }
      const float score = CosineScore(dots[l], documentNorm, language.norm);
      if (lowest >= score) continue;  // as AddCandidate decides
      // The first entry holding the lowest score gives way (none does when
      // every score is not a number, and the list stays).
      for (Held& entry : held) {
        if (entry.score == lowest) {
          entry = {score, l};
          break;
        }
      }
      lowest = lowestHeld();
    }
  }
  for (std::size_t i = 0; i < first; ++i) {
    const Language& language = languages_[held[i].language];
    AddCandidate(list, held[i].score, language.name, language.id);
  }
}

void LanguageIndex::Rank(const LangIDHashTableT& document, LanguageIDListT& list,
                         const std::vector<uint32_t>* occupied) noexcept {
  std::memset(&list, 0, sizeof list);
  std::fill(dots_.begin(), dots_.end(), 0);
  // The dot products are integer sums: the order of the visits changes nothing.
  if (!buckets_.empty()) {
    const NgramEntry* batch[kBatch];
    std::size_t filled = 0;
    const auto add = [&](const NgramEntry& slot) {
      batch[filled++] = &slot;
      if (filled == kBatch) {
        AccumulateBatch(batch, filled);
        filled = 0;
      }
    };
    if (occupied != nullptr) {
      for (uint32_t i : *occupied) add(document.Slots[i]);
    } else {
      for (uint32_t i = 0; i < document.TableSize; ++i) {
        if (document.Slots[i].Count != 0) add(document.Slots[i]);
      }
    }
    AccumulateBatch(batch, filled);
    FlushDenseSums();
  }
  Offer(list, document.Norm, dots_.data());
  SortCandidates(list);
}

}  // namespace corvala
