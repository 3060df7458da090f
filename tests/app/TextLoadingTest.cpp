#include <gtest/gtest.h>

#include <string>

#include "text/RtfReader.h"
#include "text/TextDecoding.h"

namespace {

// Keeps only each run's text, in the order ReadRtf returns the runs, so these cases compare what
// was read and ignore the formatting flags.
std::string PlainText(const std::string& rtf) {
  std::string text;
  for (const apptext::RtfRun& run : apptext::ReadRtf(rtf)) text += run.text;
  return text;
}

TEST(RtfReader, ReadsTextAndEscapes) {
  const struct {
    const char* label;
    std::string rtf;
    std::string text;
  } cases[] = {
      {"paragraphs", R"({\rtf1\ansi one\par two\line three})", "one\ntwo\nthree"},
      {"tables skipped", R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}text})", "text"},
      {"unknown destination", R"({\rtf1{\*\generator Writer;}{\*\unknownthing data}shown})", "shown"},
      {"code page byte", R"({\rtf1\ansi caf\'e9 \'80})", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"unicode with fallback", R"({\rtf1 \u8364?\uc2\u20013xx!})", "\xE2\x82\xAC\xE4\xB8\xAD!"},
      {"negative unicode", R"({\rtf1 \u-3913?})", "\xEF\x82\xB7"},
      {"surrogate pair", R"({\rtf1 \u-10179?\u-8704?})", "\xF0\x9F\x98\x80"},
      {"escaped symbols", R"({\rtf1 a\{b\}c\\d\~e})", "a{b}c\\d\xC2\xA0" "e"},
      {"field result kept", R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", "link"},
      {"utf-8 code page", "{\\rtf1\\ansicpg65001 caf\\'c3\\'a9}", "caf\xC3\xA9"},
      {"table cells and rows", R"({\rtf1 \trowd\cellx1000\cellx2000 Cell one\cell Cell two\cell\row next})",
       "Cell one\tCell two\nnext"},
      {"unbalanced braces", R"(}}{\rtf1 {{{text)", "text"},
      {"truncated escape", R"({\rtf1 x\')", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText(c.rtf), c.text) << c.label;
}

TEST(RtfReader, KeepsBoldItalicUnderline) {
  const auto runs = apptext::ReadRtf(R"({\rtf1 a{\b b{\i c}}\ul d\ulnone e\b0 f})");
  std::string shape;
  for (const auto& run : runs) {
    // Each run becomes its text, one letter per flag set, then a bar, so the expected string shows
    // both where runs split and what each run carries.
    shape += run.text + (run.bold ? "B" : "") + (run.italic ? "I" : "") + (run.underline ? "U" : "") + "|";
  }
  EXPECT_EQ(shape, "a|bB|cBI|dU|ef|");
}

TEST(RtfReader, DeepNestingIsReadWithoutExhaustingAnything) {
  // 200000 nested groups around the word deep; the reader must climb back out of all of them and
  // still read the text that follows.
  const std::string bomb = "{\\rtf1 " + std::string(200000, '{') + "deep" + std::string(200000, '}') + " end}";
  EXPECT_EQ(PlainText(bomb), "deep end");
}

// What WordPad writes for Russian, Czech and Greek text: bytes of the
// document's or the font's Windows code page.
TEST(RtfReader, ReadsTheCodePageOfTheDocumentAndOfEachFont) {
  // Bytes are read in the code page that the header's \ansicpg or the current font's \fcharset or
  // \cpg selects. An unknown number falls back to Western, and in the double-byte case two escaped
  // bytes make a single character.
  const struct {
    const char* label;
    std::string rtf;
    std::string text;
  } cases[] = {
      {"Windows-1251 document", R"({\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fnil\fcharset204 Arial;}}\f0 \'cf\'ee \'f1\'f3\'e1\'e1\'ee\'f2\'e0\'ec})",
       "\xD0\x9F\xD0\xBE \xD1\x81\xD1\x83\xD0\xB1\xD0\xB1\xD0\xBE\xD1\x82\xD0\xB0\xD0\xBC"},
      {"font charset in a Western document", R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0 Arial;}{\f1\fcharset238 Arial CE;}}\f0 caf\'e9 {\f1 \'e8esk\'fd}})",
       "caf\xC3\xA9 \xC4\x8D" "esk\xC3\xBD"},
      {"default font's charset", R"({\rtf1\ansi\deff0{\fonttbl{\f0\fcharset161 Arial Greek;}}\'e1\'e2\'e3})",
       "\xCE\xB1\xCE\xB2\xCE\xB3"},
      {"Turkish, Hebrew and Arabic fonts", R"({\rtf1\ansi{\fonttbl{\f0\fcharset162 T;}{\f1\fcharset177 H;}{\f2\fcharset178 A;}}{\f0\'fd}{\f1\'e0}{\f2\'c7}})",
       "\xC4\xB1\xD7\x90\xD8\xA7"},
      // Windows-1258 holds a letter back for a combining accent; at the end,
      // and before a byte it does not define, the letter still comes out.
      {"Vietnamese letters held back", R"({\rtf1\ansi\ansicpg1258 \'e2\'81\'e2})", "\xC3\xA2\xC2\x81\xC3\xA2"},
      {"code page of the font table", R"({\rtf1\ansi{\fonttbl{\f0\cpg1253 Greek;}}\f0\'e1})", "\xCE\xB1"},
      {"double-byte code page", R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset134 SimSun;}}\f0 \'d6\'d0\'ce\'c4})",
       "\xE4\xB8\xAD\xE6\x96\x87"},
      {"unknown code page read as Western", R"({\rtf1\ansi\ansicpg99999 caf\'e9})", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText(c.rtf), c.text) << c.label;
}

// Detection runs in the order the name gives. The Windows-1252 case holds bytes that are invalid
// as UTF-8, so it falls through to 1252, and its undefined byte 0x81 still yields a character
// rather than a problem. An empty file counts as UTF-8.
TEST(TextDecoding, ByteOrderMarksThenUtf8ThenWindows1252) {
  const struct {
    const char* label;
    std::string bytes;
    std::string text;
    const char* encoding;
  } cases[] = {
      {"UTF-8 with mark", "\xEF\xBB\xBFZ\xC3\xBCrich", "Z\xC3\xBCrich", "UTF-8"},
      {"UTF-8", "\xD0\x9C\xD0\xB8\xD1\x80", "\xD0\x9C\xD0\xB8\xD1\x80", "UTF-8"},
      {"Windows-1252", "Z\xFCrich \x80 \x81", "Z\xC3\xBCrich \xE2\x82\xAC \xC2\x81", "Windows-1252"},
      {"UTF-16LE", std::string("\xFF\xFE\x1C\x04\x38\x04\x40\x04\x0A\x00", 10), "\xD0\x9C\xD0\xB8\xD1\x80\n", "UTF-16LE"},
      {"UTF-16BE", std::string("\xFE\xFF\x04\x1C\x04\x38\xD8\x3D\xDE\x00", 10), "\xD0\x9C\xD0\xB8\xF0\x9F\x98\x80", "UTF-16BE"},
      {"UTF-32LE", std::string("\xFF\xFE\x00\x00\x1C\x04\x00\x00", 8), "\xD0\x9C", "UTF-32LE"},
      {"UTF-32BE", std::string("\x00\x00\xFE\xFF\x00\x01\xF6\x00", 8), "\xF0\x9F\x98\x80", "UTF-32BE"},
      {"empty", "", "", "UTF-8"},
  };
  for (const auto& c : cases) {
    const apptext::DecodedText decoded = apptext::DecodeTextFile(c.bytes);
    EXPECT_EQ(decoded.utf8, c.text) << c.label;
    EXPECT_EQ(decoded.encoding, c.encoding) << c.label;
    EXPECT_EQ(decoded.problem, "") << c.label;
  }
}

// A zero byte in a file without a byte order mark is taken as a sign that it is not text.
TEST(TextDecoding, RefusesWhatCannotBeReadAsText) {
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"lone surrogate after a UTF-16 mark", std::string("\xFF\xFEx\x00\x00\xD8y\x00", 8)},
      {"odd byte count after a UTF-16 mark", std::string("\xFF\xFEx\x00y", 5)},
      {"broken UTF-8 after its mark", "\xEF\xBB\xBFok \xC3("},
      {"zero bytes without a mark", std::string("MZ\x90\x00\x03\x00", 6)},
  };
  // Whenever a problem is reported, no partial text comes back.
  for (const auto& c : cases) {
    const apptext::DecodedText decoded = apptext::DecodeTextFile(c.bytes);
    EXPECT_NE(decoded.problem, "") << c.label;
    EXPECT_EQ(decoded.utf8, "") << c.label;
  }
}

}  // namespace
