// `identify`: the language of files, of every line of a stream, or of a text
// field of every JSON line, with worker threads that keep the input order.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include "Commands.h"
#include "FileDocument.h"
#include "Identifier.h"
#include "JsonLine.h"
#include "LineReader.h"
#include "OutputWriter.h"
#include "ReadInput.h"
#include "SpanOutput.h"
#include "StandardStreams.h"
#include "Utf8.h"
#include "WorkerCount.h"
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
  std::string prefix;
  unsigned jobs = 0;
  std::string modules;
  std::vector<std::string> languages;
  bool all = false;
  bool spans = false;
  bool inBand = false;
};

// A batch of lines is handed to the workers once it holds this many lines or
// bytes, or when the input pauses.
constexpr std::size_t kBatchLines = 4096;
constexpr std::size_t kBatchBytes = 4 << 20;

// One document as read, before identification.
struct Document {
  std::string label;    // file name, or "file:line", for messages
  std::string input;    // Files: the path; Lines: the text; JsonLines: the line as read
  std::string problem;  // why the document could not be read ("" when it was)
};

// One worker's identifier: the language layer's for texts in memory, the
// engine's for files read in pieces (one of the two: runs of one language
// need the whole text, so with --spans files are read whole).
struct Worker {
  std::unique_ptr<LanguageIdentifier> texts;
  std::unique_ptr<Identifier> files;

  explicit Worker(bool forFiles) {
    if (forFiles) {
      files = std::make_unique<Identifier>();
    } else {
      texts = std::make_unique<LanguageIdentifier>();
    }
  }
  int32_t Open(const LanguageCatalog& catalog, int32_t index) {
    return files ? files->Open(catalog[index].file) : texts->Open(catalog, index);
  }
};

clVerdict Undetermined() {
  clVerdict verdict;
  clJudge(nullptr, 0, 0, 0, &verdict);
  return verdict;
}

// What one document produces: its output line and any message for stderr.
struct Outcome {
  std::string line;
  std::string message;
  bool badRecord = false;  // the document's own fault: exit 1 unless --in-band-errors
  bool toolFault = false;  // the tool's or the user's fault: always exit 1
  bool outOfMemory = false;
};

void AppendScore(std::string& out, float score, int decimals = -1) {
  if (!std::isfinite(score)) score = 0.0f;
  char text[32];
  const std::to_chars_result end = decimals < 0 ? std::to_chars(text, text + sizeof text, score)
                                                : std::to_chars(text, text + sizeof text, score,
                                                                std::chars_format::fixed, decimals);
  out.append(text, end.ptr);
}

// File names go into TSV output with tab, line breaks and backslash escaped,
// so one input stays one line.
void AppendTsvField(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\r': out.append("\\r"); break;
      case '\\': out.append("\\\\"); break;
      default: out.push_back(c);
    }
  }
}

// Text of unknown encoding (a file name, a module's name) as a JSON string.
void AppendJsonText(std::string& out, std::string_view text) {
  std::string repaired;
  AppendJsonString(out, utf8::ValidateUtf8(text, repaired) ? text : std::string_view(repaired));
}

class IdentifyRun {
public:
  explicit IdentifyRun(const IdentifyArguments& args) : args_(args), out_(STDOUT_FILENO) {
    mode_ = args.jsonLines ? Mode::JsonLines : args.lines ? Mode::Lines : Mode::Files;
    if (StandardOutputClosed()) out_.FailWith("standard output is closed");
    for (const char* name : {"lang", "name", "score", "reliable", "candidates", "error", "input"}) {
      addedNames_.push_back(args_.prefix + name);
    }
    if (args_.spans) {
      for (const char* name : {"spans", "languages"}) addedNames_.push_back(args_.prefix + name);
    }
  }

  int Run() {
    if (!LoadModules()) return 1;
    if (args_.inputs.empty()) args_.inputs.push_back("-");
    showProgress_ = ::isatty(STDERR_FILENO) == 1;
    start_ = Clock::now();
    for (const std::string& input : args_.inputs) {
      if (out_.Failed()) break;
      if (mode_ == Mode::Files) {
        Queue(Document{input, input, ""});
      } else {
        ReadLines(input);
      }
    }
    Flush();
    if (progressShown_) std::cerr << '\n';
    if (!out_.Close()) {
      std::cerr << "corvala-lid: cannot write the output: " << out_.Error() << '\n';
      return 1;
    }
    return toolFault_ || (badRecords_ && !args_.inBand) ? 1 : 0;
  }

private:
  using Clock = std::chrono::steady_clock;

  bool LoadModules() {
    std::vector<int32_t> loadable;
    try {
      catalog_ = std::make_unique<LanguageCatalog>(args_.modules);
      const std::vector<int32_t> chosen = catalog_->Select(args_.all ? "all" : JoinCodes(args_.languages));
      // The first worker finds out which modules load; a module that does
      // not is reported and left out, and the others still serve.
      workers_.push_back(std::make_unique<Worker>(StreamsFiles()));
      for (const int32_t index : chosen) {
        const int32_t code = workers_.front()->Open(*catalog_, index);
        if (code == LI_OK) {
          loadable.push_back(index);
        } else {
          std::cerr << "corvala-lid: " << (*catalog_)[index].file << ": " << clErrorName(code) << '\n';
          toolFault_ = true;
        }
      }
    } catch (const std::bad_alloc&) {
      std::cerr << "corvala-lid: out of memory loading the modules\n";
      return false;
    } catch (const std::exception& e) {
      std::cerr << "corvala-lid: " << e.what() << '\n';
      return false;
    }
    if (loadable.empty()) {
      std::cerr << "corvala-lid: no language module could be loaded\n";
      return false;
    }
    // Every further worker must load exactly the first one's modules, or its
    // answers would differ; one that cannot is dropped and the run goes on
    // with fewer threads.
    const unsigned jobs = args_.jobs != 0 ? args_.jobs : DefaultWorkerCount();
    while (workers_.size() < jobs) {
      std::string failure;
      try {
        auto worker = std::make_unique<Worker>(StreamsFiles());
        for (const int32_t index : loadable) {
          if (const int32_t code = worker->Open(*catalog_, index); code != LI_OK) {
            failure = std::string((*catalog_)[index].file) + ": " + clErrorName(code);
            break;
          }
        }
        if (failure.empty()) workers_.push_back(std::move(worker));
      } catch (const std::bad_alloc&) {
        failure = "out of memory";
      }
      if (!failure.empty()) {
        WarnFewerThreads(workers_.size(), failure);
        break;
      }
    }
    return true;
  }

  // Files are read in pieces unless runs of one language are wanted.
  bool StreamsFiles() const { return mode_ == Mode::Files && !args_.spans; }

  static std::string JoinCodes(const std::vector<std::string>& codes) {
    std::string joined;
    for (const std::string& code : codes) joined.append(joined.empty() ? "" : ",").append(code);
    return joined;
  }

  void WarnFewerThreads(std::size_t threads, const std::string& reason) {
    std::cerr << "corvala-lid: warning: " << threads << " worker thread" << (threads == 1 ? "" : "s")
              << " instead of " << (args_.jobs != 0 ? args_.jobs : DefaultWorkerCount()) << " (" << reason << ")\n";
  }

  void ReadLines(const std::string& input) {
    const bool standardInput = input == "-";
    const std::string name = standardInput ? "stdin" : input;
    int fd = STDIN_FILENO;
    std::string problem;
    if (standardInput && StandardInputClosed()) {
      problem = "standard input is closed";
    } else if (!standardInput) {
      fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) problem = std::string("cannot read the file: ") + std::strerror(errno);
    }
    if (problem.empty()) {
      // Answers already made are written out whenever the input pauses.
      LineReader reader(fd, [this] {
        Flush();
        out_.Flush();
      });
      std::string line;
      std::size_t number = 1;
      for (; !out_.Failed() && reader.Next(line); ++number) {
        std::string unreadable;
        if (reader.TooLong()) {
          unreadable = "a line of " + std::to_string(reader.TooLongBytes()) + " bytes, too long to hold in memory";
        }
        Queue(Document{name + ":" + std::to_string(number), std::move(line), std::move(unreadable)});
      }
      if (!reader.Error().empty()) problem = (number == 1 ? "cannot read the file: " : "read error: ") + reader.Error();
      if (!standardInput) ::close(fd);
    }
    if (!problem.empty()) {
      // One answer stands for what could not be read.
      Flush();
      Outcome outcome;
      outcome.message = "corvala-lid: " + name + ": " + problem + "\n";
      outcome.badRecord = true;
      outcome.line = Format(Document{name, mode_ == Mode::JsonLines ? "" : name, problem}, Undetermined(), problem, nullptr);
      Write(outcome);
    }
  }

  void Queue(Document&& doc) {
    batchBytes_ += doc.input.size();
    batch_.push_back(std::move(doc));
    const std::size_t limit = mode_ == Mode::Files ? 2 * workers_.size() : kBatchLines;
    if (batch_.size() >= limit || batchBytes_ >= kBatchBytes) Flush();
  }

  void Flush() {
    if (batch_.empty()) return;
    std::vector<Outcome> outcomes(batch_.size());
    const std::size_t jobs = std::min(workers_.size(), batch_.size());
    // Each worker takes one contiguous share, so no two write neighbouring outcomes.
    auto work = [&](std::size_t worker) {
      const std::size_t begin = batch_.size() * worker / jobs;
      const std::size_t end = batch_.size() * (worker + 1) / jobs;
      for (std::size_t i = begin; i < end; ++i) outcomes[i] = Process(batch_[i], *workers_[worker]);
    };
    std::vector<std::thread> threads;
    std::size_t share = 1;  // share 0 is this thread's
    for (; share < jobs; ++share) {
      try {
        threads.emplace_back(work, share);
      } catch (const std::system_error& e) {
        WarnFewerThreads(share, std::string("cannot start a thread: ") + e.what());
        break;
      }
    }
    // Shares whose thread could not start are done here; later batches use
    // only the workers whose threads started.
    work(0);
    for (std::size_t rest = share; rest < jobs; ++rest) work(rest);
    for (std::thread& thread : threads) thread.join();
    if (share < jobs) workers_.resize(share);
    // A document that ran out of memory beside other threads gets a second
    // try alone, so that -j N answers as -j 1 wherever memory allows.
    for (std::size_t i = 0; i < outcomes.size() && jobs > 1; ++i) {
      if (outcomes[i].outOfMemory) outcomes[i] = Process(batch_[i], *workers_[0]);
    }
    for (const Outcome& outcome : outcomes) Write(outcome);
    done_ += batch_.size();
    batch_.clear();
    batchBytes_ = 0;
    ReportProgress();
  }

  void Write(const Outcome& outcome) {
    if (!outcome.message.empty()) std::cerr << outcome.message;
    out_.Append(outcome.line);
    out_.Append("\n");
    badRecords_ = badRecords_ || outcome.badRecord;
    toolFault_ = toolFault_ || outcome.toolFault;
  }

  // Never throws: a document that cannot be processed is answered und.
  Outcome Process(Document& doc, Worker& worker) const noexcept {
    try {
      return Identify(doc, worker);
    } catch (const std::bad_alloc&) {
      Outcome outcome;
      outcome.badRecord = true;
      outcome.outOfMemory = true;
      try {
        outcome.message = "corvala-lid: " + doc.label + ": out of memory\n";
        outcome.line = Format(doc, Undetermined(), "out of memory", nullptr);
      } catch (const std::bad_alloc&) {
        outcome.line = mode_ == Mode::JsonLines ? R"({"lang":"und","error":"out of memory"})" : "und";
      }
      return outcome;
    }
  }

  Outcome Identify(Document& doc, Worker& worker) const {
    Outcome outcome;
    std::string problem = doc.problem;  // the document could not be read: answered und
    int32_t engineError = LI_OK;
    clVerdict verdict = Undetermined();
    LanguageIdentifier::Spans runs;
    const JsonLine* json = nullptr;
    JsonLine parsed;
    if (!problem.empty()) {
      // Nothing of it to identify.
    } else if (StreamsFiles()) {
      const FileDocument file = IdentifyFile(doc.input, *worker.files);
      problem = file.problem;
      engineError = file.engineError;
      // The catalog names the ranked languages; the rule then judges them
      // for the whole file's characters.
      clVerdict named;
      clJudgeRanking(&file.result, catalog_->Handle(), nullptr, 0, &named);
      clJudge(named.candidates, named.candidateCount, file.characters, file.invalidUtf8 ? 1 : 0, &verdict);
    } else {
      std::string_view text = doc.input;
      std::string whole;
      if (mode_ == Mode::Files) {
        if (!ReadWholeInput(doc.input, whole)) problem = "cannot read the file";
        text = whole;
      } else if (mode_ == Mode::JsonLines) {
        parsed = JsonReader().Read(doc.input);
        json = &parsed;
        problem = parsed.problem;
        text = parsed.text;
      }
      if (problem.empty() && args_.spans) {
        runs = worker.texts->FindSpans(text, &engineError);
        verdict = runs.document;
      } else if (problem.empty()) {
        verdict = worker.texts->Identify(text, &engineError);
      }
    }
    std::string warning = json != nullptr ? parsed.warning : "";
    if (verdict.invalidUtf8 != 0 && warning.empty()) warning = "invalid UTF-8; undecodable bytes read as U+FFFD";
    if (json != nullptr && !json->clash.empty()) {
      // The tool's fields would repeat one the line has, so none is added to
      // it. In band, the line travels whole in the "input" field of a new
      // answer that names the clash; otherwise it goes out as it came and the
      // run fails, so that the clash is never missed.
      const std::string clash = "the object already has a \"" + json->clash + "\" field";
      outcome.message = "corvala-lid: " + doc.label + ": " + clash + "; name the added fields with --prefix\n";
      if (args_.inBand) {
        outcome.line = Format(doc, Undetermined(), clash, nullptr);
        outcome.badRecord = true;
      } else {
        outcome.line = doc.input;
        outcome.toolFault = true;
      }
      return outcome;
    }
    if (problem.empty() && engineError != LI_OK) problem = std::string("the engine failed: ") + clErrorName(engineError);
    const std::string& error = problem.empty() ? warning : problem;
    if (!error.empty()) {
      outcome.message = "corvala-lid: " + doc.label + ": " + error + "\n";
      outcome.badRecord = true;
    }
    if (!problem.empty()) {
      verdict = Undetermined();
      runs = LanguageIdentifier::Spans{};
    }
    outcome.line = Format(doc, verdict, error, json, &runs);
    return outcome;
  }

  // The JSON fields the tool adds, each name with the --prefix.
  void AppendFields(std::string& out, const clVerdict& verdict, const std::string& error, bool candidates,
                    const LanguageIdentifier::Spans* runs) const {
    const auto key = [&](const char* name, bool first = false) {
      if (!first) out.push_back(',');
      out.push_back('"');
      out.append(args_.prefix).append(name).append("\":");
    };
    key("lang", true);
    AppendJsonString(out, verdict.language);
    key("name");
    AppendJsonText(out, verdict.name);
    key("score");
    AppendScore(out, verdict.score);
    key("reliable");
    out.append(verdict.reliable ? "true" : "false");
    if (candidates) {
      key("candidates");
      out.push_back('[');
      for (std::size_t i = 0; i < std::min<std::size_t>(args_.top, verdict.candidateCount); ++i) {
        const clCandidate& c = verdict.candidates[i];
        out.append(i == 0 ? "{\"name\":" : ",{\"name\":");
        AppendJsonText(out, c.name);
        out.append(",\"iso639_3\":");
        AppendJsonString(out, c.iso6393);
        out.append(",\"id\":").append(std::to_string(c.id)).append(",\"score\":");
        AppendScore(out, c.score);
        out.push_back('}');
      }
      out.push_back(']');
    }
    if (args_.spans) {
      Json spans = Json::object();
      AddSpansJson(spans, runs != nullptr ? *runs : LanguageIdentifier::Spans{});
      for (const auto& [name, value] : spans.items()) {
        key(name.c_str());
        out.append(value.dump(-1, ' ', false, Json::error_handler_t::replace));
      }
    }
    if (!error.empty()) {
      key("error");
      AppendJsonString(out, error);
    }
  }

  std::string Format(const Document& doc, const clVerdict& verdict, const std::string& error, const JsonLine* json,
                     const LanguageIdentifier::Spans* runs = nullptr) const {
    std::string out;
    if (mode_ == Mode::JsonLines) {
      if (json != nullptr && json->closingBrace != std::string::npos) {
        // Spliced in before the closing brace: every input byte stays as it came.
        out.reserve(doc.input.size() + 96);
        out.append(doc.input, 0, json->closingBrace);
        if (!json->emptyObject) out.push_back(',');
        AppendFields(out, verdict, error, args_.topGiven, runs);
        out.append(doc.input, json->closingBrace);
      } else {
        out.push_back('{');
        AppendFields(out, verdict, error, args_.topGiven, runs);
        // A line that is not an object travels in a field of the answer.
        if (!doc.input.empty()) {
          out.append(",\"").append(args_.prefix).append("input\":");
          AppendJsonText(out, doc.input);
        }
        out.push_back('}');
      }
      return out;
    }
    if (args_.json) {
      out.push_back('{');
      if (mode_ == Mode::Files) {
        out.append("\"input\":");
        AppendJsonText(out, doc.label);
        out.push_back(',');
      }
      AppendFields(out, verdict, error, true, runs);
      out.push_back('}');
      return out;
    }
    out.reserve(64);
    if (mode_ == Mode::Files) {
      AppendTsvField(out, doc.label);
      out.push_back('\t');
    }
    out.append(verdict.language).push_back('\t');
    out.append(verdict.name).push_back('\t');
    AppendScore(out, verdict.score, 4);
    out.append(verdict.reliable ? "\treliable" : "\tunreliable");
    for (std::size_t i = 1; i < std::min<std::size_t>(args_.top, verdict.candidateCount); ++i) {
      out.append("\t").append(verdict.candidates[i].iso6393).push_back(':');
      AppendScore(out, verdict.candidates[i].score, 4);
    }
    if (args_.spans) out += SpansText(runs != nullptr ? *runs : LanguageIdentifier::Spans{}, mode_ != Mode::Files);
    return out;
  }

  // One JSON parser per thread, reused for every line.
  JsonLineReader& JsonReader() const {
    thread_local std::unique_ptr<JsonLineReader> reader;
    if (reader == nullptr) reader = std::make_unique<JsonLineReader>(args_.field, addedNames_);
    return *reader;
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
  OutputWriter out_;
  std::vector<std::string> addedNames_;
  std::unique_ptr<LanguageCatalog> catalog_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<Document> batch_;
  std::size_t batchBytes_ = 0;
  bool badRecords_ = false;
  bool toolFault_ = false;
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
  corvala-lid identify --jsonl --in-band-errors --prefix lid_ < part-00000 > out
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
  auto* json = command->add_flag("--json", args->json, "one JSON object per input");
  auto* lines = command->add_flag("--lines", args->lines, "every input line is a document");
  auto* jsonl = command->add_flag("--jsonl", args->jsonLines,
                                  "every input line is a JSON object; its text field is identified and lang, "
                                  "name, score and reliable are added before its closing brace");
  lines->excludes(jsonl);
  json->excludes(jsonl);
  command->add_option("--field", args->field, "--jsonl: the field that holds the text")->default_str("text")
      ->needs(jsonl);
  command->add_option("--prefix", args->prefix, "--jsonl: put this before the names of the added fields")
      ->needs(jsonl);
  command->add_option("-j,--jobs", args->jobs, "worker threads (default: the processors this process may use)")
      ->check(CLI::Range(1u, 1024u));
  command->add_option("--modules", args->modules, "folder of language modules (default: the shipped ones)");
  auto* languages = command->add_option("--languages", args->languages,
                                        "only these languages (ISO 639-1/639-3 codes, BCP-47 tags, module names "
                                        "or macrolanguages), comma-separated")
                        ->delimiter(',')
                        ->allow_extra_args(false);  // one value per --languages: never the input files
  command->add_flag("--all", args->all, "every shipped module, not only the default set")->excludes(languages);
  command->add_flag("--spans", args->spans, "also the runs of one language in each text, with their byte and "
                                            "character offsets, and each language's share");
  command->add_flag("--in-band-errors", args->inBand,
                    "bad records are answered und with their error in the output and do not fail the run "
                    "(for Hadoop streaming, Spark's pipe)");
  command->callback([args, &status] { status = IdentifyRun(*args).Run(); });
}

}  // namespace corvala::cli
