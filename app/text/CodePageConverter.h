// Conversion of text in a named character set to UTF-8 through the C
// library's iconv converters, so that every code page the platform knows is
// read by the platform's own tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace apptext {

class CodePageConverter {
public:
  // `encoding` is an iconv name ("UTF-16LE", "CP1251", ...).
  explicit CodePageConverter(const std::string& encoding);
  ~CodePageConverter();
  CodePageConverter(const CodePageConverter&) = delete;
  CodePageConverter& operator=(const CodePageConverter&) = delete;

  // False when the platform has no converter for the encoding.
  bool Usable() const;

  // What becomes of a byte that the encoding does not define (or a sequence
  // cut short at the end): its own value as a code point (U+0080-U+009F for
  // the gaps of the Windows code pages, as Windows reads them), or U+FFFD.
  enum class Undefined { KeepByteValue, Replace };

  // Appends the UTF-8 text of `bytes` to `out`; returns how many bytes the
  // encoding did not define.
  std::size_t AppendUtf8(std::string& out, std::string_view bytes, Undefined undefined);

private:
  void* handle_;
};

// The iconv name of a Windows code page number ("CP1251"; "UTF-8" for 65001).
std::string CodePageName(int codePage);

}  // namespace apptext
