// The training corpus: one JSON object per line and per language, as
// scripts/udhr/extract.mjs writes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvala::builder {

struct Declaration {
  std::string code;     // the source's own code for this text
  std::string iso6393;
  std::string bcp47;
  std::string script;   // ISO 15924
  std::string name;     // English, at most 20 ASCII characters
  std::string file;     // module file name
  int32_t id = 0;       // stable language identifier
  std::string source;
  std::vector<std::string> preamble;
  std::vector<std::vector<std::string>> articles;  // paragraphs of each article

  // The text of the given articles (all when `articles` is empty), with the
  // preamble, paragraphs separated by line breaks.
  std::string TrainingText(const std::vector<std::size_t>& articleIndexes = {}) const;
};

// Throws std::runtime_error naming the file and line on malformed input or
// an id that is not a positive 32-bit number.
std::vector<Declaration> ReadTrainingCorpus(const std::string& path);

// Why the declarations cannot make one module folder, or "": none at all,
// a file name that is not a plain name (a path separator, "..", one of the
// folder's own files), or a file name or id used twice.
std::string CheckDeclarations(const std::vector<Declaration>& declarations);

}  // namespace corvala::builder
