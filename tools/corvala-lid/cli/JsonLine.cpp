/*
 * Reads one JSON-lines record with the simdjson on-demand parser: it pulls out a single string
 * field, notes the first field that clashes with the tool's own, and finds where new fields can go
 * before the closing brace. Read skips blank lines and calls Parse. On a UTF-8 error it parses a
 * repaired copy instead and adds a warning. A text field with a bad escape is decoded again from
 * its raw token by DecodeJsonStringLeniently. AppendJsonString goes the other way, escaping text
 * for output.
 */
#include "JsonLine.h"

#include <algorithm>

#include "Utf8.h"

namespace corvala::cli {

namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at raw[at], or -1.
long Hex4(std::string_view raw, std::size_t at) {
  if (at + 4 > raw.size()) return -1;
  long value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const int digit = HexValue(raw[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::string DecodeJsonStringLeniently(std::string_view raw) {
  std::string text;
  for (std::size_t i = 1; i < raw.size() && raw[i] != '"'; ++i) {
    if (raw[i] != '\\') {
      text.push_back(raw[i]);
      continue;
    }
    if (++i == raw.size()) break;
    switch (raw[i]) {
      case '"': case '\\': case '/': text.push_back(raw[i]); break;
      case 'b': text.push_back('\b'); break;
      case 'f': text.push_back('\f'); break;
      case 'n': text.push_back('\n'); break;
      case 'r': text.push_back('\r'); break;
      case 't': text.push_back('\t'); break;
      case 'u': {
        long unit = Hex4(raw, i + 1);
        if (unit < 0) {
          utf8::AppendUtf8(text, 0xFFFD);
          break;
        }
        i += 4;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
          const long low = Hex4(raw, i + 3);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        utf8::AppendUtf8(text, static_cast<char32_t>(unit));  // a lone surrogate becomes U+FFFD
        break;
      }
      default: utf8::AppendUtf8(text, 0xFFFD);
    }
  }
  return text;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      out.append("\\u00");
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  out.push_back('"');
}

simdjson::error_code JsonLineReader::Parse(std::string_view json, JsonLine& result) {
  using namespace simdjson;
  // simdjson needs SIMDJSON_PADDING readable bytes past the document; reserving before assigning
  // makes the capacity handed to iterate cover that padding, and padded_ is reused from line to
  // line.
  padded_.reserve(json.size() + SIMDJSON_PADDING);
  padded_.assign(json);
  ondemand::document document;
  if (const error_code error = parser_.iterate(padded_.data(), padded_.size(), padded_.capacity()).get(document)) {
    return error;
  }
  ondemand::object object;
  if (const error_code error = document.get_object().get(object)) return error;
  std::size_t fields = 0;
  bool found = false;
  for (auto member : object) {
    ondemand::field field;
    if (const error_code error = std::move(member).get(field)) return error;
    std::string_view key;
    if (const error_code error = field.unescaped_key().get(key)) return error;
    ++fields;
    // Every key is checked, not only the text field, and only the first clash is kept.
    if (result.clash.empty() && std::find(added_.begin(), added_.end(), key) != added_.end()) {
      result.clash = key;
    }
    // Only the first occurrence of the chosen field is read; later duplicates are skipped.
    if (found || key != field_) continue;
    found = true;
    ondemand::value value = field.value();
    // The raw token is taken before get_string so the lenient decoder can read it again if
    // unescaping fails.
    const std::string_view raw = value.raw_json_token();
    std::string_view text;
    const error_code error = value.get_string().get(text);
    if (error == SUCCESS) {
      result.text.assign(text);
    } else if (error == STRING_ERROR) {
      result.text = DecodeJsonStringLeniently(raw);
      result.warning = "the \"" + field_ + "\" field holds an invalid escape, read as U+FFFD";
    } else if (error == INCORRECT_TYPE) {
      result.problem = "the \"" + field_ + "\" field is not a string";
    } else {
      return error;
    }
  }
  // Anything after the object: the document still has a current location.
  const char* trailing = nullptr;
  // A location still available after the object means bytes follow it, so the line is rejected as
  // trailing content.
  if (document.current_location().get(trailing) == SUCCESS) return TRAILING_CONTENT;
  if (!found && result.problem.empty()) result.problem = "no \"" + field_ + "\" field";
  result.emptyObject = fields == 0;
  return SUCCESS;
}

JsonLine JsonLineReader::Read(std::string_view line) {
  JsonLine result;
  // last marks the final non-space byte and is reused below for the closing brace offset.
  const auto last = std::find_if(line.rbegin(), line.rend(), [](char c) { return !IsJsonSpace(c); });
  if (last == line.rend()) return result;  // a blank line: an empty document
  simdjson::error_code error = Parse(line, result);
  // The partial result is discarded and the repaired copy parsed afresh; closingBrace is still
  // measured on the original line.
  if (error == simdjson::UTF8_ERROR) {
    // Read the text from a repaired copy; the line itself goes out as it came.
    std::string repaired;
    utf8::ValidateUtf8(line, repaired);
    result = JsonLine{};
    error = Parse(repaired, result);
    if (error == simdjson::SUCCESS) {
      result.warning = result.warning.empty() ? "invalid UTF-8; undecodable bytes read as U+FFFD"
                                              : "invalid UTF-8 and " + result.warning;
    }
  }
  if (error == simdjson::SUCCESS) {
    // Set only when the last non-space byte is '}': for {"a":1} followed by two spaces, rend -
    // last is 7, so the offset is 6.
    if (*last == '}') result.closingBrace = static_cast<std::size_t>(line.rend() - last) - 1;
    return result;
  }
  // Any other failure returns a fresh result holding only a problem, so no text, warning or brace
  // offset from the failed parse survives.
  JsonLine unreadable;
  unreadable.problem = error == simdjson::INCORRECT_TYPE ? "not a JSON object"
                       : error == simdjson::DEPTH_ERROR  ? "JSON nested too deeply"
                                                         : "malformed JSON";
  return unreadable;
}

}  // namespace corvala::cli
