#include "LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvala::cli {

bool LineReader::Fill() {
  if (onIdle_) {
    pollfd ready{descriptor_, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 0) onIdle_();
  }
  // Bytes already handed out are dropped before the buffer grows.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kPieceBytes);
  ssize_t got = 0;
  do {
    got = ::read(descriptor_, buffer_.data() + old, kPieceBytes);
  } while (got < 0 && errno == EINTR);
  buffer_.resize(old + (got > 0 ? static_cast<std::size_t>(got) : 0));
  if (got < 0) error_ = std::strerror(errno);
  if (got <= 0) ended_ = true;
  return got > 0;
}

bool LineReader::Next(std::string& line) {
  while (true) {
    const char* newline = static_cast<const char*>(
        std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_));
    if (newline != nullptr) {
      const std::size_t end = static_cast<std::size_t>(newline - buffer_.data());
      line.assign(buffer_, start_, end - start_);
      start_ = scanned_ = end + 1;
      break;
    }
    scanned_ = buffer_.size();
    if (ended_ || !Fill()) {
      if (start_ == buffer_.size()) return false;
      line.assign(buffer_, start_, buffer_.size() - start_);
      start_ = scanned_ = buffer_.size();
      break;
    }
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace corvala::cli
