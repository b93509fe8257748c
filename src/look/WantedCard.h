#pragma once

// The poster card in the middle of the main section. Over the editor's art
// (which already shows the poster) it draws only live overlays: the capture
// display and two glows. Without the art it paints the whole poster itself.
// A click in the capture-display box switches the display on and off.

#include "look/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vlmn
{

// Six arms at k x pi/3 from 12 o'clock, each with two pairs of side branches.
juce::Path makeSnowflakePath (float cx, float cy, float r);

// A small screw head centred at (cx, cy).
void drawScrew (juce::Graphics& g, float cx, float cy);

class WantedCard : public juce::Component
{
public:
    WantedCard() = default;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Set by the editor from its texture picture; the box by the layout.
    bool artFlag = false;
    juce::Rectangle<int> captureBox;
    bool displayFlag = true;
    std::function<void (bool)> onToggle;

    // Written by the editor's refresh timer.
    float heldGlow = 0.0f;
    float recordGlow = 0.0f;
    float recordBlinkPhase = 0.0f;
    std::array<float, 96> shapeValues {};
    float shapePosition = 0.0f;
    float shapeDirection = 1.0f;
    int shapeMode = 0;   // 0 nothing, 1 input history, 2 held shape
    int shapeSerial = -1;

private:
    bool hitsCaptureBox (juce::Point<int> p) const noexcept;
    void paintArtOverlays (juce::Graphics& g);
    void paintCaptureDisplay (juce::Graphics& g);
    void paintPoster (juce::Graphics& g);
    void paintPosterBody (juce::Graphics& g);
    void paintStamp (juce::Graphics& g);

    // The poster without its stamp changes only with the card's size and the
    // pixel scale it is drawn at; the stamp only with the held glow. Each is
    // kept as a picture (CachedPicture.h).
    CachedPicture posterPicture, stampPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WantedCard)
};

} // namespace vlmn
