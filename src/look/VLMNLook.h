#pragma once

// The editor's look-and-feel: the navy-and-ice colour scheme, the drawing of
// text buttons, slider value boxes, combo boxes and sliders, and the slider
// value box that passes drags on to its slider. Styles are switched per
// component by the properties in StyleProperties.h, read on every paint: a
// drawing kept between paints is drawn again when one of them changes.

#include "look/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class VLMNLook : public juce::LookAndFeel_V4
{
public:
    VLMNLook();
    ~VLMNLook() override;

    // Pictures the editor places here once, right after construction. Each
    // drawing that uses one has a drawn fallback for when it is empty.
    juce::Image knobImage;        // ordinary rotary knobs
    juce::Image thumbImage;       // cap of plain-style vertical sliders
    juce::Image drawerKnobImage;  // knobs of the advanced drawer
    juce::Image mainKnobImage;    // "nanoMain" knobs other than out_trim
    juce::Image trimKnobImage;    // the "nanoMain" knob named out_trim

    // Button methods
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    // ComboBox methods
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    // Label methods
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Slider methods
    // Slider drawing (SliderDrawing.cpp)
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

private:
    // What the drawings keep between paints (CachedPicture.h), per control:
    // a main slider's track (its cap apart, for the value), a knob, a value
    // box or other label, a button's face and text, a combo box's face; each
    // is drawn again when anything it shows changes.
    enum PictureLayer { mainTrack, mainCap, knob, valueBox, plainLabel, buttonFace, buttonText, comboFace };
    PictureShelf pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLMNLook)
};

} // namespace vlmn
