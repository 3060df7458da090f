// `verify` and `info`: read modules back through the engine's own loader.
#include <iomanip>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "ModuleInspector.h"

namespace corvala::cli {

namespace {

// Checks every path even after a failure, printing one line per problem; returns 1 if any module
// had a problem, else 0.
int RunVerify(const std::vector<std::string>& paths) {
  int status = 0;
  for (const std::string& path : paths) {
    const builder::ModuleReport report = builder::InspectModule(path);
    const std::vector<std::string> problems = builder::VerificationProblems(report);
    if (problems.empty()) {
      std::cout << path << ": ok (" << report.trigrams << " trigrams)\n";
      continue;
    }
    status = 1;
    for (const std::string& problem : problems) std::cout << path << ": " << problem << '\n';
  }
  return status;
}

// A load error prints only the error's name for that module, sets the status to 1 and moves on to
// the next path.
int RunInfo(const std::vector<std::string>& paths) {
  int status = 0;
  for (const std::string& path : paths) {
    const builder::ModuleReport r = builder::InspectModule(path);
    std::cout << path << '\n';
    if (r.loadError != 0) {
      std::cout << "  error:        " << clErrorName(r.loadError) << '\n';
      status = 1;
      continue;
    }
    std::cout << "  name:         " << r.name << '\n'
              << "  identifier:   " << r.languageID << '\n';
    // A module without a header still gets its name, identifier and table lines.
    if (r.header) {
      std::cout << "  ISO 639-3:    " << r.header->iso6393 << '\n'
                << "  BCP-47:       " << r.header->bcp47 << '\n'
                << "  script:       " << r.header->script << '\n'
                << "  built by:     " << r.header->builder << " (header format " << r.header->formatVersion
                << ")\n"
                << "  trained on:   " << r.header->trainingBytes << " bytes\n";
    } else {
      std::cout << "  header:       not written by corvala-lid\n";
    }
    // Load is trigrams over slots as a percentage, guarded against a zero-slot table: 3000
    // trigrams in 4096 slots prints 73.24%. std::defaultfloat then undoes std::fixed for
    // everything printed after it.
    std::cout << "  table size:   " << r.tableSize << " slots\n"
              << "  trigrams:     " << r.trigrams << " (load " << std::fixed << std::setprecision(2)
              << (r.tableSize ? 100.0 * r.trigrams / r.tableSize : 0.0) << "%, longest lookup "
              << r.longestProbe << " probes)\n"
              << std::defaultfloat << "  norm:         " << builder::ExactNorm(r.norm) << '\n';
  }
  return status;
}

}  // namespace

void AddVerifyCommand(CLI::App& app, int& status) {
  // The vector is shared so it outlives this function: the parser fills it and the callback reads
  // it when the subcommand runs; `status` must outlive parsing too.
  auto paths = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand(
      "verify", "check modules: each loads, every trigram is found, the norm matches the counts");
  command->add_option("modules", *paths, "module files")->required();
  command->callback([paths, &status] { status = RunVerify(*paths); });
}

void AddInfoCommand(CLI::App& app, int& status) {
  auto paths = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand("info", "describe modules: name, codes, script, table");
  command->add_option("modules", *paths, "module files")->required();
  command->callback([paths, &status] { status = RunInfo(*paths); });
}

}  // namespace corvala::cli
