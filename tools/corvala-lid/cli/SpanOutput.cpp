/*
 * Renders the spans and language shares found in a text: as JSON arrays set on an existing object,
 * or as text appended after a result line, either tab-separated on one line or as indented lines.
 */
#include "SpanOutput.h"

#include <cstdio>

namespace corvala::cli {

namespace {

// A share of 0.1234 becomes "12.3%".
std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100.0 * share);
  return text;
}

std::string Score(float score) {
  char text[16];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(score));
  return text;
}

}  // namespace

// Replaces any existing spans and languages keys; scores go out through clScoreDecimal and
// reliable becomes a JSON boolean.
void AddSpansJson(Json& out, const LanguageIdentifier::Spans& found) {
  Json spans = Json::array();
  for (const clSpan& span : found.runs) {
    spans.push_back({{"byte_start", span.byteStart},
                     {"byte_end", span.byteEnd},
                     {"char_start", span.charStart},
                     {"char_end", span.charEnd},
                     {"lang", span.language},
                     {"name", span.name},
                     {"score", clScoreDecimal(span.score)},
                     {"reliable", span.reliable != 0}});
  }
  Json languages = Json::array();
  for (const clLanguageShare& share : found.languages) {
    languages.push_back({{"lang", share.language}, {"name", share.name}, {"share", share.share}});
  }
  out["spans"] = std::move(spans);
  out["languages"] = std::move(languages);
}

// The one-line form is a tab, space-separated lang:start-end runs, a tab, then lang:percent
// shares, as in "\teng:0-12 fra:12-20\teng:60.0% fra:40.0%"; both fields appear even when empty.
// The multi-line form starts each entry with a newline so it can follow the result directly.
std::string SpansText(const LanguageIdentifier::Spans& found, bool oneLine) {
  std::string out;
  if (oneLine) {
    out += '\t';
    for (std::size_t i = 0; i < found.runs.size(); ++i) {
      const clSpan& span = found.runs[i];
      if (i > 0) out += ' ';
      out += std::string(span.language) + ':' + std::to_string(span.charStart) + '-' + std::to_string(span.charEnd);
    }
    out += '\t';
    for (std::size_t i = 0; i < found.languages.size(); ++i) {
      if (i > 0) out += ' ';
      out += std::string(found.languages[i].language) + ':' + Percent(found.languages[i].share);
    }
    return out;
  }
  for (const clSpan& span : found.runs) {
    out += "\n  characters " + std::to_string(span.charStart) + '-' + std::to_string(span.charEnd) + " (bytes " +
           std::to_string(span.byteStart) + '-' + std::to_string(span.byteEnd) + ")\t" + span.language + '\t' +
           span.name + '\t' + Score(span.score) + (span.reliable != 0 ? "\treliable" : "\tunreliable");
  }
  if (!found.languages.empty()) {
    out += "\n  languages:";
    for (const clLanguageShare& share : found.languages) {
      out += ' ' + std::string(share.language) + ' ' + Percent(share.share);
    }
  }
  return out;
}

}  // namespace corvala::cli
