#pragma once

// The real-time watch: the programs that link RtWatch.cpp replace the global
// operator new and delete and interpose the pthread mutex calls (and, with
// FileInterposers.cpp, the file calls). All of them count only on a thread that
// has `watching` set, and only while it is set. When `recordStacks` is on, the
// first events also keep their call stacks, so a test can say whose they are.

#include <atomic>
#include <cstddef>

namespace rtwatch
{
extern thread_local bool watching;
extern std::atomic<int> allocations;
extern std::atomic<int> frees;
extern std::atomic<std::size_t> firstAllocationSize;
extern std::atomic<int> mutexLocks;
extern std::atomic<int> fileCalls;

enum class Kind { allocation, free, mutexLock };

struct Event
{
    static constexpr int maxFrames = 40;
    Kind kind;
    std::size_t size;  // 0 when unknown (a free without its size, a lock)
    int depth;
    void* frames[maxFrames];
};

// The first events seen while `recordStacks` is on; later ones are counted only.
constexpr int maxEvents = 8192;
extern Event events[maxEvents];
extern std::atomic<int> eventCount;
extern std::atomic<bool> recordStacks;

// Unwinding loads its helper library on first use, which allocates: call this
// once before watching anything.
void prepareStackRecording();

void reset() noexcept;
} // namespace rtwatch
