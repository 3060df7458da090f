/*
 * Loads a whole file or standard input into a string; only a failed open or a bad stream returns
 * false, and reaching the end is not an error.
 */
#include "ReadInput.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace corvala::cli {

bool ReadWholeInput(const std::string& path, std::string& text) {
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), {});
    return !std::cin.bad();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

}  // namespace corvala::cli
