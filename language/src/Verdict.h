// The verdict rule: from a ranking and the text's length to the answer, its
// score and whether it is reliable. Every front end gets its answer from
// here (through clJudge and clIdentify), so the thresholds live only here.
#pragma once

#include <cstddef>
#include <string_view>

#include "corvala/language.h"

namespace corvala::language {

// Thresholds, chosen by cross-validation on held-out declaration text
// (docs/ACCURACY.md shows the measurement).
// Below kMinCharacters, or with a margin under kMinMargin over the next
// candidate of another language (where the best guess was right for only
// 30-37% of snippets), the answer is und. A reliable answer (kReliable...
// characters, score and margin) was right for 99.3% of snippets against the
// full set and 99.6% against the default set.
inline constexpr std::size_t kMinCharacters = 10;
inline constexpr float kMinMargin = 0.005f;
inline constexpr std::size_t kReliableCharacters = 50;
inline constexpr float kReliableScore = 0.10f;
inline constexpr float kReliableMargin = 0.03f;
// A cosine similarity cannot exceed 1; a score above it (a module whose
// stored norm does not match its counts) is not to be trusted.
inline constexpr float kMaxTrustedScore = 1.0f;

// One ranked language of the engine as a candidate.
void Describe(clCandidate& candidate, const LanguageIDT& entry, std::string_view iso6393, std::string_view name);

// Fills `verdict` from `candidates[0..count)`, best first (see clJudge).
void Judge(const clCandidate* candidates, int count, std::size_t characters, bool invalidUtf8, clVerdict& verdict);

}  // namespace corvala::language
