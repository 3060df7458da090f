#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "ModuleFormat.h"
#include "NgramTable.h"
#include "corvala/langid.h"
#include "fileclas/FileClass.h"

namespace corvala {

namespace {

constexpr uint32_t kSlotsPerBlock = 1024;

// Reads everything after the file has been opened. Each value is stored as
// soon as it has been read; on failure the caller discards the table.
int32_t ReadModule(FileClassT& file, LangIDHashTableT& table) {
  namespace fmt = module_format;
  unsigned char header[fmt::kHeaderSize];
  if (!file.Read(header, sizeof header)) return LI_ERROR_MODULE_READ;

  int32_t moduleWord = 0;
  if (!file.ReadLong(&moduleWord)) return LI_ERROR_MODULE_READ;
  table.ModuleWord = moduleWord;
  uint32_t tableSize = 0;
  if (!file.ReadULong(&tableSize)) return LI_ERROR_MODULE_READ;
  uint32_t normBits = 0;
  if (!file.ReadULong(&normBits)) return LI_ERROR_MODULE_READ;
  std::memcpy(&table.Norm, &normBits, sizeof normBits);  // a bit pattern, not a number
  // A NaN, infinite or negative norm would make every score meaningless (a
  // NaN or negative norm wins or loses every comparison); zero is a module
  // that scores 0.
  if (!std::isfinite(table.Norm) || table.Norm < 0.0f) return LI_ERROR_MODULE_READ;
  int32_t languageID = 0;
  if (!file.ReadLong(&languageID)) return LI_ERROR_MODULE_READ;
  table.LanguageID = languageID;
  if (!file.Read(table.LanguageName, fmt::kNameSize)) return LI_ERROR_MODULE_READ;

  // A table of 0 or 1 slots cannot be probed (slot 0 is never used).
  if (tableSize < fmt::kMinimumTableSize) return LI_ERROR_MODULE_READ;
  // Check that the file really holds every slot record before allocating for
  // them, so a short or hostile file never costs more than it is long. (A
  // table too large for 32-bit offsets is checked as far as they reach.)
  const uint64_t lastByte = fmt::ModuleSize(tableSize) - 1;
  const auto probeOffset = static_cast<uint32_t>(lastByte < UINT32_MAX ? lastByte : UINT32_MAX);
  unsigned char probe = 0;
  if (!file.Seek(probeOffset) || file.ReadChar(&probe) != 1 || !file.Seek(fmt::kSlotArrayOffset)) {
    return LI_ERROR_MODULE_READ;
  }
  // The slot array must fit the 32-bit size the format was made for.
  if (uint64_t{tableSize} * sizeof(NgramEntry) > UINT32_MAX) return LI_ERROR_NO_MEMORY;

  delete[] table.Slots;
  table.Slots = new (std::nothrow) NgramEntry[tableSize]();
  if (table.Slots == nullptr) return LI_ERROR_NO_MEMORY;
  table.TableSize = tableSize;

  // The slot records are read a block at a time (one typed read per value
  // would cost a call into the stream for each) and decoded here.
  unsigned char block[kSlotsPerBlock * fmt::kSlotRecordSize];
  for (uint32_t first = 0; first < tableSize;) {
    const uint32_t slots = std::min(tableSize - first, kSlotsPerBlock);
    if (!file.Read(block, slots * fmt::kSlotRecordSize)) return LI_ERROR_MODULE_READ;
    for (uint32_t i = 0; i < slots; ++i) {
      const unsigned char* record = block + i * fmt::kSlotRecordSize;
      table.Slots[first + i] = NgramEntry{DecodeULong(record), DecodeShort(record + 4)};
    }
    first += slots;
  }
  return LI_OK;
}

}  // namespace

void LangIDHashTableT::LoadModule(const char* path, int32_t* error) {
  FileClassT* file = new (std::nothrow) FileClassT(path);
  if (file == nullptr) {
    *error = LI_ERROR_NO_MEMORY;
    return;
  }
  // Read-only: modules installed system-wide or on read-only media load too.
  if (!file->Open(kFileModeReadOnly)) {
    *error = LI_ERROR_MODULE_OPEN;
  } else {
    const int32_t result = ReadModule(*file, *this);
    if (result != LI_OK) *error = result;
  }
  file->Close();
  // The object is exactly a FileClassT, whose destructor is deliberately not
  // virtual (subclasses only replace I/O operations).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
  delete file;
#pragma GCC diagnostic pop
}

}  // namespace corvala
