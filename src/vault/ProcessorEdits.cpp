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
    return trashTake (takes, takeIndex, error);
}

juce::File VellumineProcessor::getExportFolder() const
{
    return exportFolderFor (getEditorProperty (editorProperty::exportFolder, {}).toString());
}

void VellumineProcessor::setExportFolder (const juce::String& path)
{
    setEditorProperty (editorProperty::exportFolder, path);
}

int VellumineProcessor::clearVault (bool archive, juce::String& error)
{
    stopPreview();
    // The takes that stay keep their latest edits through the rescan.
    if (takeEditsPending)
        saveTakeEdits();
    const auto moved = archiveTakes (takes, archive, error);
    pushFlightEvent (flightClearAll, moved, error.isNotEmpty() ? 1 : 0);
    return moved;
}

} // namespace vlmn
