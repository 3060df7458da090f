// Runs of one language in a mixed text: which languages, where, and how much
// of the text each holds.
//
// The text is cut into cells of a few words, each ranked as a document of
// its own, and a dynamic programme labels the cells with languages, paying a
// fixed cost for every change of language, so that a run changes language
// only where the cells' evidence outweighs that cost. The cells come in two
// sizes: a first pass labels coarse cells, and only those where the language
// may change (a change of label next to them, a best language other than
// their label, a second language close behind) are cut into fine cells and
// ranked again, among the languages that the coarse cell and its neighbours
// rank best only, before the final labelling; most of the text is ranked
// once, in coarse cells. Each run is finally identified as a whole, so that its
// language, score and reliability are those of a document-level answer, and
// a text of one language gives one run with exactly the document's answer.
// The identifier is told which part of the text the pieces come from
// (Focus), so that it can rank them from what it has looked up for the whole
// part; the whole text's answer is asked last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvala::language {

// A language code (ISO 639-3) as a small number, given by the identifier:
// cells are ranked by the hundred, and their languages compared many times.
using LanguageKey = uint32_t;

// One language's score in a ranking, variants of a language already folded
// into one language code.
struct RankedLanguage {
  LanguageKey lang = 0;
  float score = 0.0f;
};

// At most four languages, as an engine ranking holds; in place, as cells are
// ranked by the hundred.
class RankedLanguages {
public:
  static constexpr std::size_t kMost = 4;
  // Beyond kMost, nothing is added.
  void push_back(const RankedLanguage& entry) {
    if (count_ < kMost) entries_[count_++] = entry;
  }
  const RankedLanguage* begin() const { return entries_; }
  const RankedLanguage* end() const { return entries_ + count_; }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const RankedLanguage& front() const { return entries_[0]; }
  const RankedLanguage& operator[](std::size_t i) const { return entries_[i]; }

private:
  RankedLanguage entries_[kMost];
  std::size_t count_ = 0;
};

// The best languages of a document, best first, one entry per language code,
// and the score that every language left out stays at or below (0 when none
// is left out).
struct Ranking {
  RankedLanguages languages;
  float unlistedAtMost = 0.0f;
};

// A document-level answer: the language ("und" when it cannot be called),
// its name, its score and whether it is reliable.
struct Answer {
  std::string lang = "und";
  std::string name;
  float score = 0.0f;
  bool reliable = false;
};

// What the finder needs from an identifier with its languages loaded.
class SpanIdentifier {
public:
  virtual ~SpanIdentifier() = default;
  // The best languages for `text` as a document of its own.
  virtual Ranking Rank(std::string_view text) = 0;
  // The same with only these languages weighed (sorted).
  virtual Ranking RankAmong(std::string_view text, const std::vector<LanguageKey>& languages) {
    static_cast<void>(languages);
    return Rank(text);
  }
  // The document-level answer for `text`, of `characters` code points
  // (which the finder has counted).
  virtual Answer Identify(std::string_view text, std::size_t characters) = 0;
  // Says that the pieces to come (until the next call) lie mostly in
  // `region`, a part of the text being searched, so that the identifier can
  // prepare for ranking many pieces of it.
  virtual void Focus(std::string_view region) { static_cast<void>(region); }
};

struct Span {
  std::size_t byteBegin = 0;  // [byteBegin, byteEnd) in the text's bytes
  std::size_t byteEnd = 0;
  std::size_t charBegin = 0;  // the same range in characters (code points)
  std::size_t charEnd = 0;
  Answer answer;
};

struct LanguageShare {
  std::string lang;      // ISO 639-3, or und for runs that cannot be called
  std::string name;
  double share = 0.0;    // fraction of the text's characters, 0 to 1
  std::size_t characters = 0;
};

struct SpanResult {
  // The whole text's answer; not reliable when the text is clearly mixed.
  Answer document;
  bool mixed = false;                    // two or more languages hold reliable runs
  std::vector<Span> spans;               // in text order, covering the text; none for an empty text
  std::vector<LanguageShare> languages;  // largest share first
};

// Chosen with the default set on synthetic mixed documents of held-out
// declaration text (docs/ACCURACY.md): smaller cells and cheaper switches
// find shorter runs and closer boundaries but split one-language texts more
// often; larger coarse cells cost less but let more short runs go unseen.
struct SpanOptions {
  // Characters in a cell: the finest step of a boundary.
  std::size_t cellCharacters = 16;
  // Characters in a cell of the first pass, which is cut into cells of
  // cellCharacters only where the language may change.
  std::size_t coarseCharacters = 64;
  // A coarse cell where a second language scores at least this fraction of
  // the best is cut into fine cells.
  double doubtRatio = 0.9;
  // The cost of changing language, in characters of full evidence: a run
  // must be worth about twice this to be called.
  double switchCost = 15.0;
  // Of the rankings of a coarse cell that is cut and of its two
  // neighbours, the best this many languages (and the three cells' labels)
  // are weighed in its fine cells: a language that ranks only fourth is
  // seldom what a short run is in, and a fine cell of a few words often
  // ranks it high by chance.
  std::size_t fineCandidates = 3;
  // A language missing from a cell's ranking is scored as this fraction of
  // the highest score it may have.
  double missingFactor = 0.8;
};

// Finds the runs of `text`, valid UTF-8 (callers repair invalid text first);
// its whole-text answer is identifier.Identify(text), asked last. An empty
// text gives no runs and no shares.
SpanResult FindSpans(SpanIdentifier& identifier, std::string_view text, const SpanOptions& options = {});

}  // namespace corvala::language
