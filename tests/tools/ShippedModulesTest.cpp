// The committed module set: every module that languages.tsv lists is there,
// loads through the engine, verifies, and agrees with its table row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ModuleInspector.h"

namespace {

// The folder that holds the modules, languages.tsv and default.txt, fixed when the test is
// compiled.
const std::string kModules = CORVALA_MODULES_DIR;

struct Row {
  int id;
  std::string iso, bcp47, name, file, script, source;
  std::uintmax_t bytes;
  std::string textBytes;  // per source, separated like the sources
};

// Checks the header line first, then splits each further line on tabs in column order; the last
// getline reads to the end of the line. An empty or non-numeric id or bytes field makes stoi or
// stoull throw, which fails the test.
std::vector<Row> ReadTable() {
  std::ifstream in(kModules + "/languages.tsv");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "id\tiso639_3\tbcp47\tname\tfile\tscript\tsource\tbytes\ttext_bytes");
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Row row;
    std::string id, bytes;
    std::getline(fields, id, '\t');
    std::getline(fields, row.iso, '\t');
    std::getline(fields, row.bcp47, '\t');
    std::getline(fields, row.name, '\t');
    std::getline(fields, row.file, '\t');
    std::getline(fields, row.script, '\t');
    std::getline(fields, row.source, '\t');
    std::getline(fields, bytes, '\t');
    std::getline(fields, row.textBytes, '\t');
    row.id = std::stoi(id);
    row.bytes = std::stoull(bytes);
    rows.push_back(row);
  }
  return rows;
}

TEST(ShippedModules, EveryListedModuleVerifiesAndMatchesItsRow) {
  const std::vector<Row> rows = ReadTable();
  // A missing table yields no rows, so this stops the test before the loop could pass with nothing
  // to check.
  ASSERT_GT(rows.size(), 400u);
  std::set<int> ids;
  std::set<std::string> names;
  std::set<std::string> files;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    // insert(...).second is false when the value was already in the set, so each duplicate is
    // reported on the later row.
    EXPECT_TRUE(ids.insert(row.id).second) << "identifier reused";
    EXPECT_TRUE(names.insert(row.name).second) << "name taken twice";
    EXPECT_TRUE(files.insert(row.file).second);
    // Names must fit the 20 bytes a result shows, and must be printable ASCII from space to tilde.
    EXPECT_LE(row.name.size(), 20u);
    for (char c : row.name) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << row.name;
    EXPECT_EQ(row.iso.size(), 3u);
    const std::string path = kModules + "/" + row.file;
    // ASSERT, so file_size, which throws for a missing file, is never reached for one.
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), row.bytes);
    // Every source is named with the number of bytes it gave.
    EXPECT_FALSE(row.source.empty());
    // Sources and their byte counts are parallel lists: "a;b" needs two counts, such as "120;340".
    EXPECT_EQ(std::count(row.source.begin(), row.source.end(), ';'),
              std::count(row.textBytes.begin(), row.textBytes.end(), ';'));

    const corvala::builder::ModuleReport report = corvala::builder::InspectModule(path);
    EXPECT_TRUE(corvala::builder::VerificationProblems(report).empty());
    EXPECT_EQ(report.name, row.name);
    EXPECT_EQ(report.languageID, row.id);
    // Stops here when the header could not be read, so header-> below never dereferences an empty
    // optional.
    ASSERT_TRUE(report.header.has_value());
    EXPECT_EQ(report.header->iso6393, row.iso);
    EXPECT_EQ(report.header->bcp47, row.bcp47);
    EXPECT_EQ(report.header->script, row.script);
  }
  std::size_t lidFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kModules)) {
    if (entry.path().extension() == ".lid") {
      ++lidFiles;
      // Each .lid file must be listed, and the listed names are unique, so with the count check
      // below the listed files and the .lid files are the same set.
      EXPECT_TRUE(files.count(entry.path().filename().string())) << entry.path() << " is not listed";
    }
  }
  EXPECT_EQ(lidFiles, rows.size());
}

TEST(ShippedModules, DefaultSetNamesShippedModules) {
  std::ifstream in(kModules + "/default.txt");
  std::size_t listed = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++listed;
    EXPECT_TRUE(std::filesystem::exists(kModules + "/" + line)) << line;
  }
  EXPECT_GE(listed, 30u);
}

}  // namespace
