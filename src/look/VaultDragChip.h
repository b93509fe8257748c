#pragma once

// The vault's "DRAG TO DAW" chip: dragging it hands the selected take, with
// its edits rendered, to the host as a file.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlmn
{

class VaultDragChip : public juce::Component
{
public:
    VaultDragChip();
    ~VaultDragChip() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The file to drag; asked once per press, when the drag begins.
    std::function<juce::File()> fileToDragFunction;
    // Set once this press has asked for its file.
    bool dragStarted = false;

    // Starts the system drag of an existing file, copying only. The default
    // hands the file to the framework's external drag with the chip as its
    // source; tests replace it to watch what would be dragged.
    std::function<void (const juce::File&)> performExternalDrag;

    // How the file is named to the system drag. On Linux its URI: the
    // framework puts "file://" before a plain path without escaping it, so a
    // space or a "%" in the path would reach the drop target wrong.
    static juce::String dragEntryFor (const juce::File&);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaultDragChip)
};

} // namespace vlmn
