/*
 * Turns sample text into a language module. TrigramCounter hashes every 3-byte window of each text
 * added and sums the counts; BuildTable ranks those counts, keeps the chosen ones, fits them into
 * 16 bits and places them with the table's own FindOrAdd; WriteModule writes the table's fields
 * and slots behind the header. Names are checked by CheckName separately, and BuildTable itself
 * cuts a longer name at kMaxNameLength without reporting it. SumOfSquares is shared with the
 * inspector, which compares it with the stored norm.
 */
#include "ModuleBuilder.h"

#include <algorithm>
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

// With largest equal to 2*kMaxCount and scaling on, a count of 3 becomes (3*kMaxCount + kMaxCount)
// / (2*kMaxCount) = 2, and the top count becomes kMaxCount. When largest already fits, every count
// is kept as it is. count never exceeds largest, since largest is the first count of the ranking.
uint16_t FitCount(uint64_t count, uint64_t largest, bool scale) {
  if (largest <= kMaxCount) return static_cast<uint16_t>(count);
  if (!scale) return static_cast<uint16_t>(std::min<uint64_t>(count, kMaxCount));
  // Keep the proportions, rounded; a trigram that was seen stays counted.
  const uint64_t scaled = (count * kMaxCount + largest / 2) / largest;
  return static_cast<uint16_t>(std::max<uint64_t>(scaled, 1));
}

}  // namespace

// Windows never span two Add calls, so separate texts add no trigram across their join. A text
// under 3 bytes adds only to the byte total, and the start + 3 <= size form avoids an unsigned
// wrap for it.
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
  std::vector<Trigram> trigrams = RankedTrigrams(counter);
  // Truncating after the ranking keeps the K most frequent trigrams, with ties broken toward the
  // lower hash.
  if (options.keepMostFrequent != 0 && trigrams.size() > options.keepMostFrequent) {
    trigrams.resize(options.keepMostFrequent);
  }
  const uint64_t largest = trigrams.empty() ? 0 : trigrams.front().count;

  // Slot 0 is never used, hence the one extra slot.
  const double wanted = static_cast<double>(trigrams.size()) / options.loadFactor;
  const auto tableSize = static_cast<uint32_t>(std::max<double>(module_format::kMinimumTableSize, wanted + 1));
  int32_t error = kOk;
  auto table = std::make_unique<LangIDHashTableT>(tableSize, &error);
  if (error != kOk) return nullptr;

  for (const Trigram& trigram : trigrams) {
    const NgramEntry entry{trigram.hash, FitCount(trigram.count, largest, options.scaleCounts)};
    // FindOrAdd returns null when no slot within its probe limit takes the entry. The same entry
    // is retried after each Grow until it is placed or Grow reports an error.
    while (table->FindOrAdd(entry) == nullptr) {
      table->Grow(&error);
      if (error != kOk) return nullptr;
    }
  }
  // Rounded once from the exact sum, rather than through a chain of float
  // updates that stops being exact above 2^24.
  table->Norm = static_cast<float>(SumOfSquares(*table));
  table->LanguageID = languageID;
  // Zero-filled first, so a shorter name is padded with NUL bytes in the file; the inspector reads
  // it back with strnlen.
  std::memset(table->LanguageName, 0, sizeof table->LanguageName);
  std::memcpy(table->LanguageName, name.data(), std::min(name.size(), kMaxNameLength));
  return table;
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
    // Close is evaluated first, so the file is closed even after a failed write. Any failure goes
    // back to WriteThroughTemporary, which removes the temporary file.
    if (!file.Close() || !written) return "cannot write " + temporary;
    return "";
  });
}

}  // namespace corvala::builder
