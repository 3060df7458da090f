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
inline constexpr std::size_t kMinCharacters = 8;     // below: und
inline constexpr float kMinMargin = 0.002f;          // best minus next other language; below: und
inline constexpr std::size_t kReliableCharacters = 40;
inline constexpr float kReliableScore = 0.30f;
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
