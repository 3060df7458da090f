/*
 * Checks HashNgram and the open-addressing table of n-gram counts. FindOrAdd follows a fixed
 * sequence of 20 slots. With a positive count it adds, saturating at 65535 and keeping Norm as the
 * sum of squared counts. With count 0 it looks up, returning the matching or a free slot and
 * changing nothing. When all 20 probes are occupied it returns nullptr. Grow and Clear are checked
 * for what they keep of counts, norm and size, including crowded tables where growth must go past
 * one quarter.
 */
#include "NgramTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace corvala {
namespace {

uint32_t Hash(const std::string& bytes) {
  return HashNgram(reinterpret_cast<const unsigned char*>(bytes.data()),
                   static_cast<uint32_t>(bytes.size()));
}

// error starts at -99 so a kOk seen by a test proves the constructor wrote it; it is declared
// before table, which gets its address during construction.
struct Table {
  explicit Table(uint32_t size) : table(size, &error) {}
  int32_t error = -99;
  LangIDHashTableT table;
};

TEST(HashNgram, MatchesKnownValues) {
  // For example "abcd" is 403683 × 64 + 100 = 25835812, the "abc" value shifted six bits with the
  // fourth byte added.
  const struct {
    std::string bytes;
    uint32_t hash;
  } cases[] = {
      {"abc", 403683},                          // b0*4096 + b1*64 + b2
      {"abcd", 25835812},                       // a fourth byte shifts once more
      {"", 1},                                  // 0 becomes 1
      {std::string(3, '\0'), 1},
      {std::string(6, '\xff'), 3272358103u},    // top bits folded back in
      {"The quick", 2073269433u},
  };
  for (const auto& c : cases) EXPECT_EQ(Hash(c.bytes), c.hash) << c.bytes.size() << " bytes";
}

TEST(LangIDHashTable, CreateGivesAnEmptyTable) {
  Table t(2000);
  EXPECT_EQ(t.error, kOk);
  EXPECT_EQ(t.table.TableSize, 2000u);
  EXPECT_EQ(t.table.MaxProbes, 20u);
  EXPECT_EQ(t.table.Norm, 0.0f);
  EXPECT_EQ(t.table.Next, nullptr);
  EXPECT_EQ(t.table.LanguageName[0], '\0');
  // Hash | Count is zero only when both fields are zero, so one assertion per slot checks both.
  for (uint32_t i = 0; i < 2000; ++i) ASSERT_EQ(t.table.Slots[i].Hash | t.table.Slots[i].Count, 0u);
}

// The 20 slots examined for hash 403683 in a table of 1000 slots. Leaving
// only the k-th one free (every other one held by another n-gram) must put
// the n-gram there, which pins the whole probe sequence.
TEST(LangIDHashTable, ProbeSequenceIsFixed) {
  // 403683 mod 1000 = 683 is examined twice; after that each step in this list adds the next
  // square (1, 4, 9, up to 324) modulo 1000, so 968 + 100 wraps to 68.
  const std::vector<uint32_t> examined = {683, 683, 684, 688, 697, 713, 738, 774, 823, 887,
                                          968, 68,  189, 333, 502, 698, 923, 179, 468, 792};
  const uint32_t kOther = 999999;  // never equal to 403683
  for (std::size_t k = 0; k < examined.size(); ++k) {
    Table t(1000);
    for (uint32_t slot : examined) t.table.Slots[slot] = {kOther, 1};
    // For k = 0 and k = 1 the freed slot is the same 683, so both expect the home slot.
    t.table.Slots[examined[k]] = {0, 0};
    NgramEntry* placed = t.table.FindOrAdd({403683, 1});
    ASSERT_NE(placed, nullptr) << "probe " << k;
    EXPECT_EQ(placed - t.table.Slots, examined[k]) << "probe " << k;
  }
}

TEST(LangIDHashTable, GivesUpAfterTwentyOccupiedSlotsAndChangesNothing) {
  Table t(1000);
  // The 19 distinct slots of that sequence, so all 20 probes meet an occupied slot.
  for (uint32_t slot : {683, 684, 688, 697, 713, 738, 774, 823, 887, 968, 68, 189, 333, 502, 698,
                        923, 179, 468, 792}) {
    t.table.Slots[slot] = {12345, 1};
  }
  // A nonzero norm makes any unwanted update visible.
  t.table.Norm = 19.0f;
  std::vector<NgramEntry> before(t.table.Slots, t.table.Slots + 1000);
  EXPECT_EQ(t.table.FindOrAdd({403683, 1}), nullptr);
  // Neither the add nor the lookup finds room; both return nullptr without touching slots or Norm.
  EXPECT_EQ(t.table.FindOrAdd({403683, 0}), nullptr);
  EXPECT_EQ(0, std::memcmp(before.data(), t.table.Slots, 1000 * sizeof(NgramEntry)));
  EXPECT_EQ(t.table.Norm, 19.0f);
}

TEST(LangIDHashTable, FirstSlotIsNeverZero) {
  Table t(1000);
  // 7000 mod 1000 = 0, yet the entry lands in slot 1: slot 0 is skipped and stays empty.
  NgramEntry* placed = t.table.FindOrAdd({7000, 1});
  EXPECT_EQ(placed - t.table.Slots, 1);
  EXPECT_EQ(t.table.Slots[0].Hash, 0u);
}

TEST(LangIDHashTable, CountsAndNormAccumulate) {
  Table t(1000);
  for (int i = 0; i < 3; ++i) t.table.FindOrAdd({403683, 1});
  const NgramEntry* found = t.table.FindOrAdd({403683, 0});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Count, 3);
  // Norm holds the sum of squared counts: one entry with count 3 gives 9.
  EXPECT_EQ(t.table.Norm, 9.0f);
}

TEST(LangIDHashTable, LookupOfAnAbsentNgramChangesNothing) {
  Table t(1000);
  t.table.FindOrAdd({403683, 2});
  const NgramEntry* found = t.table.FindOrAdd({111111, 0});
  // A missed lookup returns a free slot, not nullptr; a caller tells the miss by Hash and Count
  // being 0.
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Hash, 0u);
  EXPECT_EQ(found->Count, 0u);
  EXPECT_EQ(t.table.Norm, 4.0f);
  // Looking up hash 0 yields slot 0 itself.
  EXPECT_EQ(t.table.FindOrAdd({0, 0}), &t.table.Slots[0]);
}

TEST(LangIDHashTable, CountsSaturateInsteadOfWrapping) {
  Table t(1000);
  t.table.FindOrAdd({403683, 65535});
  t.table.FindOrAdd({403683, 1});
  // 65535 + 1 and 65535 + 40000 both stay at 65535, and Norm follows the capped count.
  t.table.FindOrAdd({403683, 40000});
  EXPECT_EQ(t.table.FindOrAdd({403683, 0})->Count, 65535);
  EXPECT_EQ(t.table.Norm, 65535.0f * 65535.0f);
}

TEST(LangIDHashTable, NormUpdateIsRoundedOnceFromExactSquares) {
  // 5000 squared is exact in a float; the sum below 2^24 stays exact too,
  // above it each update is one rounding of the exact value.
  Table t(1000);
  t.table.FindOrAdd({1001, 4095});
  // 4095² = 16769025, exact in a float.
  EXPECT_EQ(t.table.Norm, 16769025.0f);
  t.table.FindOrAdd({1001, 1});  // 4096^2 = 2^24
  EXPECT_EQ(t.table.Norm, 16777216.0f);
  t.table.FindOrAdd({2002, 1});  // 2^24 + 1 rounds to 2^24
  EXPECT_EQ(t.table.Norm, 16777216.0f);
}

TEST(LangIDHashTable, GrowByAQuarterKeepsCountsAndNorm) {
  Table t(2000);
  std::map<uint32_t, uint16_t> counts;
  std::mt19937 random(7);
  for (int i = 0; i < 1500; ++i) {
    // Setting the low bit keeps every hash nonzero.
    const auto hash = static_cast<uint32_t>(random() | 1u);
    // Only successful adds are counted, since a full probe sequence returns nullptr.
    if (t.table.FindOrAdd({hash, 1}) != nullptr) ++counts[hash];
  }
  const float norm = t.table.Norm;
  // Each size is the previous one plus a quarter in integer division: 3125 + 781 = 3906 and 3906 +
  // 976 = 4882.
  const std::vector<uint32_t> sizes = {2500, 3125, 3906, 4882};
  for (uint32_t expectedSize : sizes) {
    // 5 is a sentinel: on success Grow leaves the error as it was.
    int32_t error = 5;
    t.table.Grow(&error);
    EXPECT_EQ(error, 5) << "Grow stores nothing on success";
    EXPECT_EQ(t.table.TableSize, expectedSize);
    EXPECT_EQ(t.table.Norm, norm);
    for (const auto& [hash, count] : counts) {
      const NgramEntry* found = t.table.FindOrAdd({hash, 0});
      ASSERT_NE(found, nullptr);
      ASSERT_EQ(found->Count, count);
    }
  }
  // Clear zeroes counts and norm but keeps the grown size.
  t.table.Clear();
  EXPECT_EQ(t.table.TableSize, 4882u);
  EXPECT_EQ(t.table.Norm, 0.0f);
}

// Crowded small tables: re-insertion at the next size can run out of probes.
// Growth must then go on to a larger size instead of dropping the entry.
TEST(LangIDHashTable, GrowthNeverLosesAnEntry) {
  std::mt19937 random(11);
  int grewFurther = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    // Sizes 4 to 63, filled with as many adds as slots from hashes 1 to 5000, so collisions and
    // exhausted probe sequences are common.
    const auto size = static_cast<uint32_t>(4 + random() % 60);
    Table t(size);
    std::map<uint32_t, uint16_t> counts;
    for (uint32_t i = 0; i < size; ++i) {
      const auto hash = static_cast<uint32_t>(1 + random() % 5000);
      if (t.table.FindOrAdd({hash, 1}) != nullptr) ++counts[hash];
    }
    const float norm = t.table.Norm;
    int32_t error = kOk;
    t.table.Grow(&error);
    ASSERT_EQ(error, kOk);
    // Growth is at least a quarter in integer division, for example 4 to 5 or 63 to 78.
    ASSERT_GE(t.table.TableSize, size + size / 4);
    if (t.table.TableSize > size + size / 4) ++grewFurther;
    EXPECT_EQ(t.table.Norm, norm);
    for (const auto& [hash, count] : counts) {
      const NgramEntry* found = t.table.FindOrAdd({hash, 0});
      ASSERT_NE(found, nullptr) << "size " << size << " lost hash " << hash;
      ASSERT_EQ(found->Count, count);
    }
  }
  EXPECT_GT(grewFurther, 0) << "no trial needed a further quarter; the test proves nothing";
}

}  // namespace
}  // namespace corvala
