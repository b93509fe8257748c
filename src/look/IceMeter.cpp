/*
 * Draws a stereo level meter as two segmented bars and turns linear peak levels into bar
 * positions. setLevels maps each level through levelToPosition and repaints only on a visible
 * change. paint splits the height into two bars and draws each through its own CachedPicture,
 * keyed by the bar's rectangle and lit-segment count, so paintBar runs only when one of those
 * changes. The first three segments are drawn as dots, and lit segments 28 and 29 take the hot
 * colour.
 */
#include "look/IceMeter.h"

#include "engine/DspHelpers.h"

#include <cmath>

namespace vlmn
{

namespace
{
    constexpr int segments = 30;
    const juce::Colour ice (0xff59d9e8);
    const juce::Colour hot (0xffe05540);

    void fillEllipseIfSized (juce::Graphics& g, float cx, float cy, float diameter)
    {
        if (diameter > 0.0f)
            g.fillEllipse (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);
    }

    void fillRoundedIfSized (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
            g.fillRoundedRectangle (r, corner);
    }

    void paintBar (juce::Graphics& g, juce::Rectangle<float> bar, int lit)
    {
        // A bar with no area skips its background, but the loop below still runs; the sized fill
        // helpers then draw nothing of non-positive size.
        if (bar.getWidth() > 0.0f && bar.getHeight() > 0.0f)
        {
            g.setColour (juce::Colour (0xff03070c));
            g.fillRoundedRectangle (bar, 2.5f);
            g.setColour (juce::Colour (0xff2a4a68).withAlpha ((juce::uint8) 0x8c));
            g.drawRoundedRectangle (bar, 2.5f, 0.8f);
        }

        const auto bh = bar.getHeight();
        // An inset of three units on each side leaves width - 6 to split into thirty pitches; at
        // width 186 each pitch is 6.
        const auto pitch = (bar.getWidth() - 6.0f) / (float) segments;
        // At the editor's 12 or 13 units the bar is too low for bh - 5; half
        // the bar keeps the segments visible there.
        const auto sh = juce::jmax (bh - 5.0f, bh / 2.0f);
        const auto my = bar.getY() + bh / 2.0f;

        for (int i = 0; i < segments; ++i)
        {
            const auto xi = bar.getX() + 3.0f + (float) i * pitch;
            const bool isLit = i < lit;
            const auto colour = i >= 28 ? hot : ice;

            // The first three segments are round dots 0.8 of the segment height across, with a
            // glow 3.2 wider when lit.
            if (i < 3)
            {
                const auto cx = xi + pitch / 2.0f;
                if (isLit)
                {
                    g.setColour (ice.withAlpha ((juce::uint8) 0x66));
                    fillEllipseIfSized (g, cx, my, 0.8f * sh + 3.2f);
                }
                g.setColour (isLit ? ice : ice.withAlpha ((juce::uint8) 0x29));
                fillEllipseIfSized (g, cx, my, 0.8f * sh);
                continue;
            }

            // Each segment is inset 0.6 and is 1.5 narrower than its pitch, which leaves a gap
            // between neighbours.
            const juce::Rectangle<float> segment (xi + 0.6f, my - sh / 2.0f, pitch - 1.5f, sh);
            if (isLit)
            {
                // The glow grows the segment by 1.4 on each side; jmax keeps its size from going
                // negative.
                const juce::Rectangle<float> glow (segment.getX() - 1.4f, segment.getY() - 1.4f,
                                                   juce::jmax (segment.getWidth() + 2.8f, 0.0f),
                                                   juce::jmax (segment.getHeight() + 2.8f, 0.0f));
                g.setColour (colour.withAlpha ((juce::uint8) 0x66));
                fillRoundedIfSized (g, glow, 2.2f);
            }
            // Unlit segments, hot ones included, all take the same dim ice colour.
            g.setColour (isLit ? colour : ice.withAlpha ((juce::uint8) 0x29));
            fillRoundedIfSized (g, segment, 1.6f);
        }
    }
}

float IceMeter::levelToPosition (float level)
{
    // NaN compares false and so counts as silence, like levels at or below 0.
    const auto floored = level > 0.0001f ? level : 0.0001f;
    // Worked: level 0.5 gives 20·log10(0.5) ≈ -6.02 dB, so -6.02 / 66 + 1 ≈ 0.909. Level 0.0001
    // gives -80 dB, which lies below -66 and clamps to 0.
    return juce::jlimit (0.0f, 1.0f, 20.0f * std::log10 (floored) / 66.0f + 1.0f);
}

int IceMeter::litSegments (float position)
{
    // Worked: position 0.909 × 30 = 27.27, which rounds to 27 lit segments.
    return juce::jlimit (0, segments, (int) roundHalfAway (juce::jlimit (0.0f, 1.0f, position) * (float) segments));
}

void IceMeter::setLevels (float left, float right)
{
    const auto l = levelToPosition (left);
    const auto r = levelToPosition (right);
    // To skip, both bars must lie within 0.004 of the stored positions. Nothing is stored then
    // either, so a slow drift is caught once it adds up to more than 0.004.
    if (std::abs (l - leftPosition) <= 0.004f && std::abs (r - rightPosition) <= 0.004f)
        return;

    leftPosition = l;
    rightPosition = r;
    repaint();
}

void IceMeter::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // The two bars share the height minus a gap of 3 units; at 29 units each bar is 13 high.
    const auto bh = (height - 3.0f) / 2.0f;

    const auto drawBar = [&] (CachedPicture& picture, juce::Rectangle<float> bar, float position)
    {
        const auto lit = litSegments (position);
        PictureKey key;
        key.numbers = { bar.getX(), bar.getY(), bar.getWidth(), bar.getHeight(), (double) lit };
        // The lit segments' glows reach 1.6 beyond their bar.
        const auto area = bar.expanded (2.0f).getSmallestIntegerContainer().toFloat();
        picture.draw (g, *this, area, key, [&] (juce::Graphics& pg) { paintBar (pg, bar, lit); });
    };
    drawBar (leftBar, { 0.0f, 0.0f, width, bh }, leftPosition);
    drawBar (rightBar, { 0.0f, height - bh, width, bh }, rightPosition);
}

} // namespace vlmn
