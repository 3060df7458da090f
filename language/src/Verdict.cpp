/*
 * Turns the engine's ranking into the verdict every front end reports. Describe fills one
 * candidate from a ranked entry, and PreferDefaultSet may move a default-set language ahead of a
 * barely better minor one. Judge drops zero scores and applies the thresholds from Verdict.h to
 * candidates it expects best first, as PreferDefaultSet leaves them.
 */
#include "Verdict.h"

#include <algorithm>
#include <cstring>

namespace corvala::language {

namespace {

// Copies at most N-1 bytes and zeroes the rest, so the field always ends in a NUL: with N = 8,
// "abcdefghij" keeps "abcdefg".
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
}

}  // namespace

void Describe(clCandidate& candidate, const LanguageIDT& entry, std::string_view iso6393, std::string_view name) {
  candidate.id = entry.LanguageID;
  candidate.score = entry.Score;
  CopyField(candidate.iso6393, iso6393);
  CopyField(candidate.name, name);
}

void PreferDefaultSet(clCandidate* candidates, const bool* inDefaultSet, int count) {
  if (count < 2 || inDefaultSet[0]) return;
  for (int i = 1; i < count; ++i) {
    if (!inDefaultSet[i]) continue;
    // For example, with a best score of 0.50 outside the set and a default-set 0.496, the lead of
    // 0.004 is under 0.005. std::rotate then moves that candidate to the front and shifts those
    // before it down by one, keeping their order.
    if (candidates[0].score - candidates[i].score < kOutsideDefaultLead * candidates[0].score) {
      std::rotate(candidates, candidates + i, candidates + i + 1);
    }
    // Only the best default-set candidate is weighed; any after it are never looked at.
    return;
  }
}

void Judge(const clCandidate* candidates, int count, std::size_t characters, bool invalidUtf8, clVerdict& verdict) {
  std::memset(&verdict, 0, sizeof verdict);
  std::strcpy(verdict.language, CL_UNDETERMINED);
  verdict.invalidUtf8 = invalidUtf8 ? 1 : 0;
  verdict.characters = static_cast<int32_t>(std::min<std::size_t>(characters, INT32_MAX));
  // A language with no trigram in common with the text is no candidate.
  for (int i = 0; i < count && verdict.candidateCount < LI_MAX_RESULTS; ++i) {
    if (candidates[i].score > 0.0f) verdict.candidates[verdict.candidateCount++] = candidates[i];
  }
  if (verdict.candidateCount == 0) return;

  const clCandidate& best = verdict.candidates[0];
  // Variants of one language (German and German (1901)) do not compete: the
  // margin is to the next candidate with another language code.
  float nextOther = 0.0f;
  for (int i = 1; i < verdict.candidateCount; ++i) {
    if (std::strcmp(verdict.candidates[i].iso6393, best.iso6393) != 0) {
      nextOther = verdict.candidates[i].score;
      break;
    }
  }
  const float margin = best.score - nextOther;
  verdict.margin = margin;
  if (characters < kMinCharacters || best.score < kMinScore) return;

  std::memcpy(verdict.language, best.iso6393, sizeof verdict.language);
  std::memcpy(verdict.name, best.name, sizeof verdict.name);
  verdict.score = best.score;
  // With nextOther at 0.80 the margin must reach 0.07 × 0.20 = 0.014; with no candidate of another
  // code the margin is the whole best score, which must reach 0.07.
  verdict.reliable = characters >= kReliableCharacters && best.score >= kReliableScore &&
                     best.score <= kMaxTrustedScore && margin >= kReliableMargin * (1.0f - nextOther);
}

}  // namespace corvala::language
