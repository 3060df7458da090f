// Random documents of 1 to 50 KB, with character widths 1 and 2, given in
// several pieces, one after another on one identifier, against a reference
// ranking computed here from scratch: each window's hash counted in a map,
// each module's slots read from its file into a map, cosine similarity.
// Besides the shipped modules (UTF-8, width 1) the identifier holds modules
// built here from the samples in UTF-16, so that two-byte documents have
// languages to match.
// Whatever the engine does to go fast (occupied-slot lists, growth, clearing
// between documents) must give the same ranking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ModuleBytes.h"
#include "TempDirectory.h"
#include "corvala/langid.h"

namespace {

const char* const kModules[] = {"english.lid", "german.lid", "french.lid", "spanish.lid", "russian.lid",
                                "chinese-simplified.lid", "japanese.lid", "arabic.lid", "hindi.lid", "polish.lid"};
const char* const kSamples[] = {"english.txt", "german.txt", "french.txt", "spanish.txt", "russian.txt",
                                "chinese.txt", "japanese.txt", "arabic.txt", "hindi.txt", "polish.txt"};

// The engine's n-gram hash, written out from its definition.
uint32_t Hash(const unsigned char* bytes, std::size_t length) {
  uint32_t h = 0;
  for (std::size_t i = 0; i < length; ++i) h = (h << 6) + (((h >> 24) & 15) << 3) + (h >> 28) + bytes[i];
  return h == 0 ? 1 : h;
}

struct Language {
  int32_t id = 0;
  float norm = 0;
  std::map<uint32_t, uint32_t> counts;  // hash -> count, every occupied slot of the module
};

uint32_t BigEndian(const std::string& bytes, std::size_t offset) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

Language ReadModule(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Language language;
  const uint32_t slots = BigEndian(bytes, 104);
  const uint32_t normBits = BigEndian(bytes, 108);
  std::memcpy(&language.norm, &normBits, sizeof normBits);
  language.id = static_cast<int32_t>(BigEndian(bytes, 112));
  for (uint32_t i = 0; i < slots; ++i) {
    const std::size_t at = 196 + 6 * std::size_t{i};
    const uint32_t hash = BigEndian(bytes, at);
    const uint32_t count = (static_cast<unsigned char>(bytes[at + 4]) << 8) | static_cast<unsigned char>(bytes[at + 5]);
    if (count != 0) language.counts[hash] = count;
  }
  return language;
}

// The best four (id, score) by cosine similarity of the window counts.
std::vector<std::pair<int32_t, double>> Reference(const std::vector<std::string>& pieces, uint32_t width,
                                                  const std::vector<Language>& languages) {
  std::map<uint32_t, uint32_t> document;
  for (const std::string& piece : pieces) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece.data());
    for (std::size_t start = 0; start + 3 * width <= piece.size(); start += width) {
      ++document[Hash(bytes + start, 3 * width)];
    }
  }
  double documentNorm = 0;
  for (const auto& [hash, count] : document) documentNorm += double(count) * count;
  std::vector<std::pair<int32_t, double>> scores;
  for (const Language& language : languages) {
    double dot = 0;
    for (const auto& [hash, count] : document) {
      const auto found = language.counts.find(hash);
      if (found != language.counts.end()) dot += double(count) * found->second;
    }
    const double score = dot == 0 || documentNorm == 0 ? 0 : dot / std::sqrt(documentNorm * language.norm);
    scores.emplace_back(language.id, score);
  }
  std::stable_sort(scores.begin(), scores.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  scores.resize(std::min<std::size_t>(scores.size(), LI_MAX_RESULTS));
  return scores;
}

// UTF-8 as UTF-16LE, two bytes a character; a byte that does not decode
// stands for itself.
std::string Utf16(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    uint32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xC0 && lead < 0xE0 && i + 1 < utf8.size()) {
      c = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu), length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < utf8.size()) {
      c = ((lead & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
      length = 3;
    }
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
    i += length;
  }
  return out;
}

// A module of the two-byte windows of `text`, each placed where the engine's
// probe sequence looks for it (first slot hash mod size, never 0; then steps
// of 0, 1, 4, 9 ... slots).
std::string TwoByteModule(const std::string& text, int32_t id) {
  std::map<uint32_t, uint32_t> counts;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t start = 0; start + 6 <= text.size(); start += 2) ++counts[Hash(bytes + start, 6)];
  const uint32_t size = static_cast<uint32_t>(counts.size() * 2 + 1);
  std::vector<corvala::testing::SlotRecord> slots(size, {0, 0});
  double norm = 0;
  for (const auto& [hash, count] : counts) {
    uint32_t s = hash % size == 0 ? 1 : hash % size;
    for (uint32_t k = 0; k < 20 && slots[s].hash != 0; ++k) {
      s = (s + k * k) % size;
      if (s == 0) s = 1;
    }
    if (slots[s].hash != 0) continue;  // no place within 20 probes: the language lacks it
    slots[s] = {hash, static_cast<uint16_t>(std::min<uint32_t>(count, 65535))};
    norm += double(slots[s].count) * slots[s].count;
  }
  corvala::testing::ModuleFields fields;
  fields.tableSize = size;
  fields.normBits = corvala::testing::FloatBits(static_cast<float>(norm));
  fields.languageID = id;
  fields.name = "two-byte " + std::to_string(id);
  fields.slots = slots;
  return corvala::testing::ModuleBytes(fields);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Text of `size` bytes: runs copied from the samples, now and then random bytes.
std::string RandomDocument(std::mt19937& random, const std::vector<std::string>& samples, std::size_t size) {
  std::string text;
  while (text.size() < size) {
    const std::string& sample = samples[random() % samples.size()];
    if (random() % 8 == 0) {
      for (int i = 0; i < 40; ++i) text.push_back(static_cast<char>(random()));
    } else {
      const std::size_t start = random() % sample.size();
      text += sample.substr(start, 200 + random() % 3000);
    }
  }
  text.resize(size);
  return text;
}

TEST(RandomDocuments, RankingEqualsAPlainReference) {
  std::vector<std::string> samples;
  for (const char* sample : kSamples) samples.push_back(ReadFile(std::string(CORVALA_SAMPLES_DIR) + "/" + sample));
  corvala::testing::TempDirectory folder;
  std::vector<std::string> modules;
  for (const char* module : kModules) modules.push_back(std::string(CORVALA_MODULES_DIR) + "/" + module);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    modules.push_back(folder.File("two-byte-" + std::to_string(i) + ".lid"));
    corvala::testing::WriteFile(modules.back(), TwoByteModule(Utf16(samples[i]), 9000 + static_cast<int32_t>(i)));
  }
  std::vector<Language> languages;
  for (const std::string& module : modules) languages.push_back(ReadModule(module));
  void* identifier = nullptr;
  int32_t error = LI_OK;

  std::mt19937 random(20261212);
  for (int round = 0; round < 60; ++round) {
    // Every 15 documents a new identifier, whose document table grows
    // again, first with two-byte characters.
    if (round % 15 == 0) {
      liDeleteLanguageIdentifier(identifier, &error);
      identifier = liCreateLanguageIdentifier(0, 0, &error);
      ASSERT_NE(identifier, nullptr);
      for (const std::string& path : modules) {
        liOpenLanguage(identifier, path.c_str(), nullptr, nullptr, &error);
        ASSERT_EQ(error, LI_OK) << path;
      }
    }
    const uint32_t width = round % 3 == 0 ? 2 : 1;
    // Sizes jump up and down, so that a small document follows a large one
    // on a document table that has grown.
    const std::size_t size = round % 4 == 1 ? 1 + random() % 64 : 1024 + random() % (49 * 1024);
    const std::string utf8 = RandomDocument(random, samples, width == 1 ? size : size / 2 + 1);
    const std::string text = width == 1 ? utf8 : Utf16(utf8).substr(0, size);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = std::min<std::size_t>(text.size() - at, 1 + random() % (text.size() / 3 + 1));
      pieces.push_back(text.substr(at, length));
      at += length;
    }
    SCOPED_TRACE("document " + std::to_string(round) + ": " + std::to_string(size) + " bytes, width " +
                 std::to_string(width) + ", " + std::to_string(pieces.size()) + " pieces");

    liStartDocument(identifier, &error);
    ASSERT_EQ(error, LI_OK);
    for (const std::string& piece : pieces) {
      liAnalyzeDocumentText(identifier, piece.data(), static_cast<uint32_t>(piece.size()), width, &error);
    }
    ASSERT_EQ(error, LI_OK);
    LanguageIDListT result;
    liEndDocument(identifier, &result, &error);
    ASSERT_EQ(error, LI_OK);

    const auto expected = Reference(pieces, width, languages);
    ASSERT_EQ(result.NumLanguages, static_cast<int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Float rounding of the engine's running norm against exact sums here.
      EXPECT_NEAR(result.Languages[i].Score, expected[i].second, 1e-5 + 1e-5 * expected[i].second) << "rank " << i;
      const bool tied = (i > 0 && std::abs(expected[i - 1].second - expected[i].second) < 1e-5) ||
                        (i + 1 < expected.size() && std::abs(expected[i + 1].second - expected[i].second) < 1e-5);
      if (!tied) {
        EXPECT_EQ(result.Languages[i].LanguageID, expected[i].first) << "rank " << i;
      }
    }
  }
  liDeleteLanguageIdentifier(identifier, &error);
}

}  // namespace
