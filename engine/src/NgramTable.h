// The engine's one data structure: an open-addressing table of hashed n-gram
// counts with the running sum of squared counts (the norm).
//
// Language modules store a table's slot array as it stands in memory, and
// lookups in a loaded table find an n-gram only where this very hash, first
// slot and probe sequence put it. They are fixed bit for bit.
#pragma once

#include <cstdint>

#include "corvala/langid.h"

namespace corvala {

// Error codes, as stored through the API's error pointer.
inline constexpr int32_t kOk = LI_OK;
inline constexpr int32_t kErrNoMemory = LI_ERROR_NO_MEMORY;

inline constexpr uint32_t kDefaultMaxProbes = 20;
inline constexpr uint32_t kModuleTableInitialSize = 1000;
inline constexpr uint32_t kDocumentTableInitialSize = 2000;
inline constexpr uint16_t kMaxCount = 65535;
inline constexpr int kNameFieldSize = LI_NAME_FIELD_SIZE;

// One slot. Empty when Hash and Count are both 0; slot 0 is never used.
struct NgramEntry {
  uint32_t Hash;
  uint16_t Count;
};
static_assert(sizeof(NgramEntry) == 8, "a slot is 8 bytes in memory");

uint32_t HashNgram(const unsigned char* bytes, uint32_t length);

// HashNgram of exactly three bytes: h stays below 2^24 over three steps, so
// the folded terms are 0 and the hash is b0*4096 + b1*64 + b2 (0 becomes 1).
inline uint32_t HashTrigramBytes(const unsigned char* bytes) {
  const uint32_t h = (uint32_t{bytes[0]} << 12) + (uint32_t{bytes[1]} << 6) + bytes[2];
  return h == 0 ? 1 : h;
}

class LangIDHashTableT {
public:
  // Create: stores 0, or -1 (leaving the table without slots, for the caller
  // to discard) when the slot array cannot be obtained.
  LangIDHashTableT(uint32_t tableSize, int32_t* error);
  ~LangIDHashTableT();  // Destroy: releases the slots; Next is not touched

  LangIDHashTableT(const LangIDHashTableT&) = delete;
  LangIDHashTableT& operator=(const LangIDHashTableT&) = delete;

  // Empties every slot and sets Norm to 0; TableSize stays.
  void Clear();

  // The slot that holds or would hold entry.Hash, adding entry.Count to it
  // (Count 0 only looks up). Null when MaxProbes slots of other n-grams were
  // examined; nothing has changed then. Counts saturate at 65535 and the norm
  // follows the stored counts.
  NgramEntry* FindOrAdd(const NgramEntry& entry);

  // Enlarges the table by a quarter and re-inserts every entry in slot order.
  // Never loses an entry: when one would find no place, the table grows by a
  // further quarter and re-inserts again. Stores -1 and leaves the table
  // exactly as it was when memory cannot be obtained.
  void Grow(int32_t* error);

  // Fills this table from a language module file; see ModuleLoader.cpp.
  void LoadModule(const char* path, int32_t* error);

  NgramEntry* Slots = nullptr;
  uint32_t TableSize = 0;
  int32_t LanguageID = 0;
  int32_t ModuleWord = 0;  // copied from the module and never read (ModuleFormat.h)
  uint32_t MaxProbes = kDefaultMaxProbes;
  float Norm = 0.0f;
  char LanguageName[kNameFieldSize] = {};
  LangIDHashTableT* Next = nullptr;
};

// The norm after a slot's count moves from `before` to `after`: the squares
// are formed exactly and the result is rounded once to a 32-bit float.
inline float UpdatedNorm(float norm, uint32_t before, uint32_t after) {
  const double beforeSquared = static_cast<double>(uint64_t{before} * before);
  const double afterSquared = static_cast<double>(uint64_t{after} * after);
  return static_cast<float>(static_cast<double>(norm) - beforeSquared + afterSquared);
}

// Inline: it runs once per trigram window and once per lookup.
inline NgramEntry* LangIDHashTableT::FindOrAdd(const NgramEntry& entry) {
  const uint32_t hash = entry.Hash;
  const uint32_t amount = entry.Count;
  if (hash == 0 && amount == 0) return &Slots[0];  // an all-empty entry is never stored

  uint32_t s = hash % TableSize;
  if (s == 0) s = 1;
  for (uint32_t k = 0; k < MaxProbes; ++k) {
    NgramEntry& slot = Slots[s];
    if (slot.Hash == hash) {
      if (amount != 0) {
        const uint32_t before = slot.Count;
        const uint32_t sum = before + amount;
        const uint32_t after = sum > kMaxCount ? kMaxCount : sum;
        if (after != before) {
          Norm = UpdatedNorm(Norm, before, after);
          slot.Count = static_cast<uint16_t>(after);
        }
      }
      return &slot;
    }
    if (slot.Hash == 0 && slot.Count == 0) {
      if (amount != 0) {
        slot.Hash = hash;
        slot.Count = static_cast<uint16_t>(amount);
        Norm = UpdatedNorm(Norm, 0, amount);
      }
      return &slot;
    }
    // The step after probe k is k squared, starting with k = 0: the second
    // probe looks at the first slot again. Modules depend on this sequence.
    s = static_cast<uint32_t>((uint64_t{s} + uint64_t{k} * k) % TableSize);
    if (s == 0) s = 1;
  }
  return nullptr;
}

// Division by the table size through a precomputed reciprocal (Lemire's
// fastmod): exact for every 32-bit dividend and divisor.
class FastModulo {
public:
  explicit FastModulo(uint32_t divisor)
      : divisor_(divisor), multiplier_(UINT64_MAX / divisor + 1) {}
  uint32_t operator()(uint32_t value) const {
    const uint64_t low = multiplier_ * value;
    __extension__ using Wide = unsigned __int128;  // a GCC and clang extension
    return static_cast<uint32_t>((static_cast<Wide>(low) * divisor_) >> 64);
  }

private:
  uint32_t divisor_;
  uint64_t multiplier_;
};

// The slot that holds `hash` or the empty slot where it goes, along the
// table's probe sequence from `first`; null when MaxProbes slots of other
// n-grams were examined: where FindOrAdd(hash, 0) looks, for a hash other
// than 0 (an empty slot never holds such a hash). `first` is hash modulo
// the table size, which callers counting many windows form faster.
inline NgramEntry* Probe(NgramEntry* slots, uint32_t size, uint32_t maxProbes, uint32_t first, uint32_t hash) {
  uint32_t s = first == 0 ? 1 : first;
  for (uint32_t k = 0; k < maxProbes; ++k) {
    NgramEntry& slot = slots[s];
    // One branch for both outcomes: whether a window's trigram was seen
    // before is as good as random, and a branch on it would be mispredicted
    // about as often as it is taken.
    // (The smaller of the two is 0 when the slot holds the hash or is empty.)
    const uint32_t other = slot.Hash ^ hash;
    const uint32_t occupied = slot.Hash | slot.Count;
    if ((other < occupied ? other : occupied) == 0) return &slot;
    uint64_t next = uint64_t{s} + uint64_t{k} * k;
    while (next >= size) next -= size;
    s = next == 0 ? 1 : static_cast<uint32_t>(next);
  }
  return nullptr;
}

}  // namespace corvala
