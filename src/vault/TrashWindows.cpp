// The Windows trash is the Recycle Bin. The shell's delete, asked to allow
// undo and to ask nothing (as the framework's moveToTrash asks it), deletes a
// file outright and silently when its drive has no Recycle Bin or the file is
// too large for it. So a take first gets a second name beside it: when the
// shell's delete leaves that name as the file's only one, the file was not
// recycled, and it is put back under its own name.

#include "Trash.h"

#if JUCE_WINDOWS

#include "PlatformFiles.h"

#include "WindowsApi.h"
#include <shellapi.h>

#include <algorithm>
#include <vector>

namespace vlmn
{

namespace
{
// How many names the file has; 0 when it cannot be asked.
DWORD numberOfNames (const juce::File& file)
{
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto known = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);
    return known ? info.nNumberOfLinks : 0;
}

// The shell's delete with undo: into the Recycle Bin where it can.
void shellDeleteAllowingUndo (const juce::File& file)
{
    // The list of paths ends with two zero characters.
    auto paths = file.getFullPathName().toUTF16();
    std::vector<WCHAR> from ((size_t) paths.length() + 2, 0);
    std::copy (paths.getAddress(), paths.getAddress() + paths.length(), from.begin());

    SHFILEOPSTRUCTW operation {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.data();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOERRORUI | FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR;
    SHFileOperationW (&operation);
}

juce::File keeperBeside (const juce::File& file)
{
    // Not a ".wav": the vault's scan never lists or removes it.
    return file.getSiblingFile (".vlmn_trash_keep_" + juce::Uuid().toString());
}
} // namespace

TrashResult moveFileToTrash (const juce::File& file)
{
    if (! file.exists())
        return TrashResult::gone;

    // Without a second name (a folder, or a file system without hard links,
    // where network drives and most removable ones have no Recycle Bin
    // either) nothing could bring the file back: it is not handed over.
    const auto keeper = keeperBeside (file);
    if (file.isDirectory() || platform::linkWithoutReplacing (file, keeper) != platform::NameResult::done)
        return TrashResult::unavailable;

    shellDeleteAllowingUndo (file);

    if (file.exists())
    {
        platform::removeFileName (keeper);
        return TrashResult::failed;
    }

    // Recycled: the Recycle Bin holds the file under its other name.
    if (numberOfNames (keeper) >= 2)
    {
        platform::removeFileName (keeper);
        return TrashResult::moved;
    }

    // Deleted outright: the keeper is all that is left, and goes back under
    // the file's own name.
    if (platform::linkWithoutReplacing (keeper, file) == platform::NameResult::done)
        platform::removeFileName (keeper);

    return TrashResult::unavailable;
}

} // namespace vlmn

#endif
