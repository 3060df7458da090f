// The C API of runs of one language: the span finder over a clIdentifier.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LanguageIdentifier.h"
#include "SpanFinder.h"
#include "Utf8.h"
#include "corvala/language.h"

struct clSpans {
  std::vector<clSpan> spans;
  std::vector<clLanguageShare> languages;
  bool mixed = false;
};

namespace {

using corvala::language::Answer;
using corvala::language::Ranking;

template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  const std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, N - length);
}

Answer ToAnswer(const clVerdict& verdict) {
  return {verdict.language, verdict.name, verdict.score, verdict.reliable != 0};
}

// Cells and runs are ranked and judged by the identifier as whole texts are.
class LayerSpanIdentifier : public corvala::language::SpanIdentifier {
public:
  explicit LayerSpanIdentifier(clIdentifier& identifier) : identifier_(identifier) {}

  // Cells are valid UTF-8 already: the engine's ranking is enough.
  Ranking Rank(std::string_view text) override {
    LanguageIDListT result;
    Note(identifier_.Rank(text, result));
    Ranking ranking;
    const int32_t count = std::clamp<int32_t>(result.NumLanguages, 0, LI_MAX_RESULTS);
    for (int32_t i = 0; i < count && result.Languages[i].Score > 0.0f; ++i) {
      const std::string_view lang = identifier_.Iso6393(result.Languages[i]);
      // Variants of one language (German and German (1901)) count as one.
      bool seen = false;
      for (const auto& listed : ranking.languages) seen = seen || listed.lang == lang;
      if (!seen) ranking.languages.push_back({std::string(lang), result.Languages[i].Score});
    }
    if (count == LI_MAX_RESULTS) ranking.unlistedAtMost = result.Languages[LI_MAX_RESULTS - 1].Score;
    return ranking;
  }

  Answer Identify(std::string_view text) override {
    clVerdict verdict;
    Note(identifier_.Identify(text, verdict));
    return ToAnswer(verdict);
  }

  int32_t status = LI_OK;

private:
  void Note(int32_t code) {
    if (code != LI_OK && status == LI_OK) status = code;
  }
  clIdentifier& identifier_;
};

}  // namespace

extern "C" {

clSpans* clFindSpans(clIdentifier* identifier, const char* text, size_t length, clVerdict* verdict, int32_t* error) {
  if (verdict != nullptr) clJudge(nullptr, 0, 0, 0, verdict);
  if (identifier == nullptr || (text == nullptr && length != 0)) {
    if (error != nullptr) *error = LI_ERROR_BAD_CALL;
    return nullptr;
  }
  try {
    auto result = std::make_unique<clSpans>();
    std::string_view bytes(text != nullptr ? text : "", length);
    std::string repaired;
    if (!corvala::utf8::ValidateUtf8(bytes, repaired)) bytes = repaired;
    clVerdict document;
    LayerSpanIdentifier finder(*identifier);
    finder.status = identifier->Identify(std::string_view(text != nullptr ? text : "", length), document);
    const corvala::language::SpanResult found = corvala::language::FindSpans(finder, bytes, ToAnswer(document));
    for (const corvala::language::Span& span : found.spans) {
      clSpan out{span.byteBegin, span.byteEnd, span.charBegin, span.charEnd, {}, {}, span.answer.score,
                 span.answer.reliable ? 1 : 0};
      CopyField(out.language, span.answer.lang);
      CopyField(out.name, span.answer.name);
      result->spans.push_back(out);
    }
    for (const corvala::language::LanguageShare& share : found.languages) {
      clLanguageShare out{{}, {}, share.share, share.characters};
      CopyField(out.language, share.lang);
      CopyField(out.name, share.name);
      result->languages.push_back(out);
    }
    result->mixed = found.mixed;
    if (found.mixed) document.reliable = 0;
    if (verdict != nullptr) *verdict = document;
    if (error != nullptr) *error = finder.status;
    return result.release();
  } catch (const std::bad_alloc&) {
    if (error != nullptr) *error = LI_ERROR_NO_MEMORY;
    return nullptr;
  }
}

void clSpansDelete(clSpans* spans) { delete spans; }

int32_t clSpansCount(const clSpans* spans) { return spans != nullptr ? static_cast<int32_t>(spans->spans.size()) : 0; }

const clSpan* clSpansGet(const clSpans* spans, int32_t index) {
  if (spans == nullptr || index < 0 || static_cast<std::size_t>(index) >= spans->spans.size()) return nullptr;
  return &spans->spans[static_cast<std::size_t>(index)];
}

int32_t clSpansLanguageCount(const clSpans* spans) {
  return spans != nullptr ? static_cast<int32_t>(spans->languages.size()) : 0;
}

const clLanguageShare* clSpansLanguage(const clSpans* spans, int32_t index) {
  if (spans == nullptr || index < 0 || static_cast<std::size_t>(index) >= spans->languages.size()) return nullptr;
  return &spans->languages[static_cast<std::size_t>(index)];
}

int32_t clSpansMixed(const clSpans* spans) { return spans != nullptr && spans->mixed ? 1 : 0; }

}  // extern "C"
