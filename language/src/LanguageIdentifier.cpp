/*
 * Wraps one engine handle, created in the constructor and freed in the destructor, and keeps for
 * each opened module its ISO 639-3 code, full name, default-set flag and code key under the
 * engine's language identifier. Identify repairs invalid UTF-8 into repaired_, ranks the text
 * through Rank (start, analyze in pieces, end), then Judge turns the ranking into candidates with
 * Find and passes them to the verdict logic. Ranked entries carry only an identifier and a
 * truncated name, so Find, CodeKey and Iso6393 map them back through known_.
 */
#include "LanguageIdentifier.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <new>

#include "ModuleHeader.h"
#include "Utf8.h"
#include "Verdict.h"
#include "WindowRanker.h"

namespace {

// The ISO 639-3 code in a module's header, or "und".
std::string HeaderIso6393(const std::string& path) {
  namespace format = corvala::module_format;
  unsigned char bytes[format::kHeaderSize];
  std::ifstream in(path, std::ios::binary);
  // A file shorter than the header fails the read and counts as undetermined.
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return CL_UNDETERMINED;
  const auto header = format::DecodeHeader(bytes);
  // A header that fails to decode, or that carries an empty code, also gives undetermined.
  return header && !header->iso6393.empty() ? header->iso6393 : CL_UNDETERMINED;
}

}  // namespace

clIdentifier::clIdentifier() {
  int32_t error = LI_OK;
  engine = liCreateLanguageIdentifier(0, 0, &error);
  // Throwing here means no object exists without an engine, so the other methods use it unchecked.
  if (engine == nullptr) throw std::bad_alloc();
}

clIdentifier::~clIdentifier() {
  int32_t error = LI_OK;
  liDeleteLanguageIdentifier(engine, &error);
}

int32_t clIdentifier::Open(const std::string& path, const std::string& iso6393, char* name, bool inDefaultSet) {
  char moduleName[CL_NAME_SIZE] = {};
  int32_t id = 0;
  int32_t error = LI_OK;
  liOpenLanguage(engine, path.c_str(), moduleName, &id, &error);
  if (error != LI_OK) return error;
  const std::string fullName(moduleName, strnlen(moduleName, LI_OPEN_NAME_LENGTH));
  // A code passed by the caller wins; an empty one falls back to the module's own header.
  const std::string code = iso6393.empty() ? HeaderIso6393(path) : iso6393;
  // emplace keeps an existing entry, so a code's key is the position of its first opening: opening
  // "eng", "fra", "eng" gives keys 0, 1, 0 and codeKeys_ {0, 1, 0}.
  const uint32_t codeKey = codeKeyOf_.emplace(code, static_cast<uint32_t>(codeKeys_.size())).first->second;
  // Modules that share an engine identifier stay in one vector, in opening order.
  known_[id].push_back(Known{code, fullName, inDefaultSet, codeKey});
  codeKeys_.push_back(codeKey);
  ++languages;
  // The whole zero-initialised buffer is copied, including the padding after the name.
  if (name != nullptr) std::memcpy(name, moduleName, CL_NAME_SIZE);
  return LI_OK;
}

int32_t clIdentifier::Rank(std::string_view text, LanguageIDListT& ranking) {
  int32_t status = LI_OK;
  int32_t error = LI_OK;
  liStartDocument(engine, &error);
  // status keeps the first error, but counting still goes on so the engine's document is always
  // ended.
  if (error != LI_OK) status = error;
  // The engine takes 32-bit lengths; longer texts go in pieces (a trigram
  // never spans two pieces, which costs two windows per GiB).
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // An empty text runs no pieces; a 3 GiB text runs three pieces of 1 GiB.
  for (std::size_t offset = 0; offset < text.size(); offset += kPiece) {
    const std::size_t length = std::min(kPiece, text.size() - offset);
    error = LI_OK;
    liAnalyzeDocumentText(engine, text.data() + offset, static_cast<uint32_t>(length), 1, &error);
    if (error != LI_OK && status == LI_OK) status = error;
  }
  error = LI_OK;
  liEndDocument(engine, &ranking, &error);
  // When ending fails, the ranking is emptied so that no stale entries are read.
  if (error != LI_OK) ranking.NumLanguages = 0;
  return status;
}

const clIdentifier::Known* clIdentifier::Find(const LanguageIDT& entry) const {
  // Two modules may share an identifier; their names tell them apart.
  const std::string_view cut(entry.LanguageName, strnlen(entry.LanguageName, LI_RESULT_NAME_LENGTH));
  const auto found = known_.find(entry.LanguageID);
  if (found == known_.end()) return nullptr;
  const Known* known = nullptr;
  // Every candidate is checked, so when truncated names match, the most recently opened module
  // wins.
  for (const Known& candidate : found->second) {
    if (std::string_view(candidate.name).substr(0, LI_RESULT_NAME_LENGTH) == cut) known = &candidate;
  }
  return known;
}

uint32_t clIdentifier::CodeKey(const LanguageIDT& entry) const {
  // Most identifiers name one language: no name to compare.
  const auto found = known_.find(entry.LanguageID);
  // With one module per identifier the name comparison is skipped.
  if (found != known_.end() && found->second.size() == 1) return found->second.front().codeKey;
  if (const Known* known = Find(entry)) return known->codeKey;
  const auto und = codeKeyOf_.find(CL_UNDETERMINED);
  // An unknown language maps to "und"'s key, or to one past the last position.
  return und != codeKeyOf_.end() ? und->second : static_cast<uint32_t>(codeKeys_.size());
}

std::string_view clIdentifier::Iso6393(const LanguageIDT& entry) const {
  const Known* known = Find(entry);
  return known ? std::string_view(known->iso6393) : std::string_view(CL_UNDETERMINED);
}

int32_t clIdentifier::Identify(std::string_view text, clVerdict& verdict) {
  const bool invalid = !corvala::utf8::ValidateUtf8(text, repaired_);
  // text now views repaired_, a member, so it stays valid only until the next Identify.
  if (invalid) text = repaired_;
  LanguageIDListT result;
  const int32_t status = Rank(text, result);
  // Characters are counted on the repaired text, the same text that was ranked.
  Judge(result, corvala::utf8::CountCharacters(text), invalid, verdict);
  return status;
}

void clIdentifier::Judge(const LanguageIDListT& ranking, std::size_t characters, bool invalid,
                         clVerdict& verdict) const {
  clCandidate candidates[LI_MAX_RESULTS] = {};
  const int count =
      corvala::language::DescribeRanking(ranking, [this](const LanguageIDT& entry) { return Find(entry); }, candidates);
  corvala::language::Judge(candidates, count, characters, invalid, verdict);
}
