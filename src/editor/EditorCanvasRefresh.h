#pragma once

// Which parts of the canvas a refresh tick must repaint: the two scenes, the
// one last painted and the one now, compared part by part. Only the boxes of
// the live parts that changed are returned; a change of the static layer
// (view, a parameter that moves a caption, a text in a card title) asks for
// the whole visible canvas, since the cache is rebuilt anyway.

#include "CanvasScene.h"

#include <vector>

namespace vlmn
{

// The refresh's thresholds: smaller moves are not worth a repaint.
inline constexpr float heldLevelRepaintStep = 0.02f;
inline constexpr float displaySpeedRepaintStep = 0.05f;

struct CanvasRefresh
{
    // In design units on the canvas.
    std::vector<juce::Rectangle<int>> areas;
    bool wholeCanvas = false;
    // What the canvas shows after these repaints; values below their
    // threshold keep the one last painted, so slow drifts still add up.
    CanvasScene shown;
};

CanvasRefresh canvasRefresh (const CanvasScene& shown, const CanvasScene& now);

// The boxes of the live parts, for the refresh and its tests.
juce::Rectangle<int> recordingDotArea (juce::Rectangle<int> vaultButton) noexcept;
juce::Rectangle<int> recordDisplayArea (juce::Rectangle<int> recordArea, int cancelBottom);
juce::Rectangle<int> vaultStatusArea (juce::Rectangle<int> browserArea, bool fullView, bool zoomed = false);
juce::Rectangle<int> syncStatusArea (juce::Point<int> captureOrigin, int knobBottom);
juce::Rectangle<int> captureQueueArea (juce::Rectangle<int> lamp);
juce::Rectangle<int> drawerReadoutArea (juce::Rectangle<int> speedSection, int pitchModeBoxBottom);
juce::Rectangle<int> noHostTempoArea (juce::Point<int> captureOrigin, int syncDivBoxBottom);
// The musical scale lies over the speed slider, its labels a little above
// and below the marks.
juce::Rectangle<int> musicalScaleArea (juce::Rectangle<int> speedSlider) noexcept;

} // namespace vlmn
