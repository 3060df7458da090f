/*
 * Turns a file's bytes into UTF-8 for the text window. A leading byte-order mark from kMarks picks
 * the converter and is left out of the text; otherwise a file holding zero bytes is refused, valid
 * UTF-8 is copied as is, and anything else is read as Windows-1252. The problem field is set only
 * on refusal, which also leaves utf8 empty.
 */
#include "TextDecoding.h"

#include <array>

#include "CodePageConverter.h"
#include "Utf8.h"

namespace apptext {

namespace {

struct ByteOrderMark {
  std::string_view bytes;
  const char* encoding;
};

// Longest first: the UTF-32LE mark begins with the UTF-16LE one.
constexpr std::array<ByteOrderMark, 5> kMarks{{
    {std::string_view("\xFF\xFE\x00\x00", 4), "UTF-32LE"},
    {std::string_view("\x00\x00\xFE\xFF", 4), "UTF-32BE"},
    {std::string_view("\xEF\xBB\xBF", 3), "UTF-8"},
    {std::string_view("\xFF\xFE", 2), "UTF-16LE"},
    {std::string_view("\xFE\xFF", 2), "UTF-16BE"},
}};

DecodedText Refused(std::string encoding, std::string problem) { return {std::string(), std::move(encoding), std::move(problem)}; }

}  // namespace

DecodedText DecodeTextFile(std::string_view bytes) {
  for (const ByteOrderMark& mark : kMarks) {
    if (bytes.substr(0, mark.bytes.size()) != mark.bytes) continue;
    const std::string_view body = bytes.substr(mark.bytes.size());
    DecodedText decoded{std::string(), mark.encoding, std::string()};
    decoded.utf8.reserve(body.size());
    CodePageConverter converter(mark.encoding);
    // A nonzero return from AppendUtf8 is treated as failure, and the partly converted text is
    // dropped along with it.
    if (converter.AppendUtf8(decoded.utf8, body, CodePageConverter::Undefined::Replace) != 0) {
      return Refused(mark.encoding, std::string("it starts with the mark of ") + mark.encoding +
                                        " text but holds bytes that are not valid " + mark.encoding);
    }
    return decoded;
  }
  // This runs only after the marks are checked, because UTF-16 and UTF-32 text normally holds zero
  // bytes.
  if (bytes.find('\0') != std::string_view::npos) {
    return Refused("", "it holds zero bytes, so it is not a text file (or is text in an encoding without a "
                       "byte-order mark that cannot be told apart)");
  }
  if (corvala::utf8::IsValidUtf8(bytes)) return {std::string(bytes), "UTF-8", std::string()};
  DecodedText decoded{std::string(), "Windows-1252", std::string()};
  // Extra room for growth: each non-ASCII Windows-1252 byte becomes two or three UTF-8 bytes.
  decoded.utf8.reserve(bytes.size() + bytes.size() / 2);
  // The return value is not checked here, so this last branch always returns text.
  CodePageConverter("CP1252").AppendUtf8(decoded.utf8, bytes, CodePageConverter::Undefined::KeepByteValue);
  return decoded;
}

}  // namespace apptext
