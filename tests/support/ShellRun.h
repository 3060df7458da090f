// Runs a shell command the way a user would, with a given standard input,
// and keeps what it wrote: for driving the real executables.
#pragma once

#include <string>
#include <vector>

namespace corvala::testing {

struct ShellResult {
  int status;  // the exit status, or -1 when the command was killed
  std::string out;
  std::string err;
  std::vector<std::string> lines;  // `out` cut at line breaks
};

// Runs `command` with `sh -c`, its standard input a file holding `input`.
// In the command, "$D" is a scratch folder (removed afterwards) that holds
// that file as "$D/in". Standard output and error are kept unless the command
// redirects them itself.
ShellResult RunShell(const std::string& command, const std::string& input = "");

}  // namespace corvala::testing
