// The command-line tool end to end: the real binary, the shipped modules,
// real files and streams.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ModuleBytes.h"
#include "ShellRun.h"
#include "TempDirectory.h"

namespace {

using corvala::testing::ReadFile;
using corvala::testing::TempDirectory;
using corvala::testing::WriteFile;

// The tool's path and the samples folder come from macros; every test runs this one executable.
const std::string kTool = CORVALA_LID_PATH;
const std::string kSamples = CORVALA_SAMPLES_DIR;

using Result = corvala::testing::ShellResult;

Result RunTool(const std::string& arguments, const std::string& input = "") {
  // The tool reads the file RunShell wrote as $D/in. The double quotes keep the scratch path as
  // one word even if it holds spaces.
  return corvala::testing::RunShell(kTool + " " + arguments + " < \"$D/in\"", input);
}

std::string Sample(const std::string& name) { return ReadFile(kSamples + "/" + name + ".txt"); }

TEST(Cli, IdentifiesTheSampleTexts) {
  const struct {
    const char* file;
    const char* iso;
  } samples[] = {{"english", "eng"}, {"german", "deu"}, {"french", "fra"},   {"spanish", "spa"},
                 {"portuguese", "por"}, {"italian", "ita"}, {"dutch", "nld"}, {"russian", "rus"},
                 {"polish", "pol"}, {"turkish", "tur"}, {"chinese", "cmn"},  {"japanese", "jpn"},
                 {"arabic", "arb"}, {"hindi", "hin"}};
  for (const auto& s : samples) {
    // Each sample is passed by path, so the answer is a single line.
    const Result r = RunTool("identify " + kSamples + "/" + s.file + ".txt");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.lines.size(), 1u);
    // Matching the code with a tab on each side keeps eng from matching inside the path or the
    // language name, for example in english.txt.
    EXPECT_NE(r.lines[0].find(std::string("\t") + s.iso + "\t"), std::string::npos) << r.lines[0];
  }
}

// Short everyday sentences, as a new user tries the tool: the default set,
// and for those marked, every module too (where Low Saxon, Scots and
// Asturian sit close to German, English and Spanish).
TEST(Cli, AnswersEverydaySentences) {
  // alsoWithAll marks the sentences whose answer must also hold with every module loaded; the
  // others are checked only against the default set.
  const struct {
    const char* iso;
    const char* text;
    bool alsoWithAll;
  } cases[] = {
      {"deu", "Guten Tag, wie geht es Ihnen heute?", true},
      {"eng", "Good morning, how are you today? I hope the weather stays nice for the weekend.", true},
      {"spa", "Buenos días, ¿cómo estás hoy? Espero que el tiempo siga bueno este fin de semana.", true},
      {"glg", "Bo día, como estás hoxe? Espero que o tempo siga bo esta fin de semana.", true},
      {"hrv", "Dobar dan, kako ste danas? Nadam se da će vrijeme ostati lijepo za vikend.", false},
      {"slv", "Dober dan, kako ste danes? Upam, da bo vreme za konec tedna ostalo lepo.", true},
      {"mkd", "Добар ден, како сте денес? Се надевам дека времето ќе остане убаво за викендот.", true},
      {"lvs", "Labdien, kā jums šodien klājas? Es ceru, ka nedēļas nogalē laiks būs jauks.", true},
      {"lit", "Laba diena, kaip jums šiandien sekasi? Tikiuosi, kad savaitgalį oras bus gražus.", true},
      {"ekk", "Tere päevast, kuidas teil täna läheb? Loodan, et nädalavahetusel on ilus ilm.", true},
      {"epo", "Bonan tagon, kiel vi fartas hodiaŭ? Mi esperas, ke la vetero restos bela dum la semajnfino.", true},
      {"pes", "روز بخیر، امروز حال شما چطور است؟ امیدوارم هوا در آخر هفته خوب بماند.", false},
      {"cmn", "你好，你今天怎么样？我希望周末的天气一直很好。", false},
  };
  std::string input;
  // Each sentence becomes one JSON object under "text" on its own line, so both runs get the same
  // thirteen lines.
  for (const auto& c : cases) input += nlohmann::json{{"text", c.text}}.dump() + "\n";
  const Result chosen = RunTool("identify --jsonl", input);
  const Result all = RunTool("identify --jsonl --all", input);
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  ASSERT_EQ(all.status, 0) << all.err;
  // One output line per input line, so line i answers cases[i].
  ASSERT_EQ(chosen.lines.size(), std::size(cases));
  ASSERT_EQ(all.lines.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(nlohmann::json::parse(chosen.lines[i])["lang"], cases[i].iso) << cases[i].text;
    if (cases[i].alsoWithAll) {
      EXPECT_EQ(nlohmann::json::parse(all.lines[i])["lang"], cases[i].iso) << cases[i].text;
    }
  }
}

TEST(Cli, JsonGivesRankedCandidates) {
  // With - as the file, the text comes from standard input.
  const Result r = RunTool("identify --json --top 3 -", Sample("german"));
  ASSERT_EQ(r.status, 0);
  const auto object = nlohmann::json::parse(r.lines.at(0));
  EXPECT_EQ(object["lang"], "deu");
  EXPECT_EQ(object["reliable"], true);
  ASSERT_EQ(object["candidates"].size(), 3u);
  EXPECT_EQ(object["candidates"][0]["iso639_3"], "deu");
  EXPECT_GT(object["candidates"][0]["id"].get<int>(), 0);
  // Candidates are ranked by score, highest first.
  EXPECT_GE(object["candidates"][0]["score"].get<double>(), object["candidates"][1]["score"].get<double>());
}

// Ten thousand lines, empty ones included: one answer per line, in order,
// and the same answers with four threads as with one.
TEST(Cli, LinesKeepCountAndOrderAcrossThreads) {
  // The five texts repeat across the 10000 lines, so line i expects expected[i % 5]. The empty
  // line and the lone "x" are both answered und.
  const std::vector<std::string> texts = {Sample("english"), "", Sample("russian"), Sample("french"), "x"};
  const std::vector<std::string> expected = {"eng", "und", "rus", "fra", "und"};
  std::string input;
  for (int i = 0; i < 10000; ++i) {
    std::string line = texts[i % texts.size()];
    // Newlines inside a sample are removed so that each sample stays one input line.
    line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
    input += line + "\n";
  }
  const Result one = RunTool("identify --lines -j 1", input);
  const Result four = RunTool("identify --lines -j 4", input);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(one.lines.size(), 10000u);
  // Four threads must give output identical to one thread, which checks that answers come out in
  // input order.
  EXPECT_EQ(one.out, four.out);
  for (std::size_t i = 0; i < 10000; ++i) {
    // Only the first three characters are compared: the code that begins each --lines answer.
    ASSERT_EQ(one.lines[i].substr(0, 3), expected[i % expected.size()]) << "line " << i + 1;
  }
}

TEST(Cli, LanguagesRestrictTheCandidates) {
  const Result r = RunTool("identify --languages eng,fra --top 4 -", Sample("german"));
  ASSERT_EQ(r.status, 0);
  const std::string& line = r.lines.at(0);
  // German is not allowed, so the line starts with - and one of the two allowed codes. deu must
  // not appear anywhere, not even among the four candidates.
  EXPECT_TRUE(line.rfind("-\teng\t", 0) == 0 || line.rfind("-\tfra\t", 0) == 0) << line;
  EXPECT_EQ(line.find("deu"), std::string::npos);

  // An unknown code gives a non-zero exit and a message that names it.
  const Result unknown = RunTool("identify --languages eng,xyz -", "text");
  EXPECT_NE(unknown.status, 0);
  EXPECT_NE(unknown.err.find("xyz"), std::string::npos);
}

TEST(Cli, JsonLinesWriteTheObjectBackInOrder) {
  // The keys zeta, body and alpha are not in alphabetical order, so a writer that sorted keys
  // would fail the prefix check below. The blank line after the object is a second record.
  const std::string input = R"({"zeta":1,"body":"Le samedi matin, la petite bibliothèque ouvre très tôt pour les enfants.","alpha":true})"
                            "\n\n";
  const Result r = RunTool("identify --jsonl --field body --top 2", input);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].rfind(R"({"zeta":1,"body":)", 0), 0u) << "keys keep their order";
  const auto object = nlohmann::json::parse(r.lines[0]);
  EXPECT_EQ(object["lang"], "fra");
  EXPECT_EQ(object["candidates"].size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(r.lines[1])["lang"], "und") << "an empty line is answered too";
}

// The runs of a mixed text in every output form: JSON with offsets and
// shares, JSON lines beside the object's own fields, the two extra fields of
// --lines, the indented lines under a file's answer.
TEST(Cli, SpansInEveryOutputForm) {
  std::string english = Sample("english"), german = Sample("german");
  // Newlines become spaces so that the mixed text is one line for --lines and one record for the
  // JSON forms.
  for (std::string* text : {&english, &german}) std::replace(text->begin(), text->end(), '\n', ' ');
  const std::string mixed = english + " " + german;

  const Result json = RunTool("identify --spans --json -", mixed);
  ASSERT_EQ(json.status, 0) << json.err;
  const auto object = nlohmann::json::parse(json.lines.at(0));
  EXPECT_EQ(object["reliable"], false) << "a clearly mixed text is not reliable as a whole";
  ASSERT_EQ(object["spans"].size(), 2u);
  EXPECT_EQ(object["spans"][0]["lang"], "eng");
  EXPECT_EQ(object["spans"][0]["byte_start"], 0);
  EXPECT_EQ(object["spans"][1]["lang"], "deu");
  EXPECT_EQ(object["spans"][1]["byte_end"], mixed.size());
  // The two runs meet at the same byte, so together they cover the whole text.
  EXPECT_EQ(object["spans"][0]["byte_end"], object["spans"][1]["byte_start"]);
  EXPECT_EQ(object["spans"][1]["reliable"], true);
  ASSERT_EQ(object["languages"].size(), 2u);
  EXPECT_NEAR(object["languages"][0]["share"].get<double>() + object["languages"][1]["share"].get<double>(), 1.0,
              1e-9);

  const Result jsonl = RunTool("identify --spans --jsonl", nlohmann::json({{"id", 7}, {"text", mixed}}).dump() + "\n");
  ASSERT_EQ(jsonl.status, 0) << jsonl.err;
  const auto record = nlohmann::json::parse(jsonl.lines.at(0));
  EXPECT_EQ(record["id"], 7);
  EXPECT_EQ(record["spans"], object["spans"]) << "the same runs in every form";

  // Two input lines: the mixed text, then the English text alone.
  const Result lines = RunTool("identify --spans --lines", mixed + "\n" + english + "\n");
  ASSERT_EQ(lines.status, 0) << lines.err;
  ASSERT_EQ(lines.lines.size(), 2u);
  // N is taken from the JSON answer, so --lines must agree with it. With char_end 1000, the line
  // must contain \teng:0-1000 deu:1000-.
  const std::string firstEnd = std::to_string(object["spans"][0]["char_end"].get<int>());
  EXPECT_NE(lines.lines[0].find("\teng:0-" + firstEnd + " deu:" + firstEnd + "-"), std::string::npos)
      << lines.lines[0];
  // A one-language line shows its single share as 100.0%.
  EXPECT_NE(lines.lines[1].find("\teng:100.0%"), std::string::npos) << lines.lines[1];

  TempDirectory dir;
  WriteFile(dir.File("mixed.txt"), mixed);
  const Result files = RunTool("identify --spans " + dir.File("mixed.txt"));
  ASSERT_EQ(files.status, 0) << files.err;
  // For a file, the output is the answer line, one indented line per run and a languages line, so
  // two runs give four lines.
  ASSERT_EQ(files.lines.size(), 4u) << files.out;
  EXPECT_NE(files.lines[0].find("\tunreliable"), std::string::npos);
  EXPECT_EQ(files.lines[1].rfind("  characters 0-", 0), 0u) << files.lines[1];
  EXPECT_NE(files.lines[2].find("\tdeu\tGerman\t"), std::string::npos) << files.lines[2];
  EXPECT_EQ(files.lines[3].rfind("  languages: ", 0), 0u) << files.lines[3];
}

// Each bad input: a message naming it, a defined answer in its place, the
// rest processed, and a failing exit status.
TEST(Cli, BadInputsAreReportedAndAnswered) {
  // oneLine is valid German placed before and after the invalid line, so the test can see that the
  // lines around it are still answered.
  const std::string german = Sample("german").substr(0, 200);
  const std::string oneLine = german.substr(0, german.find('\n'));
  const struct {
    const char* label;
    std::string arguments;
    std::string input;
    std::string message;
    std::size_t lines;
  } cases[] = {
      {"missing file", "identify /nonexistent/file.txt " + kSamples + "/english.txt", "", "cannot read", 2},
      {"malformed JSON", "identify --jsonl", "{\"text\": \"abc\"}\n{broken\n{\"text\": 5}\n", "stdin:2: malformed JSON", 3},
      {"text field not a string", "identify --jsonl", "{\"text\": 5}\n", "stdin:1: the \"text\" field is not a string", 1},
      {"invalid UTF-8", "identify --lines", oneLine + "\n\xC3\x28 caf\xE9\n" + oneLine + "\n", "stdin:2: invalid UTF-8", 3},
  };
  for (const auto& c : cases) {
    const Result r = RunTool(c.arguments, c.input);
    // Any bad input makes the exit status 1, even when the other inputs were answered.
    EXPECT_EQ(r.status, 1) << c.label;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.label << ": " << r.err;
    EXPECT_EQ(r.lines.size(), c.lines) << c.label;
  }
}

TEST(Cli, ABrokenModuleIsNamedAndTheOthersStillServe) {
  TempDirectory dir;
  std::filesystem::copy_file(std::string(CORVALA_MODULES_DIR) + "/english.lid", dir.File("english.lid"));
  std::filesystem::copy_file(std::string(CORVALA_MODULES_DIR) + "/french.lid", dir.File("french.lid"));
  // Cutting the 208-byte one-trigram module to 150 bytes ends it inside the name field, which runs
  // from byte 116 to byte 196.
  WriteFile(dir.File("broken.lid"), corvala::testing::ModuleBytes(corvala::testing::OneTrigramModule()).substr(0, 150));
  const Result r = RunTool("identify --modules " + dir.Path() + " -", Sample("english"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("broken.lid: incomplete or invalid module (-3)"), std::string::npos) << r.err;
  ASSERT_EQ(r.lines.size(), 1u);
  // English still loads, so the sample is still answered eng from standard input.
  EXPECT_EQ(r.lines[0].rfind("-\teng\t", 0), 0u) << r.lines[0];
}

}  // namespace

namespace {

TEST(Cli, BuildRefusesBadOptionsAndVerifyReportsBadModules) {
  TempDirectory dir;
  // A 76-character name is one past the 75 allowed: the build exits with status 2 and writes no
  // file.
  const Result longName = RunTool("build --id 1 --name " + std::string(76, 'x') + " -o " + dir.File("x.lid"), "some text");
  EXPECT_EQ(longName.status, 2);
  EXPECT_NE(longName.err.find("at most 75"), std::string::npos) << longName.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.lid")));

  // A 21-character name is accepted with a warning on standard error, and the resulting module
  // verifies.
  const Result warned = RunTool("build --id 1 --name " + std::string(21, 'y') + " -o " + dir.File("y.lid"), Sample("english"));
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.err.find("warning"), std::string::npos);
  EXPECT_EQ(RunTool("verify " + dir.File("y.lid")).status, 0);

  // "ab" is too short to hold any trigram, so the build fails with status 1.
  const Result empty = RunTool("build --id 1 --name Empty -o " + dir.File("z.lid"), "ab");
  EXPECT_EQ(empty.status, 1) << "no trigram in the sample";

  // The first 300 bytes of a valid module make the second file. verify reports the bad file on
  // standard output and exits with status 1, while the good file is also checked.
  WriteFile(dir.File("short.lid"), ReadFile(dir.File("y.lid")).substr(0, 300));
  const Result bad = RunTool("verify " + dir.File("y.lid") + " " + dir.File("short.lid"));
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("short.lid: the engine cannot load it: incomplete or invalid module (-3)"), std::string::npos)
      << bad.out;
}

// The builder writes through a temporary file and a rename, only onto a
// regular file, replaces nothing without --force, and refuses a corpus that
// cannot make a module folder before writing anything.
TEST(Cli, BuildWritesOnlyWhatItShould) {
  TempDirectory dir;
  const std::string english = kSamples + "/english.txt";
  const std::string declaration =
      R"({"code":"x","iso6393":"eng","bcp47":"en","script":"Latn","name":"X","file":"x.lid","id":1,"source":"s",)"
      R"("preamble":["Everyone has the right to education."],"articles":[]})";
  // Returns the declaration with the first occurrence of from replaced by to, as one JSONL line;
  // corpus("x.lid", "../x.lid") changes only the file field.
  auto corpus = [&](const std::string& from, const std::string& to) {
    std::string line = declaration;
    line.replace(line.find(from), from.size(), to);
    return line + "\n";
  };
  WriteFile(dir.File("existing.lid"), "old");
  // A FIFO and a symbolic link to /dev/null are targets the builder must refuse even with --force.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", dir.File("device"));
  // The path ends in a slash, so each case only appends a file name.
  const std::string build = "build --id 5 --name E " + english + " -o " + dir.Path() + "/";
  // In each case the corpus is written first, then the tool is run. 4294967407 is 2^32
  // (4294967296) plus 111, so it does not fit in 32 bits.
  const struct {
    const char* label;
    std::string arguments;
    std::string corpus;  // build-set's corpus, as dir/corpus.jsonl
    std::string message;
    int status;
  } cases[] = {
      {"an existing module", build + "existing.lid", "", "existing.lid exists; give --force to replace it", 1},
      {"a FIFO", build + "fifo --force", "", "fifo is not a regular file", 1},
      {"a link to a device", build + "device --force", "", "is a symbolic link to something other than a regular file",
       1},
      {"an empty corpus", "build-set " + dir.File("corpus.jsonl") + " " + dir.Path(), "",
       "the corpus holds no declaration", 1},
      {"a path in a file name", "build-set " + dir.File("corpus.jsonl") + " " + dir.Path(),
       corpus("x.lid", "../x.lid"), "\"../x.lid\" is not a plain file name", 1},
      {"an id past 32 bits", "build-set " + dir.File("corpus.jsonl") + " " + dir.Path(),
       corpus("\"id\":1", "\"id\":4294967407"), "the id 4294967407 is not a whole number", 1},
      {"a declaration without text", "build-set " + dir.File("corpus.jsonl") + " " + dir.Path(),
       corpus("Everyone has the right to education.", ""), "the training text holds no trigram", 1},
  };
  for (const auto& c : cases) {
    // The corpus file is rewritten for every case; the single-module build cases write it empty.
    WriteFile(dir.File("corpus.jsonl"), c.corpus);
    const Result r = RunTool(c.arguments);
    EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.label << ": " << r.err;
    // After every refusal neither languages.tsv nor x.lid exists, so the error was found before
    // anything was written.
    EXPECT_FALSE(std::filesystem::exists(dir.File("languages.tsv"))) << c.label;
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.lid"))) << c.label;
  }
  // The refused targets are untouched: "old" is still there and the FIFO is still a FIFO.
  EXPECT_EQ(ReadFile(dir.File("existing.lid")), "old");
  EXPECT_EQ(std::filesystem::status(dir.File("fifo")).type(), std::filesystem::file_type::fifo);

  // A link to a regular module replaces the module it names.
  ASSERT_EQ(RunTool(build + "existing.lid --force").status, 0);
  std::filesystem::create_symlink("existing.lid", dir.File("link.lid"));
  const Result viaLink = RunTool(build + "link.lid --force");
  EXPECT_EQ(viaLink.status, 0) << viaLink.err;
  // The link itself stays a link, while the module it names is replaced and still verifies.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.lid")));
  EXPECT_EQ(RunTool("verify " + dir.File("existing.lid")).status, 0);

  // A set is written whole, and again only with --force; no temporary file
  // stays behind.
  WriteFile(dir.File("corpus.jsonl"), declaration + "\n");
  const std::string set = "build-set " + dir.File("corpus.jsonl") + " " + dir.Path();
  // The first build-set succeeds. The second is refused with status 1 because its output exists,
  // and --force lets it succeed.
  ASSERT_EQ(RunTool(set).status, 0);
  EXPECT_EQ(RunTool(set).status, 1);
  EXPECT_EQ(RunTool(set + " --force").status, 0);
  // Any name containing .partial would be a temporary file left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
  }
}

}  // namespace
