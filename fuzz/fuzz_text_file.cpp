// Any bytes as a text file opened into the application's text window: the
// RTF reader and the plain-text decoding.
#include <string_view>

#include "FuzzSupport.h"
#include "text/RtfReader.h"
#include "text/TextDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const apptext::RtfRun& run : apptext::ReadRtf(bytes)) fuzzing::Consume(run.text.data(), run.text.size());
  const apptext::DecodedText decoded = apptext::DecodeTextFile(bytes);
  fuzzing::Consume(decoded.utf8.data(), decoded.utf8.size());
  return 0;
}
