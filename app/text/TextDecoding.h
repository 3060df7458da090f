// Decoding of text files for the text window, without Qt so that it can be
// tested and fuzzed on its own. A byte-order mark names the encoding (UTF-8,
// UTF-16 or UTF-32, either byte order); without one the bytes are UTF-8 when
// they are valid UTF-8, Windows-1252 otherwise. Text that cannot be read
// that way (bytes that break the encoding its mark names, or zero bytes in a
// file without a mark, as in binary files) is refused with a reason rather
// than shown as garbage.
#pragma once

#include <string>
#include <string_view>

namespace apptext {

struct DecodedText {
  std::string utf8;      // the text; empty when refused
  std::string encoding;  // what it was read as ("UTF-16LE", "Windows-1252", ...)
  std::string problem;   // empty on success; otherwise why it was refused
};

DecodedText DecodeTextFile(std::string_view bytes);

}  // namespace apptext
