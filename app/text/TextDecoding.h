// Decoding of text files for the text window, without Qt so that it can be
// fuzzed on its own: UTF-8 when the bytes are valid UTF-8 (a byte-order mark
// is dropped), Windows-1252 otherwise.
#pragma once

#include <string>
#include <string_view>

namespace apptext {

// The Unicode character of one Windows-1252 byte.
char32_t Windows1252ToUnicode(unsigned char byte);

// The file's text as UTF-8.
std::string DecodeTextFile(std::string_view bytes);

}  // namespace apptext
