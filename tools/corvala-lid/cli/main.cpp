// corvala-lid: identify the language of texts, and build and check language
// modules.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>

#include "Commands.h"
#include "StandardStreams.h"

namespace {

// Usage errors (unknown options, missing or contradictory arguments).
constexpr int kUsageError = 2;

// What a subcommand wrote to std::cout must have reached standard output:
// a full disk or a closed pipe is a failure, not a success.
int CheckStandardOutput(int status) {
  std::cout.flush();
  bool failed = !std::cout;
  const int error = errno;
  if (::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR) failed = true;
  if (!failed) return status;
  std::cerr << "corvala-lid: cannot write the output: "
            << (corvala::cli::StandardOutputClosed() ? "standard output is closed" : std::strerror(error)) << '\n';
  return status == 0 ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  corvala::cli::GuardStandardDescriptors();
  // The streams are used on their own, never mixed with stdio: unsynchronised
  // they read and write in blocks instead of a character at a time.
  std::ios::sync_with_stdio(false);
  std::cin.tie(nullptr);
  CLI::App app{"Corvala Language Identifier: tells which language a text is written in."};
  app.require_subcommand(1);
  app.set_version_flag("--version", corvala::cli::ToolVersion());
  int status = 0;
  corvala::cli::AddIdentifyCommand(app, status);
  corvala::cli::AddBuildCommand(app, status);
  corvala::cli::AddBuildSetCommand(app, status);
  corvala::cli::AddVerifyCommand(app, status);
  corvala::cli::AddInfoCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);  // help and version are successes
    return CheckStandardOutput(code == 0 ? 0 : kUsageError);
  } catch (const std::exception& e) {
    std::cerr << "corvala-lid: " << e.what() << '\n';
    return CheckStandardOutput(1);
  }
  return CheckStandardOutput(status);
}
