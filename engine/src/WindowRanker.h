// Ranks many windows of one text: ranges of its bytes, each ranked exactly
// as the identifier ranks it as a document of its own (a document started,
// the window's bytes analysed with a character width of 1, the document
// ended). The text's trigrams are hashed once and each distinct trigram is
// looked up in the language index once; a window's dot products are then
// sums over the looked-up postings and rows of its trigrams, and its norm
// comes from its own counts, taken in text order as the document table
// takes them. Finding runs of one language ranks a text in many small
// windows, where looking up every trigram of every window anew would cost
// several times the identification of the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LanguageIndex.h"
#include "corvala/langid.h"

namespace corvala {

class WindowRanker {
public:
  // The text's bytes must outlive the preparation; the index must stay as
  // it is (no language opened or closed) while windows are ranked.
  explicit WindowRanker(const LanguageIndex& index) : index_(index) {}

  // Hashes the trigrams of `length` bytes and looks each distinct one up.
  // False when memory runs out (nothing is prepared then).
  bool Prepare(const unsigned char* text, std::size_t length) noexcept;

  // The ranking of bytes [begin, end) of the prepared text, which must hold
  // them, as the identifier gives it for those bytes alone.
  void Rank(std::size_t begin, std::size_t end, LanguageIDListT& list) noexcept;

private:
  // The trigrams starting at [from, to), with their counts and norm: each
  // distinct trigram's count goes into counts_ and its identifier into
  // touched_ (touchedCount_ of them). Returns the norm.
  float Count(std::size_t from, std::size_t to) noexcept;

  const LanguageIndex& index_;
  // The distinct trigram starting at each byte (the last two bytes start
  // none).
  std::vector<uint32_t> trigramAt_;
  // For each distinct trigram: what the index holds for it (null: nothing).
  std::vector<const LanguageIndex::Bucket*> buckets_;
  std::vector<uint32_t> counts_;   // a window's count of each distinct trigram; 0 between windows
  std::vector<uint32_t> touched_;  // room for every distinct trigram
  std::size_t touchedCount_ = 0;
  std::vector<uint32_t> denseSums_;
  std::vector<int64_t> dots_;
};

// The index of an identifier handle's languages, built if need be; null
// when there is no memory for it.
const LanguageIndex* IdentifierIndex(void* identifier) noexcept;

}  // namespace corvala
