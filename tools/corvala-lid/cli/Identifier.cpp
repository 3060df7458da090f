#include "Identifier.h"

#include <cstring>
#include <new>

namespace corvala::cli {

Identifier::Identifier() {
  int32_t error = LI_OK;
  handle_ = liCreateLanguageIdentifier(0, 0, &error);
  if (handle_ == nullptr) throw std::bad_alloc();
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

LanguageIDListT Identifier::Identify(std::string_view text) {
  int32_t error = LI_OK;
  liStartDocument(handle_, &error);
  // The engine takes 32-bit lengths; longer texts go in pieces (a trigram
  // never spans two pieces, which costs two windows per 4 GiB).
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  for (std::size_t offset = 0; offset < text.size(); offset += kPiece) {
    const std::size_t length = std::min(kPiece, text.size() - offset);
    liAnalyzeDocumentText(handle_, text.data() + offset, static_cast<uint32_t>(length), 1, &error);
  }
  LanguageIDListT result;
  liEndDocument(handle_, &result, &error);
  return result;
}

}  // namespace corvala::cli
