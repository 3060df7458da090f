#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace corvala::builder {

namespace {

// The file a rename must replace: `path`, or the regular file a symbolic
// link at `path` names. Empty with `error` set when that is not a regular file.
std::string RenameTarget(const std::string& path, std::string& error) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) return path;  // nothing there yet
  if (S_ISREG(link.st_mode)) return path;
  if (S_ISLNK(link.st_mode)) {
    struct stat target {};
    char resolved[PATH_MAX];
    if (::stat(path.c_str(), &target) != 0) {
      error = path + " is a symbolic link to nothing";
    } else if (!S_ISREG(target.st_mode)) {
      error = path + " is a symbolic link to something other than a regular file";
    } else if (::realpath(path.c_str(), resolved) == nullptr) {
      error = path + ": " + std::strerror(errno);
    } else {
      return resolved;
    }
    return "";
  }
  error = path + " is not a regular file";
  return "";
}

}  // namespace

std::string CheckDestination(const std::string& path, bool replace) {
  std::string error;
  const std::string target = RenameTarget(path, error);
  if (target.empty()) return error + "; nothing was written";
  struct stat existing {};
  if (!replace && ::stat(target.c_str(), &existing) == 0) {
    return path + " exists; give --force to replace it";
  }
  return "";
}

std::string WriteThroughTemporary(const std::string& path,
                                  const std::function<std::string(const std::string& temporary)>& write) {
  std::string error;
  const std::string target = RenameTarget(path, error);
  if (target.empty()) return error;
  // A fresh name in the target's own folder, so the rename stays on one file
  // system and never follows a link somebody left in the way.
  std::vector<char> name(target.begin(), target.end());
  const std::string suffix = ".partial-XXXXXX";
  name.insert(name.end(), suffix.begin(), suffix.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return "cannot create a temporary file beside " + target + ": " + std::strerror(errno);
  ::close(fd);
  const std::string temporary(name.data());
  error = write(temporary);
  if (error.empty()) {
    // Readable like any other file the user makes (mkstemp creates 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0666 & ~mask);
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
      error = "cannot rename " + temporary + " to " + target + ": " + std::strerror(errno);
    }
  }
  if (!error.empty()) std::remove(temporary.c_str());
  return error;
}

std::string WriteFileAtomically(const std::string& path, const std::string& bytes) {
  return WriteThroughTemporary(path, [&bytes](const std::string& temporary) -> std::string {
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return "cannot write " + temporary + ": " + std::strerror(errno);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const int error = errno;
    if (std::fclose(file) != 0 || !written) {
      return "cannot write " + temporary + ": " + std::strerror(written ? errno : error);
    }
    return "";
  });
}

}  // namespace corvala::builder
