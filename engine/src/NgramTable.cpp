/*
 * Creates, clears and enlarges the hashed n-gram tables and computes the n-gram hash. Grow builds
 * each larger slot array by re-inserting the old entries through FindOrAdd, so they land where a
 * later lookup will probe.
 */
#include "NgramTable.h"

#include <cstring>
#include <new>

namespace corvala {

namespace {

NgramEntry* NewEmptySlots(uint64_t count) {
  // A count of 0 fails too, so the constructor reports no memory for size 0; the cap keeps the
  // array's bytes within 32 bits.
  if (count == 0 || count > UINT32_MAX / sizeof(NgramEntry)) return nullptr;
  return new (std::nothrow) NgramEntry[count]();
}

}  // namespace

uint32_t HashNgram(const unsigned char* bytes, uint32_t length) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < length; ++i) {
    h = (h << 6) + (((h >> 24) & 15u) << 3) + (h >> 28) + bytes[i];
  }
  // Hash 0 with count 0 marks an empty slot, so 0 is mapped to 1.
  return h == 0 ? 1 : h;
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

void LangIDHashTableT::Grow(int32_t* error) {
  NgramEntry* const oldSlots = Slots;
  const uint32_t oldSize = TableSize;
  const float oldNorm = Norm;

  uint64_t newSize = oldSize;
  for (;;) {
    // A quarter more each round: 1000 becomes 1250; sizes under 4 grow by 1.
    newSize += newSize / 4 > 0 ? newSize / 4 : 1;
    NgramEntry* const newSlots = NewEmptySlots(newSize);
    if (newSlots == nullptr) {
      // Slots still points at the array freed in the previous round, so the old state must be put
      // back.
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
