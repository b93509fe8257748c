/*
 * Compares the scene last painted with the scene now and returns the design-unit boxes to repaint,
 * or a flag for the whole canvas when the static layer differs. Each live part's box comes from
 * building its text with empty or zero values and taking that text's box, grown by a margin.
 * Values that moved less than their threshold are copied back from the old scene into the returned
 * one, so the next comparison measures from what is on screen.
 */
#include "EditorCanvasRefresh.h"

#include <cmath>

namespace vlmn
{
namespace
{
// Antialiased edges and strokes reach a little beyond a text's box.
juce::Rectangle<int> around (juce::Rectangle<float> box, int margin = 2)
{
    // A box at 10.5, 4, 20 by 12 becomes 10, 4, 21 by 12, then 8, 2, 25 by 16 with the margin of
    // 2.
    return box.getSmallestIntegerContainer().expanded (margin);
}

bool movedBy (float before, float now, float step) noexcept
{
    // NaN on one side only counts as a move; NaN on both sides does not.
    if (std::isnan (before) || std::isnan (now))
        return std::isnan (before) != std::isnan (now);
    // With step 0.05, 1.00 to 1.04 is no move, 1.00 to 1.06 is.
    return std::abs (now - before) > step;
}

bool sameSync (const SyncStatus& a, const SyncStatus& b)
{
    return a.status == b.status && a.detail == b.detail && a.warning == b.warning;
}

bool dotShows (const CanvasScene& s) noexcept
{
    return s.recordGlow > 0.01f;
}

bool noTempoLineShows (const CanvasScene& s) noexcept
{
    return s.syncSelected && ! s.hostTempoKnown;
}
} // namespace

juce::Rectangle<int> recordingDotArea (juce::Rectangle<int> vaultButton) noexcept
{
    // A strip 26 wide just left of the vault button, as tall as it.
    return { vaultButton.getX() - 26, vaultButton.getY(), 26, vaultButton.getHeight() };
}

juce::Rectangle<int> recordDisplayArea (juce::Rectangle<int> recordArea, int cancelBottom)
{
    const auto rx = (float) recordArea.getX();
    const auto cb = (float) cancelBottom;
    // Only the boxes of these texts are used, so zero seconds and empty strings serve; a 9-unit
    // square below the cancel button is added.
    const auto texts = recordClock (recordArea, cancelBottom, 0.0).box
                           .getUnion (recordStatusLine (recordArea, cancelBottom, 0.0, false, {}).box)
                           .getUnion (recordModeLine (recordArea, cancelBottom, {}, false).box)
                           .getUnion ({ rx + 34.0f, cb + 16.0f, 9.0f, 9.0f });
    return around (texts);
}

juce::Rectangle<int> vaultStatusArea (juce::Rectangle<int> browserArea, bool fullView, bool zoomed)
{
    return around (vaultStatusLine ({}, browserArea, fullView, zoomed).box);
}

juce::Rectangle<int> syncStatusArea (juce::Point<int> captureOrigin, int knobBottom)
{
    const auto lines = syncStatusLines ({}, captureOrigin, knobBottom);
    return around (lines.status.box.getUnion (lines.detail.box));
}

juce::Rectangle<int> captureQueueArea (juce::Rectangle<int> lamp)
{
    // The pulse's halo reaches 3.5 beyond the lamp; "QUEUED" sits below it.
    return lamp.expanded (6).getUnion (around (captureQueueLabel (lamp, false).box));
}

juce::Rectangle<int> drawerReadoutArea (juce::Rectangle<int> speedSection, int pitchModeBoxBottom)
{
    const auto readout = drawerSpeedReadout ({}, 0, speedSection, pitchModeBoxBottom);
    return around (readout.interval.box.getUnion (readout.ratio.box));
}

juce::Rectangle<int> noHostTempoArea (juce::Point<int> captureOrigin, int syncDivBoxBottom)
{
    return around (noHostTempoLine (captureOrigin, syncDivBoxBottom).box);
}

juce::Rectangle<int> musicalScaleArea (juce::Rectangle<int> speedSlider) noexcept
{
    return speedSlider.expanded (0, 8);
}

CanvasRefresh canvasRefresh (const CanvasScene& shown, const CanvasScene& now)
{
    CanvasRefresh refresh;
    refresh.shown = now;

    // The returned scene already equals now, so nothing is kept back.
    if (! sameStaticLayer (shown, now))
    {
        refresh.wholeCanvas = true;
        return refresh;
    }

    auto& areas = refresh.areas;
    const bool drawer = now.advancedOpen && ! now.vaultFull;

    // Main area.
    if (! now.vaultFull)
    {
        if (! hasArt (now))
        {
            if (shown.bypassed != now.bypassed)
                areas.push_back (now.powerLamp.expanded (6));

            if (movedBy (shown.heldLevel, now.heldLevel, heldLevelRepaintStep))
                areas.push_back (now.captureLamp.expanded (6));
            else
                refresh.shown.heldLevel = shown.heldLevel;
        }

        // Either scene counts, so the frame in which the glow fades out still clears it.
        if (dotShows (shown) || dotShows (now))
            if (shown.recordGlow != now.recordGlow || shown.recordBlinkPhase != now.recordBlinkPhase)
                areas.push_back (recordingDotArea (now.vaultButton));
    }

    // The speed readouts: the box over the slider, the scale's current mark
    // and the drawer's interval and ratio.
    if (showsSpeedReadout (now.musical, now.pitchMode)
        && movedBy (shown.displaySpeed, now.displaySpeed, displaySpeedRepaintStep))
    {
        if (! now.vaultFull)
        {
            const auto reading = speedToSemitones (now.displaySpeed);
            areas.push_back (around (speedReadoutBox (now.speedSlider, hasArt (now), now.pitchMode, reading).box));
            // The scale's current mark moves only when the whole semitone changes.
            if (now.musical && reading.wholeSemitones != speedToSemitones (shown.displaySpeed).wholeSemitones)
                areas.push_back (musicalScaleArea (now.speedSlider));
        }
        if (drawer)
            areas.push_back (drawerReadoutArea (now.advSpeedSection, now.pitchModeBox.getBottom()));
    }
    else
    {
        refresh.shown.displaySpeed = shown.displaySpeed;
    }

    // The vault's record display and status line.
    if (now.vaultOpen || now.vaultFull)
    {
        // While recording: on starting, a new clock value, a tick or a change of source; otherwise
        // on stopping, a new mode text or a change of fallback tempo.
        const bool display = now.recording
                                 ? (! shown.recording || shown.secondsRecorded != now.secondsRecorded
                                    || shown.tickCount != now.tickCount
                                    || shown.fullOutputSource != now.fullOutputSource)
                                 : (shown.recording || shown.recordModeText != now.recordModeText
                                    || shown.usingFallbackTempo != now.usingFallbackTempo);
        if (display)
            areas.push_back (recordDisplayArea (now.recordArea, now.cancelTakeButton.getBottom()));

        if (shown.vaultStatus != now.vaultStatus)
            areas.push_back (vaultStatusArea (now.browserArea, now.vaultFull, now.vaultZoom));
    }

    // The advanced drawer's readouts and lamp.
    if (drawer)
    {
        const auto origin = now.advCaptureSection.getPosition();

        // In Stakeout the engine's line takes the sync readout's place.
        if (! now.stakeout && ! sameSync (shown.sync, now.sync))
            areas.push_back (syncStatusArea (origin, now.sampleTimeKnob.getBottom()));

        // While a capture waits the lamp pulses with the ticks.
        if (now.captureTriggerPending || shown.captureTriggerPending != now.captureTriggerPending)
            areas.push_back (captureQueueArea (now.advCaptureLamp));

        // Only appearing or disappearing matters; the line's text does not change here.
        if (noTempoLineShows (shown) != noTempoLineShows (now))
            areas.push_back (noHostTempoArea (origin, now.drawerCombos.syncDiv.getBottom()));
    }

    return refresh;
}

} // namespace vlmn
