// Builds the bytes of a language module field by field, big-endian, so that
// tests state exactly what a file holds (including broken files).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvala::testing {

struct SlotRecord {
  uint32_t hash;
  uint16_t count;
};

struct ModuleFields {
  std::string header = std::string(100, '\0');
  int32_t moduleWord = 0;
  uint32_t tableSize = 0;
  uint32_t normBits = 0;
  int32_t languageID = 0;
  std::string name;  // padded with NULs (or cut) to 80 bytes
  std::vector<SlotRecord> slots;
};

std::string ModuleBytes(const ModuleFields& fields);

// The smallest real module: one trigram, "abc" seen 5 times,
// 2 slots, norm 25, identifier 7, name "Test"; 208 bytes.
ModuleFields OneTrigramModule();

uint32_t FloatBits(float value);

}  // namespace corvala::testing
