/*
 * Runs a command through sh inside a fresh temporary directory. The input is written to a file and
 * redirected as standard input, and standard output and error go to files that are read back after
 * std::system returns. The directory is removed when RunShell returns.
 */
#include "ShellRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "TempDirectory.h"

namespace corvala::testing {

namespace {

// `text` as one single-quoted shell word.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote becomes '\'' (close the quote, an escaped quote, reopen it), so it's is
  // written as 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

ShellResult RunShell(const std::string& command, const std::string& input) {
  TempDirectory dir;
  WriteFile(dir.File("in"), input);
  const std::string shell = "D=" + Quoted(dir.Path()) + " sh -c " + Quoted(command) + " < " + dir.File("in") +
                            " > " + dir.File("out") + " 2> " + dir.File("err");
  const int raw = std::system(shell.c_str());
  // status is -1 when WIFEXITED is false, for instance when the shell was ended by a signal.
  ShellResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(dir.File("out")), ReadFile(dir.File("err")), {}};
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  return result;
}

}  // namespace corvala::testing
