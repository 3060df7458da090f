// A small reader for rich-text (RTF) files: the text with paragraphs, bold,
// italic and underline, Unicode (\uN) escapes, and text bytes read in the
// code page that applies to them: the font's (\fcharsetN or \cpgN in the
// font table), else the document's (\ansicpgN, \mac, \pc), else
// Windows-1252. Table cells are kept apart by tabs, rows by line breaks.
// Colour and style tables, pictures, fields' instructions and other
// destinations are skipped. Any input gives a result: malformed files,
// unbalanced braces and deep nesting are read as far as they make sense.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace apptext {

struct RtfRun {
  std::string text;  // UTF-8; "\n" ends a paragraph
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

std::vector<RtfRun> ReadRtf(std::string_view rtf);

// True when the bytes start like an RTF file ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

}  // namespace apptext
