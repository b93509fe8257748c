// The editor as the take list's model: rows, selection, the waveform of the
// selected take and the opening of the inline rename box.

#include "VellumineEditor.h"

#include "VaultBrowser.h"

#include "../processor/VellumineProcessor.h"

namespace vlmn
{

namespace
{
bool isTakeRow (const std::vector<TakeRecord>& takes, int row) noexcept
{
    return row >= 0 && (size_t) row < takes.size();
}
} // namespace

int VellumineEditor::getNumRows()
{
    return (int) processorRef.getTakes().size();
}

void VellumineEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto& takes = processorRef.getTakes();
    if (isTakeRow (takes, row))
        paintTakeRow (g, takes[(size_t) row], width, height, selected, processorRef.getPreparedSampleRate());
}

void VellumineEditor::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    const auto& takes = processorRef.getTakes();
    if (! isTakeRow (takes, row))
        return;

    renameRow = row;
    renameFile = takes[(size_t) row].file;
    renameBox.setBounds (renameBoxBounds (renameBoxInputsFor (takeList, row)));
    renameBox.setText (takes[(size_t) row].name, juce::dontSendNotification);
    renameBox.setVisible (true);
    renameBox.toFront (true);
    renameBox.grabKeyboardFocus();
}

void VellumineEditor::selectedRowsChanged (int row)
{
    const auto& takes = processorRef.getTakes();
    if (isTakeRow (takes, row))
    {
        const auto& take = takes[(size_t) row];
        nameBox.setText (take.name, juce::dontSendNotification);
        waveLane.start = take.start;
        waveLane.end = take.end;
        waveLane.fadeIn = take.fadeIn;
        waveLane.fadeOut = take.fadeOut;
        waveLane.repaint();
    }

    // While a take records the lane shows its live overview instead.
    if (! processorRef.getTakeRecorder().isOpen())
        loadTakeWaveform (row);
}

void VellumineEditor::loadTakeWaveform (int row)
{
    showTakeWaveform (waveLane, processorRef.getTakes(), row);
}

int VellumineEditor::selectedTakeRow() const
{
    return takeList.getSelectedRow (0);
}

void VellumineEditor::showNewestTake()
{
    // A list box that already has row 0 selected does not report the same
    // selection again, yet row 0 now holds another take.
    if (takeList.isRowSelected (0) && takeList.getNumSelectedRows() == 1)
        selectedRowsChanged (0);
    else
        takeList.selectRow (0);
}

} // namespace vlmn
