// The C API of runs of one language: the span finder over a clIdentifier.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "KeyPositions.h"
#include "LanguageIdentifier.h"
#include "SpanFinder.h"
#include "Utf8.h"
#include "WindowRanker.h"
#include "corvala/language.h"

struct clSpans {
  std::vector<clSpan> spans;
  std::vector<clLanguageShare> languages;
  bool mixed = false;
};

namespace {

using corvala::language::Answer;
using corvala::language::LanguageKey;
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
// Pieces of the focused region are ranked through a WindowRanker, which
// gives the same rankings for a fraction of the cost; others one by one.
class LayerSpanIdentifier : public corvala::language::SpanIdentifier {
public:
  // `text`: the valid UTF-8 text whose pieces are ranked; `invalid`:
  // whether it was repaired from invalid UTF-8.
  LayerSpanIdentifier(clIdentifier& identifier, std::string_view text, bool invalid)
      : identifier_(identifier), text_(text), invalid_(invalid) {}

  void Focus(std::string_view region) override {
    // As much of the text as memory for the windows allows (four bytes a
    // byte), from the region on; a region longer than that is rare (a cell
    // ends only after its run of white space) and its pieces are ranked one
    // by one.
    constexpr std::size_t kPreparedBytes = std::size_t{4} << 20;
    if (Prepared(region) || region.size() > 4 * kPreparedBytes) return;
    const std::size_t begin = static_cast<std::size_t>(region.data() - text_.data());
    const std::size_t length = std::min(text_.size() - begin, std::max(region.size(), kPreparedBytes));
    prepared_ = {};
    const corvala::LanguageIndex* index = corvala::IdentifierIndex(identifier_.engine);
    if (index == nullptr) return;
    if (!identifier_.spanRanker) identifier_.spanRanker = std::make_unique<corvala::WindowRanker>();
    ranker_ = identifier_.spanRanker.get();
    if (!ranker_->Prepare(*index, reinterpret_cast<const unsigned char*>(text_.data() + begin), length)) return;
    prepared_ = text_.substr(begin, length);
    among_.clear();
    positions_.clear();
  }

  // Cells are valid UTF-8 already: the engine's ranking is enough.
  Ranking Rank(std::string_view text) override {
    if (Prepared(text)) {
      corvala::WindowRanker::Best best;
      const std::size_t begin = static_cast<std::size_t>(text.data() - prepared_.data());
      return Described(best, ranker_->Rank(begin, begin + text.size(), best, true));
    }
    LanguageIDListT result;
    EngineRank(text, result, true);
    return Described(result);
  }

  Ranking RankAmong(std::string_view text, const std::vector<LanguageKey>& languages) override {
    // The engine holds the languages most recently opened first.
    const std::vector<uint32_t>& opened = identifier_.CodeKeys();
    if (!Prepared(text) || opened.size() != ranker_->Languages()) return Rank(text);
    if (languages != among_) {  // the fine cells of one coarse cell share their languages
      among_ = languages;
      if (!keyPositions_) keyPositions_.emplace(opened);
      keyPositions_->Among(languages, positions_);
    }
    corvala::WindowRanker::Best best;
    const std::size_t begin = static_cast<std::size_t>(text.data() - prepared_.data());
    return Described(best, ranker_->RankAmong(begin, begin + text.size(), positions_, best));
  }

  // The whole text's verdict is kept for the caller.
  Answer Identify(std::string_view text, std::size_t characters) override {
    const bool whole = text.data() == text_.data() && text.size() == text_.size();
    const clVerdict verdict = Verdict(text, characters, whole && invalid_);
    if (whole) document = verdict;
    return ToAnswer(verdict);
  }

  int32_t status = LI_OK;
  clVerdict document{};

private:
  // The languages of a ranking by code, with the score below which the
  // languages left out stay: `count` entries, best first, the i-th scoring
  // scoreOf(i), its code key keyOf(i).
  template <typename ScoreOf, typename KeyOf>
  static Ranking Described(std::size_t count, ScoreOf scoreOf, KeyOf keyOf) {
    static_assert(corvala::language::RankedLanguages::kMost >= LI_MAX_RESULTS, "room for a whole ranking");
    Ranking ranking;
    for (std::size_t i = 0; i < count && scoreOf(i) > 0.0f; ++i) {
      const LanguageKey lang = keyOf(i);
      // Variants of one language (German and German (1901)) count as one.
      bool seen = false;
      for (const auto& listed : ranking.languages) seen = seen || listed.lang == lang;
      if (!seen) ranking.languages.push_back({lang, scoreOf(i)});
    }
    if (count == LI_MAX_RESULTS) ranking.unlistedAtMost = scoreOf(LI_MAX_RESULTS - 1);
    return ranking;
  }
  Ranking Described(const LanguageIDListT& result) const {
    return Described(
        static_cast<std::size_t>(std::clamp<int32_t>(result.NumLanguages, 0, LI_MAX_RESULTS)),
        [&](std::size_t i) { return result.Languages[i].Score; },
        [&](std::size_t i) { return identifier_.CodeKey(result.Languages[i]); });
  }
  // From the ranker's entries: each position's code key is looked up once
  // a text.
  Ranking Described(const corvala::WindowRanker::Best& best, std::size_t count) {
    return Described(
        count, [&](std::size_t i) { return best[i].score; }, [&](std::size_t i) { return KeyAt(best[i]); });
  }
  LanguageKey KeyAt(const corvala::WindowRanker::Ranked& ranked) {
    constexpr LanguageKey kUnknown = UINT32_MAX;
    if (keyAt_.size() != ranker_->Languages()) keyAt_.assign(ranker_->Languages(), kUnknown);
    LanguageKey& key = keyAt_[ranked.position];
    if (key == kUnknown) {
      LanguageIDT entry;
      ranker_->Describe(ranked, entry);
      key = identifier_.CodeKey(entry);
    }
    return key;
  }

  // The verdict on a piece of the text, of `characters` code points;
  // `invalid`: whether the text was repaired from invalid UTF-8.
  clVerdict Verdict(std::string_view text, std::size_t characters, bool invalid) {
    clVerdict verdict;
    LanguageIDListT result;
    EngineRank(text, result, false);
    identifier_.Judge(result, characters, invalid, verdict);
    return verdict;
  }

  bool Prepared(std::string_view piece) const {
    return !prepared_.empty() && piece.data() >= prepared_.data() &&
           piece.data() + piece.size() <= prepared_.data() + prepared_.size();
  }
  // `keep`: whether the pieces to come may add up this one's trigrams.
  void EngineRank(std::string_view text, LanguageIDListT& result, bool keep) {
    if (Prepared(text)) {
      const std::size_t begin = static_cast<std::size_t>(text.data() - prepared_.data());
      ranker_->Rank(begin, begin + text.size(), result, keep);
      return;
    }
    Note(identifier_.Rank(text, result));
  }
  void Note(int32_t code) {
    if (code != LI_OK && status == LI_OK) status = code;
  }
  clIdentifier& identifier_;
  std::string_view text_;
  bool invalid_;
  corvala::WindowRanker* ranker_ = nullptr;  // the identifier's
  std::string_view prepared_;
  std::vector<LanguageKey> among_;          // the languages last ranked among
  std::optional<corvala::language::KeyPositions> keyPositions_;  // of the opened languages, once a text
  std::vector<uint16_t> positions_;  // and their languages' positions
  std::vector<LanguageKey> keyAt_;   // by position: the code key, once looked up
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
    const bool invalid = !corvala::utf8::ValidateUtf8(bytes, repaired);
    if (invalid) bytes = repaired;
    LayerSpanIdentifier finder(*identifier, bytes, invalid);
    if (!bytes.empty()) finder.Focus(bytes);
    const corvala::language::SpanResult found = corvala::language::FindSpans(finder, bytes);
    clVerdict document = finder.document;
    // The ranker's memory is kept for texts of the usual sizes only.
    constexpr std::size_t kKeptRankerBytes = std::size_t{1} << 20;
    if (bytes.size() > kKeptRankerBytes) identifier->spanRanker.reset();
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
