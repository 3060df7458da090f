/*
 * Drains the buffer with write calls, retrying after partial writes and EINTR, and keeps the first
 * other error so that nothing more is written.
 */
#include "OutputWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvala::cli {

bool OutputWriter::Flush() {
  std::size_t done = 0;
  // Once an error is set the rest of the buffer is dropped unwritten.
  while (error_.empty() && done < buffer_.size()) {
    const ssize_t written = ::write(descriptor_, buffer_.data() + done, buffer_.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      error_ = std::strerror(errno);
    }
  }
  buffer_.clear();
  return error_.empty();
}

bool OutputWriter::Close() {
  Flush();
  // descriptor_ becomes -1, so a second Close only flushes.
  if (descriptor_ >= 0 && ::close(descriptor_) != 0 && errno != EINTR && error_.empty()) {
    error_ = std::strerror(errno);
  }
  descriptor_ = -1;
  return error_.empty();
}

}  // namespace corvala::cli
