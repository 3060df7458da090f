// Windows of one prepared text rank exactly as each window does as a
// document of its own (a fresh document table, the window's bytes counted
// into it, the index's ranking), record for record, bit for bit: random
// windows of random texts against random language sets that share many
// trigrams with them (dense rows and postings both, and languages that
// score alike), and the windows where counting is delicate: none to three
// bytes, the whole text, a count at its 16-bit limit and a norm past 2^24,
// a text of more distinct trigrams than the ranker's first table holds;
// windows that add up kept windows within them, and windows weighing a few
// of the languages.
#include "WindowRanker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DocumentAnalysis.h"
#include "LanguageIndex.h"
#include "RandomTables.h"

namespace corvala {
namespace {

// Letters and a few two-byte characters, so that windows also cut characters.
std::string RandomText(std::mt19937& random, std::size_t length, unsigned alphabet) {
  static const char* const kTwoBytes[] = {"\xC3\xA4", "\xC3\xB6", "\xC3\xBC"};
  std::string text;
  while (text.size() < length) {
    const unsigned letter = Below(random, alphabet);
    if (letter < 3) {
      text += kTwoBytes[letter];
    } else {
      text += static_cast<char>('a' + letter);
    }
    if (Below(random, 6) == 0) text += ' ';
  }
  return text;
}

// The letter of the long runs below, whose trigram every language holds.
constexpr char kRunLetter = 'd';

std::unique_ptr<LangIDHashTableT> RandomLanguage(std::mt19937& random, unsigned alphabet, int32_t id) {
  const std::string text = RandomText(random, 100 + Below(random, 4000), alphabet) + std::string(3, kRunLetter);
  auto table = TableOfText(random, text);
  table->LanguageID = id;
  std::snprintf(table->LanguageName, sizeof table->LanguageName, "language %d", id);
  return table;
}

LanguageIDListT RankedAlone(LanguageIndex& index, const std::string& text, std::size_t begin, std::size_t end) {
  int32_t error = kOk;
  LangIDHashTableT document(kDocumentTableInitialSize, &error);
  OccupiedSlots occupied;
  occupied.complete = true;
  AddText(document, reinterpret_cast<const unsigned char*>(text.data() + begin), static_cast<uint32_t>(end - begin), 1,
          &error, occupied);
  LanguageIDListT list;
  index.Rank(document, list, occupied.complete ? &occupied.slots : nullptr);
  return list;
}

TEST(WindowRanker, WindowsRankAsDocumentsOfTheirOwn) {
  std::mt19937 random(19);
  for (int round = 0; round < 12; ++round) {
    const unsigned alphabet = 4 + Below(random, 20);
    std::vector<std::unique_ptr<LangIDHashTableT>> languages;
    const std::size_t count = round == 0 ? 0 : round == 1 ? 3 : 20 + Below(random, 200);
    // Every fourth round pairs each language with a twin of the same trigrams
    // and counts: equal scores, whose order is that of the offers.
    std::mt19937 twinSource = random;
    unsigned twinAlphabet = alphabet;
    for (std::size_t l = 0; l < count; ++l) {
      const auto id = static_cast<int32_t>(l + 1);
      if (round % 4 == 3 && l % 2 == 1) {
        std::mt19937 again = twinSource;
        languages.push_back(RandomLanguage(again, twinAlphabet, id));
      } else {
        twinAlphabet = alphabet + Below(random, 3);
        twinSource = random;
        languages.push_back(RandomLanguage(random, twinAlphabet, id));
      }
      if (l > 0) languages[l - 1]->Next = languages[l].get();
    }
    LanguageIndex index;
    ASSERT_TRUE(index.Build(languages.empty() ? nullptr : languages.front().get()));

    std::string text = RandomText(random, 2000 + Below(random, 6000), alphabet + Below(random, 4));
    // A long run of one letter: a count at its limit, a norm past 2^24,
    // and windows, also of kept windows, where one trigram comes more often
    // than a count holds.
    if (round % 3 == 2) text += std::string(70000, kRunLetter) + RandomText(random, 500, alphabet);
    // More distinct trigrams than the text's first table holds: it grows
    // while the text is hashed.
    if (round == 5) text += RandomText(random, 30000, 90);
    // Every other round with no room to keep windows: each is summed whole.
    WindowRanker ranker(round % 2 == 0 ? SIZE_MAX : 0);
    ASSERT_TRUE(ranker.Prepare(index, reinterpret_cast<const unsigned char*>(text.data()), text.size()));

    // Cells in text order, kept, so that the windows below add them up.
    for (std::size_t begin = 0; begin < text.size();) {
      const std::size_t end = std::min(text.size(), begin + 1 + Below(random, 200));
      LanguageIDListT ranked;
      ranker.Rank(begin, end, ranked, true);
      const LanguageIDListT expected = RankedAlone(index, text, begin, end);
      ASSERT_EQ(0, std::memcmp(&expected, &ranked, sizeof ranked)) << "kept cell " << begin << " to " << end;
      begin = end + (Below(random, 4) == 0 ? Below(random, 30) : 0);
    }
    std::vector<std::pair<std::size_t, std::size_t>> windows = {
        {0, 0}, {0, 1}, {5, 7}, {5, 8}, {0, text.size()}, {text.size(), text.size()}};
    for (int w = 0; w < 200; ++w) {
      const std::size_t begin = Below(random, static_cast<unsigned>(text.size()));
      const std::size_t length = Below(random, w % 10 == 0 ? 20000 : 300);
      windows.emplace_back(begin, std::min(text.size(), begin + length));
    }
    for (const auto& [begin, end] : windows) {
      LanguageIDListT ranked;
      std::memset(&ranked, 0xAB, sizeof ranked);
      ranker.Rank(begin, end, ranked);
      const LanguageIDListT expected = RankedAlone(index, text, begin, end);
      ASSERT_EQ(0, std::memcmp(&expected, &ranked, sizeof ranked))
          << "round " << round << ", bytes " << begin << " to " << end << ", " << count << " languages";
    }

    // Among a few of the languages: as ranking with those alone open.
    for (int w = 0; w < 40 && count > 0; ++w) {
      std::vector<uint16_t> positions;
      for (std::size_t l = 0; l < count; ++l) {
        if (Below(random, 8) == 0) positions.push_back(static_cast<uint16_t>(l));
      }
      const std::size_t begin = Below(random, static_cast<unsigned>(text.size()));
      const std::size_t end = std::min(text.size(), begin + Below(random, 400));
      LanguageIDListT ranked;
      std::memset(&ranked, 0xAB, sizeof ranked);
      ranker.RankAmong(begin, end, positions, ranked);

      int32_t error = kOk;
      LangIDHashTableT document(kDocumentTableInitialSize, &error);
      AddText(document, reinterpret_cast<const unsigned char*>(text.data() + begin),
              static_cast<uint32_t>(end - begin), 1, &error);
      for (std::size_t i = 0; i < positions.size(); ++i) {
        languages[positions[i]]->Next = i + 1 < positions.size() ? languages[positions[i + 1]].get() : nullptr;
      }
      LanguageIDListT expected;
      RankLanguages(document, positions.empty() ? nullptr : languages[positions.front()].get(), expected);
      for (std::size_t l = 0; l + 1 < count; ++l) languages[l]->Next = languages[l + 1].get();
      languages.back()->Next = nullptr;
      ASSERT_EQ(0, std::memcmp(&expected, &ranked, sizeof ranked))
          << "round " << round << ", among " << positions.size() << ", bytes " << begin << " to " << end;
    }
  }
}

// Ranked among a few languages, each language scores what it scores alone,
// however the positions are listed: one listed twice, or one past the index
// (which ends the list). A window of 20 trigrams and one of 3,000, the
// latter longer than the text's distinct trigrams.
TEST(WindowRanker, AmongScoresEachLanguageAsAlone) {
  std::mt19937 random(23);
  std::vector<std::unique_ptr<LangIDHashTableT>> languages;
  for (int32_t id = 1; id <= 6; ++id) {
    languages.push_back(RandomLanguage(random, 8, id));
    if (id > 1) languages[languages.size() - 2]->Next = languages.back().get();
  }
  LanguageIndex index;
  ASSERT_TRUE(index.Build(languages.front().get()));
  const std::string text = RandomText(random, 3002, 8);
  WindowRanker ranker;
  ASSERT_TRUE(ranker.Prepare(index, reinterpret_cast<const unsigned char*>(text.data()), text.size()));

  const uint16_t pastIndex = 6;
  const std::vector<std::vector<uint16_t>> cases = {
      {1, 1},             // one language twice
      {0, 2, 2, 4},       // twice among others
      {3, 3, 3, 3, 3},    // more often than the list holds
      {1, 4, pastIndex},  // the index ends the list
      {2, pastIndex, 2},  // and hides what follows
  };
  for (const std::size_t end : {std::size_t{22}, text.size()}) {
    float alone[6];
    for (uint16_t l = 0; l < 6; ++l) {
      WindowRanker::Best best;
      ASSERT_EQ(1u, ranker.RankAmong(0, end, {l}, best));
      alone[l] = best[0].score;
    }
    for (const std::vector<uint16_t>& positions : cases) {
      const std::size_t listed = static_cast<std::size_t>(
          std::find(positions.begin(), positions.end(), pastIndex) - positions.begin());
      WindowRanker::Best best;
      const std::size_t count = ranker.RankAmong(0, end, positions, best);
      ASSERT_EQ(std::min<std::size_t>(listed, LI_MAX_RESULTS), count) << "bytes to " << end;
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(alone[best[i].position], best[i].score)
            << "position " << best[i].position << ", entry " << i << ", bytes to " << end;
      }
    }
  }
}

}  // namespace
}  // namespace corvala
