/*
 * Shows the vault folder through a replaceable function pointer, falling back to the platform call
 * when none is set.
 */
#include "DesktopFolders.h"

#include "TakeList.h"

namespace vlmn
{

namespace
{
FolderShower& currentShower()
{
    static FolderShower shower = nullptr;
    return shower;
}
} // namespace

void setFolderShower (FolderShower shower) noexcept
{
    currentShower() = shower;
}

bool showVaultFolder()
{
    const auto folder = getVaultFolder();
    // Created first, so the shower gets an existing folder.
    folder.createDirectory();

    if (auto shower = currentShower())
        return shower (folder);

    return platform::showInFileManager (folder);
}

} // namespace vlmn
