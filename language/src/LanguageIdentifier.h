// The identifier behind clIdentifier: one engine identifier and, for every
// language opened into it, its ISO 639-3 code and its full name (the engine's
// ranking carries only the identifier and 20 characters of the name).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "corvala/language.h"

namespace corvala {
class WindowRanker;
}

struct clIdentifier {
  clIdentifier();  // throws std::bad_alloc
  ~clIdentifier();
  clIdentifier(const clIdentifier&) = delete;
  clIdentifier& operator=(const clIdentifier&) = delete;

  // Returns the engine's error code. `inDefaultSet`: whether the language is
  // in its catalog's default set (a module opened by path counts as in it).
  int32_t Open(const std::string& path, const std::string& iso6393, char* name, bool inDefaultSet = true);

  // Returns LI_OK or the first engine error while counting the text.
  int32_t Identify(std::string_view text, clVerdict& verdict);

  // The engine's ranking of valid UTF-8 text, without a verdict: for callers
  // that rank many small pieces. Returns LI_OK or the first engine error.
  int32_t Rank(std::string_view text, LanguageIDListT& ranking);

  // The verdict on the engine's ranking of a text of `characters` code
  // points (valid UTF-8; `invalid`: whether it was repaired from invalid
  // text).
  void Judge(const LanguageIDListT& ranking, std::size_t characters, bool invalid, clVerdict& verdict) const;

  // Each ISO 639-3 code as a number: the position, in the order of
  // opening, of the first language opened with it. CodeKeys() holds each
  // opened language's, in the order they were opened (the engine holds them
  // the other way round, most recent first); CodeKey() a ranked language's,
  // that of "und" when it is not known (one past the last position when no
  // opened language has "und").
  const std::vector<uint32_t>& CodeKeys() const { return codeKeys_; }
  uint32_t CodeKey(const LanguageIDT& entry) const;

  // The ISO 639-3 code of a ranked language ("und" when unknown).
  std::string_view Iso6393(const LanguageIDT& entry) const;

  void* engine = nullptr;
  int32_t languages = 0;
  // Ranks the pieces of a text whose runs are sought; kept, with its memory,
  // from one text to the next.
  std::unique_ptr<corvala::WindowRanker> spanRanker;

private:
  struct Known {
    std::string iso6393;
    std::string name;
    bool inDefaultSet;
    uint32_t codeKey;
  };
  const Known* Find(const LanguageIDT& entry) const;

  // By the engine's language identifier, in the order opened. A hash table:
  // every ranking looks up its candidates here, and a tree's nodes are far
  // apart in memory.
  std::unordered_map<int32_t, std::vector<Known>> known_;
  std::vector<uint32_t> codeKeys_;
  std::map<std::string, uint32_t> codeKeyOf_;
  std::string repaired_;
};
