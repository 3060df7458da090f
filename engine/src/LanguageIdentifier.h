// The object behind an identifier handle: the loaded languages and the
// current document. Each operation here is one exported li function's work;
// the API layer adds argument checks and the error-code conventions.
#pragma once

#include <cstdint>

#include "DocumentAnalysis.h"
#include "LanguageIndex.h"
#include "NgramTable.h"
#include "corvala/langid.h"

namespace corvala {

class LanguageIdentifierT {
public:
  LanguageIdentifierT() = default;
  ~LanguageIdentifierT();

  LanguageIdentifierT(const LanguageIdentifierT&) = delete;
  LanguageIdentifierT& operator=(const LanguageIdentifierT&) = delete;

  // Loads a module and puts it first in the list. Returns 0 or the negative
  // code of the failure; on failure nothing is written or kept.
  int32_t OpenLanguage(const char* path, char* name, int32_t* languageID);

  // Closes the most recently opened language with this identifier (when not
  // 0), else with exactly this name. Returns -37 when given neither.
  int32_t CloseLanguage(const char* name, int32_t languageID);

  // Empties the document, creating its table the first time.
  int32_t StartDocument();

  bool HasDocument() const { return DocumentTable != nullptr; }

  // Both require HasDocument().
  void AnalyzeText(const unsigned char* text, uint32_t length, uint32_t width, int32_t* error);
  void EndDocument(LanguageIDListT& result);

  // The index of the loaded languages, built if need be; null when there is
  // no memory for it.
  const LanguageIndex* Index();

  LangIDHashTableT* LanguageList = nullptr;   // most recently opened first; owned
  LangIDHashTableT* DocumentTable = nullptr;  // created by the first StartDocument; owned

private:
  // Built on the first ranking after the language list changed.
  LanguageIndex index_;
  bool indexCurrent_ = false;
  // The document's occupied slots, for clearing and ranking.
  OccupiedSlots occupied_;
};

}  // namespace corvala
