// Test-only replacement of the global operator new/delete, linked into the
// test programs that need it. It can make the N-th allocation from now on
// fail, which drives every out-of-memory path of the code under test, and it
// can show what a watched block held at the moment it was released.
#pragma once

#include <cstddef>
#include <vector>

namespace corvala::testing {

// Fail the `n`-th allocation from now on (1 = the next one). 0 disarms.
void FailNthAllocation(std::size_t n);
// True once the armed failure has happened.
bool AllocationFailureHappened();
// Allocations made since the last FailNthAllocation call.
std::size_t AllocationsSinceArmed();

// Copy the contents of the block at `address` when it is released.
void WatchRelease(const void* address, std::size_t size);
const std::vector<unsigned char>& ReleasedBytes();

}  // namespace corvala::testing
