// Builds language modules from sample text. Trigrams are counted with the
// engine's own hash and placed with the engine's own table operations, so
// every stored trigram stands exactly where a lookup will look for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ModuleHeader.h"
#include "corvala/langid.h"
#include "NgramTable.h"

namespace corvala::builder {

inline constexpr std::size_t kMaxNameLength = LI_OPEN_NAME_LENGTH;     // what liOpenLanguage hands out
inline constexpr std::size_t kResultNameLength = LI_RESULT_NAME_LENGTH;  // what a result record keeps

// Exact trigram counts by hash (the engine compares hashes, not bytes).
class TrigramCounter {
public:
  // Counts the text's byte trigrams, as the engine does for width 1.
  void Add(std::string_view text);
  const std::unordered_map<uint32_t, uint64_t>& Counts() const { return counts_; }
  uint64_t TextBytes() const { return textBytes_; }

private:
  std::unordered_map<uint32_t, uint64_t> counts_;
  uint64_t textBytes_ = 0;
};

struct BuildOptions {
  uint32_t keepMostFrequent = 0;  // 0 keeps every trigram
  bool scaleCounts = true;        // large counts scaled into 16 bits, else saturated
  double loadFactor = 0.5;        // occupied share of the slots
};

struct ModuleInfo {
  std::string name;
  int32_t languageID = 0;
  module_format::ModuleHeader header;
};

// The table a module stores: the chosen trigrams, placed by FindOrAdd, and a
// Norm equal to the exact sum of squared counts rounded to a float.
std::unique_ptr<LangIDHashTableT> BuildTable(const TrigramCounter& counter, const BuildOptions& options,
                                             const std::string& name, int32_t languageID);

// Writes the module; returns an empty string, or what went wrong. The file
// appears complete or not at all (it is written beside and renamed).
std::string WriteModule(const std::string& path, const LangIDHashTableT& table, const module_format::ModuleHeader& header);

// Checks a name for a module: empty or longer than 75 characters is an
// error; the returned warning is non-empty past 20 characters.
std::string CheckName(const std::string& name, std::string* warning);

// The exact sum of squared counts of a table's slots.
uint64_t SumOfSquares(const LangIDHashTableT& table);

}  // namespace corvala::builder
