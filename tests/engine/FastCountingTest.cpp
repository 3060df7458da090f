// The width-1 counting path (precomputed modulo, integer norm while exact,
// occupied-slot list) leaves the document table exactly as counting through
// FindOrAdd does: same slots, same size, same norm bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "DocumentAnalysis.h"

namespace corvala {
namespace {

uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string RandomText(std::mt19937& random, std::size_t length, unsigned alphabet, unsigned first) {
  std::string text(length, ' ');
  for (char& c : text) c = static_cast<char>(first + random() % alphabet);
  return text;
}

TEST(FastCounting, MatchesFindOrAddBitForBit) {
  std::mt19937 random(99);
  for (int round = 0; round < 60; ++round) {
    int32_t error = kOk;
    LangIDHashTableT plain(kDocumentTableInitialSize, &error);
    LangIDHashTableT fast(kDocumentTableInitialSize, &error);
    OccupiedSlots occupied;
    occupied.complete = true;
    // Several pieces per document, of kinds that exercise every path.
    for (int piece = 0; piece < 4; ++piece) {
      std::string text;
      switch ((round + piece) % 4) {
        case 0: text = RandomText(random, random() % 3000, 4, 'a'); break;        // few trigrams, high counts
        case 1: text = RandomText(random, random() % 40000, 200, 40); break;      // many trigrams: growth
        case 2: text = std::string(random() % 90000, 'z'); break;                 // saturation, norm past 2^24
        default: text = RandomText(random, random() % 500, 256, 0); break;        // any byte, NUL included
      }
      const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
      int32_t plainError = kOk;
      int32_t fastError = kOk;
      AddText(plain, bytes, static_cast<uint32_t>(text.size()), 1, &plainError);
      AddText(fast, bytes, static_cast<uint32_t>(text.size()), 1, &fastError, occupied);
      ASSERT_EQ(plainError, fastError);
      ASSERT_EQ(plain.TableSize, fast.TableSize) << "round " << round;
      ASSERT_EQ(FloatBits(plain.Norm), FloatBits(fast.Norm)) << "round " << round << " piece " << piece;
      for (uint32_t i = 0; i < plain.TableSize; ++i) {
        ASSERT_EQ(plain.Slots[i].Hash, fast.Slots[i].Hash) << "slot " << i << ", round " << round;
        ASSERT_EQ(plain.Slots[i].Count, fast.Slots[i].Count) << "slot " << i << ", round " << round;
      }
    }
    if (occupied.complete) {
      std::vector<uint32_t> expected;
      for (uint32_t i = 0; i < fast.TableSize; ++i) {
        if (fast.Slots[i].Count != 0) expected.push_back(i);
      }
      std::sort(occupied.slots.begin(), occupied.slots.end());
      EXPECT_EQ(occupied.slots, expected);
    }
  }
}

}  // namespace
}  // namespace corvala
