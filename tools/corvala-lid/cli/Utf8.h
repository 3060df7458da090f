// The little UTF-8 handling the tool needs: validation with repair, and
// counting characters. (Hand-written: a few lines, where a library would
// add a dependency for nothing more.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvala::cli {

// True when `text` is valid UTF-8. Otherwise `repaired` receives the text
// with every invalid sequence replaced by U+FFFD.
bool ValidateUtf8(std::string_view text, std::string& repaired);

// Code points in valid UTF-8 text.
std::size_t CountCharacters(std::string_view text);

}  // namespace corvala::cli
