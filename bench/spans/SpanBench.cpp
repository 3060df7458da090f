// What finding runs costs next to identifying the same text as one document,
// against the default set: German text of 200, 1,000 and 10,000 characters,
// and the same lengths of German and English paragraphs in turn (each
// apart, and both in turn on one clock for their ratio), and the German text
// identified piece by piece.
//
// usage: span_bench DIR [benchmark options], where DIR holds german.txt and
// english.txt, a paragraph a line (bench/spans/speed.sh writes them from the
// declarations). Text that repeats itself is no measure here: identifying a
// text whole costs what its distinct trigrams cost, finding runs what all
// of its characters cost.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Utf8.h"
#include "corvala/language.hpp"

namespace {

std::string textDirectory;

std::vector<std::string> Paragraphs(const std::string& name) {
  std::ifstream in(textDirectory + "/" + name);
  std::vector<std::string> paragraphs;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) paragraphs.push_back(line);
  }
  return paragraphs;
}

// The first `characters` code points of the German paragraphs, or of German
// and English paragraphs in turn; empty when the paragraphs run out first.
std::string Text(bool mixed, std::size_t characters) {
  const std::vector<std::string> german = Paragraphs("german.txt");
  const std::vector<std::string> english = Paragraphs("english.txt");
  std::string text;
  for (std::size_t i = 0; corvala::utf8::CountCharacters(text) < characters; ++i) {
    const std::vector<std::string>& from = (mixed && i % 2 == 1) ? english : german;
    const std::size_t paragraph = mixed ? i / 2 : i;
    if (paragraph >= from.size()) return {};
    text += from[paragraph];
    text += '\n';
  }
  std::size_t end = 0;
  for (std::size_t n = 0; end < text.size() && n < characters; ++n) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

corvala::LanguageIdentifier& DefaultSet() {
  static corvala::LanguageIdentifier identifier = [] {
    const corvala::LanguageCatalog catalog;
    corvala::LanguageIdentifier opened;
    for (int32_t index : catalog.Select("")) opened.Open(catalog, index);
    return opened;
  }();
  return identifier;
}

std::string Prepared(benchmark::State& state) {
  const bool mixed = state.range(0) == 1;
  std::string text = Text(mixed, static_cast<std::size_t>(state.range(1)));
  if (text.empty()) state.SkipWithError("not enough text in the paragraph files");
  state.SetLabel(mixed ? "mixed" : "german");
  return text;
}

void BM_IdentifyWhole(benchmark::State& state) {
  const std::string text = Prepared(state);
  for (auto _ : state) {
    const clVerdict verdict = DefaultSet().Identify(text);
    benchmark::DoNotOptimize(verdict.score);
  }
}

void BM_FindSpans(benchmark::State& state) {
  const std::string text = Prepared(state);
  for (auto _ : state) {
    const auto found = DefaultSet().FindSpans(text);
    benchmark::DoNotOptimize(found.runs.size());
  }
}

// Both in turn on the same text, each timed on its own clock: `ratio` is
// the time of finding runs over that of identifying, taken side by side, so
// that a change in the machine's load between two benchmarks does not
// enter it.
void BM_SpansOverIdentify(benchmark::State& state) {
  const std::string text = Prepared(state);
  using Clock = std::chrono::steady_clock;
  Clock::duration identifying{};
  Clock::duration finding{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const clVerdict verdict = DefaultSet().Identify(text);
    const auto identified = Clock::now();
    const auto found = DefaultSet().FindSpans(text);
    const auto end = Clock::now();
    benchmark::DoNotOptimize(verdict.score);
    benchmark::DoNotOptimize(found.runs.size());
    identifying += identified - start;
    finding += end - identified;
  }
  state.counters["ratio"] =
      std::chrono::duration<double>(finding).count() / std::chrono::duration<double>(identifying).count();
}

// The German text of 10,000 characters identified in consecutive pieces of
// the given size: what looking at every piece once costs, whatever is done
// with the answers.
void BM_IdentifyPieces(benchmark::State& state) {
  const std::string text = Text(false, 10000);
  if (text.empty()) state.SkipWithError("not enough text in the paragraph files");
  const std::size_t size = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    for (std::size_t at = 0; at < text.size(); at += size) {
      const clVerdict verdict = DefaultSet().Identify(std::string_view(text).substr(at, size));
      benchmark::DoNotOptimize(verdict.score);
    }
  }
}

BENCHMARK(BM_IdentifyWhole)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindSpans)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpansOverIdentify)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdentifyPieces)->Arg(64)->Arg(256)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: span_bench DIR [benchmark options]  (DIR holds german.txt and english.txt)\n");
    return 2;
  }
  textDirectory = argv[1];
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
