// Reads one line of a JSON-lines stream: the object, and the text in the
// chosen field, or what is wrong with the line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace corvala::cli {

// ordered_json keeps the input object's keys in their order.
using Json = nlohmann::ordered_json;

struct JsonLine {
  Json object;            // the input object (empty for a blank or broken line)
  bool hasObject = false;
  std::string text;       // the field's text
  std::string problem;    // "" when the line is usable; a blank line is an empty document
};

JsonLine ParseJsonLine(const std::string& line, const std::string& field);

}  // namespace corvala::cli
