// A C++ owner of one identifier handle of the engine's C API, for documents
// given in pieces (files read a piece at a time); the language layer takes
// texts that are whole in memory.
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

  // One document given in pieces of UTF-8 text (character width 1). Each
  // returns the engine's error code; the first failure of a document is
  // kept and returned again by End, so no failure goes unseen.
  int32_t Start();
  int32_t Add(std::string_view text);
  int32_t End(LanguageIDListT& result);

private:
  void* handle_ = nullptr;
  int32_t documentError_ = LI_OK;
};

}  // namespace corvala::cli
