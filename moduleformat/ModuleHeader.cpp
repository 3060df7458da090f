/*
 * Encodes and decodes the 100-byte module header: an eight-byte magic, a big-endian version, four
 * NUL-padded text fields and two big-endian 32-bit counts at fixed offsets. EncodeHeader starts
 * from an all-zero array, which PutText relies on for padding and which leaves bytes 82 to 99
 * zero. DecodeHeader gives nothing without the magic and accepts any version.
 */
#include "ModuleHeader.h"

#include <algorithm>
#include <cstring>

namespace corvala::module_format {

namespace {

constexpr char kMagic[8] = {'C', 'O', 'R', 'V', 'L', 'I', 'D', '\0'};

struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kIso6393{10, 8};
constexpr Field kBcp47{18, 24};
constexpr Field kScript{42, 8};
constexpr Field kBuilder{50, 24};
constexpr std::size_t kVersionOffset = 8;
constexpr std::size_t kTrigramCountOffset = 74;
constexpr std::size_t kTrainingBytesOffset = 78;

// Writes at most size-1 bytes and no terminator; the zeroed array supplies it, so a 30-byte
// builder name keeps its first 23 bytes.
void PutText(unsigned char* bytes, Field field, const std::string& text) {
  // Keep one NUL at the end so every field reads back as a C string.
  const std::size_t length = std::min(text.size(), field.size - 1);
  std::memcpy(bytes + field.offset, text.data(), length);
}

// strnlen bounds the read by the field size, so a field with no NUL yields all its bytes without
// reading into the next field.
std::string GetText(const unsigned char* bytes, Field field) {
  const char* start = reinterpret_cast<const char*>(bytes + field.offset);
  return std::string(start, strnlen(start, field.size));
}

// Most significant byte first: 0x01020304 is stored as 01 02 03 04.
void Put32(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

uint32_t Get32(const unsigned char* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

}  // namespace

std::array<unsigned char, kHeaderSize> EncodeHeader(const ModuleHeader& header) {
  std::array<unsigned char, kHeaderSize> bytes{};
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  bytes[kVersionOffset] = static_cast<unsigned char>(header.formatVersion >> 8);
  bytes[kVersionOffset + 1] = static_cast<unsigned char>(header.formatVersion);
  PutText(bytes.data(), kIso6393, header.iso6393);
  PutText(bytes.data(), kBcp47, header.bcp47);
  PutText(bytes.data(), kScript, header.script);
  PutText(bytes.data(), kBuilder, header.builder);
  Put32(bytes.data() + kTrigramCountOffset, header.trigramCount);
  Put32(bytes.data() + kTrainingBytesOffset, header.trainingBytes);
  return bytes;
}

// Reads bytes 0 through 81 of `bytes`, which must hold at least that many.
std::optional<ModuleHeader> DecodeHeader(const unsigned char* bytes) {
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return std::nullopt;
  ModuleHeader header;
  header.formatVersion = static_cast<uint16_t>((bytes[kVersionOffset] << 8) | bytes[kVersionOffset + 1]);
  header.iso6393 = GetText(bytes, kIso6393);
  header.bcp47 = GetText(bytes, kBcp47);
  header.script = GetText(bytes, kScript);
  header.builder = GetText(bytes, kBuilder);
  header.trigramCount = Get32(bytes + kTrigramCountOffset);
  header.trainingBytes = Get32(bytes + kTrainingBytesOffset);
  return header;
}

}  // namespace corvala::module_format
