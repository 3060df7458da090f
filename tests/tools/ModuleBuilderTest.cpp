/*
 * These tests cover building language modules and checking them. A test counts the trigrams of a
 * text, turns the counts into a table with BuildTable, and writes the table to a file with a
 * header through WriteModule. The file is then loaded through the C identification API to score
 * text, and checked with InspectModule and VerificationProblems. Other modules are written byte by
 * byte with the ModuleBytes helpers, to test how the inspector handles misplaced trigrams and bad
 * norms. The header encoding is also round-tripped on its own.
 */
#include "ModuleBuilder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ModuleBytes.h"
#include "ModuleHeader.h"
#include "ModuleInspector.h"
#include "TempDirectory.h"
#include "corvala/langid.h"

namespace corvala::builder {
namespace {

using testing::TempDirectory;

const char kSample[] =
    "All human beings are born free and equal in dignity and rights. They are endowed with reason "
    "and conscience and should act towards one another in a spirit of brotherhood.\n"
    "Everyone is entitled to all the rights and freedoms set forth in this Declaration, without "
    "distinction of any kind, such as race, colour, sex, language, religion, political or other opinion.";

// Returns a fresh counter that has seen the whole text once, newline included.
TrigramCounter Count(const std::string& text) {
  TrigramCounter counter;
  counter.Add(text);
  return counter;
}

// Every module gets the name "Sample", language ID 41 and fixed header fields, which the inspector
// tests read back. An empty string from WriteModule means success. The module's path is returned.
std::string Build(const TempDirectory& dir, const std::string& text, const BuildOptions& options,
                  const std::string& file = "sample.lid") {
  auto table = BuildTable(Count(text), options, "Sample", 41);
  EXPECT_NE(table, nullptr);
  module_format::ModuleHeader header;
  header.iso6393 = "eng";
  header.bcp47 = "en";
  header.script = "Latn";
  header.builder = "test";
  const std::string path = dir.File(file);
  EXPECT_EQ(WriteModule(path, *table, header), "");
  return path;
}

// Opens the one module in a new identifier, analyzes the text as a single document, and returns
// the Score of the first entry in the result. Only the error from opening the module is checked.
float ScoreAgainst(const std::string& modulePath, const std::string& text) {
  int32_t error = 0;
  void* id = liCreateLanguageIdentifier(0, 0, &error);
  liOpenLanguage(id, modulePath.c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(error, LI_OK);
  liStartDocument(id, &error);
  liAnalyzeDocumentText(id, text.data(), static_cast<uint32_t>(text.size()), 1, &error);
  LanguageIDListT result;
  liEndDocument(id, &result, &error);
  liDeleteLanguageIdentifier(id, &error);
  return result.Languages[0].Score;
}

// The test expects exactly 1.0f, not an approximate value.
TEST(ModuleBuilder, ModuleScoresItsOwnTrainingTextOne) {
  TempDirectory dir;
  const std::string path = Build(dir, kSample, {});
  EXPECT_EQ(ScoreAgainst(path, kSample), 1.0f);

  const ModuleReport report = InspectModule(path);
  EXPECT_TRUE(VerificationProblems(report).empty());
  EXPECT_EQ(report.name, "Sample");
  EXPECT_EQ(report.languageID, 41);
  // Without options every counted trigram is kept, so the module's trigram count equals the number
  // of distinct trigrams in the counter.
  EXPECT_EQ(report.trigrams, Count(kSample).Counts().size());
  ASSERT_TRUE(report.header.has_value());
  EXPECT_EQ(report.header->iso6393, "eng");
  EXPECT_EQ(report.header->bcp47, "en");
  EXPECT_EQ(report.header->script, "Latn");
  EXPECT_EQ(report.header->formatVersion, module_format::kHeaderFormatVersion);
}

TEST(ModuleBuilder, SameInputGivesTheSameBytes) {
  TempDirectory dir;
  const std::string first = Build(dir, kSample, {}, "first.lid");
  const std::string second = Build(dir, kSample, {}, "second.lid");
  EXPECT_EQ(testing::ReadFile(first), testing::ReadFile(second));
}

// keepMostFrequent limits the table to 25 trigrams.
TEST(ModuleBuilder, PruningKeepsTheMostFrequentTrigrams) {
  TempDirectory dir;
  BuildOptions options;
  options.keepMostFrequent = 25;
  const ModuleReport report = InspectModule(Build(dir, kSample, options));
  EXPECT_TRUE(VerificationProblems(report).empty());
  EXPECT_EQ(report.trigrams, 25u);

  // The kept counts are the 25 largest of the full count.
  const TrigramCounter counter = Count(kSample);
  std::vector<uint64_t> counts;
  for (const auto& [hash, count] : counter.Counts()) counts.push_back(count);
  // Reverse iterators sort the counts in descending order, so the first 25 are the largest.
  std::sort(counts.rbegin(), counts.rend());
  uint64_t expected = 0;
  for (int i = 0; i < 25; ++i) expected += counts[i] * counts[i];
  EXPECT_EQ(report.sumOfSquares, expected);
  // After pruning, the module no longer scores its own training text as 1.
  EXPECT_LT(ScoreAgainst(dir.File("sample.lid"), kSample), 1.0f);
}

TEST(ModuleBuilder, LargeCountsAreScaledOrSaturatedNeverWrapped) {
  // "aaa" 199998 times, "bab" once: scaling keeps the proportion, rounded,
  // and a trigram that was seen keeps a count of at least 1.
  const std::string text = std::string(200000, 'a') + "b" + "abcabc";
  const TrigramCounter counter = Count(text);
  auto scaled = BuildTable(counter, {}, "Scaled", 1);
  BuildOptions saturate;
  saturate.scaleCounts = false;
  auto saturated = BuildTable(counter, saturate, "Saturated", 2);
  auto countOf = [](LangIDHashTableT& table, const std::string& trigram) {
    return table.FindOrAdd({HashNgram(reinterpret_cast<const unsigned char*>(trigram.data()), 3), 0})->Count;
  };
  // With scaling, the largest count becomes 65535; without it, counts over 65535 are held at 65535
  // while the small ones keep their raw values.
  EXPECT_EQ(countOf(*scaled, "aaa"), 65535);
  EXPECT_EQ(countOf(*scaled, "abc"), 1);  // 2 * 65535 / 199998 rounds to 1
  EXPECT_EQ(countOf(*saturated, "aaa"), 65535);
  EXPECT_EQ(countOf(*saturated, "abc"), 2);
  // Norm must equal the sum of the squared counts after scaling.
  EXPECT_EQ(scaled->Norm, static_cast<float>(SumOfSquares(*scaled)));
}

TEST(ModuleBuilder, NamesAreCheckedForWhatCallersReceive) {
  const struct {
    std::string name;
    bool refused;
    bool warned;
  } cases[] = {
      {"English", false, false},
      {std::string(20, 'x'), false, false},
      {std::string(21, 'x'), false, true},
      {std::string(75, 'x'), false, true},
      {std::string(76, 'x'), true, false},
      {"", true, false},
      {std::string("a\0b", 3), true, false},
  };
  for (const auto& c : cases) {
    std::string warning;
    // CheckName refuses a name by returning a non-empty message, and reports a warning through its
    // second argument. Names of 1 to 20 bytes pass, 21 to 75 bytes give a warning, and 76 bytes or
    // more, an empty name or an embedded NUL are refused.
    EXPECT_EQ(!CheckName(c.name, &warning).empty(), c.refused) << c.name.size();
    EXPECT_EQ(!warning.empty(), c.warned) << c.name.size();
  }
}

TEST(ModuleInspector, FindsMisplacedTrigramsAndWrongNorms) {
  TempDirectory dir;
  testing::ModuleFields fields = testing::OneTrigramModule();
  fields.tableSize = 4;
  // 403683 mod 4 = 3: slot 2 is not where a lookup of "abc" looks.
  fields.slots = {{0, 0}, {0, 0}, {403683, 5}, {0, 0}};
  fields.normBits = testing::FloatBits(26.0f);
  const std::string path = dir.File("bad.lid");
  testing::WriteFile(path, testing::ModuleBytes(fields));
  const ModuleReport report = InspectModule(path);
  EXPECT_EQ(report.unreachable, 1u);
  // The bytes from ModuleBytes carry no builder header.
  EXPECT_FALSE(report.header.has_value()) << "not written by this builder";
  EXPECT_EQ(VerificationProblems(report).size(), 2u);

  // A missing file gives a report with loadError set rather than an exception.
  EXPECT_EQ(InspectModule(dir.File("missing.lid")).loadError, LI_ERROR_MODULE_OPEN);
}

// The one-trigram module's counts square to 25. The message shows the stored
// norm exactly, and says when it is small enough to let scores pass 1.
TEST(ModuleInspector, NormsAreShownExactlyAndASmallNormIsNamed) {
  TempDirectory dir;
  const struct {
    float norm;
    const char* problem;  // "" when the module verifies
  } cases[] = {
      {25.0f, ""},
      {24.999998f, "the norm 24.999998 is smaller than the sum of the squared counts (25): scores could pass 1"},
      {1e-30f, "the norm 1e-30 is smaller than the sum of the squared counts (25): scores could pass 1"},
      {25.000002f, "the norm 25.000002 is not the sum of the squared counts (25)"},
      {std::numeric_limits<float>::quiet_NaN(), "the engine cannot load it: incomplete or invalid module (-3)"},
      {-25.0f, "the engine cannot load it: incomplete or invalid module (-3)"},
  };
  for (const auto& c : cases) {
    testing::ModuleFields fields = testing::OneTrigramModule();
    // FloatBits stores the exact bits of the float, so values like NaN and 24.999998 reach the
    // file unchanged.
    fields.normBits = testing::FloatBits(c.norm);
    const std::string path = dir.File("norm.lid");
    testing::WriteFile(path, testing::ModuleBytes(fields));
    const std::vector<std::string> problems = VerificationProblems(InspectModule(path));
    // Only the first problem is compared; an empty string means the module verifies.
    EXPECT_EQ(problems.empty() ? "" : problems.front(), c.problem) << c.norm;
  }
}

TEST(ModuleHeader, RoundTripsAndCutsOverlongFields) {
  module_format::ModuleHeader header;
  header.iso6393 = "por";
  header.bcp47 = "pt-BR";
  header.script = "Latn";
  header.builder = "corvala-lid 0.1.0";
  header.trigramCount = 123456;
  // 0xFFFFFFFF, the largest 32-bit value, must survive the round trip.
  header.trainingBytes = 0xFFFFFFFF;
  const auto bytes = module_format::EncodeHeader(header);
  const auto decoded = module_format::DecodeHeader(bytes.data());
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->bcp47, "pt-BR");
  EXPECT_EQ(decoded->builder, "corvala-lid 0.1.0");
  EXPECT_EQ(decoded->trigramCount, 123456u);
  EXPECT_EQ(decoded->trainingBytes, 0xFFFFFFFFu);

  header.bcp47 = std::string(40, 'x');
  // A 40-character BCP 47 field decodes as its first 23 characters.
  EXPECT_EQ(module_format::DecodeHeader(module_format::EncodeHeader(header).data())->bcp47, std::string(23, 'x'));
}

}  // namespace
}  // namespace corvala::builder
