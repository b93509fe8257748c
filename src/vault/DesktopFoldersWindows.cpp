// The desktop calls of DesktopFolders.h on Windows: Explorer shows the folder
// through the shell, as the framework's own call does it.

#include "DesktopFolders.h"

#if JUCE_WINDOWS

namespace vlmn::platform
{

bool showInFileManager (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    // The shell opens Explorer on its own; nothing here waits for it.
    folder.revealToUser();
    return true;
}

} // namespace vlmn::platform

#endif
