// The C API of the language layer: argument checks, and no exception crosses
// the boundary.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Catalog.h"
#include "LanguageIdentifier.h"
#include "ModulesFolder.h"
#include "Utf8.h"
#include "Verdict.h"
#include "corvala/language.h"

namespace {

// Stores the code only where the caller gave somewhere to put it; clIdentifyBatch passes null so
// its per-text calls store nothing.
void Store(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
}

// Copies what fits in `size` bytes and ends it with a NUL: size 4 and "abcdef" leave "abc"; a null
// buffer or zero size writes nothing.
void WriteMessage(char* message, std::size_t size, const std::string& text) {
  if (message == nullptr || size == 0) return;
  const std::size_t length = std::min(text.size(), size - 1);
  std::memcpy(message, text.data(), length);
  message[length] = '\0';
}

// Returns the full length, so a return of at least `size` means truncation, and return + 1 bytes
// will hold it.
std::size_t WriteText(char* buffer, std::size_t size, const std::string& text) {
  WriteMessage(buffer, size, text);
  return text.size();
}

// Called inside a catch handler: turns the exception being handled into the
// layer's error code and message (the Lippincott idiom), so that every entry
// point reports failures alike and none escapes across the C boundary.
void ReportCurrentException(char* message, std::size_t messageSize, int32_t* error) {
  // CatalogError derives from std::runtime_error, so its handler must come first; after the
  // std::exception one it would lose its code to CL_ERROR_CATALOG.
  try {
    throw;
  } catch (const corvala::language::CatalogError& e) {
    WriteMessage(message, messageSize, e.what());
    Store(error, e.code);
  } catch (const std::bad_alloc&) {
    WriteMessage(message, messageSize, clErrorName(LI_ERROR_NO_MEMORY));
    Store(error, LI_ERROR_NO_MEMORY);
  } catch (const std::exception& e) {
    WriteMessage(message, messageSize, e.what());
    Store(error, CL_ERROR_CATALOG);
  }
}

}  // namespace

extern "C" {

// Any code not listed gets "unknown error"; the names are string literals, valid for the whole
// program.
const char* clErrorName(int32_t code) {
  switch (code) {
    case LI_OK: return "no error (0)";
    case LI_ERROR_NO_MEMORY: return "out of memory (-1)";
    case LI_ERROR_BAD_CALL: return "invalid call (-2)";
    case LI_ERROR_MODULE_READ: return "incomplete or invalid module (-3)";
    case LI_ERROR_MODULE_OPEN: return "cannot open the file (-11)";
    case LI_ERROR_NO_LANGUAGE: return "no language named (-37)";
    case CL_ERROR_NO_FOLDER: return "no such folder of language modules (-50)";
    case CL_ERROR_NO_MODULES: return "no language modules in the folder (-51)";
    case CL_ERROR_CATALOG: return "unreadable or malformed language table (-52)";
    case CL_ERROR_UNKNOWN_LANGUAGE: return "no module for that language (-53)";
    default: return "unknown error";
  }
}

double clScoreDecimal(float score) {
  // Infinities and NaN pass through unchanged.
  if (!std::isfinite(score)) return static_cast<double>(score);
  // The fewest significant digits that read back as the same float, found
  // directly by to_chars; scientific, so that a large value is not written
  // out to its last integer digit.
  char text[32];
  // One byte is held back for the terminator. Reading the shortest digits back as a double turns
  // 0.1f, stored as 0.100000001490116…, into the double 0.1.
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, score, std::chars_format::scientific);
  *written.ptr = '\0';
  return std::strtod(text, nullptr);
}

// Returns the path's full length as WriteText does; if finding it throws, the buffer gets an empty
// string and 0 is returned.
size_t clShippedModulesFolder(char* buffer, size_t size) {
  try {
    return WriteText(buffer, size, corvala::language::ShippedModulesFolder());
  } catch (...) {
    WriteMessage(buffer, size, "");
    return 0;
  }
}

// The caller owns the catalog and frees it with clCatalogDelete; on failure nullptr is returned
// with `error` and `message` set.
clCatalog* clCatalogOpen(const char* folder, char* message, size_t messageSize, int32_t* error) {
  // Cleared first so the message after a successful call is empty.
  WriteMessage(message, messageSize, "");
  try {
    std::string path = folder != nullptr ? folder : corvala::language::ShippedModulesFolder();
    // A null `folder` asks for the shipped one; finding none is CL_ERROR_NO_FOLDER.
    if (path.empty()) {
      throw corvala::language::CatalogError(
          CL_ERROR_NO_FOLDER, "cannot find the shipped language modules; set CORVALA_LANGID_MODULES or name a folder");
    }
    auto* catalog = new clCatalog(path);
    Store(error, LI_OK);
    return catalog;
  } catch (...) {
    ReportCurrentException(message, messageSize, error);
  }
  return nullptr;
}

void clCatalogDelete(clCatalog* catalog) { delete catalog; }

const char* clCatalogFolder(const clCatalog* catalog) { return catalog != nullptr ? catalog->folder.c_str() : ""; }

int32_t clCatalogCount(const clCatalog* catalog) {
  return catalog != nullptr ? static_cast<int32_t>(catalog->views.size()) : 0;
}

// A null result doubles as the argument check of clIdentifierOpenLanguage; the view lives as long
// as the catalog.
const clLanguage* clCatalogLanguage(const clCatalog* catalog, int32_t index) {
  if (catalog == nullptr || index < 0 || index >= static_cast<int32_t>(catalog->views.size())) return nullptr;
  return &catalog->views[static_cast<std::size_t>(index)];
}

// Returns how many languages were chosen, possibly more than `capacity`, of which only the first
// `capacity` are written; capacity 0 with null `indexes` sizes the array. Returns -1 on failure.
int32_t clCatalogSelect(const clCatalog* catalog, const char* codes, int32_t* indexes, int32_t capacity,
                        char* message, size_t messageSize, int32_t* error) {
  WriteMessage(message, messageSize, "");
  if (catalog == nullptr || (indexes == nullptr && capacity > 0)) {
    WriteMessage(message, messageSize, clErrorName(LI_ERROR_BAD_CALL));
    Store(error, LI_ERROR_BAD_CALL);
    return -1;
  }
  try {
    const std::vector<int32_t> chosen = catalog->Select(codes != nullptr ? codes : "");
    for (std::size_t i = 0; i < chosen.size() && static_cast<int32_t>(i) < capacity; ++i) indexes[i] = chosen[i];
    Store(error, LI_OK);
    return static_cast<int32_t>(chosen.size());
  } catch (...) {
    ReportCurrentException(message, messageSize, error);
  }
  return -1;
}

// Any exception while constructing becomes LI_ERROR_NO_MEMORY.
clIdentifier* clIdentifierCreate(int32_t* error) {
  try {
    auto* created = new clIdentifier();
    Store(error, LI_OK);
    return created;
  } catch (...) {
    Store(error, LI_ERROR_NO_MEMORY);
    return nullptr;
  }
}

void clIdentifierDelete(clIdentifier* identifier) { delete identifier; }

// A null identifier or catalog, or an index out of range, gives LI_ERROR_BAD_CALL; otherwise Open
// decides the code, only std::bad_alloc being caught here.
int32_t clIdentifierOpenLanguage(clIdentifier* identifier, const clCatalog* catalog, int32_t index, int32_t* error) {
  const clLanguage* language = clCatalogLanguage(catalog, index);
  int32_t code = LI_ERROR_BAD_CALL;
  if (identifier != nullptr && language != nullptr) {
    try {
      // The inDefaultSet flag tells the identifier whether this language is in the folder's
      // default set.
      code = identifier->Open(language->file, language->iso6393, nullptr,
                              catalog->records[static_cast<std::size_t>(index)].inDefaultSet);
    } catch (const std::bad_alloc&) {
      code = LI_ERROR_NO_MEMORY;
    }
  }
  Store(error, code);
  return code;
}

int32_t clIdentifierOpenModule(clIdentifier* identifier, const char* path, const char* iso6393, char* name,
                               int32_t* error) {
  int32_t code = LI_ERROR_BAD_CALL;
  if (identifier != nullptr && path != nullptr) {
    try {
      code = identifier->Open(path, iso6393 != nullptr ? iso6393 : "", name);
    } catch (const std::bad_alloc&) {
      code = LI_ERROR_NO_MEMORY;
    }
  }
  Store(error, code);
  return code;
}

int32_t clIdentifierLanguageCount(const clIdentifier* identifier) {
  return identifier != nullptr ? identifier->languages : 0;
}

int32_t clIdentify(clIdentifier* identifier, const char* text, size_t length, clVerdict* verdict, int32_t* error) {
  int32_t code = LI_ERROR_BAD_CALL;
  // Reset before any check, so a failed call leaves the verdict empty rather than stale.
  if (verdict != nullptr) corvala::language::Judge(nullptr, 0, 0, false, *verdict);
  // A null text is accepted only with length 0, and read as empty.
  if (identifier != nullptr && verdict != nullptr && (text != nullptr || length == 0)) {
    try {
      code = identifier->Identify(std::string_view(text != nullptr ? text : "", length), *verdict);
    } catch (const std::bad_alloc&) {
      code = LI_ERROR_NO_MEMORY;
    }
  }
  Store(error, code);
  return code;
}

// Every text is identified even after a failure; the first failing code is returned and stored,
// and the rest are dropped.
int32_t clIdentifyBatch(clIdentifier* identifier, const char* const* texts, const size_t* lengths, size_t count,
                        clVerdict* verdicts, int32_t* error) {
  if (count > 0 && (texts == nullptr || lengths == nullptr || verdicts == nullptr)) {
    Store(error, LI_ERROR_BAD_CALL);
    return LI_ERROR_BAD_CALL;
  }
  int32_t first = LI_OK;
  for (size_t i = 0; i < count; ++i) {
    const int32_t code = clIdentify(identifier, texts[i], lengths[i], &verdicts[i], nullptr);
    if (code != LI_OK && first == LI_OK) first = code;
  }
  Store(error, first);
  return first;
}

// A null candidate list counts as none whatever `count` says; any nonzero `invalidUtf8` marks the
// text invalid.
void clJudge(const clCandidate* candidates, int32_t count, size_t characters, int32_t invalidUtf8,
             clVerdict* verdict) {
  if (verdict == nullptr) return;
  corvala::language::Judge(candidates, candidates != nullptr ? count : 0, characters, invalidUtf8 != 0, *verdict);
}

// Each ranking entry's LanguageID is looked up in the catalog, none when it is null, and
// DescribeRanking fills an array of LI_MAX_RESULTS candidates.
void clJudgeRanking(const LanguageIDListT* ranking, const clCatalog* catalog, const char* text, size_t length,
                    clVerdict* verdict) {
  if (verdict == nullptr) return;
  clCandidate candidates[LI_MAX_RESULTS] = {};
  const auto record = [catalog](const LanguageIDT& entry) {
    return catalog != nullptr ? catalog->ById(entry.LanguageID) : nullptr;
  };
  const int count = ranking != nullptr ? corvala::language::DescribeRanking(*ranking, record, candidates) : 0;
  // A null text counts as empty whatever `length` says.
  const std::string_view bytes(text != nullptr ? text : "", text != nullptr ? length : 0);
  try {
    std::string repaired;
    // Invalid UTF-8 is counted in its repaired form and marks the verdict invalid; valid text is
    // counted as it is.
    const bool valid = corvala::utf8::ValidateUtf8(bytes, repaired);
    corvala::language::Judge(candidates, count, corvala::utf8::CountCharacters(valid ? bytes : repaired), !valid,
                             *verdict);
  } catch (const std::bad_alloc&) {
    // If repairing runs out of memory a verdict is still written, counting bytes and marking the
    // text invalid.
    corvala::language::Judge(candidates, count, bytes.size(), true, *verdict);  // counted as bytes
  }
}

}  // extern "C"
