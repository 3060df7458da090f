#include <gtest/gtest.h>

#include <string>

#include "text/RtfReader.h"
#include "text/TextDecoding.h"

namespace {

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
      {"unbalanced braces", R"(}}{\rtf1 {{{text)", "text"},
      {"truncated escape", R"({\rtf1 x\')", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainText(c.rtf), c.text) << c.label;
}

TEST(RtfReader, KeepsBoldItalicUnderline) {
  const auto runs = apptext::ReadRtf(R"({\rtf1 a{\b b{\i c}}\ul d\ulnone e\b0 f})");
  std::string shape;
  for (const auto& run : runs) {
    shape += run.text + (run.bold ? "B" : "") + (run.italic ? "I" : "") + (run.underline ? "U" : "") + "|";
  }
  EXPECT_EQ(shape, "a|bB|cBI|dU|ef|");
}

TEST(RtfReader, DeepNestingIsReadWithoutExhaustingAnything) {
  const std::string bomb = "{\\rtf1 " + std::string(200000, '{') + "deep" + std::string(200000, '}') + " end}";
  EXPECT_EQ(PlainText(bomb), "deep end");
}

TEST(TextDecoding, Utf8OrWindows1252) {
  EXPECT_EQ(apptext::DecodeTextFile("\xEF\xBB\xBFZ\xC3\xBCrich"), "Z\xC3\xBCrich");
  EXPECT_EQ(apptext::DecodeTextFile("Z\xFCrich \x80"), "Z\xC3\xBCrich \xE2\x82\xAC");
  EXPECT_EQ(apptext::DecodeTextFile(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
