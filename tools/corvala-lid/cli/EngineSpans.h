// The span finder over the tool's identifier: cells are ranked by the
// engine, runs are judged by the same rules as whole documents.
#pragma once

#include "Identifier.h"
#include "ModuleCatalog.h"
#include "SpanFinder.h"

namespace corvala::cli {

class EngineSpans : public spans::SpanIdentifier {
public:
  EngineSpans(Identifier& identifier, const ModuleCatalog& catalog) : identifier_(identifier), catalog_(catalog) {}
  spans::Ranking Rank(std::string_view text) override;
  spans::Answer Identify(std::string_view text) override;

private:
  Identifier& identifier_;
  const ModuleCatalog& catalog_;
};

}  // namespace corvala::cli
