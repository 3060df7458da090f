// A C++ owner of one identifier handle of the engine's C API. The
// command-line tool reaches the engine only through these seven functions.
#pragma once

#include <string>
#include <string_view>

#include "corvala/langid.h"

namespace corvala::cli {

class Identifier {
public:
  Identifier();  // throws std::bad_alloc when the engine has no memory
  ~Identifier();
  Identifier(const Identifier&) = delete;
  Identifier& operator=(const Identifier&) = delete;

  // Opens a module; returns the engine's error code (0 on success).
  int32_t Open(const std::string& path, int32_t* languageID = nullptr);

  // Identifies one document of UTF-8 text (character width 1).
  LanguageIDListT Identify(std::string_view text);

private:
  void* handle_ = nullptr;
};

}  // namespace corvala::cli
