#include "TrainingCorpus.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace corvala::builder {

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

std::vector<Declaration> ReadTrainingCorpus(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  std::vector<Declaration> declarations;
  std::string line;
  for (std::size_t lineNumber = 1; std::getline(in, line); ++lineNumber) {
    if (line.empty()) continue;
    try {
      const nlohmann::json json = nlohmann::json::parse(line);
      Declaration d;
      json.at("code").get_to(d.code);
      json.at("iso6393").get_to(d.iso6393);
      json.at("bcp47").get_to(d.bcp47);
      json.at("script").get_to(d.script);
      json.at("name").get_to(d.name);
      json.at("file").get_to(d.file);
      json.at("id").get_to(d.id);
      json.at("source").get_to(d.source);
      if (json.contains("preamble")) json.at("preamble").get_to(d.preamble);
      if (json.contains("articles")) json.at("articles").get_to(d.articles);
      if (json.contains("texts")) {
        for (const nlohmann::json& text : json.at("texts")) {
          d.texts.push_back({text.at("source").get<std::string>(), text.at("text").get<std::string>()});
        }
      }
      declarations.push_back(std::move(d));
    } catch (const nlohmann::json::exception& e) {
      throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": " + e.what());
    }
  }
  return declarations;
}

}  // namespace corvala::builder
