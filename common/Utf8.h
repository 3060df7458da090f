// The little UTF-8 handling the tools and the application need: validation
// with repair, counting characters, encoding one character. (Hand-written: a
// few lines, where a library would add a dependency for nothing more.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvala::utf8 {

// True when `text` is valid UTF-8. Otherwise `repaired` receives the text
// with every invalid sequence replaced by U+FFFD.
bool ValidateUtf8(std::string_view text, std::string& repaired);

bool IsValidUtf8(std::string_view text);

// Appends one character; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t character);

// Code points in valid UTF-8 text.
std::size_t CountCharacters(std::string_view text);

}  // namespace corvala::utf8
