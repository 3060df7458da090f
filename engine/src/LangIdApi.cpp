// The seven exported functions. They translate between the C contract in
// corvala/langid.h and LanguageIdentifierT: argument checks, the error-code
// conventions, and the guarantee that no exception leaves the library.
#include <cstring>
#include <new>

#include "LanguageIdentifier.h"
#include "corvala/langid.h"

using corvala::LanguageIdentifierT;

namespace {

// The caller may pass a null error pointer to ignore codes, so every write goes through here.
void Store(int32_t* error, int32_t code) {
  if (error != nullptr) *error = code;
}

LanguageIdentifierT* FromHandle(void* handle) { return static_cast<LanguageIdentifierT*>(handle); }

}  // namespace

extern "C" {

// The two size arguments are unnamed and unused. The code is set to LI_OK first and overwritten
// only when the nothrow allocation fails, which returns null instead of throwing.
LI_EXPORT void* LI_CALL liCreateLanguageIdentifier(uint32_t, uint32_t, int32_t* error) {
  Store(error, LI_OK);
  auto* identifier = new (std::nothrow) LanguageIdentifierT;
  if (identifier == nullptr) Store(error, LI_ERROR_NO_MEMORY);
  return identifier;
}

LI_EXPORT void LI_CALL liDeleteLanguageIdentifier(void* handle, int32_t* error) {
  Store(error, LI_OK);
  // Deleting a null handle does nothing, so it still reports LI_OK.
  delete FromHandle(handle);
}

LI_EXPORT void LI_CALL liOpenLanguage(void* handle, const char* path, char* name,
                                      int32_t* languageID, int32_t* error) {
  Store(error, LI_OK);
  if (handle == nullptr || path == nullptr) {
    Store(error, LI_ERROR_BAD_CALL);
    return;
  }
  try {
    Store(error, FromHandle(handle)->OpenLanguage(path, name, languageID));
  } catch (...) {
    Store(error, LI_ERROR_NO_MEMORY);
  }
}

LI_EXPORT void LI_CALL liCloseLanguage(void* handle, const char* name, int32_t languageID,
                                       int32_t* error) {
  Store(error, LI_OK);
  if (handle == nullptr) {
    Store(error, LI_ERROR_BAD_CALL);
    return;
  }
  Store(error, FromHandle(handle)->CloseLanguage(name, languageID));
}

LI_EXPORT void LI_CALL liStartDocument(void* handle, int32_t* error) {
  Store(error, LI_OK);
  if (handle == nullptr) {
    Store(error, LI_ERROR_BAD_CALL);
    return;
  }
  Store(error, FromHandle(handle)->StartDocument());
}

LI_EXPORT void LI_CALL liAnalyzeDocumentText(void* handle, const char* text, uint32_t length,
                                             uint32_t width, int32_t* error) {
  LanguageIdentifierT* identifier = FromHandle(handle);
  // Null text is accepted only with length 0. Unlike the other functions, `error` is not preset to
  // LI_OK.
  if (identifier == nullptr || !identifier->HasDocument() || (text == nullptr && length != 0)) {
    Store(error, LI_ERROR_BAD_CALL);
    return;
  }
  // AddText writes through its error pointer without a null check, so a local is passed even when
  // the caller's pointer is null.
  int32_t analysisError = LI_OK;
  identifier->AnalyzeText(reinterpret_cast<const unsigned char*>(text), length, width,
                          &analysisError);
  // Only a failure is stored; on success the caller's value stays as it was.
  if (analysisError != LI_OK) Store(error, analysisError);
}

LI_EXPORT void LI_CALL liEndDocument(void* handle, LanguageIDListT* result, int32_t* error) {
  if (result == nullptr) {
    Store(error, LI_ERROR_BAD_CALL);
    return;
  }
  LanguageIdentifierT* identifier = FromHandle(handle);
  if (identifier == nullptr || !identifier->HasDocument()) {
    // The result is zeroed so the caller never reads stale entries.
    std::memset(result, 0, sizeof *result);
    Store(error, LI_ERROR_BAD_CALL);
    return;
  }
  // On success `error` is never written.
  identifier->EndDocument(*result);
}

}  // extern "C"
