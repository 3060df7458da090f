// The verdict rule: from a ranking and the text's length to the answer, its
// score and whether it is reliable. Every front end gets its answer from
// here (through clJudge and clIdentify), so the thresholds live only here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "corvala/language.h"

namespace corvala::language {

// Thresholds, chosen on text held out of the modules' training
// (docs/ACCURACY.md shows the measurement). The answer is the best guess:
// und only below kMinCharacters or when the text has next to nothing in
// common with any language (best score under kMinScore: digits, symbols;
// 4 of 20,979 held-out documents of real text scored that low). A reliable answer needs kReliableCharacters, a score of
// kReliableScore and a margin over the next candidate of another language
// of at least kReliableMargin of the room that candidate leaves below 1:
// languages of one script share many byte trigrams and all score high, so a
// fixed margin would never trust them. Such answers were right for 99.3% of
// held-out documents.
inline constexpr std::size_t kMinCharacters = 10;
inline constexpr float kMinScore = 0.01f;
inline constexpr std::size_t kReliableCharacters = 50;
inline constexpr float kReliableScore = 0.10f;
inline constexpr float kReliableMargin = 0.07f;
// A cosine similarity cannot exceed 1; a score above it (a module whose
// stored norm does not match its counts) is not to be trusted.
inline constexpr float kMaxTrustedScore = 1.0f;

// A language outside the default set (a minor relative such as Bosnian,
// Scots or Asturian) must lead the best default-set candidate by this share
// of its own score to be answered; within it, the default-set language is
// answered. Chosen leave one source out with every module loaded, by the
// best mean accuracy (docs/ACCURACY.md): the default set's languages gain
// about a point, the others lose about three.
inline constexpr float kOutsideDefaultLead = 0.01f;

// One ranked language of the engine as a candidate.
void Describe(clCandidate& candidate, const LanguageIDT& entry, std::string_view iso6393, std::string_view name);

// Moves the best default-set candidate to the front of `candidates[0..count)`
// (best first by score) when the best one is outside the default set and
// leads it by less than kOutsideDefaultLead of its score; `inDefaultSet[i]`
// tells candidate i's set. The order is otherwise kept.
void PreferDefaultSet(clCandidate* candidates, const bool* inDefaultSet, int count);

// The engine's ranking as candidates, with the default set preferred as
// above; returns how many. `lookup(entry)` gives what the layer knows of a
// ranked language (an object with iso6393, name and inDefaultSet), or null:
// then "und", the ranking's own name, and counted as in the default set.
template <typename Lookup>
int DescribeRanking(const LanguageIDListT& ranking, Lookup lookup, clCandidate (&candidates)[LI_MAX_RESULTS]) {
  bool inDefaultSet[LI_MAX_RESULTS] = {};
  const int count = std::clamp<int>(ranking.NumLanguages, 0, LI_MAX_RESULTS);
  for (int i = 0; i < count; ++i) {
    const LanguageIDT& entry = ranking.Languages[i];
    const auto* known = lookup(entry);
    inDefaultSet[i] = known == nullptr || known->inDefaultSet;
    const std::string_view cut(entry.LanguageName, strnlen(entry.LanguageName, LI_RESULT_NAME_LENGTH));
    Describe(candidates[i], entry, known ? std::string_view(known->iso6393) : std::string_view(CL_UNDETERMINED),
             known ? std::string_view(known->name) : cut);
  }
  PreferDefaultSet(candidates, inDefaultSet, count);
  return count;
}

// Fills `verdict` from `candidates[0..count)`, best first (see clJudge).
void Judge(const clCandidate* candidates, int count, std::size_t characters, bool invalidUtf8, clVerdict& verdict);

}  // namespace corvala::language
