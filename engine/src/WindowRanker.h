// Ranks many windows of one text: ranges of its bytes, each ranked exactly
// as the identifier ranks it as a document of its own (a document started,
// the window's bytes analysed with a character width of 1, the document
// ended). The text's trigrams are hashed once and each distinct trigram is
// looked up in the language index once; a window's dot products are then
// sums over the looked-up postings and rows of its trigrams, and its norm
// comes from its own counts, taken in text order as the document table
// takes them. Finding runs of one language ranks a text in many small
// windows, where looking up every trigram of every window anew would cost
// several times the identification of the whole text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LanguageIndex.h"
#include "corvala/langid.h"

namespace corvala {

class WindowRanker {
public:
  // Up to `keptBytes` bytes of memory hold the dot products of kept
  // windows. A ranker keeps its memory from one text to the next.
  explicit WindowRanker(std::size_t keptBytes = std::size_t{32} << 20) : keptBytes_(keptBytes) {}

  // Hashes the trigrams of `length` bytes and looks each distinct one up in
  // `index`. The text's bytes must outlive the preparation, and the index
  // must stay as it is (no language opened or closed) while its windows are
  // ranked. False when memory runs out (nothing is prepared then).
  bool Prepare(const LanguageIndex& index, const unsigned char* text, std::size_t length) noexcept;

  // A ranked language: its position in the index, front first (the
  // language opened last is at 0), and its score.
  struct Ranked {
    uint16_t position;
    float score;
  };
  using Best = Ranked[LI_MAX_RESULTS];

  // The ranking of bytes [begin, end) of the prepared text, which must hold
  // them, as the identifier gives it for those bytes alone: the entries of
  // its list, in order; returns how many. With `keep`, the window's dot
  // products are kept (when it starts at or after the end of the last
  // window kept and memory allows), and a window ranked later that holds it
  // adds them up instead of its trigrams.
  std::size_t Rank(std::size_t begin, std::size_t end, Best& best, bool keep = false) noexcept;
  // The same as the identifier's list.
  void Rank(std::size_t begin, std::size_t end, LanguageIDListT& list, bool keep = false) noexcept;

  // As the identifier ranks bytes [begin, end) with only the languages at
  // these positions open, in the same order: positions increasing.
  std::size_t RankAmong(std::size_t begin, std::size_t end, const std::vector<uint16_t>& positions,
                        Best& best) noexcept;
  void RankAmong(std::size_t begin, std::size_t end, const std::vector<uint16_t>& positions,
                 LanguageIDListT& list) noexcept;

  // A language's entry in a list, as ranking fills it with `score`.
  void Describe(const Ranked& ranked, LanguageIDT& entry) const noexcept;

  // How many languages the index holds.
  std::size_t Languages() const { return index_ != nullptr ? index_->languages_.size() : 0; }

  // What the index holds for one trigram: a dense row of counts, one per
  // language (each with its top bit flipped, DenseRows.h), or a list of
  // postings (none when no language holds it).
  struct Source {
    const uint16_t* row;
    const LanguageIndex::Posting* postings;
    uint32_t postingCount;
  };

private:
  // The trigrams starting at [from, to), with their counts and norm: each
  // distinct trigram's count goes into counts_ and its identifier into
  // touched_ (touchedCount_ of them). Returns the norm.
  float Count(std::size_t from, std::size_t to) noexcept;
  // The same norm alone, counts_ left at 0: for windows whose dot products
  // need no counts. With `largest`, also the most often that one trigram
  // starts there (past any limit of counts).
  float NormOf(std::size_t from, std::size_t to, uint32_t* largest = nullptr) noexcept;
  // The same once counts_ hold each trigram's count (not stopped at a
  // limit), which it sets back to 0.
  float NormOfCounted(std::size_t from, std::size_t to, uint32_t* largest = nullptr) noexcept;
  // The norm of the trigrams starting at [from, to), returned, and their
  // dot products as dots_: of every language, or at least of those at the
  // positions `among` (the others may then hold anything).
  float AddWindow(std::size_t from, std::size_t to, const std::vector<uint16_t>* among) noexcept;
  // The same dot products, each place's row or postings added on its own,
  // with AVX2, for a window where no count can reach its limit; each
  // place's trigram is counted in counts_.
  void AddPlaces(std::size_t from, std::size_t to, const std::vector<uint16_t>* among) noexcept;
  // The dot products of trigrams [from, to) into dots_, adding up the kept
  // windows that lie within them.
  void AddWithKept(std::size_t from, std::size_t to) noexcept;
  void Keep(std::size_t begin, std::size_t end) noexcept;
  // The best four from dots_ and the window's norm among the languages at
  // `positions`, offered in that order (`among`: a few of the languages,
  // else all of them in order).
  std::size_t Choose(float norm, const uint16_t* positions, std::size_t count, bool among, Best& best) noexcept;
  // The same, each language's score formed and offered in turn.
  std::size_t Offer(float norm, const uint16_t* positions, std::size_t count, Best& best) const noexcept;
  // The identifier's list of these entries.
  void Fill(const Best& best, std::size_t count, LanguageIDListT& list) const noexcept;

  const LanguageIndex* index_ = nullptr;
  std::size_t keptBytes_;
  // Kept for the next text: the table from hash to distinct trigram and
  // the distinct hashes.
  std::vector<uint64_t> slots_;
  std::vector<uint32_t> hashes_;
  // The distinct trigram starting at each byte (the last two bytes start
  // none).
  std::vector<uint32_t> trigramAt_;
  std::vector<Source> sources_;    // of each distinct trigram: its row or postings in the index
  std::vector<uint32_t> counts_;   // a window's count of each distinct trigram; 0 between windows
  std::vector<uint32_t> touched_;  // room for every distinct trigram
  std::size_t touchedCount_ = 0;
  // The dense rows and the lists of postings of a part of a window's
  // places, gathered: room for as many as the text has distinct trigrams
  // (and one more, written and not kept).
  std::vector<const uint16_t*> gatheredRows_;
  std::vector<const Source*> gatheredLists_;
  // Kept windows, in text order, and their dot products (rowLength_ each).
  struct Kept {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Kept> kept_;
  std::vector<uint32_t> keptDots_;
  std::vector<uint32_t> sums_;     // index_.rowLength_ of them, 0 between windows
  std::vector<int64_t> dots_;      // as many; the languages' first
  std::vector<uint16_t> everyPosition_;  // 0 to the number of languages - 1
  std::vector<double> estimates_;        // as many: a window's score estimates
  // Whether every language's norm is a positive finite number, as the
  // estimates of scores need.
  bool finiteNorms_ = false;
  // The best four of the last windows ranked among every language, the
  // last first (hints_ of them).
  static constexpr std::size_t kHints = 2;
  uint16_t hint_[kHints][LI_MAX_RESULTS] = {};
  std::size_t hints_ = 0;
  bool smallDots_ = false;  // every window's dot products below 2^52
};

// The index of an identifier handle's languages, built if need be; null
// when there is no memory for it.
const LanguageIndex* IdentifierIndex(void* identifier) noexcept;

}  // namespace corvala
