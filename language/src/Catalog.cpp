/*
 * Reads a modules folder into a catalog: the constructor takes records from languages.tsv when
 * present, otherwise from the header of each *.lid file. It then builds a clLanguage view and
 * lowercase match keys for every record, at the same index, and finally the default set. The views
 * hold c_str pointers into the records' strings, so records must not change once built. Matching
 * resolves one code against the keys, falling back to macrolanguage members, and both ReadDefaults
 * and Select rely on it; failures are thrown as CatalogError with a CL_ERROR code and a message.
 */
#include "Catalog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "Macrolanguages.h"
#include "ModuleHeader.h"

namespace fs = std::filesystem;
using corvala::language::CatalogError;
using corvala::language::LanguageRecord;

namespace {

// The unsigned char cast keeps bytes above 127 from reaching tolower as negative values.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Always yields at least one field: "a", tab, tab, "b" gives "a", "" and "b", and an empty line
// gives one empty field.
std::vector<std::string> SplitTabs(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1) {
    fields.emplace_back(line.substr(start, tab - start));
  }
  fields.emplace_back(line.substr(start));
  return fields;
}

// One line of a text file without its line end (LF or CRLF).
bool ReadLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// ISO 639-1 is the BCP-47 primary subtag when that has two letters.
std::string Iso6391FromBcp47(std::string_view bcp47) {
  // Examples: "pt-BR" gives "pt", "EN" gives "en", "yue" gives "".
  const std::string_view primary = bcp47.substr(0, bcp47.find('-'));
  return primary.size() == 2 ? Lower(primary) : std::string();
}

uint32_t BigEndian32(const unsigned char* bytes) {
  // Bytes 00 00 01 02 give 258.
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

clCatalog::clCatalog(const std::string& folderPath) : folder(folderPath) {
  // The error_code overloads report filesystem failures as false instead of throwing, so an
  // unreadable folder becomes CL_ERROR_NO_FOLDER.
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    throw CatalogError(CL_ERROR_NO_FOLDER, folder + ": no such folder of language modules");
  }
  const fs::path table = fs::path(folder) / "languages.tsv";
  if (fs::exists(table, error)) {
    ReadTable(table.string());
  } else {
    ScanModules();
  }
  // Also reached by a languages.tsv holding only its header row.
  if (records.empty()) throw CatalogError(CL_ERROR_NO_MODULES, folder + ": no language modules (*.lid) there");
  for (const LanguageRecord& r : records) {
    views.push_back(clLanguage{r.id, r.iso6393.c_str(), r.iso6391.c_str(), r.bcp47.c_str(), r.name.c_str(),
                               r.script.c_str(), r.file.c_str()});
    const fs::path file(r.file);
    // Both the file name and its stem are kept, so "english" and "english.lid" match the same
    // module.
    keys_.push_back(MatchKeys{Lower(r.iso6393), Lower(r.iso6391), Lower(r.bcp47), Lower(file.filename().string()),
                              Lower(file.stem().string())});
  }
  // Must follow the loop above: ReadDefaults resolves entries through Matching, which reads keys_
  // by record index.
  const fs::path defaultList = fs::path(folder) / "default.txt";
  if (fs::exists(defaultList, error)) {
    ReadDefaults(defaultList.string());
    for (LanguageRecord& r : records) r.inDefaultSet = false;
    for (int32_t index : defaults) records[static_cast<std::size_t>(index)].inDefaultSet = true;
  } else {
    for (int32_t i = 0; i < static_cast<int32_t>(records.size()); ++i) defaults.push_back(i);
  }
}

void clCatalog::ReadTable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // An empty file fails here too, having no header line.
  if (!in || !ReadLine(in, line)) throw CatalogError(CL_ERROR_CATALOG, path + ": cannot be read");
  // Columns are found by name, so that a table may gain columns.
  std::map<std::string, std::size_t> column;
  const std::vector<std::string> names = SplitTabs(line);
  for (std::size_t i = 0; i < names.size(); ++i) column.emplace(Trim(names[i]), i);
  for (const char* required : {"id", "iso639_3", "bcp47", "name", "file"}) {
    if (!column.count(required)) {
      throw CatalogError(CL_ERROR_CATALOG, path + ": no \"" + required + "\" column");
    }
  }
  // A missing optional column or a row with fewer fields reads as "" rather than failing.
  const auto field = [&column](const std::vector<std::string>& fields, const char* name) -> std::string {
    const auto found = column.find(name);
    if (found == column.end() || found->second >= fields.size()) return {};
    return std::string(Trim(fields[found->second]));
  };
  for (std::size_t number = 2; ReadLine(in, line); ++number) {
    if (Trim(line).empty()) continue;
    const std::vector<std::string> fields = SplitTabs(line);
    LanguageRecord record;
    const std::string id = field(fields, "id");
    const std::string file = field(fields, "file");
    try {
      std::size_t used = 0;
      // stoi throws on "", on non-digits and on overflow; the used check also rejects trailing
      // text such as "12x".
      record.id = std::stoi(id, &used);
      if (used != id.size()) throw std::invalid_argument(id);
    } catch (const std::exception&) {
      throw CatalogError(CL_ERROR_CATALOG, path + ":" + std::to_string(number) + ": the id \"" + id +
                                               "\" is not a number");
    }
    if (file.empty()) {
      throw CatalogError(CL_ERROR_CATALOG, path + ":" + std::to_string(number) + ": no module file named");
    }
    const std::string iso6393 = field(fields, "iso639_3");
    if (!iso6393.empty()) record.iso6393 = iso6393;
    record.bcp47 = field(fields, "bcp47");
    // An iso639_1 column, even with an empty cell, overrides derivation from the BCP-47 tag.
    record.iso6391 = column.count("iso639_1") ? field(fields, "iso639_1") : Iso6391FromBcp47(record.bcp47);
    record.name = field(fields, "name");
    record.script = field(fields, "script");
    // By std::filesystem rules an absolute file path replaces the folder.
    record.file = (fs::path(folder) / file).string();
    records.push_back(std::move(record));
  }
  // getline stopping at end of file does not set bad(), so only a real read failure is reported.
  if (in.bad()) throw CatalogError(CL_ERROR_CATALOG, path + ": read error");
}

void clCatalog::ScanModules() {
  namespace format = corvala::module_format;
  std::vector<fs::path> files;
  std::error_code error;
  // On an iteration error the error_code form yields no entries, leaving records empty for the
  // constructor's check.
  for (const auto& item : fs::directory_iterator(folder, error)) {
    if (item.path().extension() == ".lid") files.push_back(item.path());
  }
  // Directory order is unspecified; sorting makes catalog order stable.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    LanguageRecord record;
    record.file = file.string();
    record.name = file.stem().string();
    std::ifstream in(file, std::ios::binary);
    unsigned char bytes[format::kNameOffset];
    // A file shorter than the header keeps the record's default id and only its path and stem
    // name; the name stays the stem even when the header decodes.
    if (in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
      record.id = static_cast<int32_t>(BigEndian32(bytes + format::kLanguageIdOffset));
      if (auto header = format::DecodeHeader(bytes); header && !header->iso6393.empty()) {
        record.iso6393 = header->iso6393;
        record.bcp47 = header->bcp47;
        record.script = header->script;
        record.iso6391 = Iso6391FromBcp47(record.bcp47);
      }
    }
    records.push_back(std::move(record));
  }
}

void clCatalog::ReadDefaults(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CatalogError(CL_ERROR_CATALOG, path + ": cannot be read");
  std::vector<std::string> unknown;
  std::string line;
  while (ReadLine(in, line)) {
    const std::string_view entry = Trim(line);
    if (entry.empty() || entry.front() == '#') continue;
    const std::vector<int32_t> found = Matching(entry);
    if (found.empty()) unknown.emplace_back(entry);
    for (int32_t index : found) {
      if (std::find(defaults.begin(), defaults.end(), index) == defaults.end()) defaults.push_back(index);
    }
  }
  if (in.bad()) throw CatalogError(CL_ERROR_CATALOG, path + ": read error");
  // Every unknown entry is gathered first, so one message names them all.
  if (!unknown.empty()) {
    std::string message = path + ": no module for";
    for (const std::string& entry : unknown) message += " \"" + entry + "\"";
    throw CatalogError(CL_ERROR_CATALOG, message);
  }
  // Puts the set in catalog order, as Select returns it.
  std::sort(defaults.begin(), defaults.end());
}

std::vector<int32_t> clCatalog::Matching(std::string_view code) const {
  const std::string wanted = Lower(Trim(code));
  std::vector<int32_t> found;
  for (int32_t i = 0; i < static_cast<int32_t>(records.size()); ++i) {
    const MatchKeys& k = keys_[i];
    if (wanted == k.iso6393 || wanted == k.iso6391 || wanted == k.bcp47 || wanted == k.file || wanted == k.stem) {
      found.push_back(i);
    }
  }
  // Macrolanguage members are tried only when no key matches directly, so a record coded "zho"
  // itself would be chosen alone.
  if (!found.empty()) return found;
  for (std::string_view member : corvala::language::MacrolanguageMembers(wanted)) {
    for (int32_t i = 0; i < static_cast<int32_t>(records.size()); ++i) {
      if (records[i].iso6393 == member) found.push_back(i);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<int32_t> clCatalog::Select(std::string_view codes) const {
  if (Trim(codes).empty()) return defaults;
  std::vector<int32_t> chosen;
  std::vector<std::string> unknown;
  std::size_t start = 0;
  while (start <= codes.size()) {
    // npos clamps to the end; in "en," the trailing comma yields an empty last code that is
    // skipped, and start then passes the size, ending the loop.
    const std::size_t comma = std::min(codes.find(',', start), codes.size());
    const std::string_view code = Trim(codes.substr(start, comma - start));
    start = comma + 1;
    if (code.empty()) continue;
    std::vector<int32_t> found;
    if (Lower(code) == "all") {
      for (int32_t i = 0; i < static_cast<int32_t>(records.size()); ++i) found.push_back(i);
    } else {
      found = Matching(code);
    }
    if (found.empty()) unknown.emplace_back(code);
    chosen.insert(chosen.end(), found.begin(), found.end());
  }
  if (!unknown.empty()) {
    std::string message = "no module for";
    for (const std::string& code : unknown) message += " " + code;
    throw CatalogError(CL_ERROR_UNKNOWN_LANGUAGE, message + " in " + folder);
  }
  std::sort(chosen.begin(), chosen.end());
  // Overlapping codes such as "en,eng" give each index once.
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return chosen;
}

const LanguageRecord* clCatalog::ById(int32_t id) const {
  // Id 0 means unknown and matches no record; otherwise the first record with the id wins.
  if (id == 0) return nullptr;
  for (const LanguageRecord& record : records) {
    if (record.id == id) return &record;
  }
  return nullptr;
}
