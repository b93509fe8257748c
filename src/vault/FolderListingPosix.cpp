// Listing a folder on POSIX systems: readdir hands out the name's bytes,
// which are checked before they become a string.

#include "FolderListing.h"

#if ! JUCE_WINDOWS

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace vlmn
{

std::vector<juce::File> listFolder (const juce::File& folder, FolderEntryKind kind, int maxEntries)
{
    std::vector<juce::File> found;
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return found;

    DIR* dir = ::opendir (path.toRawUTF8());
    if (dir == nullptr)
        return found;

    const auto parentBytes = std::string (path.toRawUTF8());
    // Joined by hand: the framework's child-file step reads a name that
    // starts with "~" as a home folder.
    const auto parentPath = path.endsWithChar ('/') ? path : path + "/";

    for (int read = 0; read < maxEntries; ++read)
    {
        const auto* entry = ::readdir (dir);
        if (entry == nullptr)
            break;

        const auto* raw = entry->d_name;
        const auto length = std::strlen (raw);
        if ((length == 1 && raw[0] == '.') || (length == 2 && raw[0] == '.' && raw[1] == '.'))
            continue;

        const auto name = folderEntryName (raw, length);
        if (name.isEmpty())
            continue;

        // The kind of what a link names decides, as for the framework's
        // listing; the entry's own type spares a look when it is plain.
        bool isFolder = false;
        if (entry->d_type == DT_DIR)
            isFolder = true;
        else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info {};
            const auto full = parentBytes + "/" + raw;
            isFolder = ::stat (full.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }

        if (isFolder == (kind == FolderEntryKind::folders))
            found.push_back (juce::File (parentPath + name));
    }

    ::closedir (dir);
    return found;
}

} // namespace vlmn

#endif
