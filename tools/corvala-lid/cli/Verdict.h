// What the tool answers for one document: the best language, or "und"
// (undetermined) when the text is too short or the best two languages are
// too close to tell apart, and whether the answer is reliable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ModuleCatalog.h"
#include "corvala/langid.h"

namespace corvala::cli {

// Thresholds, chosen by cross-validation on held-out declaration text
// (docs/ACCURACY.md shows the measurement).
// Below 10 characters, or with a margin under 0.005 over the next other
// language (where the best guess was right for only 30-37% of snippets), the
// answer is und. A reliable answer (50+ characters, score 0.10+, margin
// 0.03+) was right for 99.3% of snippets against the full set and 99.6%
// against the default set.
inline constexpr std::size_t kMinCharacters = 10;
inline constexpr float kMinMargin = 0.005f;
inline constexpr std::size_t kReliableCharacters = 50;
inline constexpr float kReliableScore = 0.10f;
inline constexpr float kReliableMargin = 0.03f;

struct Candidate {
  std::string name;
  std::string iso6393;
  int32_t id = 0;
  float score = 0.0f;
};

struct Verdict {
  std::string lang = "und";  // ISO 639-3, or und
  std::string name;
  float score = 0.0f;
  bool reliable = false;
  std::vector<Candidate> candidates;  // the engine's ranking, best first
};

Verdict Judge(const LanguageIDListT& result, const ModuleCatalog& catalog, std::size_t characters);

}  // namespace corvala::cli
