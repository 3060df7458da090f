// Reads one line of a JSON-lines stream: the text in the chosen field, where
// the tool's own fields go in, and what is wrong with the line. Only the
// object's structure and its text field are read; every other value is left
// as its bytes, to be passed through untouched.
#pragma once

#include <simdjson.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvala::cli {

struct JsonLine {
  std::string text;       // the field's text
  std::string problem;    // why the line cannot be identified ("" when it can)
  std::string warning;    // what was replaced to read the text (invalid UTF-8, a bad escape)
  // Where the tool's fields go: the offset of the object's closing brace in
  // the line; npos for a blank line or one that is not an object.
  std::size_t closingBrace = std::string::npos;
  bool emptyObject = false;
  std::string clash;      // a field the line already has that the tool would add
};

class JsonLineReader {
public:
  // `added`: the names of the fields the tool adds, which the line must not
  // hold already.
  JsonLineReader(std::string field, std::vector<std::string> added)
      : field_(std::move(field)), added_(std::move(added)) {}

  JsonLine Read(std::string_view line);

private:
  // Parses `json` (copied into a padded buffer) into `result`; returns the
  // parser's error code.
  simdjson::error_code Parse(std::string_view json, JsonLine& result);

  std::string field_;
  std::vector<std::string> added_;
  simdjson::ondemand::parser parser_;
  std::string padded_;
};

// Decodes the JSON string that starts at raw[0] (the opening quote), putting
// U+FFFD for each escape that names no character (a lone surrogate, an
// unknown escape letter).
std::string DecodeJsonStringLeniently(std::string_view raw);

// Appends `text` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace corvala::cli
