// Layout of a language module (".lid"). Every number is big-endian. The
// 100-byte header is the writer's own; the loader skips it unread.
//
//   offset  size          field
//        0  100           header
//      100  4             ModuleWord (signed; see below)
//      104  4             TableSize (slot records that follow)
//      108  4             Norm, the IEEE single's bit pattern
//      112  4             LanguageID (signed)
//      116  80            LanguageName, NUL-terminated
//      196  6 * TableSize slot records: Hash (4 bytes), Count (2 bytes)
//
// ModuleWord is a 32-bit value the file format reserves for its writer. The
// engine copies it into the loaded table and never reads it; the builder
// writes 0 and the inspector shows it.
#pragma once

#include <cstdint>

#include "corvala/langid.h"

namespace corvala::module_format {

inline constexpr uint32_t kHeaderSize = 100;
inline constexpr uint32_t kNameSize = LI_NAME_FIELD_SIZE;
inline constexpr uint32_t kModuleWordOffset = kHeaderSize;
inline constexpr uint32_t kTableSizeOffset = kHeaderSize + 4;
inline constexpr uint32_t kNormOffset = kHeaderSize + 8;
inline constexpr uint32_t kLanguageIdOffset = kHeaderSize + 12;
inline constexpr uint32_t kNameOffset = kHeaderSize + 16;
inline constexpr uint32_t kSlotArrayOffset = kNameOffset + kNameSize;  // 196
inline constexpr uint32_t kSlotRecordSize = 6;
inline constexpr uint32_t kMinimumTableSize = 2;

// Bytes a module of `tableSize` slots occupies.
inline constexpr uint64_t ModuleSize(uint32_t tableSize) {
  return kSlotArrayOffset + uint64_t{kSlotRecordSize} * tableSize;
}

}  // namespace corvala::module_format
