#include "JsonLine.h"

namespace corvala::cli {

namespace {
// Deeper nesting than any real record, well inside the parser's stack.
constexpr std::size_t kMaxDepth = 512;

bool TooDeep(const std::string& line) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}
}  // namespace

JsonLine ParseJsonLine(const std::string& line, const std::string& field) {
  JsonLine result;
  if (line.find_first_not_of(" \t") == std::string::npos) return result;  // an empty document
  if (TooDeep(line)) {
    result.problem = "JSON nested too deeply";
    return result;
  }
  Json object = Json::parse(line, nullptr, /*allow_exceptions=*/false);
  if (object.is_discarded()) {
    result.problem = "malformed JSON";
    return result;
  }
  if (!object.is_object()) {
    result.problem = "not a JSON object";
    return result;
  }
  result.object = std::move(object);
  result.hasObject = true;
  const auto text = result.object.find(field);
  if (text == result.object.end()) {
    result.problem = "no \"" + field + "\" field";
  } else if (!text->is_string()) {
    result.problem = "the \"" + field + "\" field is not a string";
  } else {
    result.text = text->get<std::string>();
  }
  return result;
}

}  // namespace corvala::cli
