// The Windows versions of the vault's system-dependent file calls. Paths go
// to the wide calls: our paths are UTF-8, and the narrow calls would read them
// in the system's code page.

#include "PlatformFiles.h"

#if JUCE_WINDOWS

#include "WindowsApi.h"

#include <algorithm>
#include <utility>

namespace vlmn::platform
{

namespace
{
const wchar_t* wide (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

NameResult fromError (DWORD error)
{
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? NameResult::nameTaken : NameResult::failed;
}

// Windows byte-range locks are mandatory for the bytes they cover: the lock
// takes one byte far beyond any take, so that it only tells holders apart and
// never stands in the way of reading or writing the file.
bool lockMarker (HANDLE handle)
{
    OVERLAPPED at {};
    at.Offset = 0;
    at.OffsetHigh = 0x7fffffff;
    return LockFileEx (handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

// Every handle lets the others rename and remove the file: a take is named
// while its lock is held.
constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An unbuffered stream on a file handle it owns.
class HandleOutputStream final : public juce::OutputStream
{
public:
    explicit HandleOutputStream (HANDLE h) noexcept : handle (h) {}
    ~HandleOutputStream() override { CloseHandle (handle); }

    void flush() override {}

    bool setPosition (juce::int64 newPosition) override
    {
        LARGE_INTEGER to;
        to.QuadPart = newPosition;
        if (! SetFilePointerEx (handle, to, nullptr, FILE_BEGIN))
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        auto* bytes = static_cast<const char*> (data);

        while (numBytes > 0)
        {
            const auto chunk = (DWORD) std::min<size_t> (numBytes, 1u << 30);
            DWORD written = 0;
            if (! WriteFile (handle, bytes, chunk, &written, nullptr) || written == 0)
                return false;

            bytes += written;
            numBytes -= written;
            position += written;
        }

        return true;
    }

private:
    HANDLE handle;
    juce::int64 position = 0;
};
} // namespace

NameResult linkWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // NTFS has hard links; the call fails when the new name exists.
    if (CreateHardLinkW (wide (to), wide (from), nullptr))
        return NameResult::done;

    return fromError (GetLastError());
}

NameResult createEmptyFileExclusively (const juce::File& file)
{
    const auto handle = CreateFileW (wide (file), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return fromError (GetLastError());

    CloseHandle (handle);
    return NameResult::done;
}

NameResult createFolderExclusively (const juce::File& folder)
{
    if (CreateDirectoryW (wide (folder), nullptr))
        return NameResult::done;

    return fromError (GetLastError());
}

bool removeFileName (const juce::File& file)
{
    return DeleteFileW (wide (file)) != 0;
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    // The C library's rename refuses an existing target here.
    return MoveFileExW (wide (from), wide (to), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool isRegularFile (const juce::File& file)
{
    // Opened to look, so that links are followed to what they name.
    const auto handle = CreateFileW (wide (file), 0, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const bool regular = GetFileType (handle) == FILE_TYPE_DISK;
    BY_HANDLE_FILE_INFORMATION info {};
    const bool isFile = GetFileInformationByHandle (handle, &info) != 0
                        && (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    CloseHandle (handle);
    return regular && isFile;
}

FileIdentity identityOf (const juce::File& file)
{
    FileIdentity id;
    // Opened only to look: no access asked for, every sharing allowed.
    const auto handle = CreateFileW (wide (file), 0, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return id;

    BY_HANDLE_FILE_INFORMATION info {};
    FILE_BASIC_INFO basic {};
    const bool looked = GetFileInformationByHandle (handle, &info) != 0;
    const bool basicLooked = GetFileInformationByHandleEx (handle, FileBasicInfo, &basic, sizeof (basic)) != 0;
    CloseHandle (handle);
    if (! looked)
        return id;

    const auto join = [] (DWORD high, DWORD low) { return ((std::uint64_t) high << 32) | (std::uint64_t) low; };
    id.exists = true;
    id.volume = (std::uint64_t) info.dwVolumeSerialNumber;
    id.number = join (info.nFileIndexHigh, info.nFileIndexLow);
    id.size = (std::int64_t) join (info.nFileSizeHigh, info.nFileSizeLow);
    id.written = (std::int64_t) join (info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
    id.changed = basicLooked ? (std::int64_t) basic.ChangeTime.QuadPart : 0;
    return id;
}

bool nameIsTaken (const juce::File& file)
{
    // The attributes of the name itself: a dangling link counts.
    return GetFileAttributesW (wide (file)) != INVALID_FILE_ATTRIBUTES;
}

bool isRealFolder (const juce::File& folder)
{
    const auto attributes = GetFileAttributesW (wide (folder));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
           && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool folderAcceptsChanges (const juce::File& folder)
{
    // Folder permissions live in access lists that only an attempt reads
    // reliably: a file of a fresh name, gone again when its handle closes.
    const auto probe = folder.getChildFile (".vlmn_probe_" + juce::Uuid().toString());
    const auto handle = CreateFileW (wide (probe), GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE)
    {
        CloseHandle (handle);
        return true;
    }

    const auto error = GetLastError();
    return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT;
}

void FileLock::release() noexcept
{
    if (handle != invalid)
        CloseHandle ((HANDLE) std::exchange (handle, invalid));  // closing drops the lock
}

FileLock tryLockFile (const juce::File& file)
{
    if (! isRegularFile (file))
        return {};

    const auto h = CreateFileW (wide (file), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return {};

    if (! lockMarker (h))
    {
        CloseHandle (h);
        return {};
    }

    return FileLock ((std::intptr_t) h);
}

NewLockedFile createLockedFileExclusively (const juce::File& file)
{
    NewLockedFile created;
    // CREATE_NEW fails on any existing name, a link included, and never
    // follows one.
    const auto h = CreateFileW (wide (file), GENERIC_READ | GENERIC_WRITE, shareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        created.result = fromError (GetLastError());
        return created;
    }

    // The lock lives on a second open of the file, so that closing the
    // stream keeps the file locked. It reads only: an open that may write
    // would keep every other writer out (Windows' share modes), and the take
    // is trimmed and repaired through other opens while it stays locked.
    const auto lockHandle = CreateFileW (wide (file), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (lockHandle == INVALID_HANDLE_VALUE || ! lockMarker (lockHandle))
    {
        if (lockHandle != INVALID_HANDLE_VALUE)
            CloseHandle (lockHandle);
        CloseHandle (h);
        removeFileName (file);
        return created;
    }

    created.result = NameResult::done;
    created.stream = std::make_unique<HandleOutputStream> (h);
    created.lock = FileLock ((std::intptr_t) lockHandle);
    return created;
}

} // namespace vlmn::platform

#endif
