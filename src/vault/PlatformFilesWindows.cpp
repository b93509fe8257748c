// The Windows versions of the vault's system-dependent file calls. Paths go
// to the wide calls: our paths are UTF-8, and the narrow calls would read them
// in the system's code page.

#include "PlatformFiles.h"

#if JUCE_WINDOWS

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
 #define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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

} // namespace vlmn::platform

#endif
