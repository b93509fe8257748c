// Interposed file calls. Kept in a file of their own with only the headers
// they need, so the C library's own declarations (and their 64-bit
// redirections) never meet these definitions.

#include "RtWatch.h"

#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <sys/types.h>

namespace
{
template <typename Fn>
Fn real (Fn& cache, const char* name) noexcept
{
    if (cache == nullptr)
        cache = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
    return cache;
}

void noteFileCall() noexcept
{
    if (rtwatch::watching)
        rtwatch::fileCalls.fetch_add (1);
}

using OpenFn = int (*) (const char*, int, ...);
using OpenAtFn = int (*) (int, const char*, int, ...);
using FopenFn = FILE* (*) (const char*, const char*);
using WriteFn = ssize_t (*) (int, const void*, size_t);

OpenFn realOpen = nullptr, realOpen64 = nullptr;
OpenAtFn realOpenAt = nullptr, realOpenAt64 = nullptr;
FopenFn realFopen = nullptr, realFopen64 = nullptr;
WriteFn realWrite = nullptr;

// The mode argument exists only when the flags create a file; reading it
// unconditionally is harmless on this ABI and forwards it when present.
unsigned modeFrom (va_list args) noexcept { return va_arg (args, unsigned); }
} // namespace

extern "C" int open (const char* path, int flags, ...)
{
    noteFileCall();
    va_list args;
    va_start (args, flags);
    const auto mode = modeFrom (args);
    va_end (args);
    return real (realOpen, "open") (path, flags, mode);
}

extern "C" int open64 (const char* path, int flags, ...)
{
    noteFileCall();
    va_list args;
    va_start (args, flags);
    const auto mode = modeFrom (args);
    va_end (args);
    return real (realOpen64, "open64") (path, flags, mode);
}

extern "C" int openat (int dir, const char* path, int flags, ...)
{
    noteFileCall();
    va_list args;
    va_start (args, flags);
    const auto mode = modeFrom (args);
    va_end (args);
    return real (realOpenAt, "openat") (dir, path, flags, mode);
}

extern "C" int openat64 (int dir, const char* path, int flags, ...)
{
    noteFileCall();
    va_list args;
    va_start (args, flags);
    const auto mode = modeFrom (args);
    va_end (args);
    return real (realOpenAt64, "openat64") (dir, path, flags, mode);
}

extern "C" FILE* fopen (const char* path, const char* mode)
{
    noteFileCall();
    return real (realFopen, "fopen") (path, mode);
}

extern "C" FILE* fopen64 (const char* path, const char* mode)
{
    noteFileCall();
    return real (realFopen64, "fopen64") (path, mode);
}

extern "C" ssize_t write (int fd, const void* data, size_t size)
{
    noteFileCall();
    return real (realWrite, "write") (fd, data, size);
}
