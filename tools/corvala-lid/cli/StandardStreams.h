// Standard input and output as the filter sees them: a closed descriptor is
// remembered and its number held by /dev/null, so that no file the tool opens
// later takes its place and receives the output or feeds the input.
#pragma once

namespace corvala::cli {

// Call once, before anything is opened.
void GuardStandardDescriptors();

bool StandardInputClosed();
bool StandardOutputClosed();

}  // namespace corvala::cli
