// Listing a folder on Windows: the wide calls hand out UTF-16 names, and a
// name holding half a surrogate pair, which no UTF-8 text can carry, is
// skipped like a name that is not strict UTF-8 elsewhere.

#include "FolderListing.h"

#if JUCE_WINDOWS

#include "WindowsApi.h"

#include <cstring>

namespace vlmn
{

namespace
{
bool isWholeUtf16 (const wchar_t* name) noexcept
{
    for (auto* p = name; *p != 0; ++p)
    {
        const auto c = (unsigned) *p;
        if (c >= 0xd800 && c <= 0xdbff)
        {
            const auto next = (unsigned) p[1];
            if (next < 0xdc00 || next > 0xdfff)
                return false;
            ++p;
        }
        else if (c >= 0xdc00 && c <= 0xdfff)
        {
            return false;
        }
    }
    return true;
}
} // namespace

std::vector<juce::File> listFolder (const juce::File& folder, FolderEntryKind kind, int maxEntries)
{
    std::vector<juce::File> found;
    const auto path = folder.getFullPathName();
    if (path.isEmpty())
        return found;

    // Joined by hand, as on other systems, rather than through the
    // framework's child-file step.
    const auto parentPath = path.endsWithChar ('\\') ? path : path + "\\";
    const auto pattern = parentPath + "*";
    WIN32_FIND_DATAW entry {};
    const auto handle = FindFirstFileExW (pattern.toWideCharPointer(), FindExInfoBasic, &entry,
                                          FindExSearchNameMatch, nullptr, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return found;

    int read = 0;
    do
    {
        const auto* raw = entry.cFileName;
        if ((raw[0] == L'.' && raw[1] == 0) || (raw[0] == L'.' && raw[1] == L'.' && raw[2] == 0))
            continue;
        if (! isWholeUtf16 (raw))
            continue;

        const auto name = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (raw)));
        const auto utf8 = name.toUTF8();
        if (name.isEmpty() || ! isStrictUtf8 (utf8.getAddress(), std::strlen (utf8.getAddress())))
            continue;

        const bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (isFolder == (kind == FolderEntryKind::folders))
            found.push_back (juce::File (parentPath + name));
    }
    while (++read < maxEntries && FindNextFileW (handle, &entry));

    FindClose (handle);
    return found;
}

} // namespace vlmn

#endif
