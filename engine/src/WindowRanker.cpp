#include "WindowRanker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

#include "DenseRows.h"
#include "DocumentAnalysis.h"
#include "LanguageIdentifier.h"
#include "Processor.h"

namespace corvala {

namespace {

constexpr std::size_t kTrigramBytes = 3;

// How many trigrams start in `bytes` bytes (each of the last two starts none).
std::size_t TrigramStarts(std::size_t bytes) { return bytes >= kTrigramBytes ? bytes - (kTrigramBytes - 1) : 0; }

// The norm is kept as an exact integer while every float step would be
// exact, as the document table keeps it.
constexpr uint64_t kExactFloatLimit = uint64_t{1} << 24;

// A window of at most this many trigrams has every dot product within 32
// bits: each trigram adds at most one 16-bit count to each.
constexpr std::size_t kTrigramsIn32Bits = UINT32_MAX / kMaxCount;

// Lookups handled together, as the index batches them: their memory loads
// are issued together.
constexpr std::size_t kBatch = 64;

// Languages whose exact scores may be formed in the quick choice of the best
// four; a window where more come close is ranked the plain way.
constexpr std::size_t kMostContenders = 16;

// Among up to this many languages, a window's dot products are added up for
// those alone, and each score is formed: choosing from estimates would cost
// more.
constexpr std::size_t kFewLanguages = 16;

// The table of a text's distinct trigrams starts with at most 2^14 slots
// (128 KB): fewer slots were faster to clear, but were probed past their
// first slot more often, where the branch is seldom guessed right.
constexpr unsigned kFirstSlotBits = 14;

// Places a hash in the table of the text's distinct trigrams.
uint32_t Spread(uint32_t hash) { return hash * 0x9E3779B1u; }

// What one trigram with this count in the window adds to the 32-bit sums,
// one per language. Inline in the loops below, which are compiled twice on
// x86-64, the wider vectors chosen when the processor has them: a window's
// trigrams come one at a time, so a row is added alone, not in the index's
// passes of several rows (DenseRows.h).
inline void AddSource(const WindowRanker::Source& source, uint32_t count, uint32_t* __restrict sums,
                      std::size_t lanes) {
  if (source.row != nullptr) {
    const uint16_t* __restrict row = source.row;
    if (count == 1) {
      for (std::size_t l = 0; l < lanes; ++l) sums[l] += FlipDenseCount(row[l]);
    } else {
      for (std::size_t l = 0; l < lanes; ++l) sums[l] += count * FlipDenseCount(row[l]);
    }
    return;
  }
  for (uint32_t p = 0; p < source.postingCount; ++p) {
    sums[source.postings[p].language] += count * source.postings[p].count;
  }
}

// Functions compiled twice on x86-64, the AVX2 build chosen when the
// processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define CLONED_FOR_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define CLONED_FOR_AVX2
#endif

// Moves the sums into the dot products.
inline void Flush(uint32_t* __restrict sums, int64_t* __restrict dots, std::size_t lanes) {
  for (std::size_t l = 0; l < lanes; ++l) {
    dots[l] += sums[l];
    sums[l] = 0;
  }
}

// The sums as the dot products, the sums left at 0.
CLONED_FOR_AVX2 void Store(uint32_t* __restrict sums, int64_t* __restrict dots, std::size_t lanes) {
  for (std::size_t l = 0; l < lanes; ++l) {
    dots[l] = sums[l];
    sums[l] = 0;
  }
}

// The dot products narrowed to the 32 bits that a kept window's take.
CLONED_FOR_AVX2 void Narrow(const int64_t* __restrict dots, uint32_t* __restrict kept, std::size_t lanes) {
  for (std::size_t l = 0; l < lanes; ++l) kept[l] = static_cast<uint32_t>(dots[l]);
}

// A kept window's dot products into the sums.
CLONED_FOR_AVX2 void AddKeptDots(const uint32_t* __restrict dots, uint32_t* __restrict sums, std::size_t lanes) {
  for (std::size_t l = 0; l < lanes; ++l) sums[l] += dots[l];
}

// The counted trigrams (their counts left at 0) into the dot products, the
// sums moved into them before any could pass 32 bits.
CLONED_FOR_AVX2 void AddCounted(const WindowRanker::Source* sources, const uint32_t* touched, std::size_t touchedCount,
                uint32_t* counts, uint32_t* sums, int64_t* dots, std::size_t lanes) {
  uint64_t bound = 0;  // the most that any sum can hold
  for (std::size_t t = 0; t < touchedCount; ++t) {
    const uint32_t trigram = touched[t];
    const uint32_t count = counts[trigram];
    counts[trigram] = 0;
    const uint64_t largestAddition = uint64_t{count} * kMaxCount;
    if (bound + largestAddition > UINT32_MAX) {
      Flush(sums, dots, lanes);
      bound = 0;
    }
    bound += largestAddition;
    AddSource(sources[trigram], count, sums, lanes);
  }
  Flush(sums, dots, lanes);
}

// Each of `count` trigrams once into the sums (at most kTrigramsIn32Bits of
// them onto sums at 0).
CLONED_FOR_AVX2 void AddEach(const WindowRanker::Source* sources, const uint32_t* trigrams, std::size_t count,
                             uint32_t* sums, std::size_t lanes) {
  for (std::size_t i = 0; i < count; ++i) AddSource(sources[trigrams[i]], 1, sums, lanes);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight counts of a dense row widened to 32 bits, each less 32768: a row
// keeps its counts with the top bit flipped (DenseRows.h), which read as
// signed values are the counts less 32768.
__attribute__((target("avx2"))) inline __m256i Widened(const uint16_t* counts) {
  return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts)));
}

// Adds dense rows, each once, into the sums: a block of languages at a
// time, whose sums stay in registers while every row is added, so that a
// row costs the loads of its counts and no loads or stores of sums. Each
// block's sums start at what the counts read less 32768 leave out (modulo
// 2^32, as the sums wrap). The caller keeps every sum below 2^32. Rows are
// a multiple of 8 counts long (the index pads them to 16).
__attribute__((target("avx2"))) void AddRowsInBlocksAvx2(uint32_t* sums, const uint16_t* const* rows,
                                                       std::size_t rowCount, std::size_t lanes) {
  const __m256i start = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(rowCount) << 15));
  constexpr std::size_t kVectors = 8;  // of 8 sums: 64 languages a block
  std::size_t j = 0;
  for (; j + kVectors * 8 <= lanes; j += kVectors * 8) {
    __m256i block[kVectors];
    for (__m256i& sum : block) sum = start;
    for (std::size_t r = 0; r < rowCount; ++r) {
      const uint16_t* const row = rows[r] + j;
      for (std::size_t v = 0; v < kVectors; ++v) block[v] = _mm256_add_epi32(block[v], Widened(row + 8 * v));
    }
    for (std::size_t v = 0; v < kVectors; ++v) {
      auto* out = reinterpret_cast<__m256i*>(sums + j + 8 * v);
      _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), block[v]));
    }
  }
  for (; j < lanes; j += 8) {  // the last languages, fewer than a block
    __m256i sum = start;
    for (std::size_t r = 0; r < rowCount; ++r) sum = _mm256_add_epi32(sum, Widened(rows[r] + j));
    auto* out = reinterpret_cast<__m256i*>(sums + j);
    _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), sum));
  }
}

// Where a window's trigrams are added one place at a time: room for the
// rows and lists of `room` places, and the languages whose sums are wanted.
struct PlacesRoom {
  const uint16_t** rows;
  const WindowRanker::Source** lists;
  std::size_t room;
  // Where each place also counts its trigram (null: not counted).
  uint32_t* counts;
  // The positions of the few languages wanted (null: all of them), and how
  // many languages the index holds (positions past them are passed over).
  const uint16_t* positions;
  std::size_t positionCount;
  std::size_t languages;
};

// Each of `count` trigrams once into the sums, as AddEach adds them, in
// parts of at most `room.room` trigrams: each part's trigrams sorted into
// dense rows and lists of postings, each written to its list and kept
// there or not by the count of that list (whether a trigram has a row
// follows no pattern that a branch could learn); the postings added one
// by one, the rows a block of languages at a time, or, with positions,
// at those languages alone.
__attribute__((target("avx2"))) void AddEachGatheredAvx2(const WindowRanker::Source* sources,
                                                        const uint32_t* trigrams, std::size_t count,
                                                        const PlacesRoom& room, uint32_t* sums, std::size_t lanes) {
  for (std::size_t first = 0; first < count; first += room.room) {
    const std::size_t last = std::min(count, first + room.room);
    std::size_t rowCount = 0;
    std::size_t listCount = 0;
    const auto gather = [&](const WindowRanker::Source& source) {
      const bool dense = source.row != nullptr;
      room.rows[rowCount] = source.row;
      rowCount += static_cast<std::size_t>(dense);
      room.lists[listCount] = &source;
      listCount += static_cast<std::size_t>(!dense);
    };
    if (room.counts != nullptr) {
      for (std::size_t i = first; i < last; ++i) {
        ++room.counts[trigrams[i]];
        gather(sources[trigrams[i]]);
      }
    } else {
      for (std::size_t i = first; i < last; ++i) gather(sources[trigrams[i]]);
    }
    for (std::size_t i = 0; i < listCount; ++i) AddSource(*room.lists[i], 1, sums, lanes);
    if (room.positions == nullptr) {
      AddRowsInBlocksAvx2(sums, room.rows, rowCount, lanes);
      continue;
    }
    for (std::size_t k = 0; k < room.positionCount; ++k) {
      const uint16_t position = room.positions[k];
      if (position >= room.languages) continue;
      uint32_t sum = 0;
      for (std::size_t r = 0; r < rowCount; ++r) sum += FlipDenseCount(room.rows[r][position]);
      sums[position] += sum;
    }
  }
}

// Room for the languages that ReachingAvx2 finds: it stops past
// kMostContenders, having written up to four at a time.
constexpr std::size_t kReachingRoom = kMostContenders + 4;

// For each mask of four lanes, the lanes set in it, in order (and padding),
// and how many there are.
struct LanesOfMasks {
  alignas(8) uint16_t lanes[16][4];
  uint8_t count[16];
};
constexpr LanesOfMasks MakeLanesOfMasks() {
  LanesOfMasks table{};
  for (unsigned mask = 0; mask < 16; ++mask) {
    unsigned n = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
      if ((mask >> lane & 1u) != 0) table.lanes[mask][n++] = static_cast<uint16_t>(lane);
    }
    table.count[mask] = static_cast<uint8_t>(n);
  }
  return table;
}
constexpr LanesOfMasks kLanesOfMasks = MakeLanesOfMasks();

// The languages 0 to count - 1 whose estimates, dots[l] * inverseRoots[l] *
// factor, reach `reach`, in order, into `reaching` (room for
// kReachingRoom); returns how many, or a number above kMostContenders when
// there are more than that. Each dot product must be below 2^52. The languages
// of four lanes are written without branches (which of them reach follows
// no pattern that a branch could learn), all four slots each time, of which
// those that reach are kept.
__attribute__((target("avx2"))) std::size_t ReachingAvx2(const int64_t* dots, const double* inverseRoots,
                                                        double factor, double reach, std::size_t count,
                                                        uint16_t* reaching) {
  const __m256d factors = _mm256_set1_pd(factor);
  const __m256d reaches = _mm256_set1_pd(reach);
  std::size_t found = 0;
  std::size_t l = 0;
  for (; l + 4 <= count; l += 4) {
    const __m256i dot = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dots + l));
    const __m256d estimate = EstimatesOfFour(dot, inverseRoots + l, factors);
    const auto mask = static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(estimate, reaches, _CMP_GE_OQ)));
    const __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kLanesOfMasks.lanes[mask]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(reaching + found),
                     _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<int16_t>(l))));
    found += kLanesOfMasks.count[mask];
    if (found > kMostContenders) return found;
  }
  for (; l < count; ++l) {
    if (static_cast<double>(dots[l]) * inverseRoots[l] * factor < reach) continue;
    reaching[found++] = static_cast<uint16_t>(l);
    if (found > kMostContenders) return found;
  }
  return found;
}

// Every estimate dots[l] * inverseRoots[l] * factor of languages 0 to
// count - 1 into `estimates`, each dot product below 2^52, as ReachingAvx2
// forms them.
__attribute__((target("avx2"))) void EstimatesAvx2(const int64_t* dots, const double* inverseRoots, double factor,
                                                  std::size_t count, double* estimates) {
  const __m256d factors = _mm256_set1_pd(factor);
  std::size_t l = 0;
  for (; l + 4 <= count; l += 4) {
    const __m256i dot = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dots + l));
    _mm256_storeu_pd(estimates + l, EstimatesOfFour(dot, inverseRoots + l, factors));
  }
  for (; l < count; ++l) estimates[l] = static_cast<double>(dots[l]) * inverseRoots[l] * factor;
}

const bool kHasAvx2 = ProcessorHasAvx2();
#else
constexpr bool kHasAvx2 = false;
#endif

}  // namespace

float WindowRanker::AddWindow(std::size_t from, std::size_t to, const std::vector<uint16_t>* among) noexcept {
  // In a window of at most kMaxCount trigrams no count reaches its limit:
  // adding a trigram's row once for each place where it starts gives what
  // its count times its row gives, without counting the window's trigrams
  // (which waits on the count before) or sorting them by their counts.
  if (kHasAvx2 && to - from <= kMaxCount) {
    AddPlaces(from, to, among);  // counting each place's trigram too
    return NormOfCounted(from, to);
  }
  static_cast<void>(among);
  const float norm = Count(from, to);
  std::fill(dots_.begin(), dots_.end(), 0);
  AddCounted(sources_.data(), touched_.data(), touchedCount_, counts_.data(), sums_.data(), dots_.data(),
             sums_.size());
  return norm;
}

#if defined(__x86_64__) && defined(__GNUC__)
void WindowRanker::AddPlaces(std::size_t from, std::size_t to, const std::vector<uint16_t>* among) noexcept {
  // The few languages' sums are added once for each position listed: only
  // positions listed once each, increasing, are added for those alone, any
  // others for every language.
  const bool few = among != nullptr && among->size() <= kFewLanguages &&
                   std::adjacent_find(among->begin(), among->end(), std::greater_equal<uint16_t>()) == among->end();
  uint32_t* const sums = sums_.data();
  // gatheredRows_ and gatheredLists_ hold as many as the text has distinct trigrams.
  const PlacesRoom room{gatheredRows_.data(),
                        gatheredLists_.data(),
                        std::max<std::size_t>(gatheredRows_.size() - 1, 1),
                        counts_.data(),
                        few ? among->data() : nullptr,
                        few ? among->size() : 0,
                        index_->languages_.size()};
  AddEachGatheredAvx2(sources_.data(), trigramAt_.data() + from, to - from, room, sums, sums_.size());
  if (!few) {
    Store(sums, dots_.data(), sums_.size());
    return;
  }
  // Only the languages weighed: only their dot products set.
  const std::size_t languages = index_->languages_.size();
  for (const uint16_t position : *among) {
    if (position < languages) dots_[position] = sums[position];
  }
  std::fill(sums_.begin(), sums_.end(), 0);
}
#else
void WindowRanker::AddPlaces(std::size_t, std::size_t, const std::vector<uint16_t>*) noexcept {}
#endif

bool WindowRanker::Prepare(const LanguageIndex& index, const unsigned char* text, std::size_t length) noexcept {
  index_ = &index;
  try {
    const std::size_t starts = TrigramStarts(length);
    trigramAt_.resize(starts);
    std::vector<uint32_t>& hashes = hashes_;
    hashes.clear();
    // Open addressing from hash to distinct trigram (hash and number in one
    // slot), at most five eighths full: room for every trigram of a short
    // text, and for a long text's first 10,240 distinct trigrams, grown as
    // more come, so that it stays small enough for the caches (a long text
    // holds far fewer distinct trigrams than trigrams). A hash's slot is the
    // top bits of its spread, where every bit of the hash has a say.
    unsigned bits = 6;
    while (bits < kFirstSlotBits && (std::size_t{5} << bits) < 8 * starts) ++bits;
    std::vector<uint64_t>& slots = slots_;
    // The loop works on plain pointers and numbers, held in registers (its
    // 32-bit stores could otherwise alias them).
    uint64_t* table = nullptr;
    std::size_t mask = 0;
    unsigned shift = 0;
    std::size_t limit = 0;  // distinct trigrams that the table holds before it grows
    const auto size = [&](unsigned slotBits) {
      slots.assign(std::size_t{1} << slotBits, 0);  // hash 0: empty (no trigram hashes to 0)
      table = slots.data();
      mask = slots.size() - 1;
      shift = 32 - slotBits;
      limit = 5 * slots.size() / 8;
    };
    const auto place = [&](uint32_t hash) {
      std::size_t s = Spread(hash) >> shift;
      while (static_cast<uint32_t>(table[s]) != hash && table[s] != 0) s = (s + 1) & mask;
      return s;
    };
    size(bits);
    uint32_t* const at = trigramAt_.data();
    for (std::size_t p = 0; p < starts; ++p) {
      const uint32_t hash = HashTrigramBytes(text + p);
      std::size_t s = place(hash);
      uint64_t entry = table[s];
      if (entry == 0) {
        if (hashes.size() == limit) {
          size(++bits);
          for (std::size_t t = 0; t < hashes.size(); ++t) table[place(hashes[t])] = hashes[t] | uint64_t{t} << 32;
          s = place(hash);
        }
        entry = hash | uint64_t{hashes.size()} << 32;
        table[s] = entry;
        hashes.push_back(hash);
      }
      at[p] = static_cast<uint32_t>(entry >> 32);
    }
    // Each distinct trigram looked up once, a batch at a time; its dense row
    // or postings are read where they are in the index (copying the
    // postings into the text's own array cost more, on texts of 10,000
    // characters, than their nearness saved).
    const std::size_t lanes = index_->rowLength_;
    sources_.assign(hashes.size(), Source{nullptr, nullptr, 0});
    if (!index_->buckets_.empty()) {
      for (std::size_t first = 0; first < hashes.size(); first += kBatch) {
        const std::size_t last = std::min(hashes.size(), first + kBatch);
        for (std::size_t t = first; t < last; ++t) __builtin_prefetch(index_->HomeBucket(hashes[t]));
        for (std::size_t t = first; t < last; ++t) {
          const LanguageIndex::Bucket* bucket = index_->Find(hashes[t]);
          if (bucket == nullptr) continue;
          const LanguageIndex::Counts counts = index_->CountsOf(*bucket);
          sources_[t] = {counts.row, counts.postings, counts.postingCount};
          __builtin_prefetch(counts.row != nullptr ? static_cast<const void*>(counts.row)
                                                   : static_cast<const void*>(counts.postings));
        }
      }
    }
    kept_.clear();
    keptDots_.clear();
    counts_.assign(hashes.size(), 0);
    touched_.assign(hashes.size() + 1, 0);  // one past the last, written and not counted
    // Each written one past the last kept.
    gatheredRows_.resize(hashes.size() + 1);
    gatheredLists_.resize(hashes.size() + 1);
    sums_.assign(lanes, 0);
    dots_.assign(lanes, 0);
    everyPosition_.resize(index_->languages_.size());
    estimates_.resize(index_->languages_.size());
    for (std::size_t l = 0; l < everyPosition_.size(); ++l) everyPosition_[l] = static_cast<uint16_t>(l);
    hints_ = 0;
    // A window's dot product is at most its trigrams times the largest count.
    smallDots_ = length < (uint64_t{1} << 52) / kMaxCount;
    finiteNorms_ = std::all_of(index_->inverseRoots_.begin(), index_->inverseRoots_.end(),
                               [](double root) { return std::isfinite(root); });
    return true;
  } catch (const std::bad_alloc&) {
    trigramAt_.clear();
    sources_.clear();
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

float WindowRanker::NormOf(std::size_t from, std::size_t to, uint32_t* largest) noexcept {
  // Each trigram's count, then the sum of the counts' squares, each count
  // set back to 0 as it is added (and adding 0 for the trigram's later
  // places): no step depends on the one before, as each step of counting
  // does. A sum below 2^24 is the norm that counting gives: no count can
  // have reached its limit, and every step was exact.
  uint32_t* const counts = counts_.data();
  const uint32_t* const at = trigramAt_.data();
  for (std::size_t p = from; p < to; ++p) ++counts[at[p]];
  return NormOfCounted(from, to, largest);
}

float WindowRanker::NormOfCounted(std::size_t from, std::size_t to, uint32_t* largest) noexcept {
  uint32_t* const counts = counts_.data();
  const uint32_t* const at = trigramAt_.data();
  uint64_t squares = 0;
  // The largest count only when asked (windows of more places than a count
  // holds): the cells, ranked by the hundred, take the loop without it.
  if (largest != nullptr) {
    uint32_t most = 0;
    for (std::size_t p = from; p < to; ++p) {
      const uint32_t count = counts[at[p]];
      most = std::max(most, count);
      squares += uint64_t{count} * count;
      counts[at[p]] = 0;
    }
    *largest = most;
  } else {
    for (std::size_t p = from; p < to; ++p) {
      const uint64_t count = counts[at[p]];
      squares += count * count;
      counts[at[p]] = 0;
    }
  }
  if (squares < kExactFloatLimit) return static_cast<float>(squares);
  const float norm = Count(from, to);
  for (std::size_t t = 0; t < touchedCount_; ++t) counts_[touched_[t]] = 0;
  return norm;
}

std::size_t WindowRanker::Rank(std::size_t begin, std::size_t end, Best& best, bool keep) noexcept {
  const std::size_t to = begin + TrigramStarts(end - begin);
  const auto firstKept = std::lower_bound(kept_.begin(), kept_.end(), begin,
                                          [](const Kept& kept, std::size_t at) { return kept.begin < at; });
  float norm = 0.0f;
  bool fromKept = firstKept != kept_.end() && firstKept->end <= end;
  if (fromKept) {
    // Kept windows and places are added as often as they come, where the
    // identifier's count of a trigram stops at kMaxCount: a window of more
    // places than that adds them only when no trigram comes more often.
    uint32_t largest = 0;
    norm = NormOf(begin, to, to - begin > kMaxCount ? &largest : nullptr);
    fromKept = largest <= kMaxCount;
  }
  if (fromKept) {
    std::fill(dots_.begin(), dots_.end(), 0);
    AddWithKept(begin, end);
  } else {
    norm = AddWindow(begin, to, nullptr);
  }
  if (keep && to - begin <= kTrigramsIn32Bits && (kept_.empty() || begin >= kept_.back().end)) Keep(begin, end);
  return Choose(norm, everyPosition_.data(), everyPosition_.size(), false, best);
}

void WindowRanker::Rank(std::size_t begin, std::size_t end, LanguageIDListT& list, bool keep) noexcept {
  Best best;
  const std::size_t count = Rank(begin, end, best, keep);
  Fill(best, count, list);
}

std::size_t WindowRanker::Choose(float norm, const uint16_t* positions, std::size_t count, bool among,
                                 Best& best) noexcept {
  // Languages past the index end the list.
  const std::size_t languages = index_->languages_.size();
  const std::size_t offered =
      among ? static_cast<std::size_t>(
                  std::find_if(positions, positions + count, [languages](uint16_t p) { return p >= languages; }) -
                  positions)
            : count;
  if (offered <= kFewLanguages || !finiteNorms_ || !(norm > 0.0f) || !std::isfinite(norm)) {
    return Offer(norm, positions, offered, best);
  }
  // When four languages score apart from each other and from every other
  // language, ranking gives them their places whatever the order in which
  // it offers the languages. They are found here from estimates (each at or
  // above its exact quotient) and a floor under the fourth best score (the
  // lowest exact score of four languages): exact scores are formed only for
  // the languages whose estimates reach the floor. Any other window is
  // ranked the plain way.
  const double* const inverseRoots = index_->inverseRoots_.data();
  const double documentFactor = LanguageIndex::InverseRoot(norm) * LanguageIndex::kEstimateMargin;
  const int64_t* const dots = dots_.data();
  const auto estimate = [&](std::size_t l) {
    return static_cast<double>(dots[l]) * inverseRoots[l] * documentFactor;
  };
  const auto exact = [&](std::size_t l) { return CosineScore(dots[l], norm, index_->languages_[l].norm); };
  // The four languages whose lowest exact score is the floor, and their
  // scores, formed once.
  Ranked four[LI_MAX_RESULTS];
  const auto lowestOf = [&](const uint16_t* chosen) {
    float lowest = 0.0f;
    for (std::size_t i = 0; i < LI_MAX_RESULTS; ++i) {
      four[i] = {chosen[i], exact(chosen[i])};
      lowest = i == 0 ? four[i].score : std::min(lowest, four[i].score);
    }
    return lowest;
  };
  const auto scoreOf = [&](uint16_t l) {
    for (const Ranked& known : four) {
      if (known.position == l) return known.score;
    }
    return exact(l);
  };
  Ranked contenders[kMostContenders];
  std::size_t contending = 0;
  const auto contend = [&](float floor) {
    if (!(floor > 0.0f)) return false;
    // An estimate below the float before the floor proves the exact score
    // below the floor: it rounds the quotient, which is at most the estimate.
    const double reach = static_cast<double>(std::nextafter(floor, 0.0f));
    contending = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasAvx2 && !among && smallDots_) {
      uint16_t reaching[kReachingRoom];
      const std::size_t found = ReachingAvx2(dots, inverseRoots, documentFactor, reach, offered, reaching);
      if (found > kMostContenders) return false;
      for (std::size_t i = 0; i < found; ++i) contenders[contending++] = {reaching[i], scoreOf(reaching[i])};
      return contending >= LI_MAX_RESULTS;
    }
#endif
    for (std::size_t i = 0; i < offered; ++i) {
      const uint16_t l = positions[i];
      if (estimate(l) < reach) continue;
      if (contending == kMostContenders) return false;
      contenders[contending++] = {l, scoreOf(l)};
    }
    return contending >= LI_MAX_RESULTS;
  };
  // The floor from the best four of the last two windows ranked among
  // every language (neighbouring windows mostly share them, and where two
  // languages take turns the window before the last often does), else from
  // the four best estimates.
  bool found = false;
  // The window before the last first where its best language is estimated
  // higher here (where two languages take turns).
  const std::size_t firstHint =
      !among && hints_ == kHints && estimate(hint_[1][0]) > estimate(hint_[0][0]) ? 1 : 0;
  for (std::size_t tried = 0; tried < hints_ && !among && !found; ++tried) {
    found = contend(lowestOf(hint_[(firstHint + tried) % kHints]));
  }
  if (!found) {
    // The estimates of the languages offered, in their order.
    const double* estimates = nullptr;
#if defined(__x86_64__) && defined(__GNUC__)
    if (kHasAvx2 && !among && smallDots_) {
      EstimatesAvx2(dots, inverseRoots, documentFactor, offered, estimates_.data());
      estimates = estimates_.data();
    }
#endif
    if (estimates == nullptr) {
      for (std::size_t i = 0; i < offered; ++i) estimates_[i] = estimate(positions[i]);
      estimates = estimates_.data();
    }
    uint16_t leaders[LI_MAX_RESULTS];
    double leading[LI_MAX_RESULTS];
    for (std::size_t i = 0; i < LI_MAX_RESULTS; ++i) {
      leaders[i] = positions[i];
      leading[i] = estimates[i];
    }
    std::size_t last = static_cast<std::size_t>(std::min_element(leading, leading + LI_MAX_RESULTS) - leading);
    for (std::size_t i = LI_MAX_RESULTS; i < offered; ++i) {
      const double value = estimates[i];
      if (value <= leading[last]) continue;
      leading[last] = value;
      leaders[last] = positions[i];
      last = static_cast<std::size_t>(std::min_element(leading, leading + LI_MAX_RESULTS) - leading);
    }
    found = contend(lowestOf(leaders));
  }
  if (!found) return Offer(norm, positions, offered, best);
  // The best five to the front, highest first (a selection: there are
  // seldom more than a dozen).
  const std::size_t sorted = std::min<std::size_t>(contending, LI_MAX_RESULTS + 1);
  for (std::size_t i = 0; i < sorted; ++i) {
    std::size_t highest = i;
    for (std::size_t j = i + 1; j < contending; ++j) {
      if (contenders[j].score > contenders[highest].score) highest = j;
    }
    std::swap(contenders[i], contenders[highest]);
  }
  for (std::size_t i = 1; i < sorted; ++i) {
    if (!(contenders[i - 1].score > contenders[i].score)) return Offer(norm, positions, offered, best);
  }
  std::copy(contenders, contenders + LI_MAX_RESULTS, best);
  if (!among) {
    std::copy(hint_[0], hint_[0] + LI_MAX_RESULTS, hint_[1]);
    for (std::size_t i = 0; i < LI_MAX_RESULTS; ++i) hint_[0][i] = best[i].position;
    hints_ = std::min<std::size_t>(hints_ + 1, kHints);
  }
  return LI_MAX_RESULTS;
}

std::size_t WindowRanker::Offer(float norm, const uint16_t* positions, std::size_t count,
                                Best& best) const noexcept {
  // As the identifier offers each language in turn to its list: the first
  // four enter whatever their scores; after that a score above the list's
  // lowest replaces the first entry that holds the lowest. The list is then
  // sorted, highest first, equal scores in the order of their entries.
  // The scores of a batch of languages are formed before any is offered:
  // offering branches on each score, and a branch guessed wrong would
  // otherwise wait for the root and quotient of every score after it.
  constexpr std::size_t kBatchOfScores = 16;
  float scores[kBatchOfScores];
  const std::size_t languages = index_->languages_.size();
  std::size_t held = 0;
  for (std::size_t first = 0; first < count;) {
    std::size_t scored = 0;
    for (; scored < kBatchOfScores && first + scored < count; ++scored) {
      const uint16_t position = positions[first + scored];
      if (position >= languages) break;
      scores[scored] = CosineScore(dots_[position], norm, index_->languages_[position].norm);
    }
    for (std::size_t i = 0; i < scored; ++i) {
      const uint16_t position = positions[first + i];
      const float score = scores[i];
      if (held < LI_MAX_RESULTS) {
        best[held++] = {position, score};
        continue;
      }
      float lowest = kLowestScoreStart;  // as LowestScore finds it
      for (const Ranked& entry : best) {
        if (entry.score < lowest) lowest = entry.score;
      }
      if (lowest >= score) continue;
      for (Ranked& entry : best) {
        if (entry.score == lowest) {
          entry = {position, score};
          break;
        }
      }
    }
    if (scored < kBatchOfScores) break;  // the positions end, or one is past the index
    first += scored;
  }
  for (std::size_t i = 1; i < held; ++i) {
    const Ranked moving = best[i];
    std::size_t j = i;
    while (j > 0 && best[j - 1].score < moving.score) {
      best[j] = best[j - 1];
      --j;
    }
    best[j] = moving;
  }
  return held;
}

void WindowRanker::Fill(const Best& best, std::size_t count, LanguageIDListT& list) const noexcept {
  std::memset(&list, 0, sizeof list);
  for (std::size_t i = 0; i < count; ++i) {
    const LanguageIndex::Language& language = index_->languages_[best[i].position];
    AddCandidate(list, best[i].score, language.name, language.id);
  }
}

void WindowRanker::Describe(const Ranked& ranked, LanguageIDT& entry) const noexcept {
  LanguageIDListT list;
  std::memset(&list, 0, sizeof list);
  const LanguageIndex::Language& language = index_->languages_[ranked.position];
  AddCandidate(list, ranked.score, language.name, language.id);
  entry = list.Languages[0];
}

void WindowRanker::Keep(std::size_t begin, std::size_t end) noexcept {
  const std::size_t lanes = sums_.size();
  if ((keptDots_.size() + lanes) * sizeof(uint32_t) > keptBytes_) return;
  try {
    if (kept_.size() == kept_.capacity()) kept_.reserve(2 * kept_.size() + 16);
    if (keptDots_.size() + lanes > keptDots_.capacity()) keptDots_.reserve(2 * keptDots_.size() + 16 * lanes);
  } catch (const std::bad_alloc&) {
    return;  // not kept: the windows holding it add up its trigrams
  }
  kept_.push_back({begin, end});
  const std::size_t at = keptDots_.size();
  keptDots_.resize(at + lanes);  // within the capacity reserved above
  Narrow(dots_.data(), keptDots_.data() + at, lanes);
}

void WindowRanker::AddWithKept(std::size_t begin, std::size_t end) noexcept {
  const std::size_t lanes = sums_.size();
  const std::size_t to = begin + TrigramStarts(end - begin);
  uint64_t bound = 0;
  // Makes room in the 32-bit sums for `amount` more in any of them.
  const auto room = [&](uint64_t amount) {
    if (bound + amount > UINT32_MAX) {
      Flush(sums_.data(), dots_.data(), lanes);
      bound = 0;
    }
    bound += amount;
  };
  // With AVX2 a part's rows are gathered into gatheredRows_, which holds as many
  // as the text has distinct trigrams.
  const std::size_t part = kHasAvx2 ? std::min(kTrigramsIn32Bits, std::max<std::size_t>(gatheredRows_.size() - 1, 1))
                                    : kTrigramsIn32Bits;
  const auto addEach = [&](std::size_t from, std::size_t until) {
    for (std::size_t at = from; at < until; at += part) {
      const std::size_t count = std::min(part, until - at);
      room(uint64_t{count} * kMaxCount);
#if defined(__x86_64__) && defined(__GNUC__)
      if (kHasAvx2) {
        const PlacesRoom everyLanguage{gatheredRows_.data(), gatheredLists_.data(), part, nullptr, nullptr, 0, 0};
        AddEachGatheredAvx2(sources_.data(), trigramAt_.data() + at, count, everyLanguage, sums_.data(), lanes);
        continue;
      }
#endif
      AddEach(sources_.data(), trigramAt_.data() + at, count, sums_.data(), lanes);
    }
  };
  std::size_t at = begin;
  auto kept = std::lower_bound(kept_.begin(), kept_.end(), begin,
                               [](const Kept& k, std::size_t position) { return k.begin < position; });
  for (; kept != kept_.end() && kept->end <= end; ++kept) {
    // The trigrams before it (those that run into it among them), then its own.
    addEach(at, std::min(kept->begin, to));
    const std::size_t trigrams = TrigramStarts(kept->end - kept->begin);
    room(uint64_t{trigrams} * kMaxCount);
    const uint32_t* const dots = keptDots_.data() + static_cast<std::size_t>(kept - kept_.begin()) * lanes;
    AddKeptDots(dots, sums_.data(), lanes);
    at = kept->begin + trigrams;
  }
  addEach(at, to);
  Flush(sums_.data(), dots_.data(), lanes);
}

std::size_t WindowRanker::RankAmong(std::size_t begin, std::size_t end, const std::vector<uint16_t>& positions,
                                    Best& best) noexcept {
  const std::size_t to = begin + TrigramStarts(end - begin);
  const float norm = AddWindow(begin, to, &positions);
  return Choose(norm, positions.data(), positions.size(), true, best);
}

void WindowRanker::RankAmong(std::size_t begin, std::size_t end, const std::vector<uint16_t>& positions,
                             LanguageIDListT& list) noexcept {
  Best best;
  const std::size_t count = RankAmong(begin, end, positions, best);
  Fill(best, count, list);
}

const LanguageIndex* IdentifierIndex(void* identifier) noexcept {
  return identifier != nullptr ? static_cast<LanguageIdentifierT*>(identifier)->Index() : nullptr;
}

}  // namespace corvala
