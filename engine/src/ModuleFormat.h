// Layout of a language module (".lid"). Every number is big-endian. The
// 100-byte header is the writer's own; the loader skips it unread.
//
//   offset  size          field
//        0  100           header
//      100  4             ModuleWord (signed)
//      104  4             TableSize (slot records that follow)
//      108  4             Norm, the IEEE single's bit pattern
//      112  4             LanguageID (signed)
//      116  80            LanguageName, NUL-terminated
//      196  6 * TableSize slot records: Hash (4 bytes), Count (2 bytes)
#pragma once

#include <cstdint>

namespace corvala::module_format {

inline constexpr uint32_t kHeaderSize = 100;
inline constexpr uint32_t kNameSize = 80;
inline constexpr uint32_t kSlotArrayOffset = kHeaderSize + 4 * 4 + kNameSize;  // 196
inline constexpr uint32_t kSlotRecordSize = 6;
inline constexpr uint32_t kMinimumTableSize = 2;

// Bytes a module of `tableSize` slots occupies.
inline constexpr uint64_t ModuleSize(uint32_t tableSize) {
  return kSlotArrayOffset + uint64_t{kSlotRecordSize} * tableSize;
}

}  // namespace corvala::module_format
