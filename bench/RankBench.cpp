// Ranking alone (the index's Rank, as liEndDocument runs it) per document,
// for 50, 125, 250 and 500 loaded languages at 100, 200, 1,000 and 10,000
// characters of real text in several scripts.
//
// The languages are the shipped modules (the default set first), their
// trigrams re-placed by the engine's FindOrAdd, the norm being the exact sum
// of squares. Beyond the shipped modules, further languages are made from
// the first ones with only their 1,500 most frequent trigrams (as a close
// relative would look). Documents are counted beforehand; only the ranking
// is timed, cycling through the documents.
//
// Documents come from the declarations corpus (scripts/udhr/corpus.sh) named
// by CORVALA_BENCH_CORPUS, every seventh language, three documents each;
// without it, from the short sample texts of docs/samples.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "DocumentAnalysis.h"
#include "LanguageIndex.h"
#include "NgramTable.h"

namespace {

using corvala::LangIDHashTableT;
using corvala::NgramEntry;

const std::string kModules = CORVALA_MODULES_DIR;
const std::string kSamples = CORVALA_SAMPLES_DIR;
constexpr std::size_t kKeptTrigrams = 3000;  // as many as a shipped module holds
constexpr std::size_t kRelativeTrigrams = 1500;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The default set first (in its order), then every other module by name.
std::vector<std::string> ModuleFiles() {
  std::vector<std::string> files;
  std::ifstream defaults(kModules + "/default.txt");
  for (std::string line; std::getline(defaults, line);) {
    if (!line.empty() && line[0] != '#') files.push_back(kModules + "/" + line);
  }
  const std::size_t defaultCount = files.size();
  for (const auto& entry : std::filesystem::directory_iterator(kModules)) {
    if (entry.path().extension() == ".lid" &&
        std::find(files.begin(), files.end(), entry.path().string()) == files.end()) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin() + static_cast<std::ptrdiff_t>(defaultCount), files.end());
  return files;
}

// The trigrams a lookup finds in the table, most frequent first.
std::vector<NgramEntry> ReachableTrigrams(LangIDHashTableT& table) {
  std::vector<NgramEntry> trigrams;
  for (uint32_t i = 0; i < table.TableSize; ++i) {
    const NgramEntry& slot = table.Slots[i];
    if (slot.Count != 0 && table.FindOrAdd({slot.Hash, 0}) == &slot) trigrams.push_back(slot);
  }
  std::sort(trigrams.begin(), trigrams.end(), [](const NgramEntry& a, const NgramEntry& b) {
    return a.Count != b.Count ? a.Count > b.Count : a.Hash < b.Hash;
  });
  return trigrams;
}

std::unique_ptr<LangIDHashTableT> ReshapedLanguage(std::vector<NgramEntry> trigrams, std::size_t keep,
                                                   const LangIDHashTableT& original, int32_t id) {
  if (trigrams.size() > keep) trigrams.resize(keep);
  int32_t error = corvala::kOk;
  auto table = std::make_unique<LangIDHashTableT>(static_cast<uint32_t>(2 * trigrams.size() + 2), &error);
  uint64_t squares = 0;
  for (const NgramEntry& trigram : trigrams) {
    squares += uint64_t{trigram.Count} * trigram.Count;
    while (table->FindOrAdd(trigram) == nullptr) table->Grow(&error);
  }
  table->Norm = static_cast<float>(squares);
  table->LanguageID = id;
  std::snprintf(table->LanguageName, sizeof table->LanguageName, "%.60s %d", original.LanguageName, id);
  return table;
}

const std::vector<std::unique_ptr<LangIDHashTableT>>& AllLanguages() {
  static const auto languages = [] {
    std::vector<std::unique_ptr<LangIDHashTableT>> made;
    std::vector<std::unique_ptr<LangIDHashTableT>> originals;
    std::vector<std::vector<NgramEntry>> trigrams;
    for (const std::string& file : ModuleFiles()) {
      int32_t error = corvala::kOk;
      auto table = std::make_unique<LangIDHashTableT>(corvala::kModuleTableInitialSize, &error);
      table->LoadModule(file.c_str(), &error);
      if (error != corvala::kOk) continue;
      trigrams.push_back(ReachableTrigrams(*table));
      originals.push_back(std::move(table));
    }
    for (std::size_t i = 0; i < originals.size(); ++i) {
      made.push_back(ReshapedLanguage(trigrams[i], kKeptTrigrams, *originals[i], static_cast<int32_t>(i + 1)));
    }
    for (std::size_t i = 0; made.size() < 500 && i < originals.size(); ++i) {
      made.push_back(ReshapedLanguage(trigrams[i], kRelativeTrigrams, *originals[i],
                                      static_cast<int32_t>(made.size() + 1)));
    }
    return made;
  }();
  return languages;
}

// The first `count` languages chained in order (the list the index sees).
const LangIDHashTableT* Chain(std::size_t count) {
  const auto& languages = AllLanguages();
  count = std::min(count, languages.size());
  for (std::size_t i = 0; i < count; ++i) languages[i]->Next = i + 1 < count ? languages[i + 1].get() : nullptr;
  return count == 0 ? nullptr : languages.front().get();
}

// Cut at a character boundary after `characters` code points, from `start`.
std::string Characters(const std::string& text, std::size_t start, std::size_t characters) {
  std::size_t i = start;
  while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  const std::size_t begin = i;
  for (std::size_t n = 0; n < characters; ++n) {
    if (i >= text.size()) i = begin;  // short samples repeat
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(begin, i - begin);
}

struct Document {
  std::unique_ptr<LangIDHashTableT> table;
  corvala::OccupiedSlots occupied;
};

void AppendStrings(const nlohmann::json& value, std::string& text) {
  if (value.is_string()) {
    text += value.get<std::string>();
    text += ' ';
  } else if (value.is_array()) {
    for (const auto& item : value) AppendStrings(item, text);
  }
}

std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  if (const char* corpus = std::getenv("CORVALA_BENCH_CORPUS")) {
    std::ifstream in(corpus);
    std::size_t line = 0;
    for (std::string record; std::getline(in, record); ++line) {
      if (line % 7 != 0) continue;
      const auto json = nlohmann::json::parse(record);
      std::string text;
      AppendStrings(json["preamble"], text);
      AppendStrings(json["articles"], text);
      texts.push_back(std::move(text));
    }
    return texts;
  }
  std::vector<std::filesystem::path> samples;
  for (const auto& entry : std::filesystem::directory_iterator(kSamples)) samples.push_back(entry.path());
  std::sort(samples.begin(), samples.end());
  for (const auto& sample : samples) texts.push_back(ReadAll(sample.string()));
  return texts;
}

// Three documents from each text, counted as the identifier counts.
std::vector<Document> Documents(std::size_t characters) {
  std::vector<Document> documents;
  for (const std::string& text : Texts()) {
    for (std::size_t part = 0; part < 3; ++part) {
      const std::string cut = Characters(text, text.size() * part / 3, characters);
      Document document;
      int32_t error = corvala::kOk;
      document.table = std::make_unique<LangIDHashTableT>(corvala::kDocumentTableInitialSize, &error);
      document.occupied.complete = true;
      corvala::AddText(*document.table, reinterpret_cast<const unsigned char*>(cut.data()),
                       static_cast<uint32_t>(cut.size()), 1, &error, document.occupied);
      documents.push_back(std::move(document));
    }
  }
  return documents;
}

void BM_Rank(benchmark::State& state) {
  const auto languages = static_cast<std::size_t>(state.range(0));
  const std::vector<Document> documents = Documents(static_cast<std::size_t>(state.range(1)));
  corvala::LanguageIndex index;
  if (!index.Build(Chain(languages))) {
    state.SkipWithError("no memory for the index");
    return;
  }
  LanguageIDListT result;
  std::size_t next = 0;
  for (auto _ : state) {
    const Document& document = documents[next];
    next = next + 1 == documents.size() ? 0 : next + 1;
    index.Rank(*document.table, result, document.occupied.complete ? &document.occupied.slots : nullptr);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Rank)
    ->ArgNames({"languages", "characters"})
    ->ArgsProduct({{50, 125, 250, 500}, {100, 200, 1000, 10000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
