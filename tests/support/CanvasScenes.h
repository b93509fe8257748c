#pragma once

// Canvas scenes with the editor's layout for each view, with or without the
// pictures, for the canvas tests and the painting benchmark. The numbers are
// the layout's: the drawn (fallback) main area reaches y 800 and the drawers
// lie below it; with the picture it ends at 713.

#include "editor/CanvasScene.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vlmn::test
{

enum class CanvasView { closed, advanced, vault, both, full };

// canvasViewAt indexes this array, so its order is the argument order: index 0 is closed and index
// 4 is full.
inline constexpr std::array<CanvasView, 5> allCanvasViews { CanvasView::closed, CanvasView::advanced,
                                                            CanvasView::vault, CanvasView::both, CanvasView::full };

inline const char* nameOf (CanvasView v)
{
    // The switch covers all five views, so "?" is returned only for a value outside the
    // enumeration.
    switch (v)
    {
        case CanvasView::closed: return "closed";
        case CanvasView::advanced: return "advanced";
        case CanvasView::vault: return "vault";
        case CanvasView::both: return "both";
        case CanvasView::full: return "full";
    }
    return "?";
}

// The view a benchmark's argument names (its position in allCanvasViews).
inline CanvasView canvasViewAt (long long index)
{
    // The index is not checked, so callers must pass 0 to 4.
    return allCanvasViews[(size_t) index];
}

// A picture standing in for the art: smooth colour changes across and down,
// so a shifted or scaled copy shows.
inline juce::Image syntheticPicture (int w, int h, juce::uint32 seed)
{
    // Red runs from 0 at x 0 to 255 at x w-1, and green does the same down the picture. The jmax
    // keeps a one-pixel width or height from dividing by zero. Blue is the seed plus x+y, masked
    // to 0..127, so pictures made with seeds 11 and 90 differ at every pixel.
    juce::Image picture (juce::Image::RGB, w, h, false);
    juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) ((x * 255) / juce::jmax (1, w - 1)),
                                                     (juce::uint8) ((y * 255) / juce::jmax (1, h - 1)),
                                                     (juce::uint8) ((seed + (juce::uint32) (x + y)) & 0x7f)));
    return picture;
}

// Design height of the window in a view.
inline int viewHeight (const CanvasScene& s)
{
    // The full vault view is 800 high whatever the drawer flags say.
    if (s.vaultFull)
        return 800;
    // Drawn look with both drawers open: 800 + 252 + 252 = 1304. With the picture and only the
    // advanced drawer open: 713 + 252 = 965.
    return s.mainAreaHeight + (s.advancedOpen ? 252 : 0) + (s.vaultOpen ? 252 : 0);
}

inline CanvasScene canvasScene (CanvasView view, const juce::Image& texture, const juce::Image& sectionTexture)
{
    using R = juce::Rectangle<int>;
    CanvasScene s;
    s.textureImage = texture;
    s.sectionTexture = sectionTexture;
    // The full view sets neither drawer flag, and both sets the two of them.
    s.vaultFull = view == CanvasView::full;
    s.advancedOpen = view == CanvasView::advanced || view == CanvasView::both;
    s.vaultOpen = view == CanvasView::vault || view == CanvasView::both;

    // Only the main texture decides the layout; sectionTexture is stored but changes no rectangle.
    const bool art = texture.isValid();
    s.mainAreaHeight = art ? 713 : 800;
    const int m = s.mainAreaHeight;

    if (art)
    {
        // Rectangles for the layout drawn over the picture, where the main area ends at 713.
        s.headerArea = R (0, 0, 1180, 91);
        s.freezeSection = R (34, 97, 300, 398);
        s.cardSection = R (339, 97, 257, 398);
        s.envelopeSection = R (600, 97, 360, 398);
        s.motionSection = R (964, 97, 186, 222);
        s.outputSection = R (964, 323, 186, 172);
        s.macroSection = R (34, 519, 1112, 105);
        s.toggleStrip = R (0, 626, 1180, 33);
        s.captureLamp = R (226, 105, 12, 12);
        s.powerLamp = R (1127, 20, 13, 13);
        s.freezeSlider = R (70, 166, 98, 270);
        s.speedSlider = R (202, 166, 98, 270);
        s.attackSlider = R (607, 166, 84, 313);
        s.decaySlider = R (690, 166, 84, 313);
        s.sustainSlider = R (773, 166, 84, 313);
        s.releaseSlider = R (856, 166, 84, 313);
        s.textureSlider = R (967, 166, 78, 172);
        s.driftSlider = R (1052, 166, 78, 172);
        s.mixSlider = R (967, 392, 78, 93);
        s.chaseSlider = R (1052, 392, 78, 93);
        s.speedBlendKnob = R (294, 662, 88, 48);
        s.vaultButton = R (412, 668, 160, 34);
    }
    else
    {
        // Rectangles for the drawn look, where the main area ends at 800.
        s.headerArea = R (0, 0, 1180, 96);
        s.freezeSection = R (12, 104, 300, 492);
        s.cardSection = R (320, 104, 236, 492);
        s.envelopeSection = R (564, 104, 372, 492);
        s.motionSection = R (944, 104, 224, 276);
        s.outputSection = R (944, 388, 224, 208);
        s.macroSection = R (12, 604, 1156, 158);
        s.toggleStrip = R (0, 762, 1180, 38);
        s.captureLamp = R (204, 115, 12, 12);
        s.powerLamp = R (1124, 28, 30, 30);
        s.freezeSlider = R (32, 188, 96, 340);
        s.speedSlider = R (136, 188, 96, 340);
        s.attackSlider = R (576, 188, 88, 384);
        s.decaySlider = R (663, 188, 88, 384);
        s.sustainSlider = R (750, 188, 88, 384);
        s.releaseSlider = R (837, 188, 88, 384);
        s.textureSlider = R (956, 188, 96, 172);
        s.driftSlider = R (1060, 188, 96, 172);
        s.mixSlider = R (956, 470, 96, 108);
        s.chaseSlider = R (1060, 470, 96, 108);
        s.speedBlendKnob = R (248, 300, 62, 84);
        s.vaultButton = R (420, 766, 160, 30);
    }

    // The advanced drawer starts at the main area's end; its controls keep
    // their offsets from it.
    const int d = m - 713;
    // The drawer rectangles are set even when advancedOpen is false; only viewHeight and the
    // vault's y depend on the flag.
    s.advancedDrawer = R (0, m, 1180, 252);
    // The offsets are written for the picture layout, where d is 0 and 725 is 713 + 12. In the
    // drawn look d is 87, so the section starts at 812, which is again 12 below the drawer's top.
    s.advCaptureSection = R (12, 725 + d, 434, 228);
    s.advSpeedSection = R (454, 725 + d, 224, 228);
    s.advModeSection = R (686, 725 + d, 244, 228);
    s.advRandomSection = R (938, 725 + d, 230, 228);
    s.advCaptureLamp = R (354, 797 + d, 13, 13);
    s.sampleTimeKnob = R (26, 777 + d, 96, 118);
    s.loopXfadeKnob = R (818, 777 + d, 96, 118);
    s.musicalModeBox = R (500, 817 + d, 132, 24);
    s.pitchModeBox = R (490, 861 + d, 152, 24);
    s.drawerCombos = { R (136, 791 + d, 92, 26), R (136, 849 + d, 92, 26), R (244, 791 + d, 92, 26),
                       R (244, 849 + d, 92, 26), R (702, 797 + d, 104, 26), R (702, 875 + d, 104, 24),
                       R (978, 911 + d, 150, 24) };

    if (s.vaultFull)
    {
        // In the full view the record and browser areas are measured from the window's top, so m
        // plays no part.
        s.recordArea = R (12, 12, 420, 240);
        s.browserArea = R (12, 264, 1156, 522);
        s.cancelTakeButton = R (40, 106, 168, 24);
        s.sourceBox = R (228, 60, 168, 24);
        s.recModeBox = R (228, 112, 168, 24);
        s.manualLenBox = R (228, 164, 168, 24);
        s.nameBox = R (394, 604, 300, 26);
    }
    else
    {
        // Drawn look with the advanced drawer open: 800 + 12 + 252 = 1064. Picture layout with
        // only the vault open: 713 + 12 = 725.
        const int y = m + 12 + (s.advancedOpen ? 252 : 0);
        s.recordArea = R (12, y, 400, 228);
        s.browserArea = R (420, y, 748, 228);
        // The vault controls keep fixed offsets from y, so they move with the drawer.
        s.cancelTakeButton = R (40, y + 94, 168, 24);
        s.sourceBox = R (228, y + 48, 168, 24);
        s.recModeBox = R (228, y + 100, 168, 24);
        s.manualLenBox = R (228, y + 152, 168, 24);
        s.nameBox = R (432, y + 188, 290, 24);
    }

    // These are the resting texts; busyScene overwrites sync.
    s.recordModeText = "UNTIL STOP - MAX 10 MIN";
    s.sync = { "850 ms", {}, false };
    return s;
}

// A scene with every live part showing.
inline CanvasScene busyScene (CanvasView view, const juce::Image& art, const juce::Image& section)
{
    // Every rectangle comes from canvasScene, so a busy scene and a plain scene of the same view
    // differ only in their live values.
    auto s = canvasScene (view, art, section);
    s.musical = true;
    s.displaySpeed = 75.0f;
    s.heldLevel = 0.7f;
    s.recordGlow = 1.0f;
    s.recordBlinkPhase = 0.25f;
    s.recording = true;
    s.secondsRecorded = 61.257;
    s.hostTrackName = "Bass";
    s.fullOutputSource = true;
    s.captureTriggerPending = true;
    s.tickCount = 4;
    s.vaultStatus = "EXPORT FAILED";
    s.kvEra = true;
    s.syncSelected = true;
    s.sync = { "TEMPO UNAVAILABLE", "USING FREE: 1.20 s", true };
    // A value of 100 maps to 20, 75 maps to 20 + 25 × 2.5 = 82.5, and 20 maps to 220.
    s.speedPosition = [] (double value) { return (float) (20.0 + (100.0 - value) * 2.5); };
    return s;
}

// The largest difference of a red, green or blue value between two pictures
// of the same size: 0 when they are the same pixel for pixel.
inline int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    // Pixels of b are read at a's coordinates, so b must be at least as large as a. Alpha is not
    // compared.
    int worst = 0;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y);
            const auto q = db.getPixelColour (x, y);
            // A single differing channel sets the result. For example, red 10 against 13 gives 3
            // even if everything else matches.
            worst = std::max ({ worst, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                std::abs (p.getBlue() - q.getBlue()) });
        }
    return worst;
}

} // namespace vlmn::test
