#pragma once

// The scale of musical intervals drawn over the speed slider while musical
// speed is on: where each mark goes, how it looks, and which one is in use.
// Pure geometry; the painting draws what this returns.

#include "CanvasTexts.h"

#include <array>
#include <functional>

namespace vlmn
{

inline constexpr std::array<int, 8> plainScaleMarks { -9, -5, -4, -3, 3, 4, 5, 9 };

struct LabelledScaleMark
{
    int semitones;
    const char* label;
};

inline constexpr std::array<LabelledScaleMark, 7> labelledScaleMarks { {
    { -24, "-2Oct" }, { -12, "-Oct" }, { -7, "-5th" }, { 0, "Uni" },
    { 7, "+5th" }, { 12, "+Oct" }, { 24, "+2Oct" },
} };

inline constexpr int numScaleMarks = (int) (plainScaleMarks.size() + labelledScaleMarks.size());

struct ScaleMark
{
    int semitones = 0;
    juce::Line<float> line;
    juce::Colour colour;
    float thickness = 1.0f;
    CanvasText label;             // empty text for a plain mark
    juce::Rectangle<float> dot;   // empty unless the mark is labelled and in use
    juce::Colour dotColour;
};

// The speed control value at which the slider shows n semitones.
double speedForSemitones (int semitones) noexcept;

// The slider's pixel position of a value along its track, relative to its
// own top left (0 for a slider that is neither horizontal nor vertical).
using SliderPosition = std::function<float (double value)>;

// Plain marks first, then the labelled ones, each in its table's order.
// slider is the speed slider's bounds on the canvas; the mark of the whole
// semitone nearest displaySpeed is the one in use.
std::array<ScaleMark, numScaleMarks> musicalScaleMarks (juce::Rectangle<int> slider, float displaySpeed,
                                                        const SliderPosition& positionOfValue);

} // namespace vlmn
