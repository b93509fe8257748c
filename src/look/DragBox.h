#pragma once

// The slider value box: a label that hands presses and drags on to its
// slider, so dragging on the value text moves the slider, and that opens its
// text editor on a double-click.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class DragBox : public juce::Label
{
public:
    // The slider owns the box and outlives it.
    explicit DragBox (juce::Slider& owner);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    // The event as the slider would see it. For a single-thumb linear slider
    // the box lies off the track, so a press there would land on an end of the
    // range; the events are shifted along the track by the offset fixed at the
    // press, which puts the press on the thumb: a click changes nothing and a
    // drag moves the value from where it was.
    juce::MouseEvent forSlider (const juce::MouseEvent&) const;
    bool forwardsToSlider() const;

    juce::Slider& slider;
    juce::Point<float> pressOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragBox)
};

} // namespace vlmn
