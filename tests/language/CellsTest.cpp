// Cutting text into cells: the cutter passes the first characters of a cell,
// and the word that fills it, a block of bytes at a time, and must cut exactly where stepping through
// every character does, on texts where the cuts are delicate (characters of
// two to four bytes across blocks of 16, line breaks at half a cell, text
// without spaces, a short tail) and on random texts.
#include "Cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace corvala::language {
namespace {

void ExpectSameCuts(const std::string& text, std::size_t target, std::size_t limit) {
  const Piece whole{0, text.size(), 5, 5};
  std::vector<Piece> expected;
  CutCells(text, whole, target, limit, expected, CellStart::kStepped);
  // Appended after a cell already cut, which stays as it is: a short tail
  // joins a cell of its own cutting only.
  const Piece before{0, 0, 1, 5};
  std::vector<Piece> cut = {before};
  CutCells(text, whole, target, limit, cut, CellStart::kQuick);
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(before.end, cut.front().end);
  EXPECT_EQ(before.charEnd, cut.front().charEnd);
  cut.erase(cut.begin());
  ASSERT_EQ(expected.size(), cut.size()) << "target " << target << ", limit " << limit << ": " << text;
  for (std::size_t c = 0; c < cut.size(); ++c) {
    EXPECT_EQ(expected[c].begin, cut[c].begin) << "cell " << c << ", target " << target << ": " << text;
    EXPECT_EQ(expected[c].end, cut[c].end) << "cell " << c << ", target " << target << ": " << text;
    EXPECT_EQ(expected[c].charBegin, cut[c].charBegin) << "cell " << c << ", target " << target << ": " << text;
    EXPECT_EQ(expected[c].charEnd, cut[c].charEnd) << "cell " << c << ", target " << target << ": " << text;
  }
}

TEST(Cells, CutWhereStepping) {
  const std::string texts[] = {
      "",
      "a",
      "Alle Menschen sind frei und gleich an Würde und Rechten geboren. Sie sind mit Vernunft und Gewissen begabt",
      "ääääääääääääääääääääääääääääääääääääääää ööööö üüüüü",         // two bytes each, across blocks
      "人人生而自由，在尊严和权利上一律平等。他们赋有理性和良心，并应以兄弟关系的精神相对待。",  // three, no spaces
      "𝔸𝔹ℂ𝔻𝔼𝔽𝔾ℍ𝕀𝕁𝕂𝕃𝕄ℕ𝕆ℙℚℝ𝕊𝕋 𝕌𝕍𝕎𝕏𝕐ℤ",                                // four bytes
      "short line\nanother short line\n\nand a paragraph after it\r\n\tindented",
      "word     \t\t   \n   spaces galore          end",
      "eightch\nnewline at half of sixteen\nand\nagain",
      "a longer cell of text before a tail ab",
  };
  for (const std::string& text : texts) {
    for (const std::size_t target : {1, 2, 3, 4, 7, 8, 15, 16, 17, 33, 64}) {
      for (const std::size_t limit : {std::size_t{1}, std::size_t{3}, SIZE_MAX}) ExpectSameCuts(text, target, limit);
    }
  }
}

TEST(Cells, CutWhereSteppingOnRandomText) {
  static const char* const kPieces[] = {"a", "b", "e", "n", " ", " ", "\n", "\t", "\r", "\xC3\xA4", "\xE4\xBA\xBA",
                                        "\xF0\x9D\x94\xB8"};
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const std::size_t length = random() % 600;
    const unsigned alphabet = 4 + static_cast<unsigned>(random() % 8);
    // White space as often as one piece in two to one in forty, so that
    // words come in every length, some longer than a cell.
    const unsigned spaceOdds = 1 + static_cast<unsigned>(random() % 40);
    while (text.size() < length) {
      const auto draw = static_cast<unsigned>(random());
      text += draw % spaceOdds == 0 ? kPieces[4 + random() % 5] : kPieces[draw % alphabet];
    }
    // The finder's two targets often, any other now and then.
    const std::size_t target = round % 3 == 0 ? 16 : round % 3 == 1 ? 64 : 1 + random() % 70;
    ExpectSameCuts(text, target, round % 5 == 0 ? 1 + random() % 4 : SIZE_MAX);
  }
}

}  // namespace
}  // namespace corvala::language
