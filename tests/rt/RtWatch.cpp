// The watch's replacements of operator new and delete and its interposed
// pthread mutex calls. See RtWatch.h.

#include "RtWatch.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <pthread.h>

namespace rtwatch
{
// Being thread_local, this flag counts only the thread that sets it; other threads allocating or
// locking at the same moment never reach the counters.
thread_local bool watching = false;
std::atomic<int> allocations { 0 };
std::atomic<int> frees { 0 };
// Set only by the allocation that takes the count from 0 to 1, so it keeps the size of the first
// allocation since the last reset.
std::atomic<std::size_t> firstAllocationSize { 0 };
std::atomic<int> mutexLocks { 0 };
std::atomic<int> fileCalls { 0 };

// A fixed array, so recording an event from inside operator new never allocates.
Event events[maxEvents];
std::atomic<int> eventCount { 0 };
std::atomic<bool> recordStacks { false };

// The frames are thrown away: this call only makes the first, allocating unwind happen here,
// outside any watched stretch.
void prepareStackRecording()
{
    void* frames[4];
    backtrace (frames, 4);
}

// Neither the flags nor the old event contents are cleared; zeroing eventCount is enough, because
// readers look only at the first eventCount entries, capped at maxEvents.
void reset() noexcept
{
    allocations = 0;
    frees = 0;
    firstAllocationSize = 0;
    mutexLocks = 0;
    fileCalls = 0;
    eventCount = 0;
}
} // namespace rtwatch

using namespace rtwatch;

namespace
{
// Unwinding can itself take a lock; what it does is not the watched code's.
thread_local bool inRecorder = false;

// The slot is claimed even past maxEvents, so eventCount keeps counting every event and a reader
// can tell that stacks were dropped. The inRecorder flag covers backtrace, so its own allocations
// and locks are neither counted nor recorded.
void record (Kind kind, std::size_t size) noexcept
{
    if (! recordStacks.load (std::memory_order_relaxed) || inRecorder)
        return;
    const int index = eventCount.fetch_add (1);
    if (index >= maxEvents)
        return;
    inRecorder = true;
    auto& event = events[index];
    event.kind = kind;
    event.size = size;
    event.depth = backtrace (event.frames, Event::maxFrames);
    inRecorder = false;
}

void noteAllocation (std::size_t size) noexcept
{
    if (! watching || inRecorder)
        return;
    if (allocations.fetch_add (1) == 0)
        firstAllocationSize.store (size);
    record (Kind::allocation, size);
}

// Deleting a null pointer does nothing, so it is not counted; size stays 0 when an unsized delete
// called in.
void noteFree (void* p, std::size_t size = 0) noexcept
{
    if (p == nullptr || ! watching || inRecorder)
        return;
    frees.fetch_add (1);
    record (Kind::free, size);
}

// The count comes before malloc, so a failing allocation is still counted. Size 0 becomes 1 so
// that each call gets its own pointer.
void* allocate (std::size_t size)
{
    noteAllocation (size);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation (size);
    void* p = nullptr;
    // posix_memalign needs an alignment that is a multiple of sizeof(void*), so on a 64-bit build
    // an alignment of 4 is raised to 8. A zero size then asks for `a` bytes.
    const auto a = std::max ((std::size_t) alignment, sizeof (void*));
    if (posix_memalign (&p, a, size == 0 ? a : size) != 0)
        throw std::bad_alloc();
    return p;
}

// Every form of delete ends here; memory from posix_memalign can also be given back with free.
void release (void* p, std::size_t size = 0) noexcept
{
    noteFree (p, size);
    std::free (p);
}

using MutexCall = int (*) (pthread_mutex_t*);
MutexCall realLock = nullptr;
MutexCall realTryLock = nullptr;

MutexCall findReal (const char* name) noexcept
{
    // RTLD_NEXT finds the next definition after this one in lookup order, the real one, on first
    // use.
    return reinterpret_cast<MutexCall> (dlsym (RTLD_NEXT, name));
}

void noteLock() noexcept
{
    if (! watching || inRecorder)
        return;
    mutexLocks.fetch_add (1);
    record (Kind::mutexLock, 0);
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn the bad_alloc from allocate into nullptr.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    try { return allocateAligned (size, a); } catch (...) { return nullptr; }
}

// Freeing counts too: a render that frees is a render that allocated, or one
// that hands memory back to the system at the wrong moment.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t size) noexcept { release (p, size); }
void operator delete[] (void* p, std::size_t size) noexcept { release (p, size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t size, std::align_val_t) noexcept { release (p, size); }
void operator delete[] (void* p, std::size_t size, std::align_val_t) noexcept { release (p, size); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

// The lock is counted before the real call, so a lock that blocks counts once, and a trylock
// counts even if it fails.
extern "C" int pthread_mutex_lock (pthread_mutex_t* m) noexcept
{
    noteLock();
    if (realLock == nullptr)
        realLock = findReal ("pthread_mutex_lock");
    return realLock (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m) noexcept
{
    noteLock();
    if (realTryLock == nullptr)
        realTryLock = findReal ("pthread_mutex_trylock");
    return realTryLock (m);
}
