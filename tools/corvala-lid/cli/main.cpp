// corvala-lid: identify the language of texts, and build and check language
// modules.
#include <CLI/CLI.hpp>
#include <iostream>

#include "Commands.h"

int main(int argc, char** argv) {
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
    return app.exit(e);
  } catch (const std::exception& e) {
    std::cerr << "corvala-lid: " << e.what() << '\n';
    return 1;
  }
  return status;
}
