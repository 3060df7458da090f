// Reads a module back through the engine's own loader and checks it: every
// stored trigram must be found by a lookup, and the stored norm must equal
// the sum of the squared counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvala/language.h"
#include "ModuleHeader.h"

namespace corvala::builder {

struct ModuleReport {
  int32_t loadError = 0;  // the engine's error code; the rest is valid when 0
  std::optional<module_format::ModuleHeader> header;
  std::string name;
  int32_t languageID = 0;
  int32_t moduleWord = 0;
  uint32_t tableSize = 0;
  uint32_t trigrams = 0;        // occupied slots
  uint32_t unreachable = 0;     // occupied slots a lookup does not find
  uint32_t longestProbe = 0;    // probes a lookup of a stored trigram needs, at most
  float norm = 0.0f;
  uint64_t sumOfSquares = 0;
};

ModuleReport InspectModule(const std::string& path);

// The norm as the shortest decimal that reads back as the same float (no
// digits lost, none invented).
std::string ExactNorm(float norm);

// What is wrong with a module, in words; empty when it verifies.
std::vector<std::string> VerificationProblems(const ModuleReport& report);

}  // namespace corvala::builder
