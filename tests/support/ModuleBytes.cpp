/*
 * Serialises a ModuleFields into module bytes: the header as given, then four 32-bit words, the
 * name padded or cut to 80 bytes, then one 6-byte record per slot. Every integer is written most
 * significant byte first.
 */
#include "ModuleBytes.h"

#include <cstring>

namespace corvala::testing {

namespace {

void Append32(std::string& out, uint32_t value) {
  // Shifts of 24, 16, 8 and 0 write 0x01020304 as the bytes 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void Append16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

}  // namespace

uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::string ModuleBytes(const ModuleFields& fields) {
  std::string out = fields.header;
  Append32(out, static_cast<uint32_t>(fields.moduleWord));
  Append32(out, fields.tableSize);
  Append32(out, fields.normBits);
  Append32(out, static_cast<uint32_t>(fields.languageID));
  // With the default 100-byte header, 16 bytes of words and 80 of name, the two slots of
  // OneTrigramModule add 12 more, giving 208 bytes.
  std::string name = fields.name.substr(0, 80);
  name.resize(80, '\0');
  out += name;
  for (const SlotRecord& slot : fields.slots) {
    Append32(out, slot.hash);
    Append16(out, slot.count);
  }
  return out;
}

ModuleFields OneTrigramModule() {
  ModuleFields fields;
  fields.tableSize = 2;
  fields.normBits = 0x41C80000;  // 25.0f
  fields.languageID = 7;
  fields.name = "Test";
  fields.slots = {{0, 0}, {0x000628E3, 5}};
  return fields;
}

}  // namespace corvala::testing
