#include "SpanFinder.h"

#include <algorithm>
#include <cstdint>

#include "Cells.h"
#include "LabelSteps.h"

namespace corvala::language {

namespace {

// The label of cells when no cell ranks any language.
constexpr LanguageKey kNoLanguage = UINT32_MAX;

// Coarse cells labelled in one pass of the dynamic programme: about 512 KB
// of text.
constexpr std::size_t kCellsPerBlock = 8192;

// Labels each cell with a language: the labelling with the most evidence,
// less `switchCost` for every change of language between neighbours. A
// cell's evidence for a language is its score relative to the cell's best,
// weighted by the cell's characters.
std::vector<LanguageKey> LabelCells(const std::vector<Piece>& cells, const std::vector<Ranking>& rankings,
                                    const SpanOptions& options) {
  // The languages of the rankings, numbered 0 to k - 1 in order of appearance.
  std::vector<uint32_t> indexOf;
  std::vector<LanguageKey> languages;
  constexpr uint32_t kAbsent = UINT32_MAX;
  for (const Ranking& ranking : rankings) {
    for (const RankedLanguage& entry : ranking.languages) {
      if (entry.lang >= indexOf.size()) indexOf.resize(entry.lang + 1, kAbsent);
      if (indexOf[entry.lang] != kAbsent) continue;
      indexOf[entry.lang] = static_cast<uint32_t>(languages.size());
      languages.push_back(entry.lang);
    }
  }
  const std::size_t k = languages.size();
  if (k == 0) return std::vector<LanguageKey>(cells.size(), kNoLanguage);

  std::vector<double> evidence(k);
  std::vector<double> total(k, 0.0);
  std::vector<double> previous(k);
  // from[c * k + l]: the label of cell c - 1 on the best path to label l at c.
  std::vector<uint32_t> from(cells.size() * k);
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const Ranking& ranking = rankings[c];
    const float best = ranking.languages.empty() ? 0.0f : ranking.languages.front().score;
    if (!(best > 0.0f)) {
      std::fill(evidence.begin(), evidence.end(), 0.0);
    } else {
      const double floor = options.missingFactor * static_cast<double>(ranking.unlistedAtMost) / best;
      const double weight = static_cast<double>(cells[c].Characters());
      std::fill(evidence.begin(), evidence.end(), weight * floor);
      for (const RankedLanguage& entry : ranking.languages) {
        evidence[indexOf[entry.lang]] = weight * static_cast<double>(entry.score) / best;
      }
    }
    previous.swap(total);  // every total is written below
    uint32_t* const cameFrom = from.data() + c * k;
    if (c == 0) {
      for (std::size_t l = 0; l < k; ++l) {
        total[l] = 0.0 + evidence[l];
        cameFrom[l] = static_cast<uint32_t>(l);
      }
      continue;
    }
    const uint32_t leader = LeadingLabel(previous);
    StepLabels(previous.data(), evidence.data(), total.data(), cameFrom, static_cast<uint32_t>(k), leader,
               previous[leader] - options.switchCost);
  }
  std::vector<LanguageKey> labels(cells.size());
  std::size_t label = static_cast<std::size_t>(std::max_element(total.begin(), total.end()) - total.begin());
  for (std::size_t c = cells.size(); c-- > 0;) {
    labels[c] = languages[label];
    label = from[c * k + label];
  }
  return labels;
}

// Whether each coarse cell is to be cut into fine cells: where its label
// differs from a neighbour's (a boundary lies in it or next to it), where
// its best language is not its label, and where another language scores
// within `doubtRatio` of its label's score (a short run may hide in it).
std::vector<bool> CellsToRefine(const std::vector<LanguageKey>& labels, const std::vector<Ranking>& rankings,
                                double doubtRatio) {
  std::vector<bool> refine(labels.size(), false);
  for (std::size_t c = 0; c < labels.size(); ++c) {
    if ((c > 0 && labels[c - 1] != labels[c]) || (c + 1 < labels.size() && labels[c + 1] != labels[c])) {
      refine[c] = true;
      continue;
    }
    const RankedLanguages& ranked = rankings[c].languages;
    if (ranked.empty()) continue;
    if (ranked.front().lang != labels[c]) {
      refine[c] = true;
      continue;
    }
    refine[c] = ranked.size() >= 2 && ranked[1].score >= doubtRatio * ranked.front().score;
  }
  return refine;
}

std::string_view Text(std::string_view text, const Piece& piece) {
  return text.substr(piece.begin, piece.end - piece.begin);
}

// Identifies each labelled run as a document of its own. A run that comes
// out in the language of the run before it joins it, and a run that cannot
// be called joins its neighbour (the run before it, or the first run the one
// after it); a joined run is identified again.
std::vector<Span> IdentifyRuns(SpanIdentifier& identifier, std::string_view text, const std::vector<Span>& labelled) {
  auto identify = [&](Span& run) {
    run.answer =
        identifier.Identify(text.substr(run.byteBegin, run.byteEnd - run.byteBegin), run.charEnd - run.charBegin);
  };
  std::vector<Span> runs;
  for (const Span& next : labelled) {
    runs.push_back(next);
    identify(runs.back());
    while (runs.size() >= 2) {
      const Span& last = runs.back();
      Span& before = runs[runs.size() - 2];
      if (last.answer.lang != before.answer.lang && last.answer.lang != "und" && before.answer.lang != "und") break;
      before.byteEnd = last.byteEnd;
      before.charEnd = last.charEnd;
      runs.pop_back();
      identify(runs.back());
    }
  }
  return runs;
}

std::vector<LanguageShare> Shares(const std::vector<Span>& runs, std::size_t characters) {
  std::vector<LanguageShare> shares;
  for (const Span& run : runs) {
    auto found = std::find_if(shares.begin(), shares.end(),
                              [&](const LanguageShare& s) { return s.lang == run.answer.lang; });
    if (found == shares.end()) {
      shares.push_back({run.answer.lang, run.answer.name, 0.0, 0});
      found = shares.end() - 1;
    }
    found->characters += run.charEnd - run.charBegin;
  }
  for (LanguageShare& share : shares) {
    share.share = static_cast<double>(share.characters) / static_cast<double>(characters);
  }
  std::stable_sort(shares.begin(), shares.end(),
                   [](const LanguageShare& a, const LanguageShare& b) { return a.characters > b.characters; });
  return shares;
}

}  // namespace

SpanResult FindSpans(SpanIdentifier& identifier, std::string_view text, const SpanOptions& options) {
  SpanResult result;
  if (text.empty()) {
    result.document = identifier.Identify(text, 0);
    return result;
  }

  // Cells are labelled a block at a time, so that memory stays bounded
  // however long the text; a run may go on across blocks.
  std::vector<Span> labelled;
  std::vector<LanguageKey> labelledKeys;  // each labelled run's label
  std::size_t position = 0;
  std::size_t characters = 0;
  const std::size_t fineTarget = std::max<std::size_t>(options.cellCharacters, 1);
  const std::size_t coarseTarget = std::max(options.coarseCharacters, fineTarget);
  const auto rank = [&](const std::vector<Piece>& cells) {
    std::vector<Ranking> rankings;
    rankings.reserve(cells.size());
    for (const Piece& cell : cells) rankings.push_back(identifier.Rank(Text(text, cell)));
    return rankings;
  };
  std::vector<Piece> coarse;
  std::vector<Piece> cells;  // of a block: coarse cells as they are, and fine cells of those cut
  std::vector<Ranking> rankings;
  while (position < text.size()) {
    coarse.clear();
    CutCells(text, Piece{position, text.size(), characters, characters}, coarseTarget, kCellsPerBlock, coarse);
    identifier.Focus(text.substr(position, coarse.back().end - position));
    position = coarse.back().end;
    characters = coarse.back().charEnd;
    cells.clear();
    rankings.clear();
    std::vector<LanguageKey> labels;
    if (labelled.empty() && position == text.size() && coarse.size() < 2) {
      // A text of one coarse cell goes straight to the fine cells.
      CutCells(text, coarse.front(), fineTarget, SIZE_MAX, cells);
      if (cells.size() < 2) break;  // one cell: one run
      rankings = rank(cells);
      labels = LabelCells(cells, rankings, options);
    } else {
      std::vector<Ranking> coarseRankings = rank(coarse);
      std::vector<LanguageKey> candidates;  // of each cell cut, one vector for them all
      labels = LabelCells(coarse, coarseRankings, options);
      const std::vector<bool> refine = CellsToRefine(labels, coarseRankings, options.doubtRatio);
      // Room for every cell cut into as many fine cells as it usually holds.
      const std::size_t cut = static_cast<std::size_t>(std::count(refine.begin(), refine.end(), true));
      cells.reserve(coarse.size() + cut * (2 * coarseTarget / fineTarget + 1));
      rankings.reserve(cells.capacity());
      for (std::size_t c = 0; c < coarse.size(); ++c) {
        if (!refine[c]) {
          cells.push_back(coarse[c]);
          rankings.push_back(coarseRankings[c]);  // a copy: its neighbours' candidates come from it
          continue;
        }
        // Only the best languages of this cell's and its neighbours'
        // rankings are weighed in the fine cells: a language that none of
        // them ranks near the top is not what a short run inside them is in.
        const std::size_t firstFine = cells.size();
        CutCells(text, coarse[c], fineTarget, SIZE_MAX, cells);
        candidates.clear();
        for (std::size_t n = c > 0 ? c - 1 : 0; n <= c + 1 && n < coarse.size(); ++n) {
          const RankedLanguages& ranked = coarseRankings[n].languages;
          for (std::size_t i = 0; i < ranked.size() && i < options.fineCandidates; ++i) {
            candidates.push_back(ranked[i].lang);
          }
          candidates.push_back(labels[n]);
        }
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (std::size_t f = firstFine; f < cells.size(); ++f) {
          rankings.push_back(identifier.RankAmong(Text(text, cells[f]), candidates));
        }
      }
      // With no cell refined the labels stand as they are.
      if (cells.size() != coarse.size()) labels = LabelCells(cells, rankings, options);
    }
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (!labelled.empty() && labelledKeys.back() == labels[c]) {
        labelled.back().byteEnd = cells[c].end;
        labelled.back().charEnd = cells[c].charEnd;
      } else {
        labelled.push_back({cells[c].begin, cells[c].end, cells[c].charBegin, cells[c].charEnd, {}});
        labelledKeys.push_back(labels[c]);
      }
    }
  }
  std::vector<Span> runs;
  if (labelled.size() >= 2) runs = IdentifyRuns(identifier, text, labelled);
  // Last: the identifier may answer for the whole text from what the cells
  // and runs have left it.
  result.document = identifier.Identify(text, characters);
  if (runs.size() <= 1) {
    // One run is the whole text, with the whole text's answer.
    runs.assign(1, Span{0, text.size(), 0, characters, result.document});
  }
  result.spans = std::move(runs);
  result.languages = Shares(result.spans, characters);
  std::size_t reliableLanguages = 0;
  for (const LanguageShare& share : result.languages) {
    const bool reliable = std::any_of(result.spans.begin(), result.spans.end(), [&](const Span& s) {
      return s.answer.lang == share.lang && s.answer.reliable;
    });
    if (reliable && share.lang != "und") ++reliableLanguages;
  }
  result.mixed = reliableLanguages >= 2;
  if (result.mixed) result.document.reliable = false;
  return result;
}

}  // namespace corvala::language
