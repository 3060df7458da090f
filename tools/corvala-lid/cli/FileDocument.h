// One input file as one document, read and identified in pieces, so a file
// of any size costs one piece of memory.
#pragma once

#include <cstddef>
#include <string>

#include "Identifier.h"

namespace corvala::cli {

struct FileDocument {
  LanguageIDListT result{};
  int32_t engineError = LI_OK;  // the engine's first error for this document
  std::size_t characters = 0;
  std::string problem;          // why the file could not be read ("" when it was)
  bool invalidUtf8 = false;     // some bytes were read as U+FFFD
};

// Reads `path` ("-": standard input) and identifies its text with `identifier`.
FileDocument IdentifyFile(const std::string& path, Identifier& identifier);

}  // namespace corvala::cli
