// The UTF-8 check every front end's text goes through (via the language
// layer): which byte sequences are valid, and what the repair makes of the
// others (each byte that starts no valid sequence becomes U+FFFD).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "Utf8.h"

namespace {

struct Case {
  const char* what;
  std::string bytes;
  bool valid;
  std::string repaired;  // for invalid input
  std::size_t characters;  // of the valid or repaired text
};

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8, ValidationAndRepair) {
  const Case cases[] = {
      {"empty", "", true, "", 0},
      {"ASCII", "abc", true, "", 3},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, "", 3},
      {"last before surrogates U+D7FF", "\xED\x9F\xBF", true, "", 1},
      {"first after surrogates U+E000", "\xEE\x80\x80", true, "", 1},
      {"highest U+10FFFF", "\xF4\x8F\xBF\xBF", true, "", 1},
      {"overlong slash, two bytes", "a\xC0\xAF" "b", false, "a" + R + R + "b", 4},
      {"overlong, three bytes", "\xE0\x80\xAF", false, R + R + R, 3},
      {"overlong, four bytes", "\xF0\x80\x80\xAF", false, R + R + R + R, 4},
      {"high surrogate U+D800", "x\xED\xA0\x80", false, "x" + R + R + R, 4},
      {"low surrogate U+DFFF", "\xED\xBF\xBF", false, R + R + R, 3},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, R + R + R + R, 4},
      {"lead byte F5", "\xF5\x80\x80\x80", false, R + R + R + R, 4},
      {"lone continuation", "a\x80" "b", false, "a" + R + "b", 3},
      {"truncated at the end", "ab\xE2\x82", false, "ab" + R + R, 4},
      {"truncated before ASCII", "\xF0\x9F\x98" "a", false, R + R + R + "a", 4},
      {"invalid byte FF between valid ones", "\xC3\xA9\xFF\xC3\xA9", false, "\xC3\xA9" + R + "\xC3\xA9", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string repaired = "untouched";
    EXPECT_EQ(corvala::utf8::ValidateUtf8(c.bytes, repaired), c.valid);
    EXPECT_EQ(corvala::utf8::IsValidUtf8(c.bytes), c.valid);
    if (c.valid) {
      EXPECT_EQ(repaired, "untouched");
      EXPECT_EQ(corvala::utf8::CountCharacters(c.bytes), c.characters);
    } else {
      EXPECT_EQ(repaired, c.repaired);
      EXPECT_TRUE(corvala::utf8::IsValidUtf8(repaired));
      EXPECT_EQ(corvala::utf8::CountCharacters(repaired), c.characters);
    }
  }
}

// Random text of ASCII runs (which the check steps over eight bytes at a
// time), valid characters and broken sequences, at every alignment, against
// a repair written out plainly from IsValidUtf8: at each position the
// shortest prefix that is valid UTF-8 is one character; a position where
// none of up to four bytes is becomes U+FFFD.
TEST(Utf8, ValidationMatchesAPlainRepairOnRandomText) {
  const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\x80", "\xFF",
                                "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80"};
  std::mt19937 random(8);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int parts = static_cast<int>(random() % 8);
    for (int p = 0; p < parts; ++p) {
      text.append(random() % 24, static_cast<char>('a' + random() % 26));
      if (random() % 3 != 0) text += pieces[random() % std::size(pieces)];
    }
    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t length = 1;
      while (length <= 4 && !(i + length <= text.size() && corvala::utf8::IsValidUtf8(text.substr(i, length)))) {
        ++length;
      }
      if (length > 4) {
        expected += R;
        ++i;
      } else {
        expected += text.substr(i, length);
        i += length;
      }
    }
    std::string repaired;
    const bool valid = corvala::utf8::ValidateUtf8(text, repaired);
    ASSERT_EQ(valid, expected == text) << round;
    ASSERT_EQ(valid, corvala::utf8::IsValidUtf8(text)) << round;
    if (!valid) {
      ASSERT_EQ(repaired, expected) << round;
    }
  }
}

}  // namespace
