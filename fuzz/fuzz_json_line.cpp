// Any bytes as one line of a JSON-lines stream, read as corvala-lid reads it
// and written back as it writes the answer.
#include <string>

#include "FuzzSupport.h"
#include "JsonLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  corvala::cli::JsonLine parsed = corvala::cli::ParseJsonLine(line, "text");
  corvala::cli::Json out = parsed.hasObject ? std::move(parsed.object) : corvala::cli::Json::object();
  out["lang"] = "und";
  const std::string written = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  fuzzing::Consume(written.data(), written.size());
  fuzzing::Consume(parsed.text.data(), parsed.text.size());
  return 0;
}
