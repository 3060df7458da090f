// Where the languages of given code keys sit in the engine's list: the span
// finder ranks a text's fine cells among the languages of a few keys (the
// variants of a language share its key), and asks for their positions once
// for every coarse cell it cuts.
#pragma once

#include <cstdint>
#include <vector>

namespace corvala::language {

class KeyPositions {
public:
  // `opened`: each opened language's key, in the order the languages were
  // opened; the engine holds the last one opened at position 0.
  explicit KeyPositions(const std::vector<uint32_t>& opened);

  // The positions of the languages whose keys are among `keys`, each once,
  // increasing, into `positions`.
  void Among(const std::vector<uint32_t>& keys, std::vector<uint16_t>& positions) const;

private:
  // The positions of key k: positions_[starts_[k]] up to positions_[starts_[k + 1]].
  std::vector<uint32_t> starts_;
  std::vector<uint16_t> positions_;
};

}  // namespace corvala::language
