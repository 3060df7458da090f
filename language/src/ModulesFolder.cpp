/*
 * Finds the folder of shipped language modules. A non-empty environment variable wins as given.
 * Otherwise it takes the first existing directory among "modules" beside the program, then beside
 * the library, then share/corvala-langid/modules under their parents, then a build-time path; it
 * returns "" if none exists.
 */
#include "ModulesFolder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace corvala::language {

namespace fs = std::filesystem;

namespace {

// The folder of this shared library (or of the program it is linked into).
fs::path LibraryFolder() {
  Dl_info info{};
  // dladdr on a function of this code names the shared object that contains it.
  if (dladdr(reinterpret_cast<void*>(&ShippedModulesFolder), &info) == 0 || info.dli_fname == nullptr) return {};
  std::error_code error;
  const fs::path path = fs::canonical(info.dli_fname, error);
  return error ? fs::path() : path.parent_path();
}

fs::path ProgramFolder() {
  std::error_code error;
  // A failure, such as a system without /proc, gives an empty path, which the search skips.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : executable.parent_path();
}

}  // namespace

std::string ShippedModulesFolder() {
  // The variable's value is returned unchecked, even when no such folder exists.
  if (const char* named = std::getenv("CORVALA_LANGID_MODULES"); named != nullptr && *named != '\0') return named;
  const fs::path program = ProgramFolder();
  const fs::path library = LibraryFolder();
  const fs::path share = fs::path("share") / "corvala-langid" / "modules";
  std::vector<fs::path> candidates;
  for (const fs::path& folder : {program, library}) {
    if (!folder.empty()) candidates.push_back(folder / "modules");
  }
  for (const fs::path& folder : {program, library}) {
    // For a program in /opt/x/bin this tries /opt/x/share/corvala-langid/modules.
    if (!folder.empty()) candidates.push_back(folder.parent_path() / share);
  }
#ifdef CORVALA_INSTALLED_MODULES
  candidates.emplace_back(CORVALA_INSTALLED_MODULES);
#endif
  std::error_code error;
  for (const fs::path& candidate : candidates) {
    // The error_code overload makes a failing check count as "not a directory" instead of
    // throwing.
    if (fs::is_directory(candidate, error)) return candidate.lexically_normal().string();
  }
  return {};
}

}  // namespace corvala::language
