/*
 * Detects standard descriptors that are already closed at startup, plugs them with /dev/null, and
 * remembers whether input or output was closed.
 */
#include "StandardStreams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace corvala::cli {

namespace {
bool inputClosed = false;
bool outputClosed = false;

bool Guard(int descriptor, int flags) {
  if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
  const int held = ::open("/dev/null", flags);
  // open returns the lowest free number, so guarding 0, 1 and 2 in order puts /dev/null on the
  // closed one.
  if (held != -1 && held != descriptor) ::close(held);
  return true;
}
}  // namespace

void GuardStandardDescriptors() {
  inputClosed = Guard(STDIN_FILENO, O_RDONLY);
  outputClosed = Guard(STDOUT_FILENO, O_WRONLY);
  Guard(STDERR_FILENO, O_WRONLY);
}

bool StandardInputClosed() { return inputClosed; }
bool StandardOutputClosed() { return outputClosed; }

}  // namespace corvala::cli
