// The identification method: a document's character trigrams are counted into
// the document table, which is compared with every loaded language table by
// the cosine similarity of the two count vectors; the best four are kept.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "NgramTable.h"
#include "corvala/langid.h"

namespace corvala {

// Counts the trigrams of `length` bytes of text (characters of `width` bytes,
// windows advancing by one character) into the document table, growing it
// when a trigram finds no place. A failed growth stores -1; counting goes on.
// Never stores 0.
void AddText(LangIDHashTableT& document, const unsigned char* text, uint32_t length, uint32_t width,
             int32_t* error);

// The slots a document occupies, in the order they were filled, so that a
// new document clears and a ranking visits only those. `complete` turns
// false when the table grows (slots move) or memory for the list runs out;
// the callers then fall back to the whole table.
struct OccupiedSlots {
  std::vector<uint32_t> slots;
  bool complete = false;
};

// AddText that also records newly occupied slots.
void AddText(LangIDHashTableT& document, const unsigned char* text, uint32_t length, uint32_t width,
             int32_t* error, OccupiedSlots& occupied);

// Cosine similarity of the document with a language, as a 32-bit float. The
// language's norm is taken as stored in its module.
float Similarity(const LangIDHashTableT& document, const LangIDHashTableT& language);

// The score from a dot product and the two norms: 0 when any of them is 0,
// else dot / sqrt(documentNorm * languageNorm) formed in double and rounded
// to a float.
// Inline: ranking forms it for every language that may enter the list.
inline float CosineScore(int64_t dot, float documentNorm, float languageNorm) {
  if (dot == 0 || documentNorm == 0.0f || languageNorm == 0.0f) return 0.0f;
  const double normProduct = static_cast<double>(documentNorm) * static_cast<double>(languageNorm);
  return static_cast<float>(static_cast<double>(dot) / std::sqrt(normProduct));
}

// The lowest score in a full list as AddCandidate finds it (entries that
// compare as no number are passed over), starting from kLowestScoreStart.
inline constexpr float kLowestScoreStart = 20000.0f;
float LowestScore(const LanguageIDListT& list);

// Offers one language to the list of the best four: while the list is not
// full it is added; after that it replaces the first entry holding the
// lowest score when its score is higher (or not a number).
void AddCandidate(LanguageIDListT& list, float score, const char* languageName, int32_t languageID);

// Sorts the filled entries, highest score first; equal scores keep the
// order in which they were offered.
void SortCandidates(LanguageIDListT& list);

// Fills all of `list` with the best four of the languages chained from
// `languages` (front first), sorted highest score first.
void RankLanguages(const LangIDHashTableT& document, const LangIDHashTableT* languages,
                   LanguageIDListT& list);

}  // namespace corvala
