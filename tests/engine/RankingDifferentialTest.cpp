// The identifier's ranking against a reference written out plainly here:
// every language's table is probed for every document trigram, the cosine
// is formed in double and rounded to a float, and the best four are kept
// the way the list has always been filled (the first four offers go in;
// after that an offer replaces the first entry holding the lowest score
// when it scores higher; a stable sort puts the highest first). Random
// documents against random sets of up to several hundred languages, with
// ties (languages that are copies of one another), languages without a
// trigram in common with the document, norms of 0, negative norms and
// counts at the 16-bit limit, norms that are not numbers, tiny or huge, and
// copies whose norms are one float step apart (scores a rounding apart),
// compared record for record, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "DocumentAnalysis.h"
#include "LanguageIndex.h"
#include "RandomTables.h"

namespace corvala {
namespace {

LanguageIDListT ReferenceRanking(LangIDHashTableT& document, const std::vector<LangIDHashTableT*>& languages) {
  LanguageIDListT list;
  std::memset(&list, 0, sizeof list);
  for (LangIDHashTableT* language : languages) {
    int64_t dot = 0;
    for (uint32_t i = 0; i < document.TableSize; ++i) {
      const NgramEntry& slot = document.Slots[i];
      if (slot.Count == 0) continue;
      const NgramEntry* match = language->FindOrAdd({slot.Hash, 0});
      if (match != nullptr) dot += int64_t{slot.Count} * match->Count;
    }
    float score = 0.0f;
    if (dot != 0 && document.Norm != 0.0f && language->Norm != 0.0f) {
      score = static_cast<float>(static_cast<double>(dot) /
                                 std::sqrt(static_cast<double>(document.Norm) * static_cast<double>(language->Norm)));
    }
    LanguageIDT* target = nullptr;
    if (list.NumLanguages < LI_MAX_RESULTS) {
      target = &list.Languages[list.NumLanguages++];
    } else {
      float lowest = 20000.0f;
      for (const LanguageIDT& entry : list.Languages) lowest = entry.Score < lowest ? entry.Score : lowest;
      if (!(lowest >= score)) {
        for (LanguageIDT& entry : list.Languages) {
          if (entry.Score == lowest) {
            target = &entry;
            break;
          }
        }
      }
    }
    if (target == nullptr) continue;
    target->Score = score;
    target->LanguageID = language->LanguageID;
    std::memset(target->LanguageName, 0, sizeof target->LanguageName);
    std::strncpy(target->LanguageName, language->LanguageName, LI_RESULT_NAME_LENGTH);
  }
  for (int i = 1; i < list.NumLanguages; ++i) {
    for (int j = i; j > 0 && list.Languages[j - 1].Score < list.Languages[j].Score; --j) {
      std::swap(list.Languages[j - 1], list.Languages[j]);
    }
  }
  return list;
}

std::string RandomText(std::mt19937& random, std::size_t length, unsigned alphabet) {
  std::string text(length, ' ');
  for (char& c : text) c = static_cast<char>('a' + Below(random, alphabet));
  return text;
}

// A language from random text; now and then with slots written anywhere (as
// a foreign or damaged module may hold them) or an unusual norm.
std::unique_ptr<LangIDHashTableT> RandomLanguage(std::mt19937& random, unsigned alphabet, int32_t id) {
  auto table = TableOfText(random, RandomText(random, 50 + Below(random, 3000), alphabet));
  if (Below(random, 8) == 0) {
    for (int k = 0; k < 20; ++k) {
      const std::string trigram = RandomText(random, 3, alphabet);
      const uint32_t hash = HashTrigramBytes(reinterpret_cast<const unsigned char*>(trigram.data()));
      table->Slots[Below(random, table->TableSize)] = NgramEntry{hash, static_cast<uint16_t>(Below(random, 3) == 0 ? 0 : 65535)};
    }
  }
  switch (Below(random, 16)) {
    case 0: table->Norm = 0.0f; break;
    case 1: table->Norm = -table->Norm; break;
    case 2: table->Norm = std::numeric_limits<float>::infinity(); break;
    case 3: table->Norm = std::numeric_limits<float>::quiet_NaN(); break;
    case 4: table->Norm = 1e-30f; break;  // scores far above 1
    case 5: table->Norm = std::numeric_limits<float>::max(); break;
    default: break;
  }
  table->LanguageID = id;
  std::snprintf(table->LanguageName, sizeof table->LanguageName, "language number %d of the set", id);
  return table;
}

TEST(RankingDifferential, IndexRanksAsTheReference) {
  std::mt19937 random(18);
  for (int round = 0; round < 24; ++round) {
    // Alphabets from tiny (every language shares most trigrams) to wide.
    const unsigned alphabet = 2 + Below(random, 24);
    std::vector<std::unique_ptr<LangIDHashTableT>> owned;
    const std::size_t count = round % 5 == 0 ? Below(random, 6) : Below(random, 300);
    for (std::size_t l = 0; l < count; ++l) {
      if (!owned.empty() && Below(random, 5) == 0) {
        // A copy of an earlier language: equal scores, ties to break.
        const LangIDHashTableT& earlier = *owned[Below(random, static_cast<unsigned>(owned.size()))];
        int32_t error = kOk;
        auto copy = std::make_unique<LangIDHashTableT>(earlier.TableSize, &error);
        std::memcpy(copy->Slots, earlier.Slots, sizeof(NgramEntry) * earlier.TableSize);
        // Now and then a norm one step away: scores a rounding apart.
        switch (Below(random, 4)) {
          case 0: copy->Norm = std::nextafter(earlier.Norm, 0.0f); break;
          case 1: copy->Norm = std::nextafter(earlier.Norm, std::numeric_limits<float>::max()); break;
          default: copy->Norm = earlier.Norm; break;
        }
        copy->LanguageID = static_cast<int32_t>(l + 1);
        std::snprintf(copy->LanguageName, sizeof copy->LanguageName, "copy %zu", l);
        owned.push_back(std::move(copy));
      } else {
        owned.push_back(RandomLanguage(random, alphabet + Below(random, 3), static_cast<int32_t>(l + 1)));
      }
    }
    std::vector<LangIDHashTableT*> languages;
    for (std::size_t l = 0; l < owned.size(); ++l) {
      owned[l]->Next = l + 1 < owned.size() ? owned[l + 1].get() : nullptr;
      languages.push_back(owned[l].get());
    }
    LanguageIndex index;
    ASSERT_TRUE(index.Build(languages.empty() ? nullptr : languages.front()));

    for (int d = 0; d < 6; ++d) {
      int32_t error = kOk;
      LangIDHashTableT document(kDocumentTableInitialSize, &error);
      OccupiedSlots occupied;
      occupied.complete = true;
      // Long documents over few letters push counts (and sums) high.
      const std::size_t length = d == 5 && round % 2 == 0 ? 150000 + Below(random, 100000) : Below(random, 4000);
      const std::string text = RandomText(random, length, d == 5 ? 2 + Below(random, 3) : alphabet + Below(random, 4));
      AddText(document, reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), 1,
              &error, occupied);
      ASSERT_EQ(kOk, error);

      const LanguageIDListT expected = ReferenceRanking(document, languages);
      for (const bool useOccupied : {true, false}) {
        LanguageIDListT ranked;
        std::memset(&ranked, 0xAB, sizeof ranked);
        index.Rank(document, ranked, useOccupied && occupied.complete ? &occupied.slots : nullptr);
        ASSERT_EQ(0, std::memcmp(&expected, &ranked, sizeof ranked))
            << "round " << round << ", document " << d << ", " << languages.size() << " languages, "
            << (useOccupied ? "occupied slots" : "whole table");
      }
    }
  }
}

// Common trigrams go into dense rows, added by a signed 16-bit multiply-add
// that reads each count less 32768 and takes weights of at most 15 bits
// (a larger document count is split). The row of a trigram every language
// holds, with counts on both sides of those limits in the language and in
// the document, beside rows of small counts and one with a large count, and
// rare trigrams in postings.
TEST(RankingDifferential, DenseRowsOnEitherSideOfTheSigned16BitLimit) {
  struct Case {
    uint16_t languageCount;  // of the common trigram in the first language
    uint32_t documentCount;  // of the common trigram in the document
  };
  const Case cases[] = {{32767, 32767}, {32767, 32768}, {32768, 32767}, {65535, 65535}, {1, 65535}, {65535, 1}};
  const auto hashOf = [](const char* trigram) { return HashTrigramBytes(reinterpret_cast<const unsigned char*>(trigram)); };
  for (const Case& c : cases) {
    std::mt19937 random(c.languageCount ^ c.documentCount);
    std::vector<std::unique_ptr<LangIDHashTableT>> owned;
    for (int32_t l = 0; l < 23; ++l) {
      int32_t error = kOk;
      auto table = std::make_unique<LangIDHashTableT>(kModuleTableInitialSize, &error);
      const std::string text = RandomText(random, 200 + Below(random, 2000), 3);
      for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        const NgramEntry entry{hashOf(text.data() + i), 1};
        while (table->FindOrAdd(entry) == nullptr) table->Grow(&error);
      }
      // The first language's count is the one under test; another common
      // trigram holds one large count.
      const NgramEntry common{hashOf("aaa"), 0};
      while (table->FindOrAdd(common) == nullptr) table->Grow(&error);
      NgramEntry* slot = table->FindOrAdd(common);
      slot->Hash = common.Hash;
      slot->Count = l == 0 ? c.languageCount : static_cast<uint16_t>(1 + l);
      if (l == 1) {
        const NgramEntry large{hashOf("bcb"), 50000};
        while (table->FindOrAdd(large) == nullptr) table->Grow(&error);
      }
      table->LanguageID = l + 1;
      std::snprintf(table->LanguageName, sizeof table->LanguageName, "language %d", l + 1);
      owned.push_back(std::move(table));
    }
    std::vector<LangIDHashTableT*> languages;
    for (std::size_t l = 0; l < owned.size(); ++l) {
      owned[l]->Next = l + 1 < owned.size() ? owned[l + 1].get() : nullptr;
      languages.push_back(owned[l].get());
    }
    LanguageIndex index;
    ASSERT_TRUE(index.Build(languages.front()));

    int32_t error = kOk;
    LangIDHashTableT document(kDocumentTableInitialSize, &error);
    OccupiedSlots occupied;
    occupied.complete = true;
    // The rest of the text without an 'a', so that the common trigram's
    // count is exactly the one under test.
    std::string rest = RandomText(random, 3000, 4);
    for (char& letter : rest) letter = letter == 'a' ? 'd' : letter;
    const std::string text = std::string(c.documentCount + 2, 'a') + "b" + rest;
    AddText(document, reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), 1,
            &error, occupied);
    ASSERT_EQ(kOk, error);
    ASSERT_EQ(c.documentCount, document.FindOrAdd({hashOf("aaa"), 0})->Count);

    const LanguageIDListT expected = ReferenceRanking(document, languages);
    LanguageIDListT ranked;
    index.Rank(document, ranked, occupied.complete ? &occupied.slots : nullptr);
    EXPECT_EQ(0, std::memcmp(&expected, &ranked, sizeof ranked))
        << "language count " << c.languageCount << ", document count " << c.documentCount;
  }
}

}  // namespace
}  // namespace corvala
