/*
 * Computes the marks drawn beside the speed slider for musical speed: each mark's line, colour and
 * thickness, plus a label for the labelled ones and a dot for the one in use. speedForSemitones
 * turns an interval into a slider value, and the caller's positionOfValue turns that value into a
 * pixel height, so each mark sits where the thumb would be at that interval.
 */
#include "MusicalScale.h"

namespace vlmn
{

double speedForSemitones (int semitones) noexcept
{
    // Inverse of speedToSemitones' (speed - 50) * 12 / 25: 12 semitones gives 75, -24 gives 0 and
    // 24 gives 100.
    return (double) semitones * 25.0 / 12.0 + 50.0;
}

std::array<ScaleMark, numScaleMarks> musicalScaleMarks (juce::Rectangle<int> slider, float displaySpeed,
                                                        const SliderPosition& positionOfValue)
{
    const float cx = (float) slider.getX() + (float) slider.getWidth() * 0.5f;
    // For example, displaySpeed 64.6 reads as 7.008 semitones, which rounds to 7, so the +5th mark
    // is the one in use.
    const int current = speedToSemitones (displaySpeed).wholeSemitones;
    const auto heightOf = [&] (int n)
    {
        // With no position function, every mark lands on the slider's top edge.
        return (float) slider.getY() + (positionOfValue ? positionOfValue (speedForSemitones (n)) : 0.0f);
    };

    std::array<ScaleMark, numScaleMarks> marks;
    // i runs through the plain table and then the labelled one. numScaleMarks is the sum of the
    // two table sizes, so the loops fill the array exactly.
    size_t i = 0;

    for (const int n : plainScaleMarks)
    {
        auto& m = marks[i++];
        const float y = heightOf (n);
        const bool inUse = n == current;
        m.semitones = n;
        // Plain ticks span 11..17 units right of centre; labelled ones span 9..19, so they read as
        // longer.
        m.line = { cx + 11.0f, y, cx + 17.0f, y };
        m.colour = inUse ? canvasColours::ice : canvasColours::dim.withAlpha ((juce::uint8) 0xe6);
        m.thickness = inUse ? 1.6f : 1.0f;
    }

    // Labels start 21 units right of centre and run to the slider's right edge, 10 units tall and
    // centred on the mark (y - 5).
    const int x0 = (int) cx + 21;
    for (const auto& labelled : labelledScaleMarks)
    {
        auto& m = marks[i++];
        const int n = labelled.semitones;
        const float y = heightOf (n);
        const bool inUse = n == current;
        m.semitones = n;
        m.line = { cx + 9.0f, y, cx + 19.0f, y };
        m.colour = inUse ? canvasColours::ice : canvasColours::frost.withAlpha ((juce::uint8) 0x8c);
        m.thickness = inUse ? 2.2f : 1.6f;
        m.label = { labelled.label,
                    juce::Rectangle<int> (x0, (int) y - 5, slider.getRight() - x0, 10).toFloat(),
                    m.colour,
                    sansSpec (inUse ? 8.5f : 7.5f),
                    juce::Justification::centredLeft };
        // Only a labelled mark in use gets a dot; every other mark keeps the empty default
        // rectangle.
        if (inUse)
        {
            m.dot = { cx + 4.0f, y - 2.5f, 5.0f, 5.0f };
            m.dotColour = canvasColours::ice.withAlpha ((juce::uint8) 0x59);
        }
    }

    return marks;
}

} // namespace vlmn
