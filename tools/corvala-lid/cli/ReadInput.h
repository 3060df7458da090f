#pragma once

#include <string>

namespace corvala::cli {

// Reads a whole file, or standard input for "-", as bytes.
bool ReadWholeInput(const std::string& path, std::string& text);

}  // namespace corvala::cli
