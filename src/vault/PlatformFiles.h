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

// What tells a file apart from another that later takes its name, or from
// itself after it was changed: the volume and file number, the size, and the
// times of its last write and (where the system keeps one) of its last
// change of any kind, as finely as the system keeps them. Two equal
// identities taken of one name mean the same, unchanged file as far as the
// system can tell.
struct FileIdentity
{
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t number = 0;
    std::int64_t size = 0;
    std::int64_t written = 0;
    std::int64_t changed = 0;

    bool operator== (const FileIdentity& o) const noexcept
    {
        return exists == o.exists && volume == o.volume && number == o.number && size == o.size
               && written == o.written && changed == o.changed;
    }
    bool operator!= (const FileIdentity& o) const noexcept { return ! operator== (o); }
};

// The identity of the file `file` names (links followed); `exists` false
// when there is none or it cannot be looked at.
FileIdentity identityOf (const juce::File& file);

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
