/*
 * Tests the trigram counting, cosine scoring and ranking that language identification is built
 * from. Document wraps a table that AddText fills from byte windows, keeping a count per hash and
 * Norm, the sum of squared counts. Language builds a table from given counts and a norm set by
 * hand. Similarity compares a document table with a language table. AddCandidate and
 * SortCandidates keep a best-four list, and RankLanguages walks language tables chained through
 * Next to fill that list.
 */
#include "DocumentAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace corvala {
namespace {

using Counts = std::map<uint32_t, uint16_t>;

// 2 / sqrt(12) rounded to a float: bit pattern 0x3F13CD3A, shown to seven
// digits as 0.5773503 (the literal 0.5773503f would be the next float up).
float TwoOverRootTwelve() {
  const float score = static_cast<float>(2.0 / std::sqrt(12.0));
  char shown[32];
  std::snprintf(shown, sizeof shown, "%.7g", score);
  EXPECT_STREQ(shown, "0.5773503");
  return score;
}

// Hashes the string's bytes, NULs included, so expected keys can be written as text rather than as
// raw numbers.
uint32_t Hash(const std::string& bytes) {
  return HashNgram(reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<uint32_t>(bytes.size()));
}

struct Document {
  Document() : table(kDocumentTableInitialSize, &error) {}
  // width defaults to 1, the plain trigram case. Each call starts its windows afresh at the first
  // byte of the text it is given.
  void Add(const std::string& text, uint32_t width = 1) {
    AddText(table, reinterpret_cast<const unsigned char*>(text.data()),
            static_cast<uint32_t>(text.size()), width, &error);
  }
  // A count of 0 marks an empty slot, so the map holds exactly the hashes counted, whatever slots
  // probing put them in.
  Counts Contents() const {
    Counts counts;
    for (uint32_t i = 0; i < table.TableSize; ++i) {
      if (table.Slots[i].Count != 0) counts[table.Slots[i].Hash] = table.Slots[i].Count;
    }
    return counts;
  }
  // Declared before table, so it is already kOk when table's constructor receives its address.
  // Swapped, the initializer would overwrite anything that constructor reported.
  int32_t error = kOk;
  LangIDHashTableT table;
};

// A language table holding exactly `counts`, with the norm given.
struct Language {
  // Counts go in through FindOrAdd and Norm is then overwritten, so a test can give a norm that
  // disagrees with the counts.
  Language(const Counts& counts, float norm) : table(kModuleTableInitialSize, &error) {
    for (const auto& [hash, count] : counts) table.FindOrAdd({hash, count});
    table.Norm = norm;
  }
  int32_t error = kOk;
  LangIDHashTableT table;
};

// Norm is the sum of squared counts: aaaa gives aaa twice, so 2*2 = 4, and abcabc gives 2*2 + 1 +
// 1 = 6. At width w a window spans 3*w bytes and steps by w bytes, so abcdefgh at width 2 yields
// abcdef and cdefgh, and width 0 yields none.
TEST(AddText, CutsOverlappingTrigramWindows) {
  const std::string nul3(3, '\0');
  const struct {
    const char* label;
    std::string text;
    uint32_t width;
    Counts expected;
    float norm;
  } cases[] = {
      {"two bytes add nothing", "ab", 1, {}, 0.0f},
      {"three bytes add one trigram", "abc", 1, {{403683, 1}}, 1.0f},
      {"four equal bytes", "aaaa", 1, {{Hash("aaa"), 2}}, 4.0f},
      {"abcabc", "abcabc", 1, {{Hash("abc"), 2}, {Hash("bca"), 1}, {Hash("cab"), 1}}, 6.0f},
      {"case is significant", "ABCabc", 1,
       {{Hash("ABC"), 1}, {Hash("BCa"), 1}, {Hash("Cab"), 1}, {Hash("abc"), 1}}, 4.0f},
      {"line breaks are bytes", "a\nb", 1, {{Hash("a\nb"), 1}}, 1.0f},
      {"NUL bytes take part", nul3, 1, {{1, 1}}, 1.0f},
      {"width 2, four bytes add nothing", "abcd", 2, {}, 0.0f},
      {"width 2, six bytes add one window", "abcdef", 2, {{Hash("abcdef"), 1}}, 1.0f},
      {"width 2 advances by two bytes", "abcdefgh", 2, {{Hash("abcdef"), 1}, {Hash("cdefgh"), 1}}, 2.0f},
      {"width 0 adds nothing and returns", "abcdef", 0, {}, 0.0f},
  };
  // A fresh Document for each case, so no counts carry over between cases.
  for (const auto& c : cases) {
    Document doc;
    doc.Add(c.text, c.width);
    EXPECT_EQ(doc.Contents(), c.expected) << c.label;
    EXPECT_EQ(doc.table.Norm, c.norm) << c.label;
    EXPECT_EQ(doc.error, kOk) << c.label;
  }
}

// Two calls of abc give abc twice but no bca or cab, because no window crosses from one call's
// bytes into the next call's.
TEST(AddText, WindowsNeverSpanTwoCalls) {
  Document doc;
  doc.Add("abc");
  doc.Add("abc");
  EXPECT_EQ(doc.Contents(), (Counts{{Hash("abc"), 2}}));
}

// 70000 bytes give 69998 overlapping windows, more than a 16-bit count holds, so the count stops
// at 65535 and Norm is 65535 squared.
TEST(AddText, CountsSaturateOnAVeryRepetitiveDocument) {
  Document doc;
  doc.Add(std::string(70000, 'a'));
  EXPECT_EQ(doc.Contents(), (Counts{{Hash("aaa"), 65535}}));
  EXPECT_EQ(doc.table.Norm, 65535.0f * 65535.0f);
}

// Many distinct trigrams force several growths; the table must hold exactly
// what a plain map counts, whatever order the growths happened in.
TEST(AddText, GrowingDocumentMatchesAPlainCount) {
  std::mt19937 random(3);
  for (int round = 0; round < 5; ++round) {
    std::string text(20000 + round * 7000, ' ');
    // 64 byte values make many distinct trigrams; the expected map counts the 3-byte substring at
    // every offset.
    for (char& c : text) c = static_cast<char>(random() % 64 + 32);
    Counts expected;
    uint64_t sumOfSquares = 0;
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) ++expected[Hash(text.substr(i, 3))];
    for (const auto& [hash, count] : expected) sumOfSquares += uint64_t{count} * count;
    // Every integer below 2^24 is exact in a float, so Norm can be compared with ==.
    ASSERT_LT(sumOfSquares, 1u << 24) << "keep the norm exact in a float";

    Document doc;
    doc.Add(text);
    // Shows that the text forced at least one growth.
    EXPECT_GT(doc.table.TableSize, kDocumentTableInitialSize);
    EXPECT_EQ(doc.Contents(), expected);
    EXPECT_EQ(doc.table.Norm, static_cast<float>(sumOfSquares));
    EXPECT_EQ(doc.error, kOk);
  }
}

TEST(Similarity, IsTheCosineOfTheCountVectors) {
  Document doc;
  doc.Add("abcabc");
  const Counts sameCounts = {{Hash("abc"), 2}, {Hash("bca"), 1}, {Hash("cab"), 1}};
  EXPECT_EQ(Similarity(doc.table, Language(sameCounts, 6.0f).table), 1.0f);

  const Language partial({{Hash("abc"), 1}, {Hash("xyz"), 1}}, 2.0f);
  // abcabc against abc 1 and xyz 1: the dot product is 2*1 = 2 and the norms are 6 and 2, so the
  // score is 2 / sqrt(6*2).
  EXPECT_EQ(Similarity(doc.table, partial.table), TwoOverRootTwelve());
  EXPECT_EQ(Similarity(doc.table, Language({{Hash("xyz"), 4}}, 16.0f).table), 0.0f);
  // A language norm of 0, like an empty document or no shared trigram, scores 0 rather than
  // dividing by zero.
  EXPECT_EQ(Similarity(doc.table, Language(sameCounts, 0.0f).table), 0.0f);

  Document empty;
  EXPECT_EQ(Similarity(empty.table, Language(sameCounts, 6.0f).table), 0.0f);
}

TEST(Similarity, LanguageNormIsTakenAsStored) {
  Document doc;
  doc.Add("abc");
  // dot 1, document norm 1, stored norm 4 (not the slots' 1): 1 / sqrt(4).
  EXPECT_EQ(Similarity(doc.table, Language({{403683, 1}}, 4.0f).table), 0.5f);
}

// Each side holds two counts of 65535, so the dot product is 2 * 65535^2, about 8.6e9, past 2^32.
// A score of exactly 1 needs that sum kept without wrapping, and the language copies the
// document's Norm so the two norms match.
TEST(Similarity, DotProductBeyond32BitsStaysExact) {
  Document doc;
  doc.table.FindOrAdd({403683, 65535});
  doc.table.FindOrAdd({25835812, 65535});
  const Language language({{403683, 65535}, {25835812, 65535}}, doc.table.Norm);
  EXPECT_EQ(Similarity(doc.table, language.table), 1.0f);
}

// Zeroes the whole list first, because the tests compare unused entries and Reserved with zero.
// Ids are 1, 2, ... in the order offered.
LanguageIDListT Offer(std::initializer_list<std::pair<const char*, float>> languages) {
  LanguageIDListT list;
  std::memset(&list, 0, sizeof list);
  int32_t id = 1;
  for (const auto& [name, score] : languages) AddCandidate(list, score, name, id++);
  SortCandidates(list);
  return list;
}

TEST(Ranking, KeepsTheBestFourSortedHighestFirst) {
  // B at 0.1 is dropped. The ids show that each kept entry is still the one offered at that
  // position.
  const LanguageIDListT list = Offer({{"A", 0.9f}, {"B", 0.1f}, {"C", 0.5f}, {"D", 0.3f}, {"E", 0.7f}});
  ASSERT_EQ(list.NumLanguages, 4);
  const char* names[] = {"A", "E", "C", "D"};
  const float scores[] = {0.9f, 0.7f, 0.5f, 0.3f};
  const int32_t ids[] = {1, 5, 3, 4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(list.Languages[i].LanguageName, names[i]);
    EXPECT_EQ(list.Languages[i].Score, scores[i]);
    EXPECT_EQ(list.Languages[i].LanguageID, ids[i]);
  }
}

TEST(Ranking, TiesFavourTheLanguageOfferedEarlier) {
  // A fifth language equal to the lowest is dropped.
  LanguageIDListT list = Offer({{"A", 0.4f}, {"B", 0.2f}, {"C", 0.6f}, {"D", 0.8f}, {"E", 0.2f}});
  EXPECT_STREQ(list.Languages[3].LanguageName, "B");
  // Of several entries sharing the lowest score, the lowest index is replaced.
  list = Offer({{"A", 0.1f}, {"B", 0.1f}, {"C", 0.6f}, {"D", 0.8f}, {"E", 0.3f}});
  EXPECT_STREQ(list.Languages[2].LanguageName, "E");
  EXPECT_STREQ(list.Languages[3].LanguageName, "B");
  // Equal scores keep the order in which they were offered.
  list = Offer({{"A", 0.5f}, {"B", 0.5f}, {"C", 0.9f}});
  EXPECT_STREQ(list.Languages[0].LanguageName, "C");
  EXPECT_STREQ(list.Languages[1].LanguageName, "A");
  EXPECT_STREQ(list.Languages[2].LanguageName, "B");
}

TEST(Ranking, UnfilledEntriesStayAllZero) {
  const LanguageIDListT list = Offer({{"Low", 0.0f}, {"High", 0.5f}});
  ASSERT_EQ(list.NumLanguages, 2);
  EXPECT_STREQ(list.Languages[0].LanguageName, "High");
  EXPECT_STREQ(list.Languages[1].LanguageName, "Low");
  const LanguageIDT zero{};
  // Compared byte for byte, so every field and any padding of an unused entry must stay as Offer
  // zeroed it.
  EXPECT_EQ(0, std::memcmp(&list.Languages[2], &zero, sizeof zero));
  EXPECT_EQ(0, std::memcmp(&list.Languages[3], &zero, sizeof zero));
  EXPECT_EQ(list.Reserved, 0);
}

TEST(Ranking, NamesAreCutToTwentyCharacters) {
  // A 30-character name keeps its first 20 characters, and every byte after them up to the field's
  // end is NUL.
  const LanguageIDListT list = Offer({{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", 0.5f}});
  EXPECT_STREQ(list.Languages[0].LanguageName, "ABCDEFGHIJKLMNOPQRST");
  const char* field = list.Languages[0].LanguageName;
  for (int i = 20; i < LI_NAME_FIELD_SIZE; ++i) EXPECT_EQ(field[i], '\0') << i;
}

TEST(Ranking, RanksLoadedLanguagesAgainstTheDocument) {
  Document doc;
  doc.Add("abcabc");
  Language english({{Hash("abc"), 2}, {Hash("bca"), 1}, {Hash("cab"), 1}}, 6.0f);
  Language other({{Hash("abc"), 1}, {Hash("xyz"), 1}}, 2.0f);
  std::strcpy(english.table.LanguageName, "English");
  std::strcpy(other.table.LanguageName, "Other");
  // other heads the chain, so English is reached only through Next. English still ranks first,
  // scoring 1 against 2 / sqrt(12).
  other.table.Next = &english.table;  // most recently opened first
  LanguageIDListT list;
  // Filled with 0xAB, so the checks show that RankLanguages itself sets NumLanguages, Reserved and
  // the names rather than relying on a cleared list.
  std::memset(&list, 0xAB, sizeof list);
  RankLanguages(doc.table, &other.table, list);
  ASSERT_EQ(list.NumLanguages, 2);
  EXPECT_STREQ(list.Languages[0].LanguageName, "English");
  EXPECT_EQ(list.Languages[0].Score, 1.0f);
  EXPECT_STREQ(list.Languages[1].LanguageName, "Other");
  EXPECT_EQ(list.Languages[1].Score, TwoOverRootTwelve());
  EXPECT_EQ(list.Reserved, 0);
}

}  // namespace
}  // namespace corvala
