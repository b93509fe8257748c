#pragma once

// Where the first picture puts what lies around the controls: its cards and
// their screws, the captions over the main sliders, the meters' scale and
// the texts of its header. Pure functions of the editor's main layout, so
// the generator paints from them and the tests check them against the
// controls without decoding a picture.

#include "editor/CanvasTexts.h"
#include "editor/EditorGeometry.h"

#include <vector>

namespace vlmn::art
{

// One card of the picture: its rectangle in design units, the controls it
// holds, and the centres of the screws it carries.
struct PaintedCard
{
    juce::Rectangle<int> area;
    std::vector<Slot> controls;
    std::vector<juce::Point<float>> screws;
};

// The main section's six cards. They are the layout's sections, except that
// the motion card reaches below its sliders' value boxes (the output card
// starts under it) and the macro card below its knobs' value boxes; a corner
// screw that a control would cover is left out.
std::vector<PaintedCard> paintedCards (const EditorLayout& layout);

// The caption over a main slider and its pictogram's centre: 11 units lower
// than the drawn look puts them, under the card titles.
struct SliderCaption
{
    CanvasText caption;
    juce::Point<float> pictogram;
};
SliderCaption sliderCaption (juce::Rectangle<int> slider, const juce::String& text);

// The clock over the speed slider reaches this far from its centre (radius
// 10 and half its line).
inline constexpr float clockReach = 10.75f;

// The shared dB scale between the input and output meters: for each mark a
// tick under the input meter, one over the output meter, and the number
// between them.
struct MeterMark
{
    juce::Line<float> upperTick, lowerTick;
    CanvasText number;
};
std::vector<MeterMark> meterMarks (juce::Rectangle<int> inputMeter, juce::Rectangle<int> outputMeter);

// The texts the header carries in the picture beside its lit title, and
// those of the toggle strip.
std::vector<CanvasText> headerTexts (const EditorLayout& layout);
std::vector<CanvasText> stripTexts (const EditorLayout& layout);

} // namespace vlmn::art
