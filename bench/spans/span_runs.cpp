// Runs the span finder over documents with chosen options, for measuring
// and tuning: reads JSON lines with a "text" field and writes each object
// back with "spans" and "languages" added, as `corvala-lid identify --spans
// --jsonl` does with the default options.
//
// usage: span_runs MODULES_DIR [--all] [--cell N] [--window CELLS] [--switch COST] [--missing F]
//                  < DOCS.jsonl > RUNS.jsonl
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "EngineSpans.h"
#include "Identifier.h"
#include "JsonLine.h"
#include "ModuleCatalog.h"
#include "SpanOutput.h"

int main(int argc, char** argv) {
  using namespace corvala;
  if (argc < 2) {
    std::cerr << "usage: span_runs MODULES_DIR [--all] [--cell N] [--window CELLS] [--switch COST] [--missing F] < DOCS.jsonl\n";
    return 2;
  }
  spans::SpanOptions options;
  bool all = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--all") all = true;
    else if (arg == "--cell" && i + 1 < argc) options.cellCharacters = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--window" && i + 1 < argc) options.cellsPerWindow = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--switch" && i + 1 < argc) options.switchCost = std::strtod(argv[++i], nullptr);
    else if (arg == "--missing" && i + 1 < argc) options.missingFactor = std::strtod(argv[++i], nullptr);
    else {
      std::cerr << "span_runs: unknown argument " << arg << '\n';
      return 2;
    }
  }
  cli::ModuleCatalog catalog(argv[1]);
  cli::Identifier identifier;
  const auto chosen = all ? [&] {
    std::vector<const cli::LanguageEntry*> every;
    for (const auto& entry : catalog.All()) every.push_back(&entry);
    return every;
  }() : catalog.Default();
  for (const cli::LanguageEntry* entry : chosen) {
    if (identifier.Open(entry->file) != LI_OK) {
      std::cerr << "span_runs: cannot open " << entry->file << '\n';
      return 1;
    }
  }
  cli::EngineSpans finder(identifier, catalog);
  for (std::string line; std::getline(std::cin, line);) {
    cli::Json doc = cli::Json::parse(line);
    const std::string text = doc.value("text", "");
    const spans::SpanResult result = spans::FindSpans(finder, text, options);
    doc["lang"] = result.document.lang;
    doc["reliable"] = result.document.reliable;
    cli::AddSpansJson(doc, result);
    std::cout << doc.dump(-1, ' ', false, cli::Json::error_handler_t::replace) << '\n';
  }
  return 0;
}
