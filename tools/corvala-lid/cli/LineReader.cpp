#include "LineReader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace corvala::cli {

bool LineReader::Fill() {
  if (onIdle_) {
    pollfd ready{descriptor_, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 0) {
      // Its failures are the caller's, not a sign of a line too long.
      idling_ = true;
      onIdle_();
      idling_ = false;
    }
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

// Called when the line starting at start_ cannot be held: its bytes are let
// go of and the input is read on, a piece at a time, to the line's end
// (`lineEnd`, the index of its "\n" in buffer_, when it is already there).
void LineReader::SkipLongLine(std::size_t lineEnd) {
  tooLong_ = true;
  if (lineEnd != std::string::npos) {
    tooLongBytes_ = lineEnd - start_;
    start_ = scanned_ = lineEnd + 1;
    return;
  }
  tooLongBytes_ = buffer_.size() - start_;
  std::string().swap(buffer_);
  start_ = scanned_ = 0;
  char piece[kPieceBytes];
  while (!ended_) {
    ssize_t got = 0;
    do {
      got = ::read(descriptor_, piece, sizeof piece);
    } while (got < 0 && errno == EINTR);
    if (got < 0) error_ = std::strerror(errno);
    if (got <= 0) {
      ended_ = true;
      break;
    }
    const auto* newline = static_cast<const char*>(std::memchr(piece, '\n', static_cast<std::size_t>(got)));
    if (newline != nullptr) {
      tooLongBytes_ += static_cast<std::size_t>(newline - piece);
      buffer_.assign(newline + 1, static_cast<std::size_t>(piece + got - (newline + 1)));
      break;
    }
    tooLongBytes_ += static_cast<std::size_t>(got);
  }
}

bool LineReader::Next(std::string& line) {
  tooLong_ = false;
  try {
    while (true) {
      const char* newline = static_cast<const char*>(
          std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_));
      if (newline != nullptr) {
        const std::size_t end = static_cast<std::size_t>(newline - buffer_.data());
        try {
          line.assign(buffer_, start_, end - start_);
        } catch (const std::bad_alloc&) {
          SkipLongLine(end);
          break;
        }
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
  } catch (const std::bad_alloc&) {
    if (idling_) {
      idling_ = false;
      throw;
    }
    SkipLongLine(std::string::npos);
  }
  if (tooLong_) {
    line.clear();
    return true;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace corvala::cli
