// MutexT: owns one process-local mutex. Every FileClassT carries one so that
// a caller could serialise access to the file; no operation of the file class
// acquires it itself.
#pragma once

#include <mutex>

class MutexT {
public:
  MutexT() = default;
  MutexT(const MutexT&) = delete;
  MutexT& operator=(const MutexT&) = delete;

  std::mutex& Handle() { return Handle_; }

private:
  std::mutex Handle_;
};
