// Where the builder's files go: each is written whole to a temporary file
// beside its destination and renamed over it, so a reader never sees half a
// file and a failure leaves the old one. Only a regular file is ever replaced
// (a symbolic link to one replaces the file it names): never a device, a
// FIFO or a folder.
#pragma once

#include <functional>
#include <string>

namespace corvala::builder {

// Why `path` may not be written, or "": it does not exist, or it is a
// regular file (or a link to one) and `replace` allows replacing it.
std::string CheckDestination(const std::string& path, bool replace);

// Writes the file at `path` through `write`, which gets the temporary file's
// path and returns "" or its error. Returns "" or the error; on failure the
// temporary file is removed and `path` is left as it was.
std::string WriteThroughTemporary(const std::string& path,
                                  const std::function<std::string(const std::string& temporary)>& write);

// `bytes` as the whole file at `path`, as WriteThroughTemporary does.
std::string WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace corvala::builder
