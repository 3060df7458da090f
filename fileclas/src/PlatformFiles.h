// The two whole-file operations the file class needs from the operating
// system, with the semantics its callers rely on: deleting names a file (not
// a directory), and moving never replaces an existing target.
#pragma once

namespace fileclas::platform {

bool DeleteFileByName(const char* name);

// Moves `from` to `to`; fails, changing nothing, when `to` already exists.
bool MoveFileNoReplace(const char* from, const char* to);

}  // namespace fileclas::platform
