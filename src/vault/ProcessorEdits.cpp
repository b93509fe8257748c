// The processor's side of the take edits, exports and clearing the vault;
// message thread.

#include "../processor/EditorProperties.h"
#include "../processor/VellumineProcessor.h"

#include "TakeEdits.h"

namespace vlmn
{

void VellumineProcessor::saveTakeEdits()
{
    takeEditsPending = false;
    vlmn::saveTakeEdits (takes);
}

bool VellumineProcessor::deleteTake (int takeIndex, juce::String& error)
{
    stopPreview();
    const auto file = takeIndex >= 0 && takeIndex < (int) takes.size() ? takes[(size_t) takeIndex].file : juce::File();
    if (! trashTake (takes, takeIndex, error))
        return false;

    // The next take may be given the freed name.
    forgetPreviewsOf (file);
    return true;
}

bool VellumineProcessor::renameTakeAt (int takeIndex, const juce::String& newName, juce::String& error)
{
    const auto before = takeIndex >= 0 && takeIndex < (int) takes.size() ? takes[(size_t) takeIndex].file : juce::File();
    if (! renameTake (takes, takeIndex, newName, error))
        return false;

    // The old name is free for another take; the new one may have belonged
    // to a take that was previewed before it went.
    forgetPreviewsOf (before);
    if (takeIndex >= 0 && takeIndex < (int) takes.size())
        forgetPreviewsOf (takes[(size_t) takeIndex].file);
    return true;
}

juce::File VellumineProcessor::getExportFolder() const
{
    return exportFolderFor (getEditorProperty (editorProperty::exportFolder, {}).toString());
}

bool VellumineProcessor::setExportFolder (const juce::String& path)
{
    return setEditorProperty (editorProperty::exportFolder, path);
}

int VellumineProcessor::clearVault (bool archive, juce::String& error)
{
    stopPreview();
    // The takes that stay keep their latest edits through the rescan.
    if (takeEditsPending)
        saveTakeEdits();
    const auto moved = archiveTakes (takes, archive, error);
    // Every name in the vault is free again, even after a partial failure.
    forgetAllPreviews();
    pushFlightEvent (flightClearAll, moved, error.isNotEmpty() ? 1 : 0);
    return moved;
}

} // namespace vlmn
