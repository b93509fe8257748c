// Emptying the vault into a dated archive folder or the desktop trash, and
// trashing single takes. Nothing here deletes a take outright.

#include "TakeEdits.h"

#include "Trash.h"
#include "PlatformFiles.h"
#include "Vault.h"


namespace vlmn
{

namespace
{
// A folder this call made: never one that was already there, so an archive
// made within the same second as another gets a name of its own.
juce::File createFreshFolder (const juce::File& parent, const juce::String& name)
{
    parent.createDirectory();

    for (int n = 1; n < 1000; ++n)
    {
        const auto folder = parent.getChildFile (n == 1 ? name : name + " (" + juce::String (n) + ")");
        switch (platform::createFolderExclusively (folder))
        {
            case platform::NameResult::done:      return folder;
            case platform::NameResult::nameTaken: break;
            case platform::NameResult::failed:    return {};
        }
    }

    return {};
}

// A vault the system will not change (a read-only folder or file system)
// keeps its takes whatever the trash could do: the sentence names the vault,
// so that nobody goes looking for a broken trash.
bool vaultIsReadOnly (const juce::File& take)
{
    return ! platform::folderAcceptsChanges (take.getParentDirectory());
}
} // namespace

juce::String archiveFolderName (juce::Time when)
{
    return "Archive " + when.formatted ("%Y-%m-%d %H.%M.%S");
}

int archiveTakes (std::vector<TakeRecord>& list, bool archive, juce::String& error)
{
    error.clear();
    const auto vault = getVaultFolder();

    juce::File archiveFolder;
    if (archive)
    {
        archiveFolder = createFreshFolder (vault, archiveFolderName (juce::Time::getCurrentTime()));
        if (archiveFolder == juce::File())
        {
            error = "Could not create the archive folder";
            return 0;
        }
    }

    int moved = 0;
    juce::StringArray movedNames;
    auto* archivedEdits = new juce::DynamicObject();
    juce::var archivedEditsVar (archivedEdits);

    for (const auto& take : list)
    {
        const auto fileName = take.file.getFileName();
        bool ok = false;

        if (archive)
        {
            if (takeNameProblem (fileName).isNotEmpty())
            {
                error = "Some files could not be moved; " + fileName + " has a name that cannot be used";
                continue;
            }

            ok = moveToFreeName (take.file, archiveFolder.getChildFile (fileName)) != juce::File();
            if (! ok)
                error = "Some files could not be moved";
        }
        else
        {
            const auto result = moveFileToTrash (take.file);
            ok = wasTrashed (result);
            if (! ok && vaultIsReadOnly (take.file))
                error = "The vault is read-only; the takes stay in the vault";
            else if (result == TrashResult::unavailable)
                error = "The trash is not available; the takes stay in the vault";
            else if (! ok)
                error = "Some files could not be moved to the trash; they stay in the vault";
        }

        if (! ok)
            continue;

        ++moved;
        movedNames.add (fileName);
        if (auto member = takeEditsMember (take); ! member.isVoid())
            archivedEdits->setProperty (fileName, member);
    }

    // The archive keeps the edits of the takes it holds, as the take list has
    // them now (edits not yet saved included). Only once that copy is safe do
    // the moved takes leave the vault's own edits file.
    bool editsKept = true;
    if (archive && (vault.getChildFile (editsFileName).existsAsFile() || ! archivedEdits->getProperties().isEmpty()))
    {
        editsKept = writeJsonFile (archiveFolder.getChildFile ("vlmn_edits.json"), archivedEditsVar, false);
        if (! editsKept && error.isEmpty())
            error = "The edits could not be copied to the archive";
    }

    if (editsKept && ! movedNames.isEmpty())
        forgetTakeEdits (vault, movedNames);

    rescanKeepingEdits (list, {});
    return moved;
}

bool trashTake (std::vector<TakeRecord>& list, int index, juce::String& error)
{
    if (index < 0 || (size_t) index >= list.size())
    {
        error = "No capture selected";
        return false;
    }

    const auto take = list[(size_t) index];
    const auto result = moveFileToTrash (take.file);

    if (! wasTrashed (result))
    {
        // The take is never deleted outright when the trash cannot have it.
        error = vaultIsReadOnly (take.file)                ? "The vault is read-only; the take stays in the vault"
              : result == TrashResult::unavailable ? "The trash is not available; the take stays in the vault"
              : "The take could not be moved to the trash; it stays in the vault";
        return false;
    }

    list.erase (list.begin() + index);
    forgetTakeEdits (getVaultFolder(), take.file.getFileName());
    return true;
}

} // namespace vlmn
