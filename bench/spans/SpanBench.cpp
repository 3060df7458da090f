// What finding runs costs next to identifying the same text as one document:
// German sample text of 200, 1,000 and 10,000 characters, and the same
// lengths of alternating English and German paragraphs, against the default
// set.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Utf8.h"
#include "corvala/language.hpp"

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

corvala::LanguageIdentifier& DefaultSet() {
  static corvala::LanguageIdentifier identifier = [] {
    const corvala::LanguageCatalog catalog;
    corvala::LanguageIdentifier opened;
    for (int32_t index : catalog.Select("")) opened.Open(catalog, index);
    return opened;
  }();
  return identifier;
}

void BM_IdentifyWhole(benchmark::State& state) {
  const std::string text = Text(state.range(0) == 1, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    const clVerdict verdict = DefaultSet().Identify(text);
    benchmark::DoNotOptimize(verdict.score);
  }
  state.SetLabel(state.range(0) == 1 ? "mixed" : "german");
}

void BM_FindSpans(benchmark::State& state) {
  const std::string text = Text(state.range(0) == 1, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    const auto found = DefaultSet().FindSpans(text);
    benchmark::DoNotOptimize(found.runs.size());
  }
  state.SetLabel(state.range(0) == 1 ? "mixed" : "german");
}

BENCHMARK(BM_IdentifyWhole)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindSpans)->ArgsProduct({{0, 1}, {200, 1000, 10000}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
