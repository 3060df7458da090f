// Runs of one language through the layer's C API, with the shipped default
// set and the sample texts: mixed paragraphs, one-language texts, an empty
// text and runs too short to call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "corvala/language.hpp"

namespace {

using corvala::LanguageCatalog;
using corvala::LanguageIdentifier;
using corvala::testing::ReadFile;

std::string Sample(const std::string& name) { return ReadFile(std::string(CORVALA_SAMPLES_DIR) + "/" + name + ".txt"); }

std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

LanguageIdentifier& DefaultSet() {
  static LanguageIdentifier identifier = [] {
    const LanguageCatalog catalog(CORVALA_MODULES_DIR);
    LanguageIdentifier opened;
    for (int32_t index : catalog.Select("")) EXPECT_EQ(opened.Open(catalog, index), LI_OK);
    return opened;
  }();
  return identifier;
}

// The runs lie end to end over the whole text, each run's character range
// is its byte range counted in characters, and each run's answer is the
// identification of its text as a document of its own.
void ExpectRunsTile(const std::string& text, const std::vector<clSpan>& runs) {
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs.front().byteStart, 0u);
  EXPECT_EQ(runs.front().charStart, 0u);
  EXPECT_EQ(runs.back().byteEnd, text.size());
  EXPECT_EQ(runs.back().charEnd, Characters(text));
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(runs[i].byteStart, runs[i - 1].byteEnd);
      EXPECT_EQ(runs[i].charStart, runs[i - 1].charEnd);
    }
    const std::string piece = text.substr(runs[i].byteStart, runs[i].byteEnd - runs[i].byteStart);
    EXPECT_EQ(Characters(piece), runs[i].charEnd - runs[i].charStart);
    if (runs.size() < 2) continue;  // one run: the whole text's answer
    const clVerdict alone = DefaultSet().Identify(piece);
    EXPECT_STREQ(runs[i].language, alone.language) << "run " << i;
    EXPECT_EQ(runs[i].score, alone.score) << "run " << i;
    EXPECT_EQ(runs[i].reliable, alone.reliable) << "run " << i;
  }
}

TEST(Spans, TwoLanguageParagraphsGiveTwoRunsAndTheirShares) {
  const struct {
    const char* first;
    const char* firstLang;
    const char* second;
    const char* secondLang;
  } cases[] = {{"english", "eng", "german", "deu"}, {"russian", "rus", "english", "eng"},
               {"french", "fra", "chinese", "cmn"}};
  // Cells are a few words long: a boundary is found within about one cell.
  constexpr std::size_t kBoundarySlack = 24;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    const std::string first = Sample(c.first);
    const std::string text = first + "\n" + Sample(c.second);
    const auto found = DefaultSet().FindSpans(text);
    ExpectRunsTile(text, found.runs);
    ASSERT_EQ(found.runs.size(), 2u);
    EXPECT_STREQ(found.runs[0].language, c.firstLang);
    EXPECT_STREQ(found.runs[1].language, c.secondLang);
    EXPECT_EQ(found.runs[0].reliable, 1);
    EXPECT_EQ(found.runs[1].reliable, 1);
    const std::size_t boundary = Characters(first) + 1;
    EXPECT_LE(std::abs(static_cast<long>(found.runs[1].charStart) - static_cast<long>(boundary)),
              static_cast<long>(kBoundarySlack));
    // The whole text's answer is one of the two, and not reliable.
    EXPECT_TRUE(found.mixed);
    EXPECT_EQ(found.document.reliable, 0);
    ASSERT_EQ(found.languages.size(), 2u);
    double total = 0.0;
    for (const clLanguageShare& share : found.languages) {
      const bool isFirst = std::strcmp(share.language, c.firstLang) == 0;
      const double expected = static_cast<double>(isFirst ? boundary : Characters(text) - boundary) /
                              static_cast<double>(Characters(text));
      EXPECT_NEAR(share.share, expected, 0.08) << share.language;
      total += share.share;
    }
    EXPECT_NEAR(total, 1.0, 1e-9);
    EXPECT_GE(found.languages[0].share, found.languages[1].share);
  }
}

// Most of a text is labelled in coarse cells; a run that fills about two of
// them inside another language is still found, with its boundaries placed
// by the fine cells.
TEST(Spans, ARunInsideAnotherLanguageIsFoundWhereItLies) {
  const std::string english = Sample("english");
  const std::string before = english.substr(0, english.find(' ', english.size() / 2) + 1);
  const std::string german = "Kinder kommen mit ihren Eltern, um Bilderb\xc3\xbc" "cher auszuleihen, Studenten suchen "
                             "einen ruhigen Platz am Fenster. ";
  const std::string text = before + german + english.substr(before.size());
  const auto found = DefaultSet().FindSpans(text);
  ExpectRunsTile(text, found.runs);
  ASSERT_EQ(found.runs.size(), 3u);
  EXPECT_STREQ(found.runs[0].language, "eng");
  EXPECT_STREQ(found.runs[1].language, "deu");
  EXPECT_STREQ(found.runs[2].language, "eng");
  constexpr long kBoundarySlack = 24;
  const long germanBegin = static_cast<long>(Characters(before));
  const long germanEnd = germanBegin + static_cast<long>(Characters(german));
  EXPECT_LE(std::abs(static_cast<long>(found.runs[1].charStart) - germanBegin), kBoundarySlack);
  EXPECT_LE(std::abs(static_cast<long>(found.runs[1].charEnd) - germanEnd), kBoundarySlack);
  EXPECT_TRUE(found.mixed);
}

// Long texts are labelled a block of cells at a time, and their trigrams
// are looked up a part of a few MiB at a time: offsets and runs go on across
// blocks and parts, and a run that spans two parts is still one run.
TEST(Spans, LongTextsKeepTheirOffsetsAcrossBlocksAndParts) {
  const struct {
    const char* name;
    std::size_t englishBytes;
  } cases[] = {{"the English ends in the second block", 700000},
               {"the English ends in the second part", (std::size_t{9} << 20) / 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string english;
    while (english.size() < c.englishBytes) english += Sample("english") + "\n";
    const std::string russian = Sample("russian") + "\n";
    const std::string text = english + russian + Sample("german");
    const auto found = DefaultSet().FindSpans(text);
    ExpectRunsTile(text, found.runs);
    // The whole text's answer is its identification (not reliable, as it
    // is mixed), also where a trigram comes more often than a count holds.
    const clVerdict whole = DefaultSet().Identify(text);
    EXPECT_STREQ(found.document.language, whole.language);
    EXPECT_EQ(found.document.score, whole.score);
    ASSERT_EQ(found.runs.size(), 3u);
    EXPECT_STREQ(found.runs[0].language, "eng");
    EXPECT_STREQ(found.runs[1].language, "rus");
    EXPECT_STREQ(found.runs[2].language, "deu");
    EXPECT_LE(std::abs(static_cast<long>(found.runs[1].byteStart) - static_cast<long>(english.size())), 48);
    EXPECT_LE(std::abs(static_cast<long>(found.runs[2].byteStart) - static_cast<long>(english.size() + russian.size())),
              48);
  }
}

TEST(Spans, OneLanguageTextIsOneRunWithTheDocumentAnswer) {
  for (const char* name : {"english", "german", "polish", "russian", "japanese", "hindi", "arabic"}) {
    const std::string text = Sample(name);
    SCOPED_TRACE(name);
    const clVerdict whole = DefaultSet().Identify(text);
    const auto found = DefaultSet().FindSpans(text);
    ExpectRunsTile(text, found.runs);
    ASSERT_EQ(found.runs.size(), 1u);
    EXPECT_STREQ(found.runs[0].language, whole.language);
    EXPECT_EQ(found.runs[0].score, whole.score);
    EXPECT_EQ(found.runs[0].reliable, whole.reliable);
    EXPECT_EQ(std::memcmp(&found.document, &whole, sizeof whole), 0) << "the document verdict is clIdentify's";
    EXPECT_FALSE(found.mixed);
    ASSERT_EQ(found.languages.size(), 1u);
    EXPECT_STREQ(found.languages[0].language, whole.language);
    EXPECT_EQ(found.languages[0].share, 1.0);
  }
}

TEST(Spans, EmptyTextHasNoRuns) {
  const auto found = DefaultSet().FindSpans("");
  EXPECT_TRUE(found.runs.empty());
  EXPECT_TRUE(found.languages.empty());
  EXPECT_FALSE(found.mixed);
  EXPECT_STREQ(found.document.language, "und");
}

TEST(Spans, RunsTooShortToCallAreNotRuns) {
  // A greeting inside English prose joins the prose.
  const std::string english = Sample("english");
  const std::string text = english.substr(0, english.size() / 2) + " Guten Tag! " + english.substr(english.size() / 2);
  auto found = DefaultSet().FindSpans(text);
  ASSERT_EQ(found.runs.size(), 1u);
  EXPECT_STREQ(found.runs[0].language, "eng");
  EXPECT_FALSE(found.mixed);

  // A text too short for any answer is one run that cannot be told.
  found = DefaultSet().FindSpans("Hallo");
  ASSERT_EQ(found.runs.size(), 1u);
  EXPECT_STREQ(found.runs[0].language, "und");
  EXPECT_EQ(found.runs[0].charEnd, 5u);
  ASSERT_EQ(found.languages.size(), 1u);
  EXPECT_STREQ(found.languages[0].language, "und");
}

TEST(Spans, BadCallsAndInvalidText) {
  int32_t error = LI_OK;
  clVerdict verdict;
  EXPECT_EQ(clFindSpans(nullptr, "text", 4, &verdict, &error), nullptr);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL);
  EXPECT_STREQ(verdict.language, "und");
  clIdentifier* identifier = clIdentifierCreate(nullptr);
  EXPECT_EQ(clFindSpans(identifier, nullptr, 4, nullptr, &error), nullptr);
  EXPECT_EQ(error, LI_ERROR_BAD_CALL);
  clIdentifierDelete(identifier);
  clSpansDelete(nullptr);
  EXPECT_EQ(clSpansCount(nullptr), 0);
  EXPECT_EQ(clSpansGet(nullptr, 0), nullptr);
  EXPECT_EQ(clSpansLanguage(nullptr, 0), nullptr);

  // An invalid byte is read as U+FFFD (three bytes, one character) and said.
  const std::string english = Sample("english");
  const auto found = DefaultSet().FindSpans(english + "\xff");
  EXPECT_EQ(found.document.invalidUtf8, 1);
  ASSERT_EQ(found.runs.size(), 1u);
  EXPECT_EQ(found.runs[0].byteEnd, english.size() + 3);
  EXPECT_EQ(found.runs[0].charEnd, Characters(english) + 1);
}

}  // namespace
