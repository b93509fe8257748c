/*
 * Shows a take's peak overview and turns presses into edits of its trim and fade fractions or into
 * seeks of the play position. setPeaks and clearPeaks set what is shown. mouseDown picks a handle
 * through handleAt, and mouseDrag moves it, reporting through onEditChanged or onSeek. While live,
 * no handle can be taken and the overview is drawn in the recording colour.
 */
#include "look/VaultWaveLane.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
    constexpr float minimumRegion = 0.02f;
    // How near, in pixels, a press must land to a handle's x to take that handle.
    constexpr float grabDistance = 7.0f;

    float clamp01 (float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN to 0
}

VaultWaveLane::~VaultWaveLane()
{
    onEditChanged = nullptr;
    onSeek = nullptr;
}

float VaultWaveLane::xOf (float fraction) const
{
    return 3.0f + fraction * (float) (getWidth() - 6);
}

void VaultWaveLane::setPeaks (std::vector<float> newPeaks, bool isLive, float newPosition)
{
    peaks = std::move (newPeaks);
    live = isLive;
    position = newPosition;
    const auto largest = peaks.empty() ? 0.0f : *std::max_element (peaks.begin(), peaks.end());
    // Quiet takes are magnified by up to 4x. A largest peak of 0.1 gives gain 4, 0.5 gives 2, and
    // 1 or more gives 1 or less.
    gain = 1.0f / std::max (largest, 0.25f);
    repaint();
}

void VaultWaveLane::clearPeaks()
{
    peaks.clear();
    live = false;
    position = 0.0f;
    repaint();
}

int VaultWaveLane::handleAt (float x, int y) const
{
    if (live || peaks.empty())
        return none;

    auto near = [x, this] (float fraction) { return std::abs (x - xOf (fraction)) < grabDistance; };
    auto trimOrPlay = [&] { return near (start) ? startHandle : (near (end) ? endHandle : playHandle); };

    // The lower two-thirds take only the trim edges or the play position. Start is tested before
    // end, and a press near neither goes to the play handle.
    if (y >= getHeight() / 3)
        return trimOrPlay();

    const auto region = end - start;
    // Example: width 206 (200 usable), start 0.1, end 0.9, fadeIn 0.25. The fade-in point sits at
    // 0.3, which is x 63, so a press in the top third strictly between x 56 and 70 takes it.
    if (near (start + region * fadeIn))
        return fadeInHandle;
    if (near (end - region * fadeOut))
        return fadeOutHandle;
    return trimOrPlay();
}

void VaultWaveLane::mouseDown (const juce::MouseEvent& e)
{
    dragHandle = handleAt ((float) e.x, e.y);
    // Running the drag at once means a press alone already seeks, or moves the handle to the
    // pointer.
    if (dragHandle != none)
        mouseDrag (e);
}

void VaultWaveLane::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle == none || live)
        return;

    // The inverse of xOf. The divisor is kept at 1 or more, so a lane narrower than 7 cannot
    // divide by zero.
    const auto p = clamp01 (((float) e.x - 3.0f) / (float) std::max (getWidth() - 6, 1));

    if (dragHandle == playHandle)
    {
        position = p;
        if (onSeek)
            onSeek (p);
        repaint();
        return;
    }

    // The fractions handed in may be out of order or closer than the minimum
    // region; whatever they were, what the drag writes stays inside 0..1.
    switch (dragHandle)
    {
        // Each trim edge stays minimumRegion away from the other: with end at 0.5, dragging start
        // to 0.6 gives 0.48. Fades are fractions of the trimmed region.
        case startHandle:   start = clamp01 (std::min (end - minimumRegion, p)); break;
        case endHandle:     end = clamp01 (std::max (start + minimumRegion, p)); break;
        case fadeInHandle:  fadeIn = clamp01 ((p - start) / std::max (end - start, minimumRegion)); break;
        case fadeOutHandle: fadeOut = clamp01 ((end - p) / std::max (end - start, minimumRegion)); break;
        default: break;
    }

    // Fades that would overlap: the fade-in yields while it is dragged, the
    // fade-out in every other case.
    if (fadeIn + fadeOut > 1.0f)
    {
        // Example: with fadeOut at 0.7, dragging the fade-in to 0.5 leaves fadeIn at 0.3.
        if (dragHandle == fadeInHandle)
            fadeIn = clamp01 (1.0f - fadeOut);
        else
            fadeOut = clamp01 (1.0f - fadeIn);
    }

    if (onEditChanged)
        onEditChanged (start, end, fadeIn, fadeOut);
    repaint();
}

void VaultWaveLane::paint (juce::Graphics& g)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto mid = H / 2.0f;

    g.setColour (juce::Colour (0xff07111e));
    g.fillRoundedRectangle (0.0f, 0.0f, W, H, 4.0f);
    g.setColour (live ? juce::Colour (0xffff4633).withAlpha ((juce::uint8) 0xb2) : juce::Colour (0xff2a4a68));
    g.drawRoundedRectangle (0.0f, 0.0f, W, H, 4.0f, 1.0f);
    g.setColour (juce::Colour (0xff3d5a76).withAlpha ((juce::uint8) 0x99));
    g.drawLine (2.0f, mid, W - 2.0f, mid, 0.8f);

    if (peaks.empty())
    {
        if (! live)
        {
            g.setColour (juce::Colour (0xff3d5a76));
            g.setFont (juce::Font (9.0f, juce::Font::bold));
            g.drawText ("SELECT A CAPTURE / RECORD A TAKE", getLocalBounds(), juce::Justification::centred, true);
        }
        return;
    }

    const auto columns = getWidth() - 6;
    const auto n = (juce::int64) peaks.size();
    const auto startX = xOf (start);
    const auto endX = xOf (end);
    const auto inside = juce::Colour (0xff7fb9df).withAlpha (0.9f);
    const auto outside = juce::Colour (0xff7fb9df).withAlpha (0.28f);
    const auto recording = juce::Colour (0xffff4633).withAlpha ((juce::uint8) 0xd9);

    for (int k = 0; k < columns; ++k)
    {
        const auto x = (float) (k + 3);
        // Each 1-pixel column samples one peak; with 1000 peaks over 200 columns, column k reads
        // peak 5k. The product is taken in 64 bits, and jlimit keeps the index inside the vector.
        const auto index = (size_t) juce::jlimit ((juce::int64) 0, n - 1, n * k / columns);
        // The half-height is the gained peak, capped at 1, times (mid - 3). It never drops below
        // 1, so silence still shows a 2-pixel line.
        const auto a = std::max (std::min (peaks[index] * gain, 1.0f) * (mid - 3.0f), 1.0f);
        g.setColour (live ? recording : (startX <= x && x <= endX ? inside : outside));
        g.fillRect (x, mid - a, 1.0f, 2.0f * a);
    }

    if (! live)
    {
        const auto region = end - start;
        const auto fi = xOf (start + region * fadeIn);
        const auto fo = xOf (end - region * fadeOut);
        g.setColour (juce::Colour (0xffc9e4f8).withAlpha ((juce::uint8) 0xe6));
        // Each fade is drawn as a line from its trim edge at the bottom to its fade point at the
        // top, with a dot there marking where to grab it.
        g.drawLine (startX, H - 3.0f, fi, 3.0f, 1.2f);
        g.drawLine (endX, H - 3.0f, fo, 3.0f, 1.2f);
        g.fillEllipse (fi - 3.0f, 1.0f, 6.0f, 6.0f);
        g.fillEllipse (fo - 3.0f, 1.0f, 6.0f, 6.0f);

        g.setColour (juce::Colour (0xffeaf4fc).withAlpha ((juce::uint8) 0xe6));
        for (const auto x : { startX, endX })
        {
            g.drawLine (x, 1.0f, x, H - 1.0f, 1.6f);
            g.fillRect (x - 3.0f, mid - 5.0f, 6.0f, 10.0f);
        }

        // A position at or very near 0 is not drawn.
        if (position > 0.0001f)
        {
            g.setColour (juce::Colour (0xff59d9e8));
            g.drawLine (xOf (position), 2.0f, xOf (position), H - 2.0f, 1.4f);
        }
    }
    else
    {
        g.setColour (juce::Colour (0xffff4633));
        g.drawLine (xOf (position), 2.0f, xOf (position), H - 2.0f, 1.5f);
    }
}

} // namespace vlmn
