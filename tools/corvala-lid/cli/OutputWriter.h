// Buffered output to a file descriptor whose every write is checked: the
// first failure is kept with its reason, and nothing after it is written.
#pragma once

#include <string>
#include <string_view>

namespace corvala::cli {

class OutputWriter {
public:
  explicit OutputWriter(int descriptor) : descriptor_(descriptor) {}

  // Buffers `text`; writes the buffer out once it holds kBufferBytes.
  void Append(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBufferBytes) Flush();
  }
  // Writes out everything buffered. False once any write has failed.
  bool Flush();
  // Flushes, then closes the descriptor, whose close may report a failed
  // delayed write (NFS, some full disks). False on any failure.
  bool Close();

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }  // the reason, "" when none

  // For a closed standard output: every write fails with this reason.
  void FailWith(std::string reason) { error_ = std::move(reason); }

private:
  static constexpr std::size_t kBufferBytes = 64 * 1024;
  int descriptor_;
  std::string buffer_;
  std::string error_;
};

}  // namespace corvala::cli
