// An index over every loaded language: for each trigram hash, the languages
// whose table a lookup finds it in, with their counts. Ranking a document
// then asks the index once per document trigram instead of probing every
// language's table, and gives exactly the scores of the table lookups: the
// dot products are the same integer sums, and a trigram that a table holds
// but its 20-probe lookup cannot reach is left out, as the lookup leaves it.
//
// A ranking costs what the document's trigrams cost: lookups go in batches
// whose memory loads are issued together (the index is larger than the
// caches, and one lookup at a time would wait for each miss in turn), and
// a score is formed only for a language that shares a trigram with the
// document or that fills one of the first places of the list. A trigram held
// by a good share of the languages keeps a dense row of counts, one per
// language, added into 32-bit sums with vector instructions (DenseRows.h; a
// list of postings would cost a scattered add for each of them).
#pragma once

#include <cstdint>
#include <vector>

#include "HugePageAllocator.h"
#include "NgramTable.h"
#include "corvala/langid.h"

namespace corvala {

class LanguageIndex {
public:
  // Indexes the chained language list (front first). Returns false when
  // memory runs out (or, beyond any real use, for more than 65,536
  // languages); the index is then empty and callers rank without it.
  bool Build(const LangIDHashTableT* languages) noexcept;

  // As RankLanguages(document, languages, list) for the indexed list.
  // With `occupied`, only those document slots are visited (they must be
  // every occupied slot); without, the whole table is scanned.
  void Rank(const LangIDHashTableT& document, LanguageIDListT& list,
            const std::vector<uint32_t>* occupied = nullptr) noexcept;

private:
  // Ranks windows of one text from the postings and rows here.
  friend class WindowRanker;

  // Four bytes, so that a trigram's postings share cache lines.
  struct Posting {
    uint16_t language;  // position in the list, front first
    uint16_t count;
  };
  // Eight bytes, so that the table of buckets stays small enough for the
  // caches. A list of postings starts with a header whose `language` is the
  // number of postings after it.
  struct Bucket {
    uint32_t hash;  // 0: empty (no document trigram hashes to 0)
    uint32_t ref;   // kDenseRef | the dense row's number, or the header's position in postings_
  };
  static constexpr uint32_t kDenseRef = uint32_t{1} << 31;
  // 1 / sqrt(norm) for a positive finite norm, else infinity.
  static double InverseRoot(float norm);
  // A score estimated as the dot product times the two norms' inverse roots
  // is within a few units in the last place of a double of the exact
  // quotient; this margin covers that many times over, so an estimate below
  // a score even after it is scaled up proves the exact score no higher.
  static constexpr double kEstimateMargin = 1.0 + 1e-9;
  // What ranking reads of each language, side by side.
  struct Language {
    float norm;
    int32_t id;
    const char* name;
  };
  const Bucket* Find(uint32_t hash) const;
  // The bucket where a lookup of `hash` starts (to ask for it early).
  const Bucket* HomeBucket(uint32_t hash) const;
  // Where a found bucket's counts are: a dense row of rowLength_ counts (as
  // FlipDenseCount leaves them, DenseRows.h), or `postingCount` postings.
  struct Counts {
    const uint16_t* row;
    const Posting* postings;
    uint32_t postingCount;
  };
  Counts CountsOf(const Bucket& bucket) const;
  // Adds the products of `count` slots (occupied or not) to dots_.
  void AccumulateBatch(const NgramEntry* const* slots, std::size_t count);
  // Fills the list from one dot product per language (front first) and the
  // document's norm.
  void Offer(LanguageIDListT& list, float documentNorm, const int64_t* dots) const;

  std::vector<Language> languages_;
  // The three arrays that a ranking reads all over, in huge pages where
  // they are large enough (HugePageAllocator.h).
  std::vector<Posting, HugePageAllocator<Posting>> postings_;
  // Dense rows, rowLength_ counts each, as FlipDenseCount leaves them.
  std::vector<uint16_t, HugePageAllocator<uint16_t>> rows_;
  std::vector<Bucket, HugePageAllocator<Bucket>> buckets_;  // open addressing, a power of two
  std::vector<uint16_t> rowMax_;  // each dense row's largest count
  std::size_t rowLength_ = 0;     // languages_.size(), padded with zero counts
  unsigned bucketShift_ = 32;     // a hash's bucket is the top bits of its spread
  std::vector<int64_t> dots_;  // rowLength_ of them
  // Per language: 1 / sqrt(norm), or infinity where the norm is not a
  // positive finite number (such a language always takes the exact score).
  std::vector<double> inverseRoots_;
  // Dense rows add into these (rowLength_ of them, in the kernels' order,
  // each short of denseLacking_ modulo 2^32: DenseRows.h); they go into
  // dots_ before any sum could pass 32 bits, judged by the largest amount
  // each row adds (its largest count times the document's count).
  std::vector<uint32_t> denseSums_;
  uint32_t denseLacking_ = 0;
  uint64_t denseBound_ = 0;
  void FlushDenseSums();
  // Adds the batch's dense rows.
  struct DenseHit {
    uint32_t row;
    uint16_t weight;
  };
  void AddDenseRows(const DenseHit* hits, std::size_t count);
};

}  // namespace corvala
