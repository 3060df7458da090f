// The 100-byte header this project writes at the start of every module
// (ModuleFormat.h has the rest of the layout). The engine skips it; the
// builder, the inspector and the language catalog read it to tell what a
// module is.
//
//   offset size  field
//        0    8  magic "CORVLID\0"
//        8    2  format version (big-endian), 1
//       10    8  ISO 639-3 code, NUL-padded
//       18   24  BCP-47 tag, NUL-padded
//       42    8  ISO 15924 script code, NUL-padded
//       50   24  builder name and version, NUL-padded
//       74    4  trigrams stored (big-endian)
//       78    4  training text bytes (big-endian, saturating)
//       82   18  zero
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ModuleFormat.h"

namespace corvala::module_format {

inline constexpr uint16_t kHeaderFormatVersion = 1;

struct ModuleHeader {
  uint16_t formatVersion = kHeaderFormatVersion;
  std::string iso6393;
  std::string bcp47;
  std::string script;
  std::string builder;
  uint32_t trigramCount = 0;
  uint32_t trainingBytes = 0;
};

std::array<unsigned char, kHeaderSize> EncodeHeader(const ModuleHeader& header);

// Nothing when the bytes do not start with this project's magic (modules
// from elsewhere may hold anything there).
std::optional<ModuleHeader> DecodeHeader(const unsigned char* bytes);

}  // namespace corvala::module_format
