// The POSIX versions of the vault's system-dependent file calls.

#include "PlatformFiles.h"

#if ! JUCE_WINDOWS

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlmn::platform
{

namespace
{
// An unbuffered stream on a file descriptor it owns.
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    // The stream owns the descriptor from here on and closes it when destroyed, so no other code
    // may close it.
    explicit DescriptorOutputStream (int descriptor) noexcept : fd (descriptor) {}
    ~DescriptorOutputStream() override { ::close (fd); }

    // Each write goes straight to the descriptor and nothing is held in this object, so there is
    // nothing to pass on here.
    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        // The position moves only when the seek succeeds, so getPosition keeps the last offset
        // that was really reached.
        if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        auto* bytes = static_cast<const char*> (data);

        // A write may take fewer bytes than asked, so the loop goes on with the rest: with 10
        // bytes asked and 4 written, the pointer and position advance by 4 and 6 remain.
        while (numBytes > 0)
        {
            const auto n = ::write (fd, bytes, numBytes);
            // A write interrupted by a signal before it wrote anything is simply tried again.
            if (n < 0 && errno == EINTR)
                continue;
            // A write of zero bytes counts as a failure so the loop can never spin forever; the
            // position then counts only the bytes already written.
            if (n <= 0)
                return false;

            bytes += n;
            numBytes -= (size_t) n;
            position += n;
        }

        return true;
    }

private:
    int fd;
    juce::int64 position = 0;
};
} // namespace

// link fails with EEXIST when anything lies under `to`, so an existing entry is never replaced;
// every other error, a file system without links included, is `failed`.
NameResult linkWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (::link (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return NameResult::done;

    return errno == EEXIST ? NameResult::nameTaken : NameResult::failed;
}

NameResult createEmptyFileExclusively (const juce::File& file)
{
    // With O_CREAT and O_EXCL, the existence check and the creation are one step; a link already
    // under the name also gives EEXIST.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return errno == EEXIST ? NameResult::nameTaken : NameResult::failed;

    ::close (fd);
    return NameResult::done;
}

NameResult createFolderExclusively (const juce::File& folder)
{
    // The mode 0777 is narrowed by the process umask.
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return NameResult::done;

    return errno == EEXIST ? NameResult::nameTaken : NameResult::failed;
}

bool removeFileName (const juce::File& file)
{
    // unlink removes only this one name; other hard links to the same file keep its data.
    return ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

bool isRegularFile (const juce::File& file)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts and a dangling link gives false.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

FileIdentity identityOf (const juce::File& file)
{
    FileIdentity id;
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return id;

    id.exists = true;
    id.volume = (std::uint64_t) info.st_dev;
    id.number = (std::uint64_t) info.st_ino;
    id.size = (std::int64_t) info.st_size;
   #if JUCE_MAC || JUCE_IOS
    // Seconds times 1e9 plus nanoseconds give one count of nanoseconds: 5 s and 250 ns become
    // 5000000250.
    id.written = (std::int64_t) info.st_mtimespec.tv_sec * 1000000000 + info.st_mtimespec.tv_nsec;
    id.changed = (std::int64_t) info.st_ctimespec.tv_sec * 1000000000 + info.st_ctimespec.tv_nsec;
   #else
    id.written = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    id.changed = (std::int64_t) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec;
   #endif
    return id;
}

bool nameIsTaken (const juce::File& file)
{
    struct stat info {};
    // lstat looks at the name itself rather than what it leads to.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

bool isRealFolder (const juce::File& folder)
{
    struct stat info {};
    // With lstat, a link to a folder is not a folder.
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode);
}

bool folderAcceptsChanges (const juce::File& folder)
{
    // Adding or removing a name needs write and search permission on the
    // folder; a read-only file system answers EROFS even for root.
    return ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

void FileLock::release() noexcept
{
    // exchange marks the lock invalid before closing, so a second release does nothing.
    if (handle != invalid)
        ::close ((int) std::exchange (handle, invalid));  // closing drops the lock
}

FileLock tryLockFile (const juce::File& file)
{
    // The check comes before the open so that a pipe or device is never opened; O_NONBLOCK keeps
    // the open from waiting anyway.
    if (! isRegularFile (file))
        return {};

    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};

    // LOCK_NB returns at once when another holder has the lock, and the descriptor is then closed
    // so nothing leaks.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return {};
    }

    return FileLock (fd);
}

NewLockedFile createLockedFileExclusively (const juce::File& file)
{
    NewLockedFile created;
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
    {
        // O_NOFOLLOW answers ELOOP for a link under the name, so that case counts as taken too.
        created.result = (errno == EEXIST || errno == ELOOP) ? NameResult::nameTaken : NameResult::failed;
        return created;
    }

    // The lock lives on a second descriptor of the same open file, so that
    // closing the stream keeps the file locked.
    const auto lockFd = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
    // When the lock cannot be had, the new file is removed so the name is free again, and the
    // result stays `failed`.
    if (lockFd < 0 || ::flock (lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        if (lockFd >= 0)
            ::close (lockFd);
        ::close (fd);
        removeFileName (file);
        return created;
    }

    created.result = NameResult::done;
    created.stream = std::make_unique<DescriptorOutputStream> (fd);
    created.lock = FileLock (lockFd);
    return created;
}

} // namespace vlmn::platform

#endif
