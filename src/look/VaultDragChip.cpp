/*
 * Starts an operating-system drag of one file when the chip is dragged. mouseDown re-arms the
 * press, and the first mouseDrag of that press asks fileToDragFunction for the file. That file
 * goes to performExternalDrag, which by default starts the framework's external file drag with
 * this chip as its source.
 */
#include "look/VaultDragChip.h"

namespace vlmn
{

VaultDragChip::VaultDragChip()
{
    performExternalDrag = [this] (const juce::File& file)
    {
        // Passing false makes the drag copy-only. The entry is a URI or a plain path, chosen by
        // dragEntryFor per platform.
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ dragEntryFor (file) }, false, this);
    };
}

VaultDragChip::~VaultDragChip()
{
    fileToDragFunction = nullptr;
    performExternalDrag = nullptr;
}

juce::String VaultDragChip::dragEntryFor (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    // toString (false) leaves out any URL parameters.
    return juce::URL (file).toString (false);
   #else
    return file.getFullPathName();
   #endif
}

void VaultDragChip::mouseDown (const juce::MouseEvent&)
{
    // Re-arms the chip for a new press.
    dragStarted = false;
}

void VaultDragChip::mouseDrag (const juce::MouseEvent&)
{
    if (dragStarted || ! fileToDragFunction)
        return;

    // The flag is set before the file is requested, so a press whose file is missing does not ask
    // again until the next press.
    dragStarted = true;
    const auto file = fileToDragFunction();
    // Only a file that is there: never a folder, never a missing path.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile() && performExternalDrag)
        performExternalDrag (file);
}

void VaultDragChip::paint (juce::Graphics& g)
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    const juce::Colour outline = juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0xcc);

    g.setColour (juce::Colour (0xff0c1929));
    g.fillRoundedRectangle (1.0f, 1.0f, w, h, 5.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (1.0f, 1.0f, w, h, 5.0f, 1.2f);

    const auto gripY = h / 2.0f + 1.0f;
    // A grip of six 2 x 2 dots, in two columns and three rows 5 apart, to the left of the label,
    // which starts at x 20.
    for (const auto x : { 9.0f, 14.0f })
        for (const auto dy : { -5.0f, 0.0f, 5.0f })
            g.fillRect (x, gripY + dy, 2.0f, 2.0f);

    g.setColour (juce::Colour (0xffc9e4f8));
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    g.drawText ("DRAG TO DAW", 20, 0, juce::jmax (getWidth() - 20, 0), getHeight(), juce::Justification::centred, true);
}

} // namespace vlmn
