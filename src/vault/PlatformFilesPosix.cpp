// The POSIX versions of the vault's system-dependent file calls.

#include "PlatformFiles.h"

#if ! JUCE_WINDOWS

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vlmn::platform
{

NameResult linkWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (::link (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return NameResult::done;

    return errno == EEXIST ? NameResult::nameTaken : NameResult::failed;
}

NameResult createEmptyFileExclusively (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return errno == EEXIST ? NameResult::nameTaken : NameResult::failed;

    ::close (fd);
    return NameResult::done;
}

NameResult createFolderExclusively (const juce::File& folder)
{
    if (::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
        return NameResult::done;

    return errno == EEXIST ? NameResult::nameTaken : NameResult::failed;
}

bool removeFileName (const juce::File& file)
{
    return ::unlink (file.getFullPathName().toRawUTF8()) == 0;
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

} // namespace vlmn::platform

#endif
