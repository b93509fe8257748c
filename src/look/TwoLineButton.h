#pragma once

// A button with a large caption over a small second line ("ARM" / "CAPTURE").
// A red button shows its toggle state, a blue one whether it is pressed.

#include "look/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class TwoLineButton : public juce::Button
{
public:
    TwoLineButton (const juce::String& top, const juce::String& bottom, bool redToggle);

    // Replaces both lines and repaints, but only when one of them differs:
    // the editor's timer calls this on every tick.
    void setLines (const juce::String& top, const juce::String& bottom);

    juce::String topLine;
    juce::String bottomLine;
    bool redToggle = false;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void paintFace (juce::Graphics&, bool on, bool highlighted);

    // The face for its state and lines, kept between paints.
    CachedPicture facePicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoLineButton)
};

} // namespace vlmn
