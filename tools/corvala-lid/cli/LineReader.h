// Reads lines from a file descriptor in pieces, so a file costs the memory of
// its longest line, not its size. Before a read that would wait for input
// (a pipe or terminal with nothing ready), it calls the idle handler: a
// filter then writes what it has answered instead of holding it back.
#pragma once

#include <functional>
#include <string>

namespace corvala::cli {

class LineReader {
public:
  LineReader(int descriptor, std::function<void()> onIdle = {}) : descriptor_(descriptor), onIdle_(std::move(onIdle)) {}

  // The next line without its "\n" (a "\r" before it is removed too); a last
  // line without "\n" counts. False at the end of the input or on a read
  // error (then Error() says why).
  //
  // A line too long for the memory there is is skipped to its end: `line` is
  // then empty, TooLong() true and TooLongBytes() its length, and the lines
  // after it are read as usual. What the idle handler throws passes through
  // Next, and the line it interrupted is read whole by the next call.
  bool Next(std::string& line);

  bool TooLong() const { return tooLong_; }
  std::size_t TooLongBytes() const { return tooLongBytes_; }
  const std::string& Error() const { return error_; }

private:
  bool Fill();
  void SkipLongLine(std::size_t lineEnd);

  static constexpr std::size_t kPieceBytes = 64 * 1024;
  int descriptor_;
  std::function<void()> onIdle_;
  std::string buffer_;
  std::size_t start_ = 0;    // first byte of the next line in buffer_
  std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no "\n"
  bool ended_ = false;
  bool idling_ = false;  // in the idle handler
  bool tooLong_ = false;
  std::size_t tooLongBytes_ = 0;
  std::string error_;
};

}  // namespace corvala::cli
