// Cutting a text into cells of a few words, the pieces that the span finder
// ranks one by one.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace corvala::language {

// A piece of the text: bytes [begin, end), characters [charBegin, charEnd).
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t charBegin = 0;
  std::size_t charEnd = 0;
  std::size_t Characters() const { return charEnd - charBegin; }
};

// Cuts up to `limit` cells of about `target` characters (at least 1) from
// the start of `from` on, each ending after a run of white space, and
// appends them to `cells` (the finder cuts a text's cells into one list).
// A line break ends a cell that is half full already; text without spaces
// (Chinese, Japanese, Thai) is cut after twice the target. A short tail of
// `from` joins the cell before it. `text` is valid UTF-8, and `from` starts
// at a character.
//
// A cell's first characters, and the word that fills it, are passed a
// block of bytes at a time, or, as the reference that quick pass must agree
// with, one character at a time.
enum class CellStart { kQuick, kStepped };
void CutCells(std::string_view text, const Piece& from, std::size_t target, std::size_t limit,
              std::vector<Piece>& cells, CellStart start = CellStart::kQuick);

}  // namespace corvala::language
