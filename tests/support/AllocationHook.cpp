/*
 * Replaces the global allocation and release operators with two helpers that share file-level
 * state. Allocate counts every allocation. Once FailNthAllocation(n) arms it, Allocate counts a
 * countdown down and returns null on the n-th call; plain operator new turns that null into
 * std::bad_alloc, and the nothrow forms return it as is. Release copies a watched block into a
 * static vector before freeing it. WatchRelease must be called before the block is freed, and
 * ReleasedBytes stays empty until it has been called.
 */
#include "AllocationHook.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace corvala::testing {

namespace {

// Zero means disarmed; otherwise it holds the allocations left up to and including the one that
// fails, so arming with 3 lets two succeed and fails the third.
std::atomic<std::size_t> countdown{0};
std::atomic<std::size_t> allocationsSinceArmed{0};
std::atomic<bool> failureHappened{false};
const void* watchedAddress = nullptr;
std::size_t watchedSize = 0;
std::vector<unsigned char>* released = nullptr;

void* Allocate(std::size_t size) {
  ++allocationsSinceArmed;
  std::size_t remaining = countdown.load();
  if (remaining != 0) {
    countdown = remaining - 1;
    if (remaining == 1) {
      failureHappened = true;
      return nullptr;
    }
  }
  // A zero-byte request still gets a non-null block, since operator new must not return null for
  // size 0.
  return std::malloc(size == 0 ? 1 : size);
}

void Release(void* memory) {
  if (memory != nullptr && memory == watchedAddress) {
    watchedAddress = nullptr;
    // The copy is taken before std::free, while the block still holds its bytes. Clearing
    // watchedAddress first means only the first release of that address is copied.
    released->assign(static_cast<unsigned char*>(memory),
                     static_cast<unsigned char*>(memory) + watchedSize);
  }
  std::free(memory);
}

}  // namespace

void FailNthAllocation(std::size_t n) {
  countdown = n;
  allocationsSinceArmed = 0;
  failureHappened = false;
}

bool AllocationFailureHappened() { return failureHappened; }
std::size_t AllocationsSinceArmed() { return allocationsSinceArmed; }

void WatchRelease(const void* address, std::size_t size) {
  static std::vector<unsigned char> storage;
  released = &storage;
  storage.clear();
  storage.reserve(size);
  watchedSize = size;
  watchedAddress = address;
}

const std::vector<unsigned char>& ReleasedBytes() {
  static const std::vector<unsigned char> none;
  return released != nullptr ? *released : none;
}

}  // namespace corvala::testing

using corvala::testing::Allocate;
using corvala::testing::Release;

void* operator new(std::size_t size) {
  void* memory = Allocate(size);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, std::size_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }
