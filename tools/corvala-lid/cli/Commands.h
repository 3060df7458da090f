// The subcommands of corvala-lid. Each Add... function registers one on the
// application; when it runs, its callback stores the exit status in `status`
// (only main exits).
#pragma once

#include <CLI/CLI.hpp>

namespace corvala::cli {

void AddIdentifyCommand(CLI::App& app, int& status);
void AddBuildCommand(CLI::App& app, int& status);
void AddBuildSetCommand(CLI::App& app, int& status);
void AddVerifyCommand(CLI::App& app, int& status);
void AddInfoCommand(CLI::App& app, int& status);

// "corvala-lid X.Y.Z", recorded in the headers of the modules it builds.
const char* ToolVersion();

}  // namespace corvala::cli
