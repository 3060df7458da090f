#include "ModuleBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ModuleFormat.h"
#include "OutputFile.h"
#include "fileclas/FileClass.h"

namespace corvala::builder {

namespace {

constexpr uint32_t kTrigramBytes = 3;

struct Trigram {
  uint32_t hash;
  uint64_t count;
};

// Most frequent first, ties by hash: the order is fully determined, so the
// same text always gives the same bytes, and frequent trigrams get the
// shortest probe paths.
std::vector<Trigram> RankedTrigrams(const TrigramCounter& counter) {
  std::vector<Trigram> trigrams;
  trigrams.reserve(counter.Counts().size());
  for (const auto& [hash, count] : counter.Counts()) trigrams.push_back({hash, count});
  std::sort(trigrams.begin(), trigrams.end(), [](const Trigram& a, const Trigram& b) {
    return a.count != b.count ? a.count > b.count : a.hash < b.hash;
  });
  return trigrams;
}

uint16_t FitCount(uint64_t count, uint64_t largest, bool scale) {
  if (largest <= kMaxCount) return static_cast<uint16_t>(count);
  if (!scale) return static_cast<uint16_t>(std::min<uint64_t>(count, kMaxCount));
  // Keep the proportions, rounded; a trigram that was seen stays counted.
  const uint64_t scaled = (count * kMaxCount + largest / 2) / largest;
  return static_cast<uint16_t>(std::max<uint64_t>(scaled, 1));
}

// Places the entries, most frequent first, in a table sized for the load
// factor, and sets the name, identifier and Norm.
std::unique_ptr<LangIDHashTableT> PlaceEntries(const std::vector<NgramEntry>& entries, const BuildOptions& options,
                                               const std::string& name, int32_t languageID) {
  // Slot 0 is never used, hence the one extra slot.
  const double wanted = static_cast<double>(entries.size()) / options.loadFactor;
  const auto tableSize = static_cast<uint32_t>(std::max<double>(module_format::kMinimumTableSize, wanted + 1));
  int32_t error = kOk;
  auto table = std::make_unique<LangIDHashTableT>(tableSize, &error);
  if (error != kOk) return nullptr;
  for (const NgramEntry& entry : entries) {
    while (table->FindOrAdd(entry) == nullptr) {
      table->Grow(&error);
      if (error != kOk) return nullptr;
    }
  }
  // Rounded once from the exact sum, rather than through a chain of float
  // updates that stops being exact above 2^24.
  table->Norm = static_cast<float>(SumOfSquares(*table));
  table->LanguageID = languageID;
  std::memset(table->LanguageName, 0, sizeof table->LanguageName);
  std::memcpy(table->LanguageName, name.data(), std::min(name.size(), kMaxNameLength));
  return table;
}

}  // namespace

void TrigramCounter::Add(std::string_view text) {
  textBytes_ += text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t start = 0; start + kTrigramBytes <= text.size(); ++start) {
    ++counts_[HashNgram(bytes + start, kTrigramBytes)];
  }
}

uint64_t SumOfSquares(const LangIDHashTableT& table) {
  uint64_t sum = 0;
  for (uint32_t i = 0; i < table.TableSize; ++i) sum += uint64_t{table.Slots[i].Count} * table.Slots[i].Count;
  return sum;
}

std::unique_ptr<LangIDHashTableT> BuildTable(const TrigramCounter& counter, const BuildOptions& options,
                                             const std::string& name, int32_t languageID) {
  if (options.power != 1.0) return BuildTable(std::vector<const TrigramCounter*>{&counter}, options, name, languageID);
  std::vector<Trigram> trigrams = RankedTrigrams(counter);
  if (options.keepMostFrequent != 0 && trigrams.size() > options.keepMostFrequent) {
    trigrams.resize(options.keepMostFrequent);
  }
  const uint64_t largest = trigrams.empty() ? 0 : trigrams.front().count;
  std::vector<NgramEntry> entries;
  entries.reserve(trigrams.size());
  for (const Trigram& trigram : trigrams) {
    entries.push_back({trigram.hash, FitCount(trigram.count, largest, options.scaleCounts)});
  }
  return PlaceEntries(entries, options, name, languageID);
}

std::unique_ptr<LangIDHashTableT> BuildTable(const std::vector<const TrigramCounter*>& sources,
                                             const BuildOptions& options, const std::string& name,
                                             int32_t languageID) {
  // Each text's relative frequencies, summed in a fixed order (by hash), so
  // the floating-point result is the same on every run.
  std::unordered_map<uint32_t, double> frequency;
  for (const TrigramCounter* source : sources) {
    uint64_t total = 0;
    for (const auto& [hash, count] : source->Counts()) total += count;
    if (total == 0) continue;
    std::vector<Trigram> ordered;
    ordered.reserve(source->Counts().size());
    for (const auto& [hash, count] : source->Counts()) ordered.push_back({hash, count});
    std::sort(ordered.begin(), ordered.end(), [](const Trigram& a, const Trigram& b) { return a.hash < b.hash; });
    for (const Trigram& t : ordered) frequency[t.hash] += static_cast<double>(t.count) / static_cast<double>(total);
  }
  struct Weighted {
    uint32_t hash;
    double weight;
  };
  std::vector<Weighted> ranked;
  ranked.reserve(frequency.size());
  for (const auto& [hash, weight] : frequency) ranked.push_back({hash, weight});
  std::sort(ranked.begin(), ranked.end(), [](const Weighted& a, const Weighted& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.hash < b.hash;
  });
  if (options.keepMostFrequent != 0 && ranked.size() > options.keepMostFrequent) {
    ranked.resize(options.keepMostFrequent);
  }
  std::vector<NgramEntry> entries;
  entries.reserve(ranked.size());
  if (!ranked.empty()) {
    const double largest = std::pow(ranked.front().weight, options.power);
    for (const Weighted& w : ranked) {
      const double scaled = std::round(std::pow(w.weight, options.power) / largest * kMaxCount);
      entries.push_back({w.hash, static_cast<uint16_t>(std::clamp(scaled, 1.0, double{kMaxCount}))});
    }
  }
  return PlaceEntries(entries, options, name, languageID);
}

std::string CheckName(const std::string& name, std::string* warning) {
  warning->clear();
  if (name.empty()) return "a module needs a name";
  if (name.size() > kMaxNameLength) {
    return "the name \"" + name + "\" is " + std::to_string(name.size()) +
           " bytes long; at most 75 reach the caller";
  }
  if (std::memchr(name.data(), '\0', name.size()) != nullptr) return "the name contains a NUL byte";
  if (name.size() > kResultNameLength) {
    *warning = "the name \"" + name + "\" is longer than 20 bytes; results show \"" +
               name.substr(0, kResultNameLength) + "\"";
  }
  return "";
}

std::string WriteModule(const std::string& path, const LangIDHashTableT& table, const module_format::ModuleHeader& header) {
  return WriteThroughTemporary(path, [&](const std::string& temporary) -> std::string {
    FileClassT file(temporary.c_str());
    if (!file.Open(kFileModeCreate)) return "cannot create " + temporary;
    uint32_t normBits = 0;
    std::memcpy(&normBits, &table.Norm, sizeof normBits);
    const auto headerBytes = module_format::EncodeHeader(header);
    bool written = file.Write(headerBytes.data(), module_format::kHeaderSize) &&
                   file.WriteLong(table.ModuleWord) && file.WriteULong(table.TableSize) &&
                   file.WriteULong(normBits) && file.WriteLong(table.LanguageID) &&
                   file.Write(table.LanguageName, module_format::kNameSize);
    for (uint32_t i = 0; written && i < table.TableSize; ++i) {
      written = file.WriteULong(table.Slots[i].Hash) && file.WriteShort(table.Slots[i].Count);
    }
    if (!file.Close() || !written) return "cannot write " + temporary;
    return "";
  });
}

}  // namespace corvala::builder
