#include "NgramTable.h"

#include <cstring>
#include <new>

namespace corvala {

namespace {

NgramEntry* NewEmptySlots(uint64_t count) {
  if (count == 0 || count > UINT32_MAX / sizeof(NgramEntry)) return nullptr;
  return new (std::nothrow) NgramEntry[count]();
}

uint32_t FirstSlot(uint32_t hash, uint32_t tableSize) {
  const uint32_t slot = hash % tableSize;
  return slot == 0 ? 1 : slot;
}

}  // namespace

uint32_t HashNgram(const unsigned char* bytes, uint32_t length) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < length; ++i) {
    h = (h << 6) + (((h >> 24) & 15u) << 3) + (h >> 28) + bytes[i];
  }
  return h == 0 ? 1 : h;
}

float UpdatedNorm(float norm, uint32_t before, uint32_t after) {
  const double beforeSquared = static_cast<double>(uint64_t{before} * before);
  const double afterSquared = static_cast<double>(uint64_t{after} * after);
  return static_cast<float>(static_cast<double>(norm) - beforeSquared + afterSquared);
}

LangIDHashTableT::LangIDHashTableT(uint32_t tableSize, int32_t* error) {
  *error = kOk;
  Slots = NewEmptySlots(tableSize);
  if (Slots == nullptr) {
    *error = kErrNoMemory;
    return;
  }
  TableSize = tableSize;
  Clear();
}

LangIDHashTableT::~LangIDHashTableT() { delete[] Slots; }

void LangIDHashTableT::Clear() {
  if (Slots != nullptr) std::memset(static_cast<void*>(Slots), 0, sizeof(NgramEntry) * TableSize);
  Norm = 0.0f;
}

NgramEntry* LangIDHashTableT::FindOrAdd(const NgramEntry& entry) {
  const uint32_t hash = entry.Hash;
  const uint32_t amount = entry.Count;
  if (hash == 0 && amount == 0) return &Slots[0];  // an all-empty entry is never stored

  uint32_t s = FirstSlot(hash, TableSize);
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

void LangIDHashTableT::Grow(int32_t* error) {
  NgramEntry* const oldSlots = Slots;
  const uint32_t oldSize = TableSize;
  const float oldNorm = Norm;

  uint64_t newSize = oldSize;
  for (;;) {
    newSize += newSize / 4 > 0 ? newSize / 4 : 1;
    NgramEntry* const newSlots = NewEmptySlots(newSize);
    if (newSlots == nullptr) {
      Slots = oldSlots;
      TableSize = oldSize;
      Norm = oldNorm;
      *error = kErrNoMemory;
      return;
    }
    Slots = newSlots;
    TableSize = static_cast<uint32_t>(newSize);

    bool everyEntryPlaced = true;
    for (uint32_t i = 0; i < oldSize && everyEntryPlaced; ++i) {
      // A Count of 0 only looks up, so such an entry is not carried over.
      if (FindOrAdd(oldSlots[i]) == nullptr && oldSlots[i].Count != 0) everyEntryPlaced = false;
    }
    if (everyEntryPlaced) break;
    delete[] newSlots;  // try a further quarter, again from the old array
  }
  Norm = oldNorm;  // the re-insertions added every square a second time
  delete[] oldSlots;
}

}  // namespace corvala
