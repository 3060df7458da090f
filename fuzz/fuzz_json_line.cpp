// Any bytes as one line of a JSON-lines stream, read as corvala-lid reads it.
// A line that reads as an object must end in the closing brace the tool's
// fields are spliced in before.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "JsonLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static corvala::cli::JsonLineReader reader("text", {"lang", "name", "score", "reliable", "error"});
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const corvala::cli::JsonLine parsed = reader.Read(line);
  if (parsed.closingBrace != std::string::npos && (parsed.closingBrace >= size || line[parsed.closingBrace] != '}')) {
    std::abort();
  }
  fuzzing::Consume(parsed.text.data(), parsed.text.size());
  return 0;
}
