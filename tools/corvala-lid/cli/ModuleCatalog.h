// The language modules in one folder: which exist, what language each is
// (from languages.tsv, or from the modules' own headers), and which of them
// form the default set (default.txt).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace corvala::cli {

struct LanguageEntry {
  int32_t id = 0;
  std::string iso6393;  // "und" when unknown
  std::string bcp47;
  std::string name;
  std::string file;     // path of the module
};

class ModuleCatalog {
public:
  // Throws std::runtime_error when the folder holds no module.
  explicit ModuleCatalog(const std::string& directory);

  const std::string& Directory() const { return directory_; }
  const std::vector<LanguageEntry>& All() const { return entries_; }
  std::vector<const LanguageEntry*> Default() const;

  // The modules whose ISO 639-3 code, BCP-47 tag or file name (without
  // ".lid") is one of `codes`. Throws std::runtime_error naming any code
  // that matches nothing.
  std::vector<const LanguageEntry*> Matching(const std::vector<std::string>& codes) const;

  // The ISO 639-3 code of a language identifier ("und" when unknown).
  std::string IsoCode(int32_t id) const;

private:
  std::string directory_;
  std::vector<LanguageEntry> entries_;
  std::vector<std::string> defaultFiles_;
  std::map<int32_t, std::string> isoById_;
};

// The shipped modules: beside the executable (the build tree), or in the
// installed share folder. Empty when neither exists.
std::string FindShippedModules();

}  // namespace corvala::cli
