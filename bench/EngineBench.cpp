// The engine's stages, timed apart on natural text in several scripts:
// analysis (MB/s) next to the hash-only baseline that no implementation can
// avoid, ranking per document for 1, 10, 100 and all languages at 100, 1,000
// and 30,000 characters, and opening the default set.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NgramTable.h"
#include "corvala/langid.h"

namespace {

// Folders fixed at build time: the language modules and the sample texts.
const std::string kModules = CORVALA_MODULES_DIR;
const std::string kSamples = CORVALA_SAMPLES_DIR;

std::string ReadAll(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// About `bytes` of the sample text, repeated.
std::string SampleText(const std::string& name, std::size_t bytes) {
  // The sample is read once and repeated; the final resize cuts the last copy to exactly `bytes`.
  const std::string sample = ReadAll(kSamples + "/" + name + ".txt");
  std::string text;
  while (text.size() < bytes) text += sample;
  text.resize(bytes);
  return text;
}

// Cut at a character boundary near `characters` code points.
std::string Characters(const std::string& text, std::size_t characters) {
  std::size_t i = 0;
  // Each pass takes one lead byte and then its continuation bytes: for "héllo" and 2 the cut falls
  // after "hé", three bytes in; a shorter text is returned whole.
  for (std::size_t n = 0; i < text.size() && n < characters; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

// The default set from default.txt, with blank and # lines skipped, comes first in its order, then
// every other .lid file sorted by path, all cut to `count`; a count of 0 gives no modules.
std::vector<std::string> ModuleFiles(std::size_t count) {
  std::vector<std::string> files;
  std::ifstream defaults(kModules + "/default.txt");
  for (std::string line; std::getline(defaults, line);) {
    if (!line.empty() && line[0] != '#') files.push_back(kModules + "/" + line);
  }
  const std::size_t defaultSet = files.size();
  for (const auto& entry : std::filesystem::directory_iterator(kModules)) {
    if (entry.path().extension() == ".lid" &&
        std::find(files.begin(), files.end(), entry.path().string()) == files.end()) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin() + static_cast<std::ptrdiff_t>(defaultSet), files.end());
  if (count < files.size()) files.resize(count);
  return files;
}

void* IdentifierWith(std::size_t languages) {
  int32_t error = 0;
  // Errors are written to `error` and not checked; liStartDocument readies the first document.
  void* identifier = liCreateLanguageIdentifier(0, 0, &error);
  for (const std::string& file : ModuleFiles(languages)) liOpenLanguage(identifier, file.c_str(), nullptr, nullptr, &error);
  liStartDocument(identifier, &error);
  return identifier;
}

// Indexed by the benchmark argument, 0 to 4, from DenseRange.
const char* const kScripts[] = {"english", "russian", "chinese", "hindi", "arabic"};

void BM_Analyze(benchmark::State& state) {
  // Analysis runs with no languages loaded, so it is timed on its own; the 1 MiB per iteration
  // gives the MB/s figure.
  const std::string text = SampleText(kScripts[state.range(0)], 1 << 20);
  void* identifier = IdentifierWith(0);
  int32_t error = 0;
  for (auto _ : state) {
    // A fresh document is started each iteration before the whole text is analyzed.
    liStartDocument(identifier, &error);
    liAnalyzeDocumentText(identifier, text.data(), static_cast<uint32_t>(text.size()), 1, &error);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(kScripts[state.range(0)]);
  liDeleteLanguageIdentifier(identifier, &error);
}
BENCHMARK(BM_Analyze)->DenseRange(0, 4);

// The work no implementation avoids: one hash per trigram window.
void BM_HashOnlyBaseline(benchmark::State& state) {
  const std::string text = SampleText(kScripts[state.range(0)], 1 << 20);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (auto _ : state) {
    uint32_t folded = 0;
    // A text of n bytes has n − 2 windows; folding them with XOR and passing the result to
    // DoNotOptimize keeps the compiler from dropping the hashes.
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) folded ^= corvala::HashNgram(bytes + i, 3);
    benchmark::DoNotOptimize(folded);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetLabel(kScripts[state.range(0)]);
}
BENCHMARK(BM_HashOnlyBaseline)->DenseRange(0, 4);

void BM_EndDocument(benchmark::State& state) {
  const std::size_t languages = static_cast<std::size_t>(state.range(0));
  const std::string text = Characters(SampleText("english", 200000), static_cast<std::size_t>(state.range(1)));
  void* identifier = IdentifierWith(languages);
  int32_t error = 0;
  // The text is analyzed once outside the loop, so only liEndDocument is timed, repeated on the
  // same analyzed document.
  liStartDocument(identifier, &error);
  liAnalyzeDocumentText(identifier, text.data(), static_cast<uint32_t>(text.size()), 1, &error);
  LanguageIDListT result;
  for (auto _ : state) {
    liEndDocument(identifier, &result, &error);
    benchmark::DoNotOptimize(result);
  }
  liDeleteLanguageIdentifier(identifier, &error);
}
// Four language counts by three lengths give twelve runs.
BENCHMARK(BM_EndDocument)->ArgsProduct({{1, 10, 100, 481}, {100, 1000, 30000}})->Unit(benchmark::kMicrosecond);

// A whole identification as the tool makes it: start, analyze, end.
void BM_IdentifyDocument(benchmark::State& state) {
  // Range 0 is the number of modules and range 1 the number of characters of German text.
  const std::string text = Characters(SampleText("german", 200000), static_cast<std::size_t>(state.range(1)));
  void* identifier = IdentifierWith(static_cast<std::size_t>(state.range(0)));
  int32_t error = 0;
  LanguageIDListT result;
  for (auto _ : state) {
    liStartDocument(identifier, &error);
    liAnalyzeDocumentText(identifier, text.data(), static_cast<uint32_t>(text.size()), 1, &error);
    liEndDocument(identifier, &result, &error);
    benchmark::DoNotOptimize(result);
  }
  // One item per full identification, so items per second is documents per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  liDeleteLanguageIdentifier(identifier, &error);
}
BENCHMARK(BM_IdentifyDocument)->ArgsProduct({{116, 481}, {200, 1000}})->Unit(benchmark::kMicrosecond);

void BM_OpenDefaultSet(benchmark::State& state) {
  // The first 116 entries of ModuleFiles, which start with the default set; the items counted are
  // modules opened.
  const std::vector<std::string> files = ModuleFiles(116);
  int32_t error = 0;
  for (auto _ : state) {
    void* identifier = liCreateLanguageIdentifier(0, 0, &error);
    for (const std::string& file : files) liOpenLanguage(identifier, file.c_str(), nullptr, nullptr, &error);
    liDeleteLanguageIdentifier(identifier, &error);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_OpenDefaultSet)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks registered above.
BENCHMARK_MAIN();
