// Random language tables for the tests that compare the index's rankings
// with plain ones.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "NgramTable.h"

namespace corvala {

// A number below `bound`.
inline unsigned Below(std::mt19937& random, unsigned bound) { return static_cast<unsigned>(random() % bound); }

// A table of the trigrams of `text`: each occurrence counts 1, or, in about
// one table of four, a random count up to the 16-bit limit.
inline std::unique_ptr<LangIDHashTableT> TableOfText(std::mt19937& random, const std::string& text) {
  int32_t error = kOk;
  auto table = std::make_unique<LangIDHashTableT>(kModuleTableInitialSize, &error);
  const bool largeCounts = Below(random, 4) == 0;
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + i);
    const NgramEntry entry{HashTrigramBytes(bytes), static_cast<uint16_t>(largeCounts ? 1 + Below(random, 65535) : 1)};
    while (table->FindOrAdd(entry) == nullptr) table->Grow(&error);
  }
  return table;
}

}  // namespace corvala
