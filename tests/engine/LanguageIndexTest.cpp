// The index ranks exactly as probing every language's table does: random
// documents against random tables (placed by the table's own operations, or
// with slots written anywhere, as a foreign or corrupt module may have
// them: unreachable trigrams, duplicates, counts of 0), record for record,
// bit for bit.
#include "LanguageIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "DocumentAnalysis.h"

namespace corvala {
namespace {

using Tables = std::vector<std::unique_ptr<LangIDHashTableT>>;

uint32_t Next(std::mt19937& random) { return static_cast<uint32_t>(random()); }

// Builds a table of 2 to 301 slots with up to that many entries. In about one table of three,
// slots are written directly: hashes may repeat or sit where probing never looks, one write in 50
// uses hash 0, and counts may be 0. Otherwise only nonzero counts go in through FindOrAdd. One
// count in five is 0; the rest are 1 + x % 70000 % 65535, which lies in 1..65535.
std::unique_ptr<LangIDHashTableT> RandomLanguage(std::mt19937& random, uint32_t hashPool, int id) {
  int32_t error = kOk;
  const uint32_t size = 2 + Next(random) % 300;
  auto table = std::make_unique<LangIDHashTableT>(size, &error);
  const uint32_t entries = Next(random) % (size + 1);
  const bool placedAnywhere = Next(random) % 3 == 0;
  for (uint32_t e = 0; e < entries; ++e) {
    const uint32_t hash = 1 + Next(random) % hashPool;
    const auto count = static_cast<uint16_t>(Next(random) % 5 == 0 ? 0 : 1 + Next(random) % 70000 % 65535);
    if (placedAnywhere) {
      table->Slots[Next(random) % size] = NgramEntry{Next(random) % 50 == 0 ? 0u : hash, count};
    } else if (count != 0) {
      table->FindOrAdd({hash, count});
    }
  }
  const int normKind = static_cast<int>(Next(random) % 4);
  // Norm is unrelated to the counts: 0, or an integer plus 0.5, 1.0 or 1.5. The index must
  // therefore score with the stored value, as the plain ranking does.
  table->Norm = normKind == 0 ? 0.0f : static_cast<float>(Next(random) % 100000) + 0.5f * static_cast<float>(normKind);
  table->LanguageID = id;
  std::snprintf(table->LanguageName, sizeof table->LanguageName, "Language %d", id);
  return table;
}

TEST(LanguageIndex, RanksExactlyAsTheTableLookupsDo) {
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    const uint32_t hashPool = 20 + Next(random) % 3000;
    Tables languages;
    const int count = static_cast<int>(Next(random) % 12);
    // 0 to 11 languages with ids from 0 to 4, so ids can repeat. They are chained in vector order,
    // and an empty chain is nullptr.
    for (int l = 0; l < count; ++l) languages.push_back(RandomLanguage(random, hashPool, static_cast<int>(Next(random) % 5)));
    for (std::size_t l = 0; l + 1 < languages.size(); ++l) languages[l]->Next = languages[l + 1].get();
    const LangIDHashTableT* list = languages.empty() ? nullptr : languages.front().get();

    LanguageIndex index;
    ASSERT_TRUE(index.Build(list));
    for (int d = 0; d < 5; ++d) {
      int32_t error = kOk;
      LangIDHashTableT document(kDocumentTableInitialSize, &error);
      const uint32_t trigrams = Next(random) % 4000;
      for (uint32_t t = 0; t < trigrams; ++t) {
        // FindOrAdd returns nullptr when it finds no room, so the table grows and the same
        // occurrence is tried again.
        const NgramEntry occurrence{1 + Next(random) % hashPool, static_cast<uint16_t>(1 + Next(random) % 3)};
        while (document.FindOrAdd(occurrence) == nullptr) document.Grow(&error);
      }
      LanguageIDListT plain;
      LanguageIDListT indexed;
      // Only indexed is prefilled, so the whole-struct memcmp can pass only if Rank sets every
      // byte exactly as RankLanguages does.
      std::memset(&indexed, 0xAB, sizeof indexed);
      RankLanguages(document, list, plain);
      index.Rank(document, indexed);
      ASSERT_EQ(0, std::memcmp(&plain, &indexed, sizeof plain)) << "round " << round << ", document " << d;
    }
  }
}

}  // namespace
}  // namespace corvala
