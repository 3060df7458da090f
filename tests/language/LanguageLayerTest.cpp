// The language layer's rules, each as a table: the verdict, choosing
// languages by code, the default set, and the catalog's reading of its table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "Verdict.h"  // the thresholds, so the cases follow a recalibration
#include "corvala/language.hpp"

namespace {

using corvala::LanguageCatalog;
using corvala::LanguageError;
using corvala::testing::TempDirectory;
using corvala::testing::WriteFile;
namespace lang = corvala::language;

// Builds a ranking entry whose code and name are both the given code. The struct is
// zero-initialised and strncpy copies at most size - 1 bytes, so both strings always end in a
// terminator.
clCandidate Make(const char* iso, float score) {
  clCandidate candidate{};
  std::strncpy(candidate.iso6393, iso, sizeof candidate.iso6393 - 1);
  std::strncpy(candidate.name, iso, sizeof candidate.name - 1);
  candidate.score = score;
  return candidate;
}

// One row of the verdict table: the ranking given to clJudge, the text length in characters, and
// the expected language, reliability and candidate count.
struct VerdictCase {
  const char* what;
  std::vector<clCandidate> ranking;
  std::size_t characters;
  const char* language;
  bool reliable;
  int candidates;
};

// The score values are built from the thresholds in Verdict.h. wide is just over the reliable
// margin, between is half of it and narrow is far below it, so each case sits on a known side of a
// threshold.
TEST(LanguageLayer, VerdictRules) {
  const float high = lang::kReliableScore + 0.3f;
  const float wide = lang::kReliableMargin + 0.01f;
  const float narrow = 0.001f;
  const float between = lang::kReliableMargin / 2;
  // A text of exactly kReliableCharacters is long enough to be reliable; one fewer is not.
  const std::size_t longText = lang::kReliableCharacters;
  const std::vector<VerdictCase> cases = {
      {"no languages", {}, longText, "und", false, 0},
      {"nothing in common: no candidates", {Make("eng", 0), Make("fra", 0)}, longText, "und", false, 0},
      {"zero scores are dropped", {Make("eng", high), Make("fra", 0)}, longText, "eng", true, 1},
      {"clear and long: reliable", {Make("eng", high), Make("fra", high - wide)}, longText, "eng", true, 2},
      {"too short to answer", {Make("eng", high)}, lang::kMinCharacters - 1, "und", false, 1},
      {"long enough to answer, not to trust", {Make("eng", high)}, lang::kMinCharacters, "eng", false, 1},
      {"one character short of reliable", {Make("eng", high)}, longText - 1, "eng", false, 1},
      {"a narrow margin still answers the best guess", {Make("eng", high), Make("fra", high - narrow)}, longText,
       "eng", false, 2},
      {"margin answers but is not reliable", {Make("eng", high), Make("fra", high - between)}, longText, "eng",
       false, 2},
      {"variants do not compete",
       {Make("deu", high), Make("deu", high - narrow), Make("nld", high - wide - narrow)}, longText, "deu", true, 3},
      {"the margin is to the next other language",
       {Make("deu", high), Make("deu", high - narrow), Make("nld", high - between)}, longText, "deu", false, 3},
      {"one script, high scores: a small margin is a large share of the room left",
       {Make("rus", 0.80f), Make("bul", 0.78f)}, longText, "rus", true, 2},
      {"the same margin between low scores is not reliable", {Make("eng", 0.30f), Make("fra", 0.28f)}, longText,
       "eng", false, 2},
      {"next to nothing in common: no answer", {Make("pan", lang::kMinScore / 2)}, longText, "und", false, 1},
      {"low score is not reliable", {Make("eng", lang::kReliableScore / 2)}, longText, "eng", false, 1},
      {"a score above 1 is never reliable", {Make("eng", 1.5f), Make("fra", 0.2f)}, longText, "eng", false, 2},
  };
  // Each case is checked under its description, so a failure names the rule that broke.
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    clVerdict verdict;
    // The verdict is pre-filled with a non-zero pattern, so any field clJudge leaves unwritten
    // shows up as garbage rather than a lucky zero.
    std::memset(&verdict, 0x5A, sizeof verdict);
    clJudge(c.ranking.data(), static_cast<int32_t>(c.ranking.size()), c.characters, 0, &verdict);
    EXPECT_STREQ(verdict.language, c.language);
    EXPECT_EQ(verdict.reliable, c.reliable ? 1 : 0);
    EXPECT_EQ(verdict.candidateCount, c.candidates);
    // An undetermined answer must report a score of 0 and an empty name; a real answer reports the
    // top-ranked score exactly as given.
    if (std::strcmp(c.language, "und") == 0) {
      EXPECT_EQ(verdict.score, 0.0f);
      EXPECT_STREQ(verdict.name, "");
    } else {
      EXPECT_EQ(verdict.score, c.ranking[0].score);
    }
  }
}

// A modules folder with real modules, a table whose columns are in another
// order with an extra one, and a default set written with CRLF.
class CatalogFixture : public ::testing::Test {
protected:
  // Copies seven real modules into a fresh folder and writes a table whose columns come in a new
  // order with one extra column, so the catalog must find its columns by header name rather than
  // by position.
  void SetUp() override {
    for (const char* file : {"german.lid", "german-1901.lid", "norwegian-bokmal.lid", "norwegian-nynorsk.lid",
                             "chinese-simplified.lid", "chinese-yue.lid", "english.lid"}) {
      std::filesystem::copy_file(std::string(CORVALA_MODULES_DIR) + "/" + file, folder_.File(file));
    }
    WriteFile(folder_.File("languages.tsv"),
              "name\tfile\tid\tbcp47\tscript\tsomething new\tiso639_3\n"
              "German\tgerman.lid\t99\tde-1996\tLatn\tx\tdeu\n"
              "German (1901)\tgerman-1901.lid\t98\tde-1901\tLatn\tx\tdeu\n"
              "Norwegian Bokmal\tnorwegian-bokmal.lid\t280\tnb\tLatn\tx\tnob\n"
              "Norwegian Nynorsk\tnorwegian-nynorsk.lid\t292\tnn\tLatn\tx\tnno\n"
              "Chinese Simplified\tchinese-simplified.lid\t464\tzh\tHani\tx\tcmn\n"
              "Chinese Yue\tchinese-yue.lid\t458\tyue\tHani\tx\tyue\n"
              "English\tenglish.lid\t109\ten\tLatn\tx\teng\n");
    // default.txt has a comment line, CRLF line ends and a trailing blank line, all of which the
    // catalog must skip.
    WriteFile(folder_.File("default.txt"), "# the default set\r\nenglish.lid\r\ngerman.lid\r\n\r\n");
  }

  // Turns catalog indexes into bare file names, so results compare the same whatever folder the
  // modules were copied into.
  std::vector<std::string> Files(const LanguageCatalog& catalog, const std::vector<int32_t>& indexes) {
    std::vector<std::string> files;
    for (int32_t index : indexes) files.push_back(std::filesystem::path(catalog[index].file).filename().string());
    return files;
  }

  TempDirectory folder_;
};

// The table has no two-letter code column. The catalog must give "de" for the German row and leave
// it empty for yue, a language with no two-letter code.
TEST_F(CatalogFixture, ReadsColumnsByNameAndDerivesIso6391) {
  const LanguageCatalog catalog(folder_.Path());
  ASSERT_EQ(catalog.Count(), 7);
  EXPECT_STREQ(catalog[0].iso6393, "deu");
  EXPECT_STREQ(catalog[0].iso6391, "de");
  EXPECT_STREQ(catalog[0].bcp47, "de-1996");
  EXPECT_STREQ(catalog[0].name, "German");
  EXPECT_STREQ(catalog[0].script, "Latn");
  EXPECT_EQ(catalog[0].id, 99);
  // Index 5 is the Chinese Yue row, the sixth line of the table.
  EXPECT_STREQ(catalog[5].iso6391, "");  // yue has no two-letter code
}

// An empty string selects the default set in default.txt order; other codes may be three-letter,
// two-letter, BCP 47 (in any case) or file names with or without ".lid". Results come back in
// table order, each module at most once.
TEST_F(CatalogFixture, ChoosesLanguagesByAnyCode) {
  const LanguageCatalog catalog(folder_.Path());
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"", {"german.lid", "english.lid"}},
      {"de", {"german.lid", "german-1901.lid"}},
      {"deu", {"german.lid", "german-1901.lid"}},
      {"de-1901", {"german-1901.lid"}},
      {"DE-1901", {"german-1901.lid"}},
      {"german.lid", {"german.lid"}},
      {"german", {"german.lid"}},
      {"nor", {"norwegian-bokmal.lid", "norwegian-nynorsk.lid"}},
      {"no", {"norwegian-bokmal.lid", "norwegian-nynorsk.lid"}},
      {"zho", {"chinese-simplified.lid", "chinese-yue.lid"}},
      {"zh", {"chinese-simplified.lid"}},
      {"eng, nb,eng", {"norwegian-bokmal.lid", "english.lid"}},
      {"all", {"german.lid", "german-1901.lid", "norwegian-bokmal.lid", "norwegian-nynorsk.lid",
               "chinese-simplified.lid", "chinese-yue.lid", "english.lid"}},
  };
  for (const auto& [codes, files] : cases) {
    SCOPED_TRACE(codes);
    EXPECT_EQ(Files(catalog, catalog.Select(codes)), files);
  }
  // Unknown codes raise CL_ERROR_UNKNOWN_LANGUAGE, and the message lists them separated by spaces,
  // "xx ara", while the known "eng" is not listed.
  try {
    catalog.Select("eng,xx,ara");
    FAIL() << "unknown codes were accepted";
  } catch (const LanguageError& e) {
    EXPECT_EQ(e.code, CL_ERROR_UNKNOWN_LANGUAGE);
    EXPECT_NE(std::string(e.what()).find("xx ara"), std::string::npos) << e.what();
  }
}

// Each case gets a fresh folder holding english.lid and one faulty file, and the error text must
// name the offending entry or column.
TEST_F(CatalogFixture, FaultsInTheFolderAreNamed) {
  const std::vector<std::tuple<const char*, std::string, std::string, int32_t, std::string>> cases = {
      {"unknown default entry", "default.txt", "english.lid\r\nklingon.lid\r\n", CL_ERROR_CATALOG, "klingon.lid"},
      {"missing column", "languages.tsv", "name\tfile\tid\n", CL_ERROR_CATALOG, "iso639_3"},
      {"id not a number", "languages.tsv", "id\tiso639_3\tbcp47\tname\tfile\nseven\teng\ten\tEnglish\tenglish.lid\n",
       CL_ERROR_CATALOG, "seven"},
  };
  for (const auto& [what, file, content, code, named] : cases) {
    SCOPED_TRACE(what);
    TempDirectory folder;
    WriteFile(folder.File("english.lid"), corvala::testing::ReadFile(folder_.File("english.lid")));
    WriteFile(folder.File(file), content);
    try {
      LanguageCatalog catalog(folder.Path());
      FAIL() << "accepted";
    } catch (const LanguageError& e) {
      EXPECT_EQ(e.code, code);
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
    }
  }
  // A folder that does not exist is reported with its own code, CL_ERROR_NO_FOLDER, rather than as
  // a catalog fault.
  try {
    LanguageCatalog catalog(folder_.File("no-such-folder"));
    FAIL() << "accepted";
  } catch (const LanguageError& e) {
    EXPECT_EQ(e.code, CL_ERROR_NO_FOLDER);
  }
}

// Without languages.tsv the catalog reads each module's own header, and without default.txt an
// empty selection returns all seven modules.
TEST_F(CatalogFixture, WithoutATableModulesAreDescribedByTheirHeaders) {
  std::filesystem::remove(folder_.File("languages.tsv"));
  std::filesystem::remove(folder_.File("default.txt"));
  const LanguageCatalog catalog(folder_.Path());
  ASSERT_EQ(catalog.Count(), 7);
  EXPECT_EQ(catalog.Select("").size(), 7u);  // no default.txt: every module
  EXPECT_EQ(Files(catalog, catalog.Select("nob")), std::vector<std::string>{"norwegian-bokmal.lid"});
}

// Identification through the catalog, with all seven modules open: the two German variants should
// come first and second, with their full names kept.
TEST_F(CatalogFixture, IdentifiesThroughTheCatalog) {
  const LanguageCatalog catalog(folder_.Path());
  corvala::LanguageIdentifier identifier;
  for (int32_t index : catalog.Select("all")) ASSERT_EQ(identifier.Open(catalog, index), LI_OK);
  const clVerdict german = identifier.Identify(
      "Alle Menschen sind frei und gleich an Würde und Rechten geboren. Sie sind mit Vernunft und Gewissen begabt.");
  EXPECT_STREQ(german.language, "deu");
  EXPECT_EQ(german.invalidUtf8, 0);
  EXPECT_GE(german.candidateCount, 2);
  EXPECT_STREQ(german.candidates[0].iso6393, "deu");
  EXPECT_STREQ(german.candidates[1].iso6393, "deu");  // the other variant, full name kept
  EXPECT_GT(std::strlen(german.candidates[0].name), 0u);

  // Empty text gives "und" with no candidates.
  const clVerdict empty = identifier.Identify("");
  EXPECT_STREQ(empty.language, "und");
  EXPECT_EQ(empty.candidateCount, 0);

  // Overlong and surrogate UTF-8 sequences set invalidUtf8 to 1 without stopping identification.
  const clVerdict broken = identifier.Identify("Guten Tag \xC0\xAF und \xED\xA0\x80 auf Wiedersehen");
  EXPECT_EQ(broken.invalidUtf8, 1);
}

// With the fixture's default set (English, German), a language outside it
// that leads the best default-set candidate by under kOutsideDefaultLead of
// its score gives way to it; the rest of the order stays.
TEST_F(CatalogFixture, PrefersTheDefaultSetInANearTie) {
  // within leads by best times kOutsideDefaultLead / 2, half the lead that triggers no swap.
  // beyond leads by twice that threshold. For example, if kOutsideDefaultLead were 0.1, within
  // would be 0.475 and beyond 0.4.
  const LanguageCatalog catalog(folder_.Path());
  const float best = 0.5f;
  const float within = best * (1 - lang::kOutsideDefaultLead / 2);
  const float beyond = best * (1 - lang::kOutsideDefaultLead * 2);
  constexpr int32_t english = 109, german = 99, german1901 = 98, nynorsk = 292, yue = 458;
  const struct {
    const char* what;
    std::vector<std::pair<int32_t, float>> ranking;
    std::vector<const char*> order;  // the verdict's candidates
    bool reliable;
  } cases[] = {
      {"outside, narrowly ahead: the default-set language", {{nynorsk, best}, {english, within}}, {"eng", "nno"}, false},
      {"outside, clearly ahead: kept", {{nynorsk, best}, {english, beyond}}, {"nno", "eng"}, false},
      {"the default-set language leads: kept", {{english, best}, {nynorsk, within}}, {"eng", "nno"}, false},
      {"the best default-set candidate moves past the others",
       {{nynorsk, best}, {yue, best}, {english, within}}, {"eng", "nno", "yue"}, false},
      {"a variant outside the set gives way to its standard form",
       {{german1901, best}, {german, within}, {english, 0.1f}}, {"deu", "deu", "eng"}, true},
      {"nothing from the default set: kept", {{nynorsk, best}, {yue, within}}, {"nno", "yue"}, false},
  };
  // The text has exactly kReliableCharacters characters, so its length never makes a verdict
  // unreliable and only the scores decide.
  const std::string text(lang::kReliableCharacters, 'a');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The ranking is built by hand from catalog ids, so clJudgeRanking is tested apart from any
    // module.
    LanguageIDListT ranking{};
    for (const auto& [id, score] : c.ranking) {
      LanguageIDT& entry = ranking.Languages[ranking.NumLanguages++];
      entry.LanguageID = id;
      entry.Score = score;
    }
    clVerdict verdict;
    // The catalog handle supplies the default set and the codes that the ids map to.
    clJudgeRanking(&ranking, catalog.Handle(), text.data(), text.size(), &verdict);
    ASSERT_EQ(verdict.candidateCount, static_cast<int32_t>(c.order.size()));
    for (std::size_t i = 0; i < c.order.size(); ++i) EXPECT_STREQ(verdict.candidates[i].iso6393, c.order[i]) << i;
    EXPECT_STREQ(verdict.language, c.order[0]);
    EXPECT_EQ(verdict.reliable, c.reliable ? 1 : 0);
  }
}

// clIdentify with languages opened from a catalog prefers its default set
// as clJudgeRanking does; opened by path, a module's set is unknown and the
// ranking stands. The text is Croatian that the shipped Bosnian module
// narrowly wins.
TEST(LanguageLayer, IdentifyPrefersTheCatalogsDefaultSet) {
  // A Croatian text that the shipped Bosnian module narrowly wins when no default set is known.
  const char* text =
      "Dobar dan, kako ste danas? Nadam se da će vrijeme ostati lijepo za vikend. Planiramo otići na more s djecom, "
      "a navečer ćemo posjetiti baku koja živi u malom selu blizu grada. Tamo uvijek pripremi najbolji kolač.";
  const LanguageCatalog catalog(CORVALA_MODULES_DIR);
  corvala::LanguageIdentifier fromCatalog, byPath;
  // Each selected module is opened twice: once through the catalog, which carries its default set,
  // and once by path, which carries none.
  for (int32_t index : catalog.Select("hrv,bs-Latn")) {
    ASSERT_EQ(fromCatalog.Open(catalog, index), LI_OK);
    ASSERT_EQ(byPath.OpenModule(catalog[index].file, catalog[index].iso6393), LI_OK);
  }
  // These asserts guard the premise: Bosnian must win by less than the default-set lead, or the
  // rest of the test proves nothing.
  const clVerdict ranked = byPath.Identify(text);
  ASSERT_STREQ(ranked.language, "bos") << "the modules changed: find a text in such a near tie";
  ASSERT_LT(ranked.candidates[0].score - ranked.candidates[1].score,
            lang::kOutsideDefaultLead * ranked.candidates[0].score);

  // Through the catalog, Croatian moves ahead of Bosnian. The verdict is then unreliable with a
  // negative margin, because the answer now scores below the candidate it passed.
  const clVerdict preferred = fromCatalog.Identify(text);
  EXPECT_STREQ(preferred.language, "hrv");
  EXPECT_STREQ(preferred.candidates[1].iso6393, "bos");
  EXPECT_EQ(preferred.reliable, 0);
  EXPECT_LT(preferred.margin, 0.0f);
}

// Every known code must have a name that contains the code in parentheses, and an unknown code
// gets "unknown error".
TEST(LanguageLayer, ErrorNamesAndScores) {
  for (int32_t code : {LI_OK, LI_ERROR_NO_MEMORY, LI_ERROR_BAD_CALL, LI_ERROR_MODULE_READ, LI_ERROR_MODULE_OPEN,
                       LI_ERROR_NO_LANGUAGE, CL_ERROR_NO_FOLDER, CL_ERROR_NO_MODULES, CL_ERROR_CATALOG,
                       CL_ERROR_UNKNOWN_LANGUAGE}) {
    EXPECT_NE(std::string(clErrorName(code)).find("(" + std::to_string(code) + ")"), std::string::npos) << code;
  }
  EXPECT_STREQ(clErrorName(12345), "unknown error");
  // clScoreDecimal gives the shortest decimal that converts back to the same float, so 0.464f
  // becomes 0.464 and not its longer binary expansion.
  EXPECT_EQ(clScoreDecimal(0.464f), 0.464);
  EXPECT_EQ(clScoreDecimal(0.0f), 0.0);
  EXPECT_EQ(static_cast<float>(clScoreDecimal(0.1234567f)), 0.1234567f);
  // Fewest significant digits, for large values too (a score above 1 comes
  // from a module whose stored norm is too small).
  EXPECT_EQ(clScoreDecimal(240823472.0f), 240823470.0);
  EXPECT_EQ(clScoreDecimal(1.5e-7f), 1.5e-7);
}

}  // namespace
