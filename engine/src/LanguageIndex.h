// An index over every loaded language: for each trigram hash, the languages
// whose table a lookup finds it in, with their counts. Ranking a document
// then asks the index once per document trigram instead of probing every
// language's table, and gives exactly the scores of the table lookups: the
// dot products are the same integer sums, and a trigram that a table holds
// but its 20-probe lookup cannot reach is left out, as the lookup leaves it.
#pragma once

#include <cstdint>
#include <vector>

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
  // Four bytes, so that a trigram's postings share cache lines.
  struct Posting {
    uint16_t language;  // position in the list, front first
    uint16_t count;
  };
  struct Bucket {
    uint32_t hash;      // 0: empty (no document trigram hashes to 0)
    uint32_t begin;     // postings [begin, end)
    uint32_t end;
  };
  const Bucket* Find(uint32_t hash) const;
  void Accumulate(const NgramEntry& slot);

  std::vector<const LangIDHashTableT*> languages_;
  std::vector<Posting> postings_;
  std::vector<Bucket> buckets_;  // open addressing, a power of two
  std::vector<int64_t> dots_;
};

}  // namespace corvala
