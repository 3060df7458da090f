#include "CodePageConverter.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "Utf8.h"

namespace apptext {

namespace {

constexpr std::size_t kOutputStep = 1 << 20;
constexpr std::size_t kFlushRoom = 32;  // a held-back character or two, as UTF-8
const auto kNoConverter = reinterpret_cast<iconv_t>(-1);

}  // namespace

CodePageConverter::CodePageConverter(const std::string& encoding)
    : handle_(iconv_open("UTF-8", encoding.c_str())) {}

CodePageConverter::~CodePageConverter() {
  if (Usable()) iconv_close(static_cast<iconv_t>(handle_));
}

bool CodePageConverter::Usable() const { return static_cast<iconv_t>(handle_) != kNoConverter; }

std::size_t CodePageConverter::AppendUtf8(std::string& out, std::string_view bytes, Undefined undefined) {
  if (!Usable()) return bytes.size();
  auto* cd = static_cast<iconv_t>(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each piece
  char* in = const_cast<char*>(bytes.data());     // iconv's signature; the input is only read
  std::size_t inLeft = bytes.size();
  std::size_t undefinedBytes = 0;
  // Some converters (CP1255, CP1258) hold back a letter that a following
  // accent might combine with; it is written out before anything else is.
  auto flush = [cd, &out] {
    char held[kFlushRoom];
    char* heldPtr = held;
    std::size_t heldLeft = sizeof held;
    iconv(cd, nullptr, nullptr, &heldPtr, &heldLeft);
    out.append(held, static_cast<std::size_t>(heldPtr - held));
  };
  while (inLeft > 0) {
    const std::size_t written = out.size();
    // Four output bytes per input byte hold any character as UTF-8; large
    // inputs go in steps, so the output never overshoots by much.
    out.resize(written + std::min(kOutputStep, inLeft * 4 + kFlushRoom));
    char* outPtr = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.resize(out.size() - outLeft);
    if (result != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // EILSEQ or EINVAL: one byte the encoding does not define, or a sequence
    // the input ends in the middle of.
    flush();
    const auto byte = static_cast<unsigned char>(*in);
    corvala::utf8::AppendUtf8(out, undefined == Undefined::KeepByteValue ? char32_t{byte} : char32_t{0xFFFD});
    ++in;
    --inLeft;
    ++undefinedBytes;
  }
  flush();
  return undefinedBytes;
}

std::string CodePageName(int codePage) {
  switch (codePage) {
    case 65001: return "UTF-8";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    default: return "CP" + std::to_string(codePage);
  }
}

}  // namespace apptext
