// The vault's commands in the editor: record, cancel, preview, loop, seek,
// trims and fades, rename, drag-out, delete, export, the export folder and
// the vault folder. All run on the message thread; none waits for the vault
// thread or opens a modal loop.

#include "VellumineEditor.h"

#include "../processor/EditorProperties.h"
#include "../processor/VellumineProcessor.h"
#include "../vault/DesktopFolders.h"
#include "../vault/TakeEdits.h"

namespace vlmn
{

namespace
{
const juce::String recordFirstText ("RECORD A TAKE FIRST");
const juce::String stopRecordingFirstText ("STOP RECORDING FIRST");
} // namespace

void VellumineEditor::wireVaultCommands()
{
    recordButton.onClick = [this] { recordOrStopCommand(); };
    cancelTakeButton.onClick = [this] { cancelTakeCommand(); };

    // The record area shows the next take's length, which these decide.
    const auto repaintRecordArea = [this]
    {
        if (vaultOpen)
            repaintCanvasArea (recordArea);
    };
    recModeBox.onChange = repaintRecordArea;
    manualLenBox.onChange = repaintRecordArea;

    waveLane.onEditChanged = [this] (float start, float end, float fadeIn, float fadeOut)
    {
        takeEditCommand (start, end, fadeIn, fadeOut);
    };
    waveLane.onSeek = [this] (float position) { seekCommand (position); };

    nameBox.onReturnKey = [this] { renameSelectedCommand(); };
    nameBox.onEscapeKey = [this] { showSelectedTakeName(); };
    nameBox.onFocusLost = [this]
    {
        // Only a click elsewhere in the window: a host that takes the
        // keyboard and forwards its keys leaves the typing where it was.
        if (auto* peer = nameBox.getPeer(); peer == nullptr || peer->isFocused())
            showSelectedTakeName();
    };
    renameBox.onReturnKey = [this] { commitInlineRename(); };
    renameBox.onFocusLost = [this] { commitInlineRename(); };
    renameBox.onEscapeKey = [this] { abandonInlineRename(); };

    dragChip.fileToDragFunction = [this] { return fileToDrag(); };

    playButton.onClick = [this] { playCommand(); };
    stopButton.onClick = [this] { processorRef.stopPreview(); };
    loopButton.onClick = [this] { loopCommand(); };
    deleteButton.onClick = [this] { deleteCommand(); };
    exportSelButton.onClick = [this] { exportSelectedCommand(); };
    exportAllButton.onClick = [this] { exportAllCommand(); };
    setFolderButton.onClick = [this] { setFolderCommand(); };
    openFolderButton.onClick = [this] { openFolderCommand(); };
}

void VellumineEditor::setVaultStatus (const juce::String& text)
{
    vaultStatus = text;
    repaintCanvasArea (browserArea);
}

void VellumineEditor::recordOrStopCommand()
{
    if (processorRef.getTakeRecorder().isOpen())
    {
        // The take ends after its fade-out.
        processorRef.stopRecording();
    }
    else
    {
        if (vaultStatus.isNotEmpty())
            setVaultStatus ({});
        processorRef.startRecording();
    }

    repaintCanvasArea (recordArea);
}

void VellumineEditor::cancelTakeCommand()
{
    processorRef.cancelTake();
    vaultStatus = "TAKE DISCARDED";
    waveLane.clearPeaks();
    repaintCanvasArea (recordArea);
    repaintCanvasArea (browserArea);
}

void VellumineEditor::takeEditCommand (float start, float end, float fadeIn, float fadeOut)
{
    auto& takes = processorRef.getTakes();
    const auto row = selectedTakeRow();

    if (row >= 0 && (size_t) row < takes.size())
    {
        auto& take = takes[(size_t) row];
        take.start = start;
        take.end = end;
        take.fadeIn = fadeIn;
        take.fadeOut = fadeOut;
        editsDirty = true;
        // The processor's own rescans (a finished take, clearing) save them
        // first when they come before the timer's save.
        processorRef.noteTakeEditsPending();
    }

    processorRef.setPreviewRegion (start, end, fadeIn, fadeOut);
}

void VellumineEditor::renameSelectedCommand()
{
    auto& takes = processorRef.getTakes();
    const auto row = selectedTakeRow();
    juce::String error;

    if (processorRef.renameTakeAt (row, nameBox.getText(), error))
    {
        vaultStatus = "RENAMED";
        // The name the take really got: trimmed, made legal, or numbered
        // when the typed one was taken.
        nameBox.setText (takes[(size_t) row].name, juce::dontSendNotification);
        takeList.updateContent();
        takeList.repaint();
    }
    else
    {
        vaultStatus = error.toUpperCase();
    }

    repaintCanvasArea (browserArea);
}

void VellumineEditor::showSelectedTakeName()
{
    const auto& takes = processorRef.getTakes();
    const auto row = selectedTakeRow();
    if (row >= 0 && (size_t) row < takes.size())
        nameBox.setText (takes[(size_t) row].name, juce::dontSendNotification);
}

void VellumineEditor::commitInlineRename()
{
    // The focus loss that follows a finished rename meets no rename.
    if (renameRow < 0)
    {
        renameBox.setVisible (false);
        return;
    }

    auto& takes = processorRef.getTakes();
    // The row may hold another take by now; the take is the file that was
    // double-clicked.
    const auto row = processorRef.indexOfTake (renameFile);
    renameRow = -1;
    renameFile = juce::File();

    if (row >= 0)
    {
        juce::String error;
        if (processorRef.renameTakeAt (row, renameBox.getText(), error))
        {
            vaultStatus = "RENAMED";
            if (row == selectedTakeRow())
                nameBox.setText (takes[(size_t) row].name, juce::dontSendNotification);
            takeList.updateContent();
            takeList.repaint();
        }
        else if (error.isNotEmpty())
        {
            vaultStatus = error.toUpperCase();
        }
    }

    renameBox.setVisible (false);
    repaintCanvasArea (browserArea);
}

void VellumineEditor::abandonInlineRename()
{
    renameRow = -1;
    renameFile = juce::File();
    renameBox.setVisible (false);
}

juce::File VellumineEditor::fileToDrag()
{
    juce::String error;
    const auto file = editedTakeFile (processorRef.getTakes(), selectedTakeRow(), error);

    if (file == juce::File() && error.isNotEmpty())
        setVaultStatus (error.toUpperCase());

    return file;
}

int VellumineEditor::takeRowToPreview()
{
    auto row = selectedTakeRow();

    if (row < 0)
    {
        if (getNumRows() == 0)
        {
            setVaultStatus (recordFirstText);
            return -1;
        }

        takeList.selectRow (0);
        row = 0;
    }

    // A preview would play into the take. (A seek drag asks on every move:
    // the line is drawn once.)
    if (processorRef.getTakeRecorder().isOpen())
    {
        if (vaultStatus != stopRecordingFirstText)
            setVaultStatus (stopRecordingFirstText);
        return -1;
    }

    return row;
}

void VellumineEditor::playCommand()
{
    if (const auto row = takeRowToPreview(); row >= 0)
        processorRef.previewTake (row);
}

void VellumineEditor::seekCommand (float position)
{
    // Starts the take's preview when another one (or none) plays.
    if (const auto row = takeRowToPreview(); row >= 0)
        processorRef.seekPreview (row, position);
}

void VellumineEditor::loopCommand()
{
    const bool loop = loopButton.getToggleState();
    processorRef.setPreviewLoop (loop);
    processorRef.setEditorProperty (editorProperty::vaultLoop, loop);
}

void VellumineEditor::deleteCommand()
{
    const auto row = selectedTakeRow();

    if (row < 0 || row >= getNumRows())
    {
        processorRef.stopPreview();
        repaintCanvasArea (browserArea);
        return;
    }

    // Moves the take to the trash, never deletes it; when the trash refuses,
    // the take stays and the sentence says why.
    juce::String error;
    if (processorRef.deleteTake (row, error))
    {
        vaultStatus = "MOVED TO TRASH";
        takeList.updateContent();
        takeList.deselectAllRows();
    }
    else if (error.isNotEmpty())
    {
        vaultStatus = error.toUpperCase();
    }

    repaintCanvasArea (browserArea);
}

void VellumineEditor::exportSelectedCommand()
{
    juce::String error;
    if (exportTakes (processorRef.getTakes(), selectedTakeRow(), processorRef.getExportFolder(), error))
        setVaultStatus ("EXPORTED 1 FILE");
    else
        setVaultStatus (error.toUpperCase());
}

void VellumineEditor::exportAllCommand()
{
    juce::String error;
    const auto count = exportTakes (processorRef.getTakes(), processorRef.getExportFolder(), error);
    setVaultStatus (error.isNotEmpty() ? error.toUpperCase() : "EXPORTED " + juce::String (count) + " FILES");
}

void VellumineEditor::setFolderCommand()
{
    openFileChooser ("Choose the export folder", processorRef.getExportFolder(), {},
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                     exportFolderChooser,
                     [safe = juce::Component::SafePointer<VellumineEditor> (this)] (const juce::File& chosen)
                     {
                         if (auto* editor = safe.getComponent())
                             editor->exportFolderChosen (chosen);
                     });
}

void VellumineEditor::exportFolderChosen (const juce::File& result)
{
    // A cancelled chooser gives no result.
    if (result.getFullPathName().isEmpty() || ! result.isDirectory())
        return;

    // A folder named by bytes that are not UTF-8 (or by characters a saved
    // state cannot hold) would come back from the project as another path:
    // it is not taken, and exports stay where they went.
    if (! processorRef.setExportFolder (result.getFullPathName()))
    {
        setVaultStatus ("EXPORT FOLDER NOT SET: ITS NAME CANNOT BE SAVED");
        return;
    }

    setVaultStatus ("EXPORT FOLDER SET");
}

void VellumineEditor::openFolderCommand()
{
    // Reports nothing, also when no file manager is there to show it.
    showVaultFolder();
}

} // namespace vlmn
