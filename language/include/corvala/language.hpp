// C++ owners of the language layer's handles (header-only, over the C API in
// corvala/language.h, so no C++ crosses the library boundary).
#ifndef CORVALA_LANGUAGE_HPP
#define CORVALA_LANGUAGE_HPP

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "corvala/language.h"

namespace corvala {

// A failure of the layer with its code and message.
class LanguageError : public std::runtime_error {
public:
  LanguageError(int32_t errorCode, const std::string& message) : std::runtime_error(message), code(errorCode) {}
  int32_t code;
};

// The shipped modules folder, or "" when there is none.
inline std::string ShippedModulesFolder() {
  std::string folder(clShippedModulesFolder(nullptr, 0), '\0');
  if (!folder.empty()) clShippedModulesFolder(folder.data(), folder.size() + 1);
  return folder;
}

class LanguageCatalog {
public:
  // The catalog of `folder`, or of the shipped modules when it is empty.
  // Throws LanguageError.
  explicit LanguageCatalog(const std::string& folder = {}) {
    char message[1024];
    int32_t error = LI_OK;
    catalog_.reset(clCatalogOpen(folder.empty() ? nullptr : folder.c_str(), message, sizeof message, &error));
    if (!catalog_) throw LanguageError(error, message);
  }

  const char* Folder() const { return clCatalogFolder(catalog_.get()); }
  int32_t Count() const { return clCatalogCount(catalog_.get()); }
  const clLanguage& operator[](int32_t index) const { return *clCatalogLanguage(catalog_.get(), index); }
  const clCatalog* Handle() const { return catalog_.get(); }

  // Catalog indexes for a comma-separated list of codes ("" the default set,
  // "all" every module). Throws LanguageError naming unknown codes.
  std::vector<int32_t> Select(const std::string& codes) const {
    std::vector<int32_t> chosen(static_cast<std::size_t>(Count()));
    char message[1024];
    int32_t error = LI_OK;
    const int32_t found = clCatalogSelect(catalog_.get(), codes.c_str(), chosen.data(),
                                          static_cast<int32_t>(chosen.size()), message, sizeof message, &error);
    if (found < 0) throw LanguageError(error, message);
    chosen.resize(static_cast<std::size_t>(found));
    return chosen;
  }

private:
  struct Delete {
    void operator()(clCatalog* catalog) const { clCatalogDelete(catalog); }
  };
  std::unique_ptr<clCatalog, Delete> catalog_;
};

class LanguageIdentifier {
public:
  LanguageIdentifier() : identifier_(clIdentifierCreate(nullptr)) {
    if (!identifier_) throw std::bad_alloc();
  }

  // Each returns the engine's error code (LI_OK on success).
  int32_t Open(const LanguageCatalog& catalog, int32_t index) {
    return clIdentifierOpenLanguage(identifier_.get(), catalog.Handle(), index, nullptr);
  }
  int32_t OpenModule(const std::string& path, const char* iso6393 = nullptr, char* name = nullptr) {
    return clIdentifierOpenModule(identifier_.get(), path.c_str(), iso6393, name, nullptr);
  }
  int32_t LanguageCount() const { return clIdentifierLanguageCount(identifier_.get()); }

  // The verdict for UTF-8 text; `error` receives the code of clIdentify.
  clVerdict Identify(std::string_view text, int32_t* error = nullptr) {
    clVerdict verdict;
    clIdentify(identifier_.get(), text.data(), text.size(), &verdict, error);
    return verdict;
  }

  // The runs of one language in UTF-8 text, each language's share, and the
  // whole text's verdict (see clFindSpans). Throws std::bad_alloc.
  struct Spans {
    clVerdict document;
    bool mixed = false;
    std::vector<clSpan> runs;
    std::vector<clLanguageShare> languages;
  };
  Spans FindSpans(std::string_view text, int32_t* error = nullptr) {
    Spans found;
    clSpans* spans = clFindSpans(identifier_.get(), text.data(), text.size(), &found.document, error);
    if (spans == nullptr) throw std::bad_alloc();
    for (int32_t i = 0; i < clSpansCount(spans); ++i) found.runs.push_back(*clSpansGet(spans, i));
    for (int32_t i = 0; i < clSpansLanguageCount(spans); ++i) found.languages.push_back(*clSpansLanguage(spans, i));
    found.mixed = clSpansMixed(spans) != 0;
    clSpansDelete(spans);
    return found;
  }

private:
  struct Delete {
    void operator()(clIdentifier* identifier) const { clIdentifierDelete(identifier); }
  };
  std::unique_ptr<clIdentifier, Delete> identifier_;
};

}  // namespace corvala

#endif  // CORVALA_LANGUAGE_HPP
