// What the tool answers for one document: the best language, or "und"
// (undetermined) when the text is too short or shares nothing with any
// module, and whether the answer is reliable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ModuleCatalog.h"
#include "corvala/langid.h"

namespace corvala::cli {

// Thresholds, chosen on text held out of every module's training
// (docs/ACCURACY.md shows the measurement). The answer is the best guess;
// below 10 characters, or with nothing in common with any module, it is
// und. A reliable answer (50+ characters, score 0.10+, margin 0.05+ over the
// next other language) was right for 99.3% of held-out documents.
inline constexpr std::size_t kMinCharacters = 10;
inline constexpr std::size_t kReliableCharacters = 50;
inline constexpr float kReliableScore = 0.10f;
inline constexpr float kReliableMargin = 0.05f;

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
