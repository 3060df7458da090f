#include "PlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace fileclas::platform {

bool DeleteFileByName(const char* name) { return ::unlink(name) == 0; }

bool MoveFileNoReplace(const char* from, const char* to) {
  // rename(2) silently replaces an existing target; renameat2 with
  // RENAME_NOREPLACE refuses atomically.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: link() also refuses an existing
  // target; the old name is removed only once the new one stands.
  if (::link(from, to) != 0) return false;
  if (::unlink(from) != 0) {
    ::unlink(to);
    return false;
  }
  return true;
}

}  // namespace fileclas::platform
