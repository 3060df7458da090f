/*
 * Reads the JSON-lines training corpus into Declarations, one per non-empty line, and checks that
 * they can share one module folder. Each line's id is checked before any field is copied, and any
 * JSON error is rethrown with the file and line. TrainingText then joins a declaration's preamble
 * and articles into the text the builder counts.
 */
#include "TrainingCorpus.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <climits>
#include <set>
#include <stdexcept>

namespace corvala::builder {

// Paragraphs are joined by single line breaks, with none before the first: preamble {"A"} and one
// article {"B", "C"} give "A\nB\nC". An index past the end makes at() throw std::out_of_range, and
// a repeated index repeats its article.
std::string Declaration::TrainingText(const std::vector<std::size_t>& articleIndexes) const {
  std::string text;
  auto append = [&text](const std::vector<std::string>& paragraphs) {
    for (const std::string& paragraph : paragraphs) {
      if (!text.empty()) text += '\n';
      text += paragraph;
    }
  };
  append(preamble);
  if (articleIndexes.empty()) {
    for (const auto& article : articles) append(article);
  } else {
    for (std::size_t index : articleIndexes) append(articles.at(index));
  }
  return text;
}

namespace {

// A language identifier is a positive 32-bit number; anything else would be
// cut to another language's identifier.
void CheckIdentifier(const nlohmann::json& id, const std::string& where) {
  // A float such as 1.0, a string, 0, a negative number or anything past INT32_MAX all throw here,
  // before get_to could cut the value into int32_t.
  if (!id.is_number_integer() || id.get<int64_t>() < 1 || id.get<int64_t>() > INT32_MAX ||
      (id.is_number_unsigned() && id.get<uint64_t>() > INT32_MAX)) {
    throw std::runtime_error(where + ": the id " + id.dump() + " is not a whole number from 1 to 2147483647");
  }
}

}  // namespace

std::string CheckDeclarations(const std::vector<Declaration>& declarations) {
  if (declarations.empty()) return "the corpus holds no declaration";
  std::set<std::string> files;
  std::set<int32_t> ids;
  for (const Declaration& d : declarations) {
    if (d.file.empty() || d.file == "." || d.file == ".." || d.file == "languages.tsv" ||
        d.file == "default.txt" || d.file.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      return d.code + ": \"" + d.file + "\" is not a plain file name for a module";
    }
    if (!files.insert(d.file).second) return d.code + ": another declaration also writes " + d.file;
    if (!ids.insert(d.id).second) return d.code + ": another declaration also has the id " + std::to_string(d.id);
  }
  return "";
}

std::vector<Declaration> ReadTrainingCorpus(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<Declaration> declarations;
  std::string line;
  // Blank lines are skipped but still counted, so reported line numbers match the file.
  for (std::size_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (line.empty()) continue;
    try {
      const nlohmann::json json = nlohmann::json::parse(line);
      CheckIdentifier(json.at("id"), path + ":" + std::to_string(lineNumber));
      Declaration d;
      json.at("code").get_to(d.code);
      json.at("iso6393").get_to(d.iso6393);
      json.at("bcp47").get_to(d.bcp47);
      json.at("script").get_to(d.script);
      json.at("name").get_to(d.name);
      json.at("file").get_to(d.file);
      json.at("id").get_to(d.id);
      json.at("source").get_to(d.source);
      json.at("preamble").get_to(d.preamble);
      json.at("articles").get_to(d.articles);
      declarations.push_back(std::move(d));
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + e.what());
    }
  }
  return declarations;
}

}  // namespace corvala::builder
