#pragma once

// The speed slider: while the user drags it, it snaps to musical speeds or to
// whole semitones, as the editor's snap-mode function says.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlmn
{

class MusicalSpeedSlider : public juce::Slider
{
public:
    MusicalSpeedSlider() = default;
    ~MusicalSpeedSlider() override;

    // 0 no snapping, 1 the soft musical snap, 2 whole semitones.
    std::function<int()> snapModeFunction;

    // Only drags snap: text entry, host automation and the parameter
    // attachment set values that are never moved.
    double snapValue (double attempted, DragMode mode) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MusicalSpeedSlider)
};

} // namespace vlmn
