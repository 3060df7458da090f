// The positions of the languages of given code keys: the engine holds the
// language opened last at position 0, variants of a language share its key,
// and keys that no opened language has are passed over. Against a plain
// pass over every position, on random sets too.
#include "KeyPositions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace corvala::language {
namespace {

std::vector<uint16_t> Among(const std::vector<uint32_t>& opened, const std::vector<uint32_t>& keys) {
  std::vector<uint16_t> positions = {99};  // replaced, not added to
  KeyPositions(opened).Among(keys, positions);
  return positions;
}

// Every position in turn, its key looked for among `keys`.
std::vector<uint16_t> PlainAmong(const std::vector<uint32_t>& opened, const std::vector<uint32_t>& keys) {
  std::vector<uint16_t> positions;
  for (std::size_t position = 0; position < opened.size(); ++position) {
    const uint32_t key = opened[opened.size() - 1 - position];
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) positions.push_back(static_cast<uint16_t>(position));
  }
  return positions;
}

TEST(KeyPositions, PositionsOfTheKeysLanguages) {
  const struct {
    std::vector<uint32_t> opened;
    std::vector<uint32_t> keys;
    std::vector<uint16_t> positions;
  } kCases[] = {
      {{}, {0, 3}, {}},
      {{4, 1, 7}, {}, {}},
      {{4, 1, 7}, {4}, {2}},                     // opened first: last position
      {{4, 1, 7}, {7, 4}, {0, 2}},               // increasing, whatever the keys' order
      {{5, 3, 5, 7}, {5}, {1, 3}},               // variants sharing a key
      {{5, 3, 5, 7}, {5, 5, 3}, {1, 2, 3}},      // a key asked twice: each position once
      {{2, 0}, {1, 9, UINT32_MAX}, {}},          // keys that no opened language has
      {{0, 0, 0}, {0}, {0, 1, 2}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Among(c.opened, c.keys), c.positions);
}

TEST(KeyPositions, AsAPassOverEveryPosition) {
  std::mt19937 random(5);
  for (int round = 0; round < 500; ++round) {
    std::vector<uint32_t> opened(random() % 130);
    const auto below = [&random](uint32_t bound) { return static_cast<uint32_t>(random() % bound); };
    const uint32_t keyRange = 1 + below(150);
    for (uint32_t& key : opened) key = below(keyRange);
    std::vector<uint32_t> keys(below(12));
    for (uint32_t& key : keys) key = below(keyRange + 5);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(Among(opened, keys), PlainAmong(opened, keys)) << "round " << round;
  }
}

}  // namespace
}  // namespace corvala::language
