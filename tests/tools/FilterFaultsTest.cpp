// corvala-lid as a filter under hostile input and faults: the real binary,
// real files, pipes and resource limits. Each row: the fault, the output
// lines it must give, and the exit status.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ShellRun.h"
#include "TempDirectory.h"

namespace {

using corvala::testing::ReadFile;
using corvala::testing::TempDirectory;
using corvala::testing::WriteFile;

// Both paths are macros given at build time: the tests run the built tool found at kTool and read
// their sample texts from the kSamples folder.
const std::string kTool = CORVALA_LID_PATH;
const std::string kSamples = CORVALA_SAMPLES_DIR;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Three tests check this first and skip themselves, since each of them depends on a `ulimit -v` or
// address-space limit.
constexpr bool kSanitized = true;  // the sanitizers need more address space than any limit below
#else
constexpr bool kSanitized = false;
#endif

using Result = corvala::testing::ShellResult;

// Runs `script` with "$T" the tool and "$D/in" holding `input`.
Result Shell(const std::string& script, const std::string& input = "") {
  // The tool path is single-quoted into the shell variable T, so every script can name the tool as
  // $T; `$D` and the input file are left to RunShell.
  return corvala::testing::RunShell("T='" + kTool + "'; " + script, input);
}

// Reads `<name>.txt` from the sample folder and turns each newline into a space, so one sample is
// one line: it can be fed as a single `--lines` input or placed inside a JSON string.
std::string Sample(const std::string& name) {
  std::string text = ReadFile(kSamples + "/" + name + ".txt");
  for (char& c : text) c = c == '\n' ? ' ' : c;
  return text;
}

// The first `bytes` bytes of `text`, or fewer: never part of a character.
std::string Prefix(const std::string& text, std::size_t bytes) {
  // The loop steps back while the byte at the cut is a UTF-8 continuation byte (bit pattern
  // 10xxxxxx). If the cut lands on the second byte of a two-byte character, `bytes` drops by one
  // and the whole character is left out.
  if (bytes >= text.size()) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

// Lines of the sample texts, of many lengths.
std::string ManyLines(std::size_t count = 2000) {
  std::string input;
  // The empty fourth entry makes every fifth line empty, because Prefix of "" is "". This gives
  // the filter empty lines as well as text.
  const std::string texts[] = {Sample("english"), Sample("german"), Sample("russian"), "", Sample("japanese")};
  // The cut length cycles through 40 to 339 bytes. For example, i = 7 takes texts[2] (russian) cut
  // at 47 bytes, or fewer if that would split a character.
  for (std::size_t i = 0; i < count; ++i) input += Prefix(texts[i % 5], 40 + i % 300) + "\n";
  return input;
}

// Each row runs one shell script and checks four things: the exit status, that standard error
// contains `message`, the number of output lines, and each line's fragment. An empty message
// always matches, because find("") returns 0, and a fragment may match anywhere in its line.
TEST(FilterFaults, FailuresAreReportedAndEveryOtherInputAnswered) {
  const std::string german = Sample("german");
  // In the pipe row, SIGPIPE is ignored, so the tool's write fails with EPIPE and it must report
  // that; the script ends with `exit 0`, so only the message is tested there. The two folder rows
  // differ only in `--in-band-errors`, which turns exit status 1 into 0 while both files are still
  // answered. File names with a tab or newline must come out escaped as \t and \n.
  const struct {
    const char* fault;
    std::string script;
    std::string input;
    std::vector<std::string> lineStarts;  // each output line starts so
    std::string message;                 // part of standard error
    int status;
  } cases[] = {
      {"output to a full disk", "$T identify --lines < $D/in > /dev/full", ManyLines(), {},
       "cannot write the output: No space left on device", 1},
      {"info to a full disk", "$T info " + std::string(CORVALA_MODULES_DIR) + "/english.lid > /dev/full", "", {},
       "cannot write the output: No space left on device", 1},
      {"output into a closed pipe, SIGPIPE ignored",
       "trap \"\" PIPE; $T identify --lines < $D/in | head -c 10 > /dev/null; exit 0",
       ManyLines() + ManyLines() + ManyLines() + ManyLines(), {},
       "cannot write the output: Broken pipe", 0},
      {"standard output closed", "$T identify $D/in >&-", german, {}, "standard output is closed", 1},
      {"a folder among the files", "mkdir $D/folder; $T identify $D/folder $D/in", german,
       {"/folder\tund\t", "/in\tdeu\t"}, "folder: is a folder, not a file", 1},
      {"a folder among the files, errors in band", "mkdir $D/folder; $T identify --in-band-errors $D/folder $D/in",
       german, {"/folder\tund\t", "/in\tdeu\t"}, "folder: is a folder, not a file", 0},
      {"a missing file among --lines inputs", "$T identify --lines $D/missing $D/in", german + "\n",
       {"und\t", "deu\t"}, "missing: cannot read the file: No such file or directory", 1},
      {"standard input closed", "$T identify - <&-", "", {"-\tund\t"}, "standard input is closed", 1},
      {"file names with tab and newline stay one line",
       "cp $D/in \"$D/a\tb\"; cp $D/in \"$D/c\nd\"; $T identify \"$D/a\tb\" \"$D/c\nd\"", german,
       {"/a\\tb\tdeu\t", "/c\\nd\tdeu\t"}, "", 0},
  };
  // ASSERT_EQ inside this loop returns from the test at the first row whose line count is wrong,
  // so later rows are not run.
  for (const auto& c : cases) {
    const Result r = Shell(c.script, c.input);
    EXPECT_EQ(r.status, c.status) << c.fault << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.fault << ": " << r.err;
    ASSERT_EQ(r.lines.size(), c.lineStarts.size()) << c.fault << ": " << r.out;
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      EXPECT_NE(r.lines[i].find(c.lineStarts[i]), std::string::npos) << c.fault << ": " << r.lines[i];
    }
  }
}

// With threads that cannot start or memory that runs out, the run goes on
// with fewer threads and answers exactly as one thread does.
TEST(FilterFaults, ResourceLimitsCostThreadsNotAnswers) {
  // Each fault below must cost worker threads but leave the output byte-identical to a run with
  // one thread.
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  const std::string input = ManyLines(500);
  // This run with one thread on 500 lines is the reference output that every limited run is
  // compared with.
  const Result one = Shell("$T identify --lines -j 1 < $D/in", input);
  ASSERT_EQ(one.status, 0) << one.err;
  ASSERT_EQ(one.lines.size(), 500u);
  // Root is exempt from process limits: the tool then runs as nobody.
  const std::string asUser = ::geteuid() == 0 ? "chmod 755 $D; chmod 644 $D/in; setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const struct {
    const char* fault;
    std::string script;
  } cases[] = {
      {"address space for about three threads", "ulimit -v 50000; $T identify --lines -j 8 < $D/in"},
      {"one process per user", asUser + "prlimit --nproc=1:1 $T identify --lines -j 4 < $D/in"},
  };
  // Besides the same output and exit status 0, standard error must mention "worker thread", which
  // shows the limit really cost at least one thread.
  for (const auto& c : cases) {
    const Result r = Shell(c.script, input);
    EXPECT_EQ(r.status, 0) << c.fault << ": " << r.err;
    EXPECT_EQ(r.out, one.out) << c.fault;
    EXPECT_NE(r.err.find("worker thread"), std::string::npos) << c.fault << ": " << r.err;
  }
}

// A file larger than the address space the tool may use is read in pieces.
TEST(FilterFaults, ALargeFileArgumentIsReadInPieces) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  // The script writes 8 copies of the input into piece and 16 pieces into big, so big holds 128
  // copies. The input is 1 << 19 = 524288 bytes plus the French sample, so big is over 64 MiB
  // (67108864 bytes), more than the 60000 KiB limit set before the tool runs.
  const Result r = Shell(
      "for i in $(seq 8); do cat $D/in; done > $D/piece; for i in $(seq 16); do cat $D/piece; done > $D/big;"
      "ulimit -v 60000; $T identify -j 1 $D/big",
      std::string(1 << 19, 'x') + Sample("french"));
  // The result must be exactly one line, naming the big file; the language found is not checked.
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_NE(r.lines[0].find("/big\t"), std::string::npos) << r.lines[0];
}

// A line that does not fit in the address space the tool may use is
// answered as unreadable, and the lines around it as usual.
TEST(FilterFaults, ALineLongerThanMemoryCostsOnlyItself) {
  if (kSanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  const std::string before = Prefix(Sample("english"), 150);
  const std::string after = Prefix(Sample("german"), 150);
  // The byte counts differ by the JSON wrapper: `{"text":"` adds 9 bytes and `"}` adds 2, so the
  // jsonl long line is 100000000 + 11 = 100000011 bytes.
  const struct {
    const char* mode;
    std::string opening, closing;  // around the text of each line
    std::string message;
    std::string unreadable;        // the answer for the long line
  } cases[] = {
      {"--lines", "", "", "stdin:2: a line of 100000000 bytes, too long to hold in memory", "und\t\t0.0000\tunreliable"},
      {"--jsonl", "{\"text\":\"", "\"}", "stdin:2: a line of 100000011 bytes, too long to hold in memory",
       R"({"lang":"und","name":"","score":0,"reliable":false,"error":"a line of 100000011 bytes, too long to hold in memory"})"},
  };
  for (const auto& c : cases) {
    // The script builds $D/long from the input's first line, then the long line made of 100000000
    // 'a' bytes between the opening and closing, then the input's last line. The tool then reads
    // it under a 60000 KiB limit with 2 threads.
    const Result r = Shell("{ head -n 1 $D/in; printf '%s' '" + c.opening + "'; head -c 100000000 /dev/zero | tr '\\0' a;"
                           " printf '%s\\n' '" + c.closing + "'; tail -n 1 $D/in; } > $D/long;"
                           "ulimit -v 60000; $T identify " + c.mode + " -j 2 < $D/long",
                           c.opening + before + c.closing + "\n" + c.opening + after + c.closing + "\n");
    // The run exits 1 because of the long line, yet all three lines are answered: the first as
    // English, the second with the exact unreadable answer, the third as German.
    EXPECT_EQ(r.status, 1) << c.mode << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.mode << ": " << r.err;
    ASSERT_EQ(r.lines.size(), 3u) << c.mode << ": " << r.err;
    EXPECT_NE(r.lines[0].find("eng"), std::string::npos) << c.mode << ": " << r.lines[0];
    EXPECT_EQ(r.lines[1], c.unreadable) << c.mode;
    EXPECT_NE(r.lines[2].find("deu"), std::string::npos) << c.mode << ": " << r.lines[2];
  }
}

// Removing a module while workers load: whichever worker misses it, every
// answer is one thread's answer, with the module or without it.
TEST(FilterFaults, AModuleRemovedDuringStartUpNeverMixesAnswers) {
  // The modules are copied to a temporary folder, so that one can be deleted without touching the
  // shared module folder.
  TempDirectory modules;
  for (const char* name : {"english", "german", "french", "dutch", "danish", "italian"}) {
    std::filesystem::copy_file(std::string(CORVALA_MODULES_DIR) + "/" + name + ".lid",
                               modules.File(std::string(name) + ".lid"));
  }
  const std::string input = ManyLines();
  const std::string run = "$T identify --modules " + modules.Path() + " --lines ";
  const Result withGerman = Shell(run + "-j 1 < $D/in", input);
  // The 64-thread run goes in the background. After 0.05 s german.lid is removed, and `wait` lets
  // the run finish before its output is printed. Its standard error goes to a file and is not
  // checked.
  const Result raced = Shell("(" + run + "-j 64 < $D/in > $D/raced) 2> $D/raced.err & sleep 0.05; rm " +
                                 modules.File("german.lid") + "; wait; cat $D/raced",
                             input);
  const Result withoutGerman = Shell(run + "-j 1 < $D/in", input);
  ASSERT_EQ(withGerman.lines.size(), 2000u);
  // The two reference runs must differ, or the raced output could not show which module set it
  // used.
  ASSERT_NE(withGerman.out, withoutGerman.out);
  EXPECT_TRUE(raced.out == withGerman.out || raced.out == withoutGerman.out);
}

TEST(FilterFaults, AnswersComeAsSoonAsTheInputPauses) {
  // toTool carries the input to the child's standard input, and fromTool carries the child's
  // standard output back.
  int toTool[2];
  int fromTool[2];
  ASSERT_EQ(::pipe(toTool), 0);
  ASSERT_EQ(::pipe(fromTool), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child closes its copy of the input pipe's write end, so the tool sees end of input once
  // the parent closes its own. 127 is the exit status if execl fails.
  if (child == 0) {
    ::dup2(toTool[0], 0);
    ::dup2(fromTool[1], 1);
    ::close(toTool[1]);
    ::close(fromTool[0]);
    ::execl(kTool.c_str(), kTool.c_str(), "identify", "--lines", "-j", "2", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(toTool[0]);
  ::close(fromTool[1]);
  // Only one line is written and the write end stays open, so the tool cannot be answering because
  // its input ended.
  const std::string line = Prefix(Sample("french"), 120) + "\n";
  ASSERT_EQ(::write(toTool[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  // The answer must come while the input stays open (the wait only bounds a
  // failure; an answer takes milliseconds).
  pollfd ready{fromTool[0], POLLIN, 0};
  // The 20 second timeout only bounds a hang.
  const int polled = ::poll(&ready, 1, 20000);
  std::string answer(256, '\0');
  // The read happens only if poll saw data; otherwise got stays 0.
  const ssize_t got = polled == 1 ? ::read(fromTool[0], answer.data(), answer.size()) : 0;
  ::close(toTool[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(fromTool[0]);
  // The checks come after the input is closed and the child is reaped, so a failing ASSERT, which
  // returns from the test, cannot leave the tool waiting on open input.
  ASSERT_EQ(polled, 1) << "no answer while the input was open";
  EXPECT_EQ(answer.substr(0, 4), "fra\t") << answer.substr(0, static_cast<std::size_t>(got));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// --jsonl adds its fields before the closing brace and leaves every input
// byte as it came.
TEST(FilterFaults, JsonLinesPassThroughByteForByte) {
  const std::string text = Prefix(Sample("german"), 150);
  const struct {
    const char* label;
    std::string line;
    std::string error;  // the line's error field, "" when none
  } cases[] = {
      {"big numbers, negative zero, out-of-range exponent",
       R"({"id":123456789012345678901234567890,"z":-0,"e":1e400,"text":")" + text + R"("})", ""},
      {"duplicate keys", R"({"k":1,"k":2,"text":")" + text + R"(","k":3})", ""},
      {"bad escapes elsewhere", R"({"x":"\ud800 and \uDFFF","text":")" + text + R"("})", ""},
      {"spaces and tabs around", " \t{ \"text\" : \"" + text + "\" }  \t", ""},
      {"a Latin-1 byte elsewhere", "{\"who\":\"Jos\xE9\",\"text\":\"" + text + "\"}",
       "invalid UTF-8; undecodable bytes read as U+FFFD"},
      {"a lone surrogate in the text", R"({"text":"\ud800 )" + text + R"("})",
       "the \"text\" field holds an invalid escape, read as U+FFFD"},
      {"no text field", R"({"other":1})", "no \"text\" field"},
      {"an empty object", "{}", "no \"text\" field"},
  };
  // All rows are fed as one input to a single run, so output line i belongs to row i.
  std::string input;
  for (const auto& c : cases) input += c.line + "\n";
  const Result r = Shell("$T identify --jsonl --in-band-errors < $D/in", input);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.lines.size(), std::size(cases)) << r.out;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string& in = cases[i].line;
    const std::string& out = r.lines[i];
    // `brace` is the input's last '}'. The output must equal the input up to that brace, and the
    // input from the brace on must be the output's tail; only what lies between was added. For
    // example, the spaces and tab after the closing brace must come back unchanged.
    const std::size_t brace = in.rfind('}');
    ASSERT_GT(out.size(), in.size()) << cases[i].label;
    EXPECT_EQ(out.substr(0, brace), in.substr(0, brace)) << cases[i].label;
    EXPECT_EQ(out.substr(out.size() - (in.size() - brace)), in.substr(brace)) << cases[i].label;
    // What was added, as an object of its own.
    std::string added = out.substr(brace, out.size() - in.size());
    // A leading comma is dropped if present: for `{}` nothing comes before the added fields, so
    // there is no comma. The text is then wrapped in braces so it parses as an object.
    added = "{" + added.substr(added[0] == ',' ? 1 : 0) + "}";
    const auto fields = nlohmann::json::parse(added);
    EXPECT_EQ(fields.value("error", ""), cases[i].error) << cases[i].label;
    // The language is checked only when there is no error or when bytes were read as U+FFFD, since
    // the German text is then still there to identify.
    if (cases[i].error.empty() || cases[i].error.find("U+FFFD") != std::string::npos) {
      EXPECT_EQ(fields["lang"], "deu") << cases[i].label << ": " << out;
    }
  }
}

TEST(FilterFaults, JsonLinesFieldsNeverOverwriteOrVanish) {
  const std::string text = Prefix(Sample("english"), 150);
  // The input already has a "lang" field, which the tool's own "lang" field would clash with.
  const std::string clash = R"({"lang":"xx","text":")" + text + R"("})";
  const struct {
    const char* label;
    std::string arguments;
    std::string line;
    std::string expected;  // the whole output line, or its start when it ends in "..."
    std::string message;
    int status;
  } cases[] = {
      {"a field of the same name", "", clash, clash, "already has a \"lang\" field", 1},
      {"the same, with a prefix", "--prefix lid_", clash, clash.substr(0, clash.size() - 1) + ",\"lid_lang\":\"eng\"...", "", 0},
      {"the same, errors in band", "--in-band-errors", clash,
       R"({"lang":"und","name":"","score":0,"reliable":false,"error":"the object already has a \"lang\" field","input":)" +
           nlohmann::json(clash).dump() + "}",
       "already has a \"lang\" field", 0},
      {"not an object", "", "[1, 2]",
       R"({"lang":"und","name":"","score":0,"reliable":false,"error":"not a JSON object","input":"[1, 2]"})",
       "stdin:1: not a JSON object", 1},
      {"malformed, errors in band", "--in-band-errors", R"({"text": "abc)",
       R"({"lang":"und","name":"","score":0,"reliable":false,"error":"malformed JSON","input":"{\"text\": \"abc"})",
       "stdin:1: malformed JSON", 0},
  };
  for (const auto& c : cases) {
    const Result r = Shell("$T identify --jsonl " + c.arguments + " < $D/in", c.line + "\n");
    EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.label << ": " << r.err;
    ASSERT_EQ(r.lines.size(), 1u) << c.label;
    // An expected value ending in "..." is compared as a prefix, without the dots, because the
    // rest of the line holds a score.
    const bool prefix = c.expected.size() > 3 && c.expected.compare(c.expected.size() - 3, 3, "...") == 0;
    if (prefix) {
      EXPECT_EQ(r.lines[0].substr(0, c.expected.size() - 3), c.expected.substr(0, c.expected.size() - 3)) << c.label;
    } else {
      EXPECT_EQ(r.lines[0], c.expected) << c.label;
    }
  }
}

// Each usage error must exit 2 and write nothing to standard output.
TEST(FilterFaults, UsageErrorsExitTwo) {
  const std::string german = Sample("german");
  const struct {
    const char* label;
    std::string arguments;
    int status;
  } cases[] = {
      {"unknown option", "identify --no-such-option", 2},
      {"--json with --jsonl", "identify --json --jsonl", 2},
      {"--field without --jsonl", "identify --field body", 2},
      {"--prefix without --jsonl", "identify --prefix x_", 2},
      {"--all with --languages", "identify --all --languages eng", 2},
      {"no threads", "identify -j 0", 2},
  };
  for (const auto& c : cases) {
    const Result r = Shell("$T " + c.arguments + " < $D/in", german);
    EXPECT_EQ(r.status, c.status) << c.label << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << c.label;
  }
  // A language list ends at its one value: the file after it is an input.
  for (const char* form : {"--languages eng,deu $D/in", "--languages=eng,deu $D/in"}) {
    const Result r = Shell("$T identify " + std::string(form), german);
    EXPECT_EQ(r.status, 0) << form << ": " << r.err;
    ASSERT_EQ(r.lines.size(), 1u) << form;
    EXPECT_NE(r.lines[0].find("\tdeu\t"), std::string::npos) << r.lines[0];
  }
}

}  // namespace
