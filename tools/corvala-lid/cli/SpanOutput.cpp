#include "SpanOutput.h"

#include <cstdio>

namespace corvala::cli {

namespace {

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

void AddSpansJson(Json& out, const spans::SpanResult& result) {
  Json spans = Json::array();
  for (const spans::Span& span : result.spans) {
    spans.push_back({{"byte_start", span.byteBegin},
                     {"byte_end", span.byteEnd},
                     {"char_start", span.charBegin},
                     {"char_end", span.charEnd},
                     {"lang", span.answer.lang},
                     {"name", span.answer.name},
                     {"score", JsonScore(span.answer.score)},
                     {"reliable", span.answer.reliable}});
  }
  Json languages = Json::array();
  for (const spans::LanguageShare& share : result.languages) {
    languages.push_back({{"lang", share.lang}, {"name", share.name}, {"share", share.share}});
  }
  out["spans"] = std::move(spans);
  out["languages"] = std::move(languages);
}

std::string SpansText(const spans::SpanResult& result, bool oneLine) {
  std::string out;
  if (oneLine) {
    out += '\t';
    for (std::size_t i = 0; i < result.spans.size(); ++i) {
      const spans::Span& span = result.spans[i];
      if (i > 0) out += ' ';
      out += span.answer.lang + ':' + std::to_string(span.charBegin) + '-' + std::to_string(span.charEnd);
    }
    out += '\t';
    for (std::size_t i = 0; i < result.languages.size(); ++i) {
      if (i > 0) out += ' ';
      out += result.languages[i].lang + ':' + Percent(result.languages[i].share);
    }
    return out;
  }
  for (const spans::Span& span : result.spans) {
    out += "\n  characters " + std::to_string(span.charBegin) + '-' + std::to_string(span.charEnd) + " (bytes " +
           std::to_string(span.byteBegin) + '-' + std::to_string(span.byteEnd) + ")\t" + span.answer.lang + '\t' +
           span.answer.name + '\t' + Score(span.answer.score) +
           (span.answer.reliable ? "\treliable" : "\tunreliable");
  }
  if (!result.languages.empty()) {
    out += "\n  languages:";
    for (const spans::LanguageShare& share : result.languages) out += ' ' + share.lang + ' ' + Percent(share.share);
  }
  return out;
}

}  // namespace corvala::cli
