/*
 * Joins the tool name and CORVALA_VERSION at compile time for --version.
 */
#include "Commands.h"

namespace corvala::cli {

const char* ToolVersion() { return "corvala-lid " CORVALA_VERSION; }

}  // namespace corvala::cli
