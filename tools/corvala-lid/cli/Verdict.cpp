#include "Verdict.h"

#include <cstring>

namespace corvala::cli {

Verdict Judge(const LanguageIDListT& result, const ModuleCatalog& catalog, std::size_t characters) {
  Verdict verdict;
  for (int32_t i = 0; i < result.NumLanguages; ++i) {
    const LanguageIDT& entry = result.Languages[i];
    verdict.candidates.push_back({std::string(entry.LanguageName, strnlen(entry.LanguageName, LI_RESULT_NAME_LENGTH)),
                                  catalog.IsoCode(entry.LanguageID), entry.LanguageID, entry.Score});
  }
  if (verdict.candidates.empty() || verdict.candidates[0].score <= 0.0f || characters < kMinCharacters) {
    return verdict;
  }
  const Candidate& best = verdict.candidates[0];
  // Variants of one language (German and German (1901)) do not compete: the
  // margin is to the next candidate with another language code.
  float nextOther = 0.0f;
  for (std::size_t i = 1; i < verdict.candidates.size(); ++i) {
    if (verdict.candidates[i].iso6393 != best.iso6393) {
      nextOther = verdict.candidates[i].score;
      break;
    }
  }
  const float margin = best.score - nextOther;
  if (margin < kMinMargin) return verdict;
  verdict.lang = best.iso6393;
  verdict.name = best.name;
  verdict.score = best.score;
  // A score above 1 means a module whose norm is smaller than its counts
  // allow: never a reliable answer.
  verdict.reliable = characters >= kReliableCharacters && best.score >= kReliableScore && best.score <= 1.0f &&
                     margin >= kReliableMargin;
  return verdict;
}

}  // namespace corvala::cli
