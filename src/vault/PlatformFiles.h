#pragma once

// The few file-system calls whose form differs between systems, behind small
// functions so that each system supplies its own versions. Everything else of
// the vault is written on the framework's File and streams.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace vlmn::platform
{

// Outcome of an operation that must never replace an existing entry.
enum class NameResult { done, nameTaken, failed };

// Gives the file `from` the second name `to` (a hard link) only when nothing
// exists under `to`. `failed` also when the file system has no links.
NameResult linkWithoutReplacing (const juce::File& from, const juce::File& to);

// Creates an empty file under `file` only when nothing exists under it.
NameResult createEmptyFileExclusively (const juce::File& file);

// Creates the folder `folder` only when nothing exists under it.
NameResult createFolderExclusively (const juce::File& folder);

// Removes one name of a file (not a folder); true when it is gone.
bool removeFileName (const juce::File& file);

// Renames `from` to `to` in one step, replacing whatever file is there: a
// reader sees the old file or the new one, never neither.
bool renameReplacing (const juce::File& from, const juce::File& to);

// True when `file`, or what a chain of links named `file` leads to, is a
// regular file. Anything else (a pipe, a socket, a device) may block an open
// forever and is never opened as a take or an edits file.
bool isRegularFile (const juce::File& file);

// True when anything at all, a dangling link included, exists under `file`.
bool nameIsTaken (const juce::File& file);

// True when `folder` is a folder itself, not a link to one.
bool isRealFolder (const juce::File& folder);

// False when the system refuses to add or remove names in `folder`: a folder
// without write permission for this user, or one on a read-only file system.
bool folderAcceptsChanges (const juce::File& folder);

// An advisory lock on a file, held until it is released or destroyed. Other
// processes, and other opens in this one, see it through tryLockFile.
class FileLock
{
public:
    FileLock() = default;
    explicit FileLock (std::intptr_t systemHandle) noexcept : handle (systemHandle) {}
    FileLock (FileLock&& other) noexcept : handle (std::exchange (other.handle, invalid)) {}
    FileLock& operator= (FileLock&& other) noexcept
    {
        if (this != &other)
        {
            release();
            handle = std::exchange (other.handle, invalid);
        }
        return *this;
    }
    ~FileLock() { release(); }

    bool isHeld() const noexcept { return handle != invalid; }
    void release() noexcept;

private:
    static constexpr std::intptr_t invalid = -1;
    std::intptr_t handle = invalid;

    JUCE_DECLARE_NON_COPYABLE (FileLock)
};

// The lock of a regular file, or a lock that is not held when another holds
// one on it or the file cannot be opened.
FileLock tryLockFile (const juce::File& file);

// A file this call created, and its lock.
struct NewLockedFile
{
    NameResult result = NameResult::failed;
    // Unbuffered: every write has reached the file when it returns.
    std::unique_ptr<juce::OutputStream> stream;
    // Outlives the stream: the file stays locked after the stream is closed.
    FileLock lock;
};

// Creates `file` only when nothing, not even a dangling link, exists under
// it (never following a link), and locks it.
NewLockedFile createLockedFileExclusively (const juce::File& file);

} // namespace vlmn::platform
