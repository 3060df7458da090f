// A small reader for rich-text (RTF) files: the text with paragraphs, bold,
// italic and underline, Unicode (\uN) and code-page (\'hh) escapes. Font,
// colour and style tables, pictures, fields' instructions and other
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
