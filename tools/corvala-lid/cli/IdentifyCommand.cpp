// `identify`: the language of files, of every line of a stream, or of a text
// field of every JSON line, with worker threads that keep the input order.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "Commands.h"
#include "JsonLine.h"
#include "ReadInput.h"
#include "SpanOutput.h"
#include "corvala/language.hpp"

namespace corvala::cli {

namespace {

enum class Mode { Files, Lines, JsonLines };

struct IdentifyArguments {
  std::vector<std::string> inputs;
  std::size_t top = 1;
  bool topGiven = false;
  bool json = false;
  bool lines = false;
  bool jsonLines = false;
  std::string field = "text";
  unsigned jobs = 0;
  std::string modules;
  std::vector<std::string> languages;
  bool all = false;
  bool spans = false;
};

// One document as read, before identification.
struct Document {
  std::string label;     // file name, or "file:line"
  std::string text;
  std::string problem;   // why it could not be read or parsed ("" when fine)
  Json object;           // --jsonl: the input object
  bool hasObject = false;
};

// What one document produces: its output line and any message for stderr.
struct Outcome {
  std::string line;
  std::string message;
  bool failed = false;
};

Json CandidatesJson(const clVerdict& verdict, std::size_t top) {
  Json candidates = Json::array();
  for (std::size_t i = 0; i < std::min<std::size_t>(top, verdict.candidateCount); ++i) {
    const clCandidate& c = verdict.candidates[i];
    candidates.push_back({{"name", c.name}, {"iso639_3", c.iso6393}, {"id", c.id}, {"score", clScoreDecimal(c.score)}});
  }
  return candidates;
}

void AppendScore(std::string& out, float score) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%.4f", static_cast<double>(score));
  out.append(text, static_cast<std::size_t>(length));
}

std::string PlainLine(const Document& doc, const clVerdict& verdict, std::size_t top, bool withLabel) {
  std::string out;
  out.reserve(64);
  if (withLabel) out.append(doc.label).push_back('\t');
  out.append(verdict.language).push_back('\t');
  out.append(verdict.name).push_back('\t');
  AppendScore(out, verdict.score);
  out.append(verdict.reliable ? "\treliable" : "\tunreliable");
  for (std::size_t i = 1; i < std::min<std::size_t>(top, verdict.candidateCount); ++i) {
    out.append("\t").append(verdict.candidates[i].iso6393).push_back(':');
    AppendScore(out, verdict.candidates[i].score);
  }
  return out;
}

class IdentifyRun {
public:
  explicit IdentifyRun(const IdentifyArguments& args) : args_(args) {
    mode_ = args.jsonLines ? Mode::JsonLines : args.lines ? Mode::Lines : Mode::Files;
  }

  int Run() {
    if (!LoadModules()) return 1;
    if (args_.inputs.empty()) args_.inputs.push_back("-");
    showProgress_ = ::isatty(STDERR_FILENO) == 1;
    start_ = Clock::now();
    if (mode_ == Mode::Files) {
      for (const std::string& input : args_.inputs) {
        Document doc;
        doc.label = input;
        if (!ReadWholeInput(input, doc.text)) doc.problem = "cannot read the file";
        Queue(std::move(doc));
      }
    } else {
      for (const std::string& input : args_.inputs) ReadLines(input);
    }
    Flush();
    if (progressShown_) std::cerr << '\n';
    std::cout.flush();
    return failed_ ? 1 : 0;
  }

private:
  using Clock = std::chrono::steady_clock;

  bool LoadModules() {
    try {
      const LanguageCatalog catalog(args_.modules);
      const std::vector<int32_t> chosen = catalog.Select(args_.all ? "all" : JoinCodes(args_.languages));
      // The first worker finds out which modules load; a module that does
      // not is reported and left out, and the others still serve.
      workers_.push_back(std::make_unique<LanguageIdentifier>());
      std::vector<int32_t> loadable;
      for (const int32_t index : chosen) {
        const int32_t code = workers_.front()->Open(catalog, index);
        if (code == LI_OK) {
          loadable.push_back(index);
        } else {
          std::cerr << "corvala-lid: " << catalog[index].file << ": " << clErrorName(code) << '\n';
          failed_ = true;
        }
      }
      if (loadable.empty()) {
        std::cerr << "corvala-lid: no language module could be loaded\n";
        return false;
      }
      const unsigned jobs = args_.jobs != 0 ? args_.jobs : std::max(1u, std::thread::hardware_concurrency());
      while (workers_.size() < jobs) {
        auto worker = std::make_unique<LanguageIdentifier>();
        for (const int32_t index : loadable) worker->Open(catalog, index);
        workers_.push_back(std::move(worker));
      }
      return true;
    } catch (const std::exception& e) {
      std::cerr << "corvala-lid: " << e.what() << '\n';
      return false;
    }
  }

  static std::string JoinCodes(const std::vector<std::string>& codes) {
    std::string joined;
    for (const std::string& code : codes) joined.append(joined.empty() ? "" : ",").append(code);
    return joined;
  }


  void ReadLines(const std::string& input) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (input != "-") {
      file.open(input, std::ios::binary);
      if (!file) {
        std::cerr << "corvala-lid: " << input << ": cannot read the file\n";
        failed_ = true;
        return;
      }
      in = &file;
    }
    const std::string name = input == "-" ? "stdin" : input;
    std::string line;
    for (std::size_t number = 1; std::getline(*in, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Document doc;
      doc.label = name + ":" + std::to_string(number);
      if (mode_ == Mode::Lines) {
        doc.text = std::move(line);
      } else {
        JsonLine parsed = ParseJsonLine(line, args_.field);
        doc.object = std::move(parsed.object);
        doc.hasObject = parsed.hasObject;
        doc.text = std::move(parsed.text);
        doc.problem = std::move(parsed.problem);
      }
      Queue(std::move(doc));
    }
    if (in->bad()) {
      std::cerr << "corvala-lid: " << name << ": read error\n";
      failed_ = true;
    }
  }

  void Queue(Document&& doc) {
    batch_.push_back(std::move(doc));
    const std::size_t limit = mode_ == Mode::Files ? 2 * workers_.size() : 4096;
    if (batch_.size() >= limit) Flush();
  }

  void Flush() {
    std::vector<Outcome> outcomes(batch_.size());
    const std::size_t jobs = std::min(workers_.size(), batch_.size());
    // Each worker takes one contiguous share, so no two write neighbouring outcomes.
    auto work = [&](std::size_t worker) {
      const std::size_t begin = batch_.size() * worker / jobs;
      const std::size_t end = batch_.size() * (worker + 1) / jobs;
      for (std::size_t i = begin; i < end; ++i) outcomes[i] = Process(batch_[i], *workers_[worker]);
    };
    if (jobs <= 1) {
      if (!batch_.empty()) work(0);
    } else {
      std::vector<std::thread> threads;
      for (std::size_t t = 0; t < jobs; ++t) threads.emplace_back(work, t);
      for (std::thread& thread : threads) thread.join();
    }
    for (const Outcome& outcome : outcomes) {
      if (!outcome.message.empty()) std::cerr << outcome.message;
      std::cout << outcome.line << '\n';
      failed_ = failed_ || outcome.failed;
    }
    done_ += batch_.size();
    batch_.clear();
    ReportProgress();
  }

  Outcome Process(Document& doc, LanguageIdentifier& identifier) const {
    Outcome outcome;
    if (!doc.problem.empty()) {
      outcome.message = "corvala-lid: " + doc.label + ": " + doc.problem + "\n";
      outcome.failed = true;
    }
    clVerdict verdict;
    clJudge(nullptr, 0, 0, 0, &verdict);
    LanguageIdentifier::Spans runs;
    if (doc.problem.empty() && args_.spans) {
      runs = identifier.FindSpans(doc.text);
      verdict = runs.document;
    } else if (doc.problem.empty()) {
      verdict = identifier.Identify(doc.text);
    }
    if (verdict.invalidUtf8 != 0) {
      outcome.message += "corvala-lid: " + doc.label + ": invalid UTF-8; undecodable bytes read as U+FFFD\n";
      outcome.failed = true;
    }
    outcome.line = Format(doc, verdict, runs);
    return outcome;
  }

  std::string Format(Document& doc, const clVerdict& verdict, const LanguageIdentifier::Spans& runs) const {
    if (mode_ == Mode::JsonLines) {
      Json out = doc.hasObject ? std::move(doc.object) : Json::object();
      out["lang"] = verdict.language;
      out["name"] = verdict.name;
      out["score"] = clScoreDecimal(verdict.score);
      out["reliable"] = verdict.reliable != 0;
      if (args_.topGiven) out["candidates"] = CandidatesJson(verdict, args_.top);
      if (args_.spans) AddSpansJson(out, runs);
      if (!doc.problem.empty()) out["error"] = doc.problem;
      return out.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    if (args_.json) {
      Json out = Json::object();
      if (mode_ == Mode::Files) out["input"] = doc.label;
      out["lang"] = verdict.language;
      out["name"] = verdict.name;
      out["score"] = clScoreDecimal(verdict.score);
      out["reliable"] = verdict.reliable != 0;
      out["candidates"] = CandidatesJson(verdict, args_.top);
      if (args_.spans) AddSpansJson(out, runs);
      if (!doc.problem.empty()) out["error"] = doc.problem;
      return out.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    std::string line = PlainLine(doc, verdict, args_.top, mode_ == Mode::Files);
    if (args_.spans) line += SpansText(runs, mode_ != Mode::Files);
    return line;
  }

  void ReportProgress() {
    if (!showProgress_) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    if (seconds < 1.0) return;
    char line[96];
    std::snprintf(line, sizeof line, "\r%zu documents, %.0f per second", done_, static_cast<double>(done_) / seconds);
    std::cerr << line << std::flush;
    progressShown_ = true;
  }

  IdentifyArguments args_;
  Mode mode_;
  std::vector<std::unique_ptr<LanguageIdentifier>> workers_;
  std::vector<Document> batch_;
  bool failed_ = false;
  bool showProgress_ = false;
  bool progressShown_ = false;
  std::size_t done_ = 0;
  Clock::time_point start_;
};

const char kExamples[] = R"(
Examples:
  corvala-lid identify letter.txt notes.txt      language of each file
  echo "Ceci n'est pas une pipe." | corvala-lid identify
  corvala-lid identify --top 3 --json article.txt
  corvala-lid identify --lines -j 4 < sentences.txt > languages.tsv
  corvala-lid identify --jsonl --field body < posts.jsonl > posts.lang.jsonl
  corvala-lid identify --languages eng,deu,fra --lines < mixed.txt
  corvala-lid identify --spans --json forum-thread.txt

Output (files and --lines): language (ISO 639-3, or und), name, score,
reliable|unreliable, and with --top N the next candidates as iso:score.
With --spans, each file's runs of one language follow on indented lines
(characters, bytes, language, name, score, reliability) with each language's
share; with --lines, two more fields: the runs as lang:start-end in
characters, and the shares as lang:percent. A clearly mixed text is never
reliable as a whole.
Text is read as UTF-8.)";

}  // namespace

void AddIdentifyCommand(CLI::App& app, int& status) {
  auto args = std::make_shared<IdentifyArguments>();
  CLI::App* command = app.add_subcommand("identify", "identify the language of files, lines or JSON lines");
  command->footer(kExamples);
  command->add_option("inputs", args->inputs, "input files (- or none: standard input)");
  command->add_option("--top", args->top, "show the N best languages (1-4)")->check(CLI::Range(1, 4))
      ->each([args](const std::string&) { args->topGiven = true; });
  command->add_flag("--json", args->json, "one JSON object per input");
  auto* lines = command->add_flag("--lines", args->lines, "every input line is a document");
  auto* jsonl = command->add_flag("--jsonl", args->jsonLines,
                                  "every input line is a JSON object; its text field is identified and the "
                                  "object is written back with lang, name, score and reliable added");
  lines->excludes(jsonl);
  command->add_option("--field", args->field, "--jsonl: the field that holds the text")->default_str("text");
  command->add_option("-j,--jobs", args->jobs, "worker threads (default: one per core)");
  command->add_option("--modules", args->modules, "folder of language modules (default: the shipped ones)");
  command->add_option("--languages", args->languages, "only these languages (ISO 639-1/639-3 codes, BCP-47 tags, "
                                                      "module names or macrolanguages), comma-separated")
      ->delimiter(',');
  command->add_flag("--all", args->all, "every shipped module, not only the default set");
  command->add_flag("--spans", args->spans, "also the runs of one language in each text, with their byte and "
                                            "character offsets, and each language's share");
  command->callback([args, &status] { status = IdentifyRun(*args).Run(); });
}

}  // namespace corvala::cli
