// What finding runs costs next to identifying the same text as one document:
// German sample text of 200, 1,000 and 10,000 characters, and the same
// lengths of alternating English and German paragraphs, against the default
// set.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "EngineSpans.h"
#include "Identifier.h"
#include "ModuleCatalog.h"
#include "SpanFinder.h"
#include "Utf8.h"
#include "Verdict.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// `characters` code points of the samples, one after another.
std::string Text(bool mixed, std::size_t characters) {
  const std::string german = ReadAll(std::string(CORVALA_SAMPLES_DIR) + "/german.txt");
  const std::string english = ReadAll(std::string(CORVALA_SAMPLES_DIR) + "/english.txt");
  std::string text;
  for (std::size_t i = 0; corvala::utf8::CountCharacters(text) < characters; ++i) {
    text += (mixed && i % 2 == 1) ? english : german;
    text += '\n';
  }
  std::size_t end = 0;
  for (std::size_t n = 0; end < text.size() && n < characters; ++n) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

struct Setup {
  corvala::cli::ModuleCatalog catalog{CORVALA_MODULES_DIR};
  corvala::cli::Identifier identifier;
  Setup() {
    for (const auto* entry : catalog.Default()) identifier.Open(entry->file);
  }
};

Setup& Shared() {
  static Setup setup;
  return setup;
}

void BM_IdentifyWhole(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string text = Text(state.range(0) == 1, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    const auto verdict = corvala::cli::Judge(setup.identifier.Identify(text), setup.catalog,
                                             corvala::utf8::CountCharacters(text));
    benchmark::DoNotOptimize(verdict.score);
  }
  state.SetLabel(state.range(0) == 1 ? "mixed" : "german");
}

void BM_FindSpans(benchmark::State& state) {
  Setup& setup = Shared();
  const std::string text = Text(state.range(0) == 1, static_cast<std::size_t>(state.range(1)));
  corvala::cli::EngineSpans finder(setup.identifier, setup.catalog);
  for (auto _ : state) {
    const auto result = corvala::spans::FindSpans(finder, text);
    benchmark::DoNotOptimize(result.spans.size());
  }
  state.SetLabel(state.range(0) == 1 ? "mixed" : "german");
}

BENCHMARK(BM_IdentifyWhole)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindSpans)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
