#include "Cells.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvala::language {

namespace {

bool IsContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
bool IsSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r'; }

// The bits set in a 16-bit mask (a library call on processors that are not
// known to count them in one instruction).
std::size_t BitsSet(unsigned mask) {
  mask = mask - ((mask >> 1) & 0x5555u);
  mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
  mask = (mask + (mask >> 4)) & 0x0F0Fu;
  return (mask + (mask >> 8)) & 0x1Fu;
}

// Passes whole blocks of 16 bytes from `i`, the start of a character, while
// up to `count` characters start in them and, with `lineBreaks`, while they
// hold no line break; returns where it stops (the character begun last in a
// block may go on past it), `passed` counting the characters passed. A
// block's characters are counted by the bytes that start one.
std::size_t PassBlocks(std::string_view text, std::size_t i, std::size_t end, std::size_t count,
                       std::size_t& passed, bool lineBreaks) {
  passed = 0;
#if defined(__SSE2__)
  // A byte starts a character unless it is 10xxxxxx: as a signed byte,
  // unless it is below -64.
  const __m128i belowStarts = _mm_set1_epi8(-65);
  const __m128i lineBreak = _mm_set1_epi8('\n');
  while (i + 16 <= end) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    if (lineBreaks && _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineBreak)) != 0) break;
    const auto starts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, belowStarts)));
    const auto started = BitsSet(starts);
    if (passed + started > count) break;
    passed += started;
    i += 16;
  }
#else
  static_cast<void>(text);
  static_cast<void>(end);
  static_cast<void>(count);
  static_cast<void>(lineBreaks);
#endif
  return i;
}

// Passes over up to `count` characters from `i`, the start of one, and
// returns where the next starts (or `end`); `passed` counts the characters
// passed.
std::size_t PassCharacters(std::string_view text, std::size_t i, std::size_t end, std::size_t count,
                           std::size_t& passed) {
  for (i = PassBlocks(text, i, end, count, passed, false); i < end; ++i) {
    if (IsContinuation(text[i])) continue;
    if (passed == count) break;
    ++passed;
  }
  return i;
}

// Passes whole blocks that hold no line break, up to `count` characters,
// then the rest of the character begun last; returns where the next
// character starts, `passed` counting the characters passed.
std::size_t PassLineBlocks(std::string_view text, std::size_t i, std::size_t end, std::size_t count,
                           std::size_t& passed) {
  i = PassBlocks(text, i, end, count, passed, true);
  while (i < end && IsContinuation(text[i])) ++i;
  return i;
}

}  // namespace

std::vector<Piece> CutCells(std::string_view text, const Piece& from, std::size_t target, std::size_t limit,
                            CellStart start) {
  target = std::max<std::size_t>(target, 1);
  std::vector<Piece> cells;
  cells.reserve(std::min(limit, (from.end - from.begin) / target + 2));
  // Before its characters reach half the target, nothing ends a cell but the
  // end of `from`: a line break ends one at half of it at the earliest.
  const std::size_t quiet = start == CellStart::kQuick ? (target + 1) / 2 - 1 : 0;
  std::size_t characters = from.charBegin;
  std::size_t i = from.begin;
  const std::size_t end = from.end;
  while (i < end && cells.size() < limit) {
    const std::size_t cellBegin = i;
    const std::size_t cellCharacters = characters;
    if (quiet != 0) {
      // Then, until the cell holds one character less than the target, only
      // a line break can end it: blocks without one are passed too.
      std::size_t passed = 0;
      i = PassCharacters(text, i, end, quiet, passed);
      characters += passed;
      if (passed == quiet && quiet + 1 < target) {
        i = PassLineBlocks(text, i, end, target - 1 - quiet, passed);
        characters += passed;
      }
    }
    for (bool cut = i == end; !cut;) {
      const char byte = text[i];
      std::size_t next = i + 1;
      while (next < end && IsContinuation(text[next])) ++next;
      ++characters;
      i = next;
      const std::size_t inCell = characters - cellCharacters;
      if (IsSpace(byte) && (inCell >= target || (byte == '\n' && 2 * inCell >= target))) {
        while (i < end && IsSpace(text[i])) {
          ++i;
          ++characters;
        }
        cut = true;
      }
      cut = cut || inCell >= 2 * target || i == end;
    }
    cells.push_back(Piece{cellBegin, i, cellCharacters, characters});
  }
  if (i == end && cells.size() >= 2 && 2 * cells.back().Characters() < target) {
    cells[cells.size() - 2].end = cells.back().end;
    cells[cells.size() - 2].charEnd = cells.back().charEnd;
    cells.pop_back();
  }
  return cells;
}

}  // namespace corvala::language
