// k-fold cross-validation of the module builder on the training corpus.
//
// Articles are dealt round-robin into k folds. For each fold, every language
// is built from its preamble and the other folds' articles; the held-out
// articles are cut into snippets of 10, 25, 50, 100, 200 and 500 characters at word
// boundaries and identified through the public API, once against the full
// set and once against the default set. A snippet counts as right when the
// best language has the snippet's ISO 639-3 code.
//
// usage: crossval CORPUS.jsonl DEFAULT_SET.txt [--folds K] [--keep N]
//                 [--load-factor F] [--per-length N] [--confusions N]
//                 [--dump SCORES.tsv]   (set, length, right, best score, margin)
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ModuleBuilder.h"
#include "TrainingCorpus.h"
#include "corvala/language.hpp"

namespace {

using corvala::builder::Declaration;

// Snippet lengths in code points, each tallied separately.
const std::vector<std::size_t> kLengths = {10, 25, 50, 100, 200, 500};

// Filled from the command line by main; build is passed to BuildTable unchanged.
struct Options {
  std::string corpus;
  std::string defaultSet;
  std::size_t folds = 5;
  corvala::builder::BuildOptions build;
  std::size_t perLength = 6;  // snippets per language, fold and length
  // How many of the most frequent confused pairs PrintTally lists for each set.
  std::size_t confusions = 15;
  std::string dump;  // per-snippet scores, for choosing confidence thresholds
};

// True for a UTF-8 continuation byte, 10xxxxxx.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Consecutive snippets of about `length` characters (code points) from
// `text`, each ending at a word boundary where there is one.
std::vector<std::string> Snippets(const std::string& text, std::size_t length, std::size_t limit) {
  // Example: "the cat sat" at length 5 reads "the c", backs off to the blank and gives "the"; then
  // "cat s" gives "cat"; "sat" has only 3 characters and ends the loop. So a snippet may be
  // shorter than `length`, and a tail shorter than it is never used.
  std::vector<std::string> snippets;
  std::size_t start = 0;
  while (snippets.size() < limit && start < text.size()) {
    std::size_t end = start;
    std::size_t characters = 0;
    std::size_t lastSpace = std::string::npos;
    while (end < text.size() && characters < length) {
      ++end;
      while (end < text.size() && IsContinuation(static_cast<unsigned char>(text[end]))) ++end;
      ++characters;
      // Records the index of a blank that directly follows the characters read so far; the snippet
      // may be cut back to it.
      if (end < text.size() && (text[end] == ' ' || text[end] == '\n')) lastSpace = end;
    }
    if (characters < length) break;  // the rest is too short for this length
    // At the text's end, or with no blank after `start`, the snippet keeps the full `length`
    // characters.
    if (end < text.size() && lastSpace != std::string::npos && lastSpace > start) end = lastSpace;
    snippets.push_back(text.substr(start, end - start));
    // The next snippet starts after the blanks, so none begins with one.
    start = end;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\n')) ++start;
  }
  return snippets;
}

struct Tally {
  std::map<std::size_t, std::pair<std::size_t, std::size_t>> byLength;  // right, total
  // Misses per (true code, identified code) pair; "und" is the identified code when nothing was
  // found.
  std::map<std::pair<std::string, std::string>, std::size_t> confused;
};

void PrintTally(const std::string& title, const Tally& tally, std::size_t languages, std::size_t confusions) {
  std::cout << "\n" << title << " (" << languages << " languages)\n\n| characters | snippets | top-1 accuracy |\n|---:|---:|---:|\n";
  for (const auto& [length, counts] : tally.byLength) {
    std::cout << "| " << length << " | " << counts.second << " | " << std::fixed << std::setprecision(2)
              << 100.0 * static_cast<double>(counts.first) /
                     static_cast<double>(std::max<std::size_t>(1, counts.second))
              << "% |\n";
  }
  std::vector<std::pair<std::size_t, std::pair<std::string, std::string>>> pairs;
  for (const auto& [pair, count] : tally.confused) pairs.push_back({count, pair});
  // Reverse iterators sort descending: highest count first, and ties by pair in reverse order.
  std::sort(pairs.rbegin(), pairs.rend());
  std::cout << "\nMost confused (true → identified: snippets, all lengths):";
  for (std::size_t i = 0; i < std::min(confusions, pairs.size()); ++i) {
    std::cout << (i ? ", " : " ") << pairs[i].second.first << "→" << pairs[i].second.second << ": " << pairs[i].first;
  }
  std::cout << "\n";
}

int Run(const Options& options) {
  const std::vector<Declaration> corpus = corvala::builder::ReadTrainingCorpus(options.corpus);
  // Default-set entries are file names, matched against each declaration's file.
  std::set<std::string> defaultFiles;
  std::ifstream defaults(options.defaultSet);
  for (std::string line; std::getline(defaults, line);) {
    if (!line.empty() && line[0] != '#') defaultFiles.insert(line);
  }

  std::string pattern = (std::filesystem::temp_directory_path() / "corvala-crossval-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` then holds the folder's name; a failure
  // throws to main's handler.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
  const std::filesystem::path work = pattern;
  Tally full;
  Tally defaultSet;
  std::ofstream dump;
  if (!options.dump.empty()) dump.open(options.dump);
  for (std::size_t fold = 0; fold < options.folds; ++fold) {
    // Each fold starts from an empty folder and fresh identifiers, so no module from an earlier
    // fold is loaded.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    corvala::LanguageIdentifier all;
    corvala::LanguageIdentifier selected;
    std::vector<std::pair<const Declaration*, std::string>> heldOut;
    for (const Declaration& d : corpus) {
      std::vector<std::size_t> training;
      std::string test;
      for (std::size_t a = 0; a < d.articles.size(); ++a) {
        // Round robin: with 5 folds, fold 2 holds out articles 2, 7, 12 and so on and trains on
        // the rest.
        if (a % options.folds != fold) {
          training.push_back(a);
        } else {
          // Held-out paragraphs, across all held-out articles, are joined by newlines, which
          // Snippets treats as word boundaries.
          for (const std::string& paragraph : d.articles[a]) test += (test.empty() ? "" : "\n") + paragraph;
        }
      }
      corvala::builder::TrigramCounter counter;
      counter.Add(d.TrainingText(training));
      auto table = corvala::builder::BuildTable(counter, options.build, d.name, d.id);
      const std::string path = (work / d.file).string();
      // A non-empty string from WriteModule is taken as failure, and the run stops with exit code
      // 1.
      if (table == nullptr || !corvala::builder::WriteModule(path, *table, {}).empty()) {
        std::cerr << d.code << ": cannot build\n";
        return 1;
      }
      const char* iso = d.iso6393.c_str();
      // Every module goes into the full identifier; only those named in the default set also go
      // into the second one.
      if (all.OpenModule(path, iso) != LI_OK ||
          (defaultFiles.count(d.file) && selected.OpenModule(path, iso) != LI_OK)) {
        std::cerr << path << ": cannot open module\n";
        return 1;
      }
      // Pointers into `corpus` stay valid, since the vector is not changed after it is read.
      heldOut.emplace_back(&d, test);
    }
    for (const auto& [declaration, text] : heldOut) {
      const bool inDefault = defaultFiles.count(declaration->file) > 0;
      for (std::size_t length : kLengths) {
        for (const std::string& snippet : Snippets(text, length, options.perLength)) {
          // Scores one snippet against one identifier and records the result in that identifier's
          // tally.
          auto score = [&](corvala::LanguageIdentifier& identifier, Tally& tally) {
            // The best guess, whatever the verdict's thresholds say of it.
            const clVerdict verdict = identifier.Identify(snippet);
            const std::string found = verdict.candidateCount > 0 ? verdict.candidates[0].iso6393 : "und";
            if (dump.is_open() && verdict.candidateCount > 0) {
              // The set column is chosen by which tally was passed in.
              dump << (&tally == &full ? "full" : "default") << '\t' << length << '\t'
                   << (found == declaration->iso6393) << '\t' << verdict.candidates[0].score << '\t'
                   << verdict.margin << '\n';
            }
            auto& counts = tally.byLength[length];
            ++counts.second;
            if (found == declaration->iso6393) {
              ++counts.first;
            } else {
              ++tally.confused[{declaration->iso6393, found}];
            }
          };
          score(all, full);
          if (inDefault) score(selected, defaultSet);
        }
      }
    }
    // Progress goes to stderr, so stdout holds only the report.
    std::cerr << "fold " << fold + 1 << "/" << options.folds << " done\n";
  }
  std::filesystem::remove_all(work);
  // A keepMostFrequent of 0 is printed as keeping all trigrams.
  std::cout << "Cross-validation: " << options.folds << " folds, up to " << options.perLength
            << " snippets per language, fold and length; keep "
            << (options.build.keepMostFrequent ? std::to_string(options.build.keepMostFrequent) : "all")
            << " trigrams, load factor " << options.build.loadFactor << "\n";
  PrintTally("Full set", full, corpus.size(), options.confusions);
  // The language count here is the number of default-set lines, whether or not the corpus had
  // them.
  PrintTally("Default set", defaultSet, defaultFiles.size(), options.confusions);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--folds") options.folds = std::stoul(next());
    else if (arg == "--keep") options.build.keepMostFrequent = static_cast<uint32_t>(std::stoul(next()));
    else if (arg == "--load-factor") options.build.loadFactor = std::stod(next());
    else if (arg == "--per-length") options.perLength = std::stoul(next());
    else if (arg == "--confusions") options.confusions = std::stoul(next());
    else if (arg == "--dump") options.dump = next();
    else positional.push_back(arg);
  }
  // Fewer than two folds is refused: with one, every article is held out (a % 1 is 0) and none is
  // left for training.
  if (positional.size() != 2 || options.folds < 2) {
    std::cerr << "usage: crossval CORPUS.jsonl DEFAULT_SET.txt [--folds K] [--keep N] [--load-factor F]"
                 " [--per-length N] [--confusions N]\n";
    // Exit codes: 2 for usage, 1 for a failed run, 0 for success.
    return 2;
  }
  options.corpus = positional[0];
  options.defaultSet = positional[1];
  // Exceptions raised inside Run, such as a failed scratch folder, are reported and end with exit
  // code 1.
  try {
    return Run(options);
  } catch (const std::exception& e) {
    std::cerr << "crossval: " << e.what() << '\n';
    return 1;
  }
}
