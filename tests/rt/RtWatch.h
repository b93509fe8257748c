#pragma once

// Counters of the real-time watch: the replaced allocator and the interposed
// mutex and file calls count only on a thread that has `watching` set.

#include <atomic>
#include <cstddef>

namespace rtwatch
{
extern thread_local bool watching;
extern std::atomic<int> allocations;
extern std::atomic<std::size_t> firstAllocationSize;
extern std::atomic<int> mutexLocks;
extern std::atomic<int> fileCalls;

inline void reset() noexcept
{
    allocations = 0;
    firstAllocationSize = 0;
    mutexLocks = 0;
    fileCalls = 0;
}
} // namespace rtwatch
