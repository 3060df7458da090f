#include "LanguageIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DenseRows.h"
#include "DocumentAnalysis.h"
#include "Processor.h"

namespace corvala {

namespace {

// Eight bytes: a full index sorts about a million of them.
struct Entry {
  uint32_t hash;
  uint16_t language;
  uint16_t count;
};

// Multiplicative hashing: a bucket is the top bits of the product, where
// every bit of the hash has a say (the low bits of trigram hashes are the
// last byte's alone).
uint32_t Spread(uint32_t hash) { return hash * 0x9E3779B1u; }

// Languages whose score estimates are formed together, on the stack, and
// compared into the bits of one word.
constexpr std::size_t kEstimateBlock = 64;

// Lookups handled together: enough to keep many memory loads in flight, few
// enough for the staging arrays to stay on the stack.
constexpr std::size_t kBatch = 64;

// A trigram gets a dense row when at least one language in this many holds
// it: the row's 2-byte counts then take at most four times the memory of the
// 4-byte postings they replace, and its vectorised additions (a few
// instructions for 16 languages) cost far fewer than that many scattered
// ones. Measured on the tool: one in 8 ranks faster than one in 4 or 16.
constexpr std::size_t kDenseShare = 8;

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

// The languages of a block (at most 64, from `dots`) worth an exact score
// against `lowest`: a bit for each whose estimate, dot * inverseRoot *
// factor, is not below it and whose dot product is not 0. The estimates go
// into `estimates`, each the same double as the plain loop forms.
static_assert(kEstimateBlock <= 64);

uint64_t WorthScoringPlain(const int64_t* dots, const double* inverseRoots, double factor, float lowest,
                           std::size_t count, double* estimates) {
  for (std::size_t l = 0; l < count; ++l) estimates[l] = static_cast<double>(dots[l]) * inverseRoots[l] * factor;
  uint64_t worth = 0;
  for (std::size_t l = 0; l < count; ++l) {
    if (!(estimates[l] < static_cast<double>(lowest)) && dots[l] != 0) worth |= uint64_t{1} << l;
  }
  return worth;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same four languages a step. Dot products below 2^52 convert by their
// bits (SmallDotsAsDoubles); a larger one, beyond any real document, the
// plain way.
__attribute__((target("avx2"))) uint64_t WorthScoringAvx2(const int64_t* dots, const double* inverseRoots,
                                                          double factor, float lowest, std::size_t count,
                                                          double* estimates) {
  const __m256i highBits = _mm256_set1_epi64x(static_cast<int64_t>(0xFFF0000000000000));
  const __m256d factors = _mm256_set1_pd(factor);
  const __m256d lowests = _mm256_set1_pd(static_cast<double>(lowest));
  uint64_t worth = 0;
  std::size_t l = 0;
  for (; l + 4 <= count; l += 4) {
    const __m256i dot = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dots + l));
    const __m256d value =
        _mm256_testz_si256(dot, highBits)
            ? SmallDotsAsDoubles(dot)
            : _mm256_setr_pd(static_cast<double>(dots[l]), static_cast<double>(dots[l + 1]),
                             static_cast<double>(dots[l + 2]), static_cast<double>(dots[l + 3]));
    const __m256d estimate = _mm256_mul_pd(_mm256_mul_pd(value, _mm256_loadu_pd(inverseRoots + l)), factors);
    _mm256_storeu_pd(estimates + l, estimate);
    const __m256d reaching = _mm256_cmp_pd(estimate, lowests, _CMP_NLT_UQ);
    const __m256d zero = _mm256_castsi256_pd(_mm256_cmpeq_epi64(dot, _mm256_setzero_si256()));
    worth |= uint64_t(static_cast<unsigned>(_mm256_movemask_pd(_mm256_andnot_pd(zero, reaching)))) << l;
  }
  if (l == count) return worth;
  return worth | WorthScoringPlain(dots + l, inverseRoots + l, factor, lowest, count - l, estimates + l) << l;
}

const bool kHasAvx2 = ProcessorHasAvx2();
#endif

uint64_t WorthScoring(const int64_t* dots, const double* inverseRoots, double factor, float lowest,
                      std::size_t count, double* estimates) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (kHasAvx2) return WorthScoringAvx2(dots, inverseRoots, factor, lowest, count, estimates);
#endif
  return WorthScoringPlain(dots, inverseRoots, factor, lowest, count, estimates);
}

}  // namespace

double LanguageIndex::InverseRoot(float norm) {
  if (!(norm > 0.0f) || !std::isfinite(norm)) return HUGE_VAL;
  return 1.0 / std::sqrt(static_cast<double>(norm));
}

bool LanguageIndex::Build(const LangIDHashTableT* languages) noexcept {
  try {
    languages_.clear();
    inverseRoots_.clear();
    postings_.clear();
    rows_.clear();
    rowMax_.clear();
    buckets_.clear();
    // Room for every slot at once: growing a vector of a million entries
    // step by step copies it and touches twice the memory (the room past the
    // occupied slots is never touched).
    std::size_t slots = 0;
    for (const LangIDHashTableT* table = languages; table != nullptr; table = table->Next) slots += table->TableSize;
    std::vector<Entry> entries;
    entries.reserve(slots);
    for (const LangIDHashTableT* table = languages; table != nullptr; table = table->Next) {
      if (languages_.size() > UINT16_MAX) throw std::bad_alloc();  // postings hold 16-bit positions
      const auto language = static_cast<uint16_t>(languages_.size());
      languages_.push_back({table->Norm, table->LanguageID, table->LanguageName});
      inverseRoots_.push_back(InverseRoot(table->Norm));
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
    rowLength_ = (languageCount + kDenseRowMultiple - 1) / kDenseRowMultiple * kDenseRowMultiple;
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
    // At most half the buckets filled (measured: two thirds ranked 5% slower
    // with the default set): a lookup ends within a bucket or two, 8 bytes
    // each, mostly in one cache line.
    std::size_t capacity = 16;
    unsigned capacityBits = 4;
    while (capacity < distinct * 2) {
      capacity *= 2;
      ++capacityBits;
    }
    if (capacityBits > 31) throw std::bad_alloc();  // bucket positions are 32-bit
    bucketShift_ = 32 - capacityBits;
    buckets_.assign(capacity, Bucket{0, 0});
    // References are 31 bits: a row's number, or a header's position.
    if (denseRows >= kDenseRef || entries.size() + distinct >= kDenseRef) throw std::bad_alloc();
    rows_.reserve(denseRows * rowLength_);
    rowMax_.reserve(denseRows);
    postings_.reserve(entries.size() - denseRows + distinct);
    for (std::size_t i = 0; i < entries.size();) {
      const uint32_t hash = entries[i].hash;
      const std::size_t last = runEnd(i);
      Bucket bucket{hash, 0};
      if ((last - i) * kDenseShare >= languageCount) {
        bucket.ref = kDenseRef | static_cast<uint32_t>(rowMax_.size());
        const std::size_t begin = rows_.size();
        rows_.resize(begin + rowLength_, FlipDenseCount(0));
        uint16_t largest = 0;
        for (; i < last; ++i) {
          const uint16_t count = entries[i].count;
          rows_[begin + entries[i].language] = FlipDenseCount(count);
          largest = std::max(largest, count);
        }
        rowMax_.push_back(largest);
      } else {
        // Fewer than an eighth of at most 65,536 languages: the length fits.
        bucket.ref = static_cast<uint32_t>(postings_.size());
        postings_.push_back({static_cast<uint16_t>(last - i), 0});
        for (; i < last; ++i) {
          postings_.push_back({entries[i].language, entries[i].count});
        }
      }
      std::size_t b = Spread(hash) >> bucketShift_;
      while (buckets_[b].hash != 0) b = (b + 1) & (capacity - 1);
      buckets_[b] = bucket;
    }
    dots_.assign(rowLength_, 0);
    denseSums_.assign(rowLength_, 0);
    return true;
  } catch (const std::bad_alloc&) {
    languages_.clear();
    inverseRoots_.clear();
    postings_.clear();
    rows_.clear();
    rowMax_.clear();
    buckets_.clear();
    return false;
  }
}

const LanguageIndex::Bucket* LanguageIndex::Find(uint32_t hash) const {
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t b = Spread(hash) >> bucketShift_;; b = (b + 1) & mask) {
    const Bucket& bucket = buckets_[b];
    if (bucket.hash == hash) return &bucket;
    if (bucket.hash == 0) return nullptr;
  }
}

const LanguageIndex::Bucket* LanguageIndex::HomeBucket(uint32_t hash) const {
  return &buckets_[Spread(hash) >> bucketShift_];
}

LanguageIndex::Counts LanguageIndex::CountsOf(const Bucket& bucket) const {
  if ((bucket.ref & kDenseRef) != 0) return {&rows_[std::size_t{bucket.ref & ~kDenseRef} * rowLength_], nullptr, 0};
  const Posting* header = &postings_[bucket.ref];
  return {nullptr, header + 1, header->language};
}

void LanguageIndex::AccumulateBatch(const NgramEntry* const* slots, std::size_t count) {
  uint32_t hashes[kBatch];
  uint16_t counts[kBatch];
  uint32_t refs[kBatch];
  std::size_t pending = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (slots[i]->Count == 0) continue;
    hashes[pending] = slots[i]->Hash;
    counts[pending] = slots[i]->Count;
    __builtin_prefetch(HomeBucket(hashes[pending]));
    ++pending;
  }
  std::size_t matched = 0;
  for (std::size_t i = 0; i < pending; ++i) {
    const Bucket* bucket = Find(hashes[i]);
    if (bucket == nullptr) continue;
    const uint32_t ref = bucket->ref;
    if ((ref & kDenseRef) != 0) {
      __builtin_prefetch(&rows_[std::size_t{ref & ~kDenseRef} * rowLength_]);
    } else {
      // A list's header and the next cache line: with many languages a
      // list is often longer than one line, and its length is in the
      // header, which has not come yet.
      const char* const header = reinterpret_cast<const char*>(&postings_[ref]);
      __builtin_prefetch(header);
      __builtin_prefetch(header + 64);
    }
    counts[matched] = counts[i];
    refs[matched++] = ref;
  }
  DenseHit dense[kBatch];
  std::size_t denseCount = 0;
  for (std::size_t i = 0; i < matched; ++i) {
    if ((refs[i] & kDenseRef) != 0) {
      dense[denseCount++] = {refs[i] & ~kDenseRef, counts[i]};
      continue;
    }
    const int64_t documentCount = counts[i];
    const Posting* posting = postings_.data() + refs[i];
    const Posting* const end = posting + 1 + posting->language;
    for (++posting; posting != end; ++posting) dots_[posting->language] += documentCount * posting->count;
  }
  AddDenseRows(dense, denseCount);
}

void LanguageIndex::AddDenseRows(const DenseHit* hits, std::size_t count) {
  WeightedRow rows[kBatch];
  std::size_t gathered = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const uint64_t addition = uint64_t{hits[i].weight} * rowMax_[hits[i].row];
    if (denseBound_ + addition > UINT32_MAX) {
      // The rows gathered so far fit; then the sums go into the dot products.
      denseLacking_ += AddRows(denseSums_.data(), rows, gathered, rowLength_);
      gathered = 0;
      FlushDenseSums();
    }
    denseBound_ += addition;
    rows[gathered++] = {&rows_[std::size_t{hits[i].row} * rowLength_], hits[i].weight};
  }
  denseLacking_ += AddRows(denseSums_.data(), rows, gathered, rowLength_);
}

void LanguageIndex::FlushDenseSums() {
  // Each block's sums are its even languages', then its odd ones' (a loop
  // over blocks that the compiler turns into vector steps). dots_ has room
  // for every sum, the padding's included.
  constexpr std::size_t kHalf = kDenseRowMultiple / 2;
  static_assert(DenseSumSlot(1) == kHalf && DenseSumSlot(2) == 1);
  const uint32_t lacking = denseLacking_;
  for (std::size_t block = 0; block < rowLength_; block += kDenseRowMultiple) {
    const uint32_t* const even = denseSums_.data() + block;
    const uint32_t* const odd = even + kHalf;
    int64_t* const dots = dots_.data() + block;
    for (std::size_t i = 0; i < kHalf; ++i) {
      dots[2 * i] += static_cast<uint32_t>(even[i] + lacking);
      dots[2 * i + 1] += static_cast<uint32_t>(odd[i] + lacking);
    }
  }
  std::fill(denseSums_.begin(), denseSums_.end(), 0);
  denseBound_ = 0;
  denseLacking_ = 0;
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
    // The estimates are formed and compared a block of languages at a time,
    // without branches; the loop that offers then visits only those that
    // reach the lowest score.
    const double documentFactor = InverseRoot(documentNorm) * kEstimateMargin;
    const std::size_t count = languages_.size();
    const double* const inverseRoots = inverseRoots_.data();
    double estimates[kEstimateBlock];
    float lowest = lowestHeld();
    for (std::size_t block = first; block < count; block += kEstimateBlock) {
      const std::size_t blockEnd = std::min(count, block + kEstimateBlock);
      // Worth scoring against the lowest score when the block starts; the
      // lowest only rises, so each is checked again against the lowest of
      // its turn.
      for (uint64_t worth = WorthScoring(dots + block, inverseRoots + block, documentFactor, lowest,
                                         blockEnd - block, estimates);
           worth != 0; worth &= worth - 1) {
        const std::size_t l = block + static_cast<std::size_t>(__builtin_ctzll(worth));
        if (estimates[l - block] < static_cast<double>(lowest)) continue;
        const float score = CosineScore(dots[l], documentNorm, languages_[l].norm);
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
