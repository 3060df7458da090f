#include "LanguageIdentifier.h"

#include <cstring>
#include <new>

#include "DocumentAnalysis.h"

namespace corvala {

namespace {

bool NameEquals(const char (&field)[kNameFieldSize], const char* name) {
  // The field may hold 80 characters without a NUL; never read past it.
  const std::size_t fieldLength = strnlen(field, sizeof field);
  return std::strncmp(field, name, fieldLength) == 0 && name[fieldLength] == '\0';
}

template <typename Matches>
void RemoveFirst(LangIDHashTableT*& list, Matches matches) {
  for (LangIDHashTableT** link = &list; *link != nullptr; link = &(*link)->Next) {
    LangIDHashTableT* table = *link;
    if (matches(*table)) {
      *link = table->Next;
      delete table;
      return;
    }
  }
}

}  // namespace

LanguageIdentifierT::~LanguageIdentifierT() {
  while (LanguageList != nullptr) {
    LangIDHashTableT* next = LanguageList->Next;
    delete LanguageList;
    LanguageList = next;
  }
  delete DocumentTable;
}

int32_t LanguageIdentifierT::OpenLanguage(const char* path, char* name, int32_t* languageID) {
  int32_t error = kOk;
  auto* table = new (std::nothrow) LangIDHashTableT(kModuleTableInitialSize, &error);
  if (table == nullptr) return kErrNoMemory;
  if (error == kOk) table->LoadModule(path, &error);
  if (error != kOk) {
    delete table;
    return error;
  }
  if (name != nullptr) {
    // Exactly 75 bytes: the name NUL-padded, or cut to 75 without a NUL.
    const std::size_t length = strnlen(table->LanguageName, LI_OPEN_NAME_LENGTH);
    std::memcpy(name, table->LanguageName, length);
    std::memset(name + length, 0, LI_OPEN_NAME_LENGTH - length);
  }
  if (languageID != nullptr) *languageID = table->LanguageID;
  table->Next = LanguageList;
  LanguageList = table;
  indexCurrent_ = false;
  return kOk;
}

int32_t LanguageIdentifierT::CloseLanguage(const char* name, int32_t languageID) {
  indexCurrent_ = false;
  if (languageID != 0) {
    RemoveFirst(LanguageList, [&](const LangIDHashTableT& t) { return t.LanguageID == languageID; });
  } else if (name != nullptr) {
    RemoveFirst(LanguageList, [&](const LangIDHashTableT& t) { return NameEquals(t.LanguageName, name); });
  } else {
    return LI_ERROR_NO_LANGUAGE;
  }
  return kOk;
}

int32_t LanguageIdentifierT::StartDocument() {
  if (DocumentTable == nullptr) {
    int32_t error = kOk;
    auto* table = new (std::nothrow) LangIDHashTableT(kDocumentTableInitialSize, &error);
    if (table == nullptr) return kErrNoMemory;
    if (error != kOk) {
      delete table;
      return error;
    }
    DocumentTable = table;
  }
  // Emptied, keeping the size it has grown to. When every occupied slot is
  // known, only those are emptied: they were just written, so they are in
  // the cache, where a table that a long document grew is mostly not.
  if (occupied_.complete) {
    for (uint32_t i : occupied_.slots) DocumentTable->Slots[i] = NgramEntry{0, 0};
    DocumentTable->Norm = 0.0f;
  } else {
    DocumentTable->Clear();
  }
  occupied_.slots.clear();
  occupied_.complete = true;
  return kOk;
}

void LanguageIdentifierT::AnalyzeText(const unsigned char* text, uint32_t length, uint32_t width,
                                      int32_t* error) {
  AddText(*DocumentTable, text, length, width, error, occupied_);
}

const LanguageIndex* LanguageIdentifierT::Index() {
  if (!indexCurrent_) indexCurrent_ = index_.Build(LanguageList);
  return indexCurrent_ ? &index_ : nullptr;
}

void LanguageIdentifierT::EndDocument(LanguageIDListT& result) {
  if (Index() != nullptr) {
    index_.Rank(*DocumentTable, result, occupied_.complete ? &occupied_.slots : nullptr);
  } else {
    RankLanguages(*DocumentTable, LanguageList, result);  // no memory for the index
  }
}

}  // namespace corvala
