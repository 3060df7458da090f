/*
 * Indexes engine positions by code key with a counting sort, so Among reads each wanted key's
 * positions as one contiguous run instead of scanning every opened language.
 */
#include "KeyPositions.h"

#include <algorithm>

namespace corvala::language {

KeyPositions::KeyPositions(const std::vector<uint32_t>& opened) {
  const uint32_t largest = opened.empty() ? 0 : *std::max_element(opened.begin(), opened.end());
  starts_.assign(std::size_t{largest} + 2, 0);
  for (const uint32_t key : opened) ++starts_[key + 1];
  for (std::size_t k = 1; k < starts_.size(); ++k) starts_[k] += starts_[k - 1];
  positions_.resize(opened.size());
  std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
  for (std::size_t position = 0; position < opened.size(); ++position) {
    // Position p holds the language opened (size − 1 − p)th; e.g. keys {5, 2, 5} give key 5
    // positions 0 and 2, and key 2 position 1.
    positions_[next[opened[opened.size() - 1 - position]]++] = static_cast<uint16_t>(position);
  }
}

void KeyPositions::Among(const std::vector<uint32_t>& keys, std::vector<uint16_t>& positions) const {
  positions.clear();
  for (const uint32_t key : keys) {
    if (key + std::size_t{1} >= starts_.size()) continue;  // no opened language has it
    positions.insert(positions.end(), positions_.begin() + starts_[key], positions_.begin() + starts_[key + 1]);
  }
  std::sort(positions.begin(), positions.end());
  // Repeated keys in `keys` would repeat runs.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

}  // namespace corvala::language
