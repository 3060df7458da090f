/*
 * Adapts the tool's Identifier to the span finder. Rank lists a text's ranked languages by ISO
 * code, and Identify judges a run through Judge using the run's character count.
 */
#include "EngineSpans.h"

#include <algorithm>

#include "Utf8.h"
#include "Verdict.h"

namespace corvala::cli {

spans::Ranking EngineSpans::Rank(std::string_view text) {
  const LanguageIDListT result = identifier_.Identify(text);
  spans::Ranking ranking;
  for (int32_t i = 0; i < result.NumLanguages; ++i) {
    const LanguageIDT& entry = result.Languages[i];
    std::string lang = catalog_.IsoCode(entry.LanguageID);
    // Variants of one language (German and German (1901)) count as one.
    const bool seen = std::any_of(ranking.languages.begin(), ranking.languages.end(),
                                  [&](const spans::RankedLanguage& r) { return r.lang == lang; });
    // Only the first entry for each ISO code keeps its score; later variants of that code are
    // dropped.
    if (!seen) ranking.languages.push_back({std::move(lang), entry.Score});
  }
  // Only a list filled to LI_MAX_RESULTS sets unlistedAtMost, to its last entry's score; a shorter
  // list leaves the field as Ranking constructs it.
  if (result.NumLanguages == LI_MAX_RESULTS) ranking.unlistedAtMost = result.Languages[LI_MAX_RESULTS - 1].Score;
  return ranking;
}

spans::Answer EngineSpans::Identify(std::string_view text) {
  const Verdict verdict = Judge(identifier_.Identify(text), catalog_, utf8::CountCharacters(text));
  return {verdict.lang, verdict.name, verdict.score, verdict.reliable};
}

}  // namespace corvala::cli
