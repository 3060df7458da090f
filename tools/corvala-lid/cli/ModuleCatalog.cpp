/*
 * Builds the list of language modules in a folder, either from its languages.tsv table or, failing
 * that, by scanning the *.lid files and reading each file's header. It then indexes ISO codes by
 * identifier and reads default.txt for the default set. Default and Matching return pointers into
 * entries_, so they are valid only while the catalog lives. FindShippedModules looks for a modules
 * folder beside the executable or under a share directory.
 */
#include "ModuleCatalog.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ModuleHeader.h"

namespace corvala::cli {

namespace fs = std::filesystem;

namespace {

// Empty fields between tabs are kept, so columns keep their positions; a trailing tab adds no
// field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

// Reads languages.tsv: id, iso639_3, bcp47, name, file, ...
bool ReadLanguageTable(const fs::path& directory, std::vector<LanguageEntry>& entries) {
  // A missing table returns false so the caller falls back to scanning; rows with fewer than five
  // columns are skipped.
  std::ifstream in(directory / "languages.tsv");
  if (!in) return false;
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 5) continue;
    LanguageEntry entry;
    entry.id = std::stoi(f[0]);
    entry.iso6393 = f[1];
    entry.bcp47 = f[2];
    entry.name = f[3];
    entry.file = (directory / f[4]).string();
    entries.push_back(entry);
  }
  return true;
}

// Without a table: every *.lid file, described by its header where it has one.
void ScanModules(const fs::path& directory, std::vector<LanguageEntry>& entries) {
  std::vector<fs::path> files;
  for (const auto& item : fs::directory_iterator(directory)) {
    if (item.path().extension() == ".lid") files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    LanguageEntry entry;
    entry.file = file.string();
    entry.iso6393 = "und";
    entry.name = file.stem().string();
    // The header, then ModuleWord, TableSize, Norm and the identifier.
    std::ifstream in(file, std::ios::binary);
    // Reads the header plus 16 bytes; the last four, at kHeaderSize + 12, hold the identifier
    // big-endian (bytes 00 00 01 02 give 258). A file too short for the buffer keeps id 0 and
    // "und".
    unsigned char header[builder::kHeaderSize + 16];
    if (in.read(reinterpret_cast<char*>(header), sizeof header)) {
      const unsigned char* id = header + builder::kHeaderSize + 12;
      entry.id = static_cast<int32_t>((uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16) | (uint32_t{id[2]} << 8) | id[3]);
      // The header's codes replace the defaults only when its ISO code is not empty.
      if (auto decoded = builder::DecodeHeader(header); decoded && !decoded->iso6393.empty()) {
        entry.iso6393 = decoded->iso6393;
        entry.bcp47 = decoded->bcp47;
      }
    }
    entries.push_back(entry);
  }
}

}  // namespace

ModuleCatalog::ModuleCatalog(const std::string& directory) : directory_(directory) {
  std::error_code error;
  // The error_code overload makes an unreadable path report as not a folder instead of throwing.
  if (!fs::is_directory(directory, error)) throw std::runtime_error(directory + ": not a folder of modules");
  if (!ReadLanguageTable(directory, entries_)) ScanModules(directory, entries_);
  if (entries_.empty()) throw std::runtime_error(directory + ": no language modules (*.lid) there");
  for (const LanguageEntry& entry : entries_) {
    // Id 0 is left out, so IsoCode(0) answers "und"; with duplicate ids emplace keeps the first
    // entry.
    if (entry.id != 0) isoById_.emplace(entry.id, entry.iso6393);
  }
  // A missing default.txt leaves defaultFiles_ empty, and Default() then returns every module;
  // empty lines and lines starting with # are skipped.
  std::ifstream defaults(fs::path(directory) / "default.txt");
  for (std::string line; std::getline(defaults, line);) {
    if (!line.empty() && line[0] != '#') defaultFiles_.push_back((fs::path(directory) / line).string());
  }
}

std::vector<const LanguageEntry*> ModuleCatalog::Default() const {
  std::vector<const LanguageEntry*> chosen;
  for (const LanguageEntry& entry : entries_) {
    // Paths are compared as whole strings, both built by joining the folder with a name, so a
    // default.txt line must name the module file as it sits in the folder.
    if (defaultFiles_.empty() ||
        std::find(defaultFiles_.begin(), defaultFiles_.end(), entry.file) != defaultFiles_.end()) {
      chosen.push_back(&entry);
    }
  }
  return chosen;
}

// An entry is added once, in the order it was first matched, even when several codes match it;
// unknown codes are all gathered so the message names each one.
std::vector<const LanguageEntry*> ModuleCatalog::Matching(const std::vector<std::string>& codes) const {
  std::vector<const LanguageEntry*> chosen;
  std::vector<std::string> unknown;
  for (const std::string& code : codes) {
    bool found = false;
    for (const LanguageEntry& entry : entries_) {
      if (entry.iso6393 == code || entry.bcp47 == code || fs::path(entry.file).stem() == code) {
        found = true;
        if (std::find(chosen.begin(), chosen.end(), &entry) == chosen.end()) chosen.push_back(&entry);
      }
    }
    if (!found) unknown.push_back(code);
  }
  if (!unknown.empty()) {
    std::string message = "no module for";
    for (const std::string& code : unknown) message += " " + code;
    throw std::runtime_error(message + " in " + directory_);
  }
  return chosen;
}

std::string ModuleCatalog::IsoCode(int32_t id) const {
  const auto found = isoById_.find(id);
  return found == isoById_.end() ? "und" : found->second;
}

std::string FindShippedModules() {
  std::error_code error;
  // Relies on /proc/self/exe; any failure there yields "".
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const fs::path here = executable.parent_path();
  for (const fs::path& candidate : {here / "modules", here.parent_path() / "share" / "corvala-langid" / "modules"}) {
    if (fs::is_directory(candidate, error)) return candidate.string();
  }
  return "";
}

}  // namespace corvala::cli
