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

#if defined(__SSE2__)
// Of 16 bytes: those that start a character, the line breaks and the white
// space, a bit each.
struct BlockMasks {
  unsigned starts;
  unsigned lineBreaks;
  unsigned spaces;
};
BlockMasks MasksOf(const char* bytes) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const auto is = [&](char byte) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(byte)); };
  const __m128i lineBreaks = is('\n');
  const __m128i spaces = _mm_or_si128(_mm_or_si128(is(' '), is('\t')), _mm_or_si128(lineBreaks, is('\r')));
  // A byte starts a character unless it is 10xxxxxx: as a signed byte,
  // unless it is below -64.
  const __m128i starts = _mm_cmpgt_epi8(block, _mm_set1_epi8(-65));
  return {static_cast<unsigned>(_mm_movemask_epi8(starts)), static_cast<unsigned>(_mm_movemask_epi8(lineBreaks)),
          static_cast<unsigned>(_mm_movemask_epi8(spaces))};
}
#endif

// Passes `count` characters from `i`, the start of a character, 16 bytes at
// a time: whole blocks while up to `count` characters start in them, then
// the rest within the next block when the character after them starts in
// it; with `lineBreaks`, no line break is passed. Returns where it stops,
// `passed` counting the characters passed: at the start of a character when
// all `count` are passed, else possibly within the character begun last.
std::size_t PassBlocks(std::string_view text, std::size_t i, std::size_t end, std::size_t count,
                       std::size_t& passed, bool lineBreaks) {
  passed = 0;
#if defined(__SSE2__)
  while (i + 16 <= end) {
    const BlockMasks masks = MasksOf(text.data() + i);
    const std::size_t started = BitsSet(masks.starts);
    if ((lineBreaks && masks.lineBreaks != 0) || passed + started > count) {
      // The next character after the last to pass: the start left lowest
      // once the starts of those to pass are cleared.
      unsigned after = masks.starts;
      for (std::size_t k = passed; k < count && after != 0; ++k) after &= after - 1;
      if (after == 0) break;
      const unsigned before = (after & (0u - after)) - 1;  // the bytes before it
      if (lineBreaks && (masks.lineBreaks & before) != 0) break;
      passed = count;
      return i + static_cast<std::size_t>(__builtin_ctz(after));
    }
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

// From `i`, the start of a character, where any white space ends the cell
// unless `most` characters come first: passes whole blocks of 16 bytes to
// the first white space. Returns where the character after it starts, with
// `passed` counting the characters up to and with it, and `found` set; or,
// where no white space comes within `most` characters, where the blocks
// passed end (the start of a character), with `passed` counting them.
std::size_t PassToSpace(std::string_view text, std::size_t i, std::size_t end, std::size_t most,
                        std::size_t& passed, bool& found) {
  passed = 0;
  found = false;
#if defined(__SSE2__)
  while (i + 16 <= end) {
    const BlockMasks masks = MasksOf(text.data() + i);
    if (masks.spaces != 0) {
      const unsigned space = static_cast<unsigned>(__builtin_ctz(masks.spaces));
      const std::size_t started = BitsSet(masks.starts & ((2u << space) - 1));
      if (passed + started > most) break;
      passed += started;
      found = true;
      return i + space + 1;
    }
    const std::size_t started = BitsSet(masks.starts);
    if (passed + started >= most) break;
    passed += started;
    i += 16;
  }
  while (i < end && IsContinuation(text[i])) ++i;
#else
  static_cast<void>(text);
  static_cast<void>(end);
  static_cast<void>(most);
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

// Passes up to `count` characters, a block at a time and no line break
// among them, then the rest of the character begun last; returns where the
// next character starts, `passed` counting the characters passed.
std::size_t PassLineBlocks(std::string_view text, std::size_t i, std::size_t end, std::size_t count,
                           std::size_t& passed) {
  i = PassBlocks(text, i, end, count, passed, true);
  while (i < end && IsContinuation(text[i])) ++i;
  return i;
}

// A cell takes the white space after the one that ends it.
void SwallowSpaces(std::string_view text, std::size_t& i, std::size_t end, std::size_t& characters) {
  while (i < end && IsSpace(text[i])) {
    ++i;
    ++characters;
  }
}

}  // namespace

void CutCells(std::string_view text, const Piece& from, std::size_t target, std::size_t limit,
              std::vector<Piece>& cells, CellStart start) {
  target = std::max<std::size_t>(target, 1);
  const std::size_t first = cells.size();
  // Room for the cells to come, grown at least twofold: the finder appends
  // the cuts of many pieces to one list.
  const std::size_t room = first + std::min(limit, (from.end - from.begin) / target + 2);
  if (room > cells.capacity()) cells.reserve(std::max(room, 2 * cells.capacity()));
  // Before its characters reach half the target, nothing ends a cell but the
  // end of `from`: a line break ends one at half of it at the earliest.
  const std::size_t quiet = start == CellStart::kQuick ? (target + 1) / 2 - 1 : 0;
  std::size_t characters = from.charBegin;
  std::size_t i = from.begin;
  const std::size_t end = from.end;
  while (i < end && cells.size() - first < limit) {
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
    // Once the next character fills the cell, the first white space ends it
    // (unless the cell reaches twice the target first): blocks without one
    // are passed, once a cell.
    bool scanned = quiet == 0;
    for (bool cut = i == end; !cut;) {
      if (!scanned && characters - cellCharacters + 1 >= target) {
        scanned = true;
        std::size_t passed = 0;
        bool found = false;
        i = PassToSpace(text, i, end, 2 * target - (characters - cellCharacters), passed, found);
        characters += passed;
        if (found) {
          SwallowSpaces(text, i, end, characters);
          break;
        }
        cut = i == end;
        continue;
      }
      const char byte = text[i];
      std::size_t next = i + 1;
      while (next < end && IsContinuation(text[next])) ++next;
      ++characters;
      i = next;
      const std::size_t inCell = characters - cellCharacters;
      if (IsSpace(byte) && (inCell >= target || (byte == '\n' && 2 * inCell >= target))) {
        SwallowSpaces(text, i, end, characters);
        cut = true;
      }
      cut = cut || inCell >= 2 * target || i == end;
    }
    cells.push_back(Piece{cellBegin, i, cellCharacters, characters});
  }
  if (i == end && cells.size() - first >= 2 && 2 * cells.back().Characters() < target) {
    cells[cells.size() - 2].end = cells.back().end;
    cells[cells.size() - 2].charEnd = cells.back().charEnd;
    cells.pop_back();
  }
}

}  // namespace corvala::language
