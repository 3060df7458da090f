// How `identify --spans` writes a text's runs and language shares.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "corvala/language.hpp"

namespace corvala::cli {

// ordered_json keeps the fields in the order they are added.
using Json = nlohmann::ordered_json;

// Adds "spans" (each run's byte and character range, language, name, score,
// reliable) and "languages" (each language's share of the characters).
void AddSpansJson(Json& out, const LanguageIdentifier::Spans& found);

// Files: one indented line per run and one line of shares, each line
// starting with a newline. Lines: two tab-separated fields on the same line,
// the runs as lang:start-end (characters) and the shares as lang:percent.
std::string SpansText(const LanguageIdentifier::Spans& found, bool oneLine);

}  // namespace corvala::cli
