/*
 * Wraps one engine handle. Start, Add and End bracket each document, and documentError_ keeps that
 * document's first error so End still reports it after later calls succeed.
 */
#include "Identifier.h"

#include <algorithm>
#include <new>

namespace corvala::cli {

Identifier::Identifier() {
  int32_t error = LI_OK;
  handle_ = liCreateLanguageIdentifier(0, 0, &error);
  if (handle_ == nullptr) throw std::bad_alloc();
  // The constructor also starts a document; if that fails, the handle is freed and std::bad_alloc
  // is thrown, as for a null handle.
  liStartDocument(handle_, &error);
  if (error != LI_OK) {
    liDeleteLanguageIdentifier(handle_, &error);
    throw std::bad_alloc();
  }
}

Identifier::~Identifier() {
  int32_t error = LI_OK;
  liDeleteLanguageIdentifier(handle_, &error);
}

int32_t Identifier::Open(const std::string& path, int32_t* languageID) {
  int32_t error = LI_OK;
  liOpenLanguage(handle_, path.c_str(), nullptr, languageID, &error);
  return error;
}

int32_t Identifier::Start() {
  int32_t error = LI_OK;
  liStartDocument(handle_, &error);
  documentError_ = error;
  return error;
}

int32_t Identifier::Add(std::string_view text) {
  // The engine takes 32-bit lengths; longer texts go in pieces (a trigram
  // never spans two pieces, which costs two windows per 1 GiB).
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // Example: a 2.5 GiB text goes in three calls of 1, 1 and 0.5 GiB, each length fitting uint32_t.
  for (std::size_t offset = 0; offset < text.size(); offset += kPiece) {
    const std::size_t length = std::min(kPiece, text.size() - offset);
    int32_t error = LI_OK;
    liAnalyzeDocumentText(handle_, text.data() + offset, static_cast<uint32_t>(length), 1, &error);
    if (error != LI_OK && documentError_ == LI_OK) documentError_ = error;
  }
  return documentError_;
}

int32_t Identifier::End(LanguageIDListT& result) {
  int32_t error = LI_OK;
  liEndDocument(handle_, &result, &error);
  // End's own error counts only when no earlier error of the document was kept.
  if (documentError_ == LI_OK) documentError_ = error;
  return documentError_;
}

}  // namespace corvala::cli
