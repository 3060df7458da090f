// The catalog of one modules folder: its languages (from languages.tsv, or
// from the modules' headers), its default set (default.txt) and the choice of
// languages by code.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corvala/language.h"

namespace corvala::language {

// A failure with the layer's error code and a message for the user.
struct CatalogError : std::runtime_error {
  CatalogError(int32_t errorCode, const std::string& message) : std::runtime_error(message), code(errorCode) {}
  int32_t code;
};

struct LanguageRecord {
  int32_t id = 0;
  std::string iso6393 = CL_UNDETERMINED;
  std::string iso6391;
  std::string bcp47;
  std::string name;
  std::string script;
  std::string file;  // full path
  bool inDefaultSet = true;  // listed in the folder's default.txt (every language when there is none)
};

}  // namespace corvala::language

struct clCatalog {
  // Throws CatalogError (see clCatalogOpen).
  explicit clCatalog(const std::string& folder);

  // Catalog indexes chosen by a comma-separated list of codes (see
  // clCatalogSelect); throws CatalogError naming every unknown code.
  std::vector<int32_t> Select(std::string_view codes) const;

  // The language with this engine identifier, or nullptr.
  const corvala::language::LanguageRecord* ById(int32_t id) const;

  std::string folder;
  std::vector<corvala::language::LanguageRecord> records;
  std::vector<clLanguage> views;  // C views of `records`
  std::vector<int32_t> defaults;  // catalog indexes of the default set

private:
  // The lowercased codes and file names a record answers to, formed once:
  // choosing the default set compares every entry with every record.
  struct MatchKeys {
    std::string iso6393, iso6391, bcp47, file, stem;
  };
  std::vector<MatchKeys> keys_;

  std::vector<int32_t> Matching(std::string_view code) const;
  void ReadTable(const std::string& path);
  void ScanModules();
  void ReadDefaults(const std::string& path);
};
