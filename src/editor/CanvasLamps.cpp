/*
 * Paints the editor's animated lamps from values passed in on each repaint and holds no state of
 * its own. The glow, blink phase, held level, pending flag and tick count all come from the
 * caller. lampPulse turns the tick count into a sine between -1 and 1, which the queue lamp and
 * the record-clock dot map into alpha.
 */
#include "CanvasLamps.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{
namespace
{
const juce::Colour lampRed { 0xffff4633 };
const juce::Colour lampRim { 0xff2a4a68 };
} // namespace

float lampPulse (unsigned int tickCount) noexcept
{
    // 0.35 radians per tick gives a period of 2π / 0.35, about 18 ticks.
    return std::sin (0.35f * (float) tickCount);
}

void paintRecordingDot (juce::Graphics& g, juce::Rectangle<int> vaultButton, float recordGlow, float blinkPhase)
{
    // Written as "not greater" so that a NaN glow also returns before drawing.
    if (! (recordGlow > 0.01f))
        return;

    const float blink = blinkPhase < 0.5f ? 1.0f : 0.3f;
    const float cy = (float) vaultButton.getY() + (float) vaultButton.getHeight() / 2.0f;
    const float vx = (float) vaultButton.getX();

    g.setColour (lampRed.withAlpha (recordGlow * blink * 0.3f));
    // The 14-wide halo and 8-wide core share a centre 14 units left of the button (21 − 7 = 18 −
    // 4), centred vertically on the button.
    g.fillEllipse (vx - 21.0f, cy - 7.0f, 14.0f, 14.0f);
    g.setColour (lampRed.withAlpha (blink * recordGlow));
    g.fillEllipse (vx - 18.0f, cy - 4.0f, 8.0f, 8.0f);
}

void paintCaptureLamp (juce::Graphics& g, juce::Rectangle<int> lamp, float heldLevel)
{
    const float v = heldLevel > 0.0f ? std::min (heldLevel, 1.0f) : 0.0f;  // NaN reads as dark
    const auto r = lamp.toFloat();
    const juce::Colour ice (0xffc9e4f8);

    if (v > 0.02f)
    {
        g.setColour (ice.withAlpha (0.35f * v));
        g.fillEllipse (r.expanded (3.5f));
    }
    // The body blends from the dark colour at v = 0 to full ice at v = 1.
    g.setColour (juce::Colour (0xff122a40).interpolatedWith (ice, v));
    g.fillEllipse (r);
    g.setColour (lampRim);
    g.drawEllipse (r, 1.0f);
}

void paintCaptureQueueLamp (juce::Graphics& g, juce::Rectangle<int> lamp, bool pending, unsigned int tickCount)
{
    const auto r = lamp.toFloat();
    if (pending)
    {
        // The pulse maps -1..1 into 0.2..1. The halo alpha is then 0.06..0.3 and the core 0.64..1,
        // so the lit core never fades below 0.64.
        const float pulse = lampPulse (tickCount) * 0.4f + 0.6f;
        g.setColour (lampRed.withAlpha (0.3f * pulse));
        g.fillEllipse (r.expanded (3.5f));
        g.setColour (lampRed.withAlpha (0.45f * pulse + 0.55f));
        g.fillEllipse (r);
    }
    else
    {
        g.setColour (juce::Colour (0xff2a1512));
        g.fillEllipse (r);
    }
    g.setColour (lampRim);
    g.drawEllipse (r, 1.0f);
}

void paintRecordClockDot (juce::Graphics& g, juce::Rectangle<int> recordArea, int cancelBottom,
                          unsigned int tickCount)
{
    // Alpha runs 0.1..1 with the pulse.
    g.setColour (lampRed.withAlpha (lampPulse (tickCount) * 0.45f + 0.55f));
    g.fillEllipse ((float) recordArea.getX() + 34.0f, (float) cancelBottom + 16.0f, 9.0f, 9.0f);
}

} // namespace vlmn
