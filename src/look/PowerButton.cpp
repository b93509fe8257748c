/*
 * Paints the bypass toggle either as a full switch or, when the art style property is set, as
 * state overlays on art drawn beneath it. paintButton builds a cache key from the size, the hover,
 * the toggle state and that property. It asks the CachedPicture to redraw through paintSwitch only
 * when the key changes. The toggle state is read as the bypass flag.
 */
#include "look/PowerButton.h"

#include "look/StyleProperties.h"

namespace vlmn
{

PowerButton::PowerButton()
    : juce::Button ("power")
{
    setClickingTogglesState (true);
}

void PowerButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool bypassed = getToggleState();
    const bool onArt = style::has (*this, style::artRest);
    PictureKey key;
    // The pressed state is neither in the key nor drawn, so a press alone does not redraw the
    // picture.
    key.numbers = { (double) getWidth(), (double) getHeight(), highlighted ? 1.0 : 0.0, bypassed ? 1.0 : 0.0,
                    onArt ? 1.0 : 0.0 };
    switchPicture.draw (g, *this, boundsWithRings (getLocalBounds()), key,
                        [&] (juce::Graphics& pg) { paintSwitch (pg, highlighted, bypassed, onArt); });
}

void PowerButton::paintSwitch (juce::Graphics& g, bool highlighted, bool bypassed, bool onArt)
{
    // A margin of 2 units on each side leaves room for the outer ring, which reaches out to 0.5;
    // jmax keeps tiny buttons from going negative.
    const auto w = (float) juce::jmax (getWidth() - 4, 0);
    const auto h = (float) juce::jmax (getHeight() - 4, 0);

    if (onArt)
    {
        // The art carries the switch; only the states are laid over it.
        if (bypassed)
        {
            g.setColour (juce::Colour (0x8c000000));
            g.fillRoundedRectangle (2.0f, 2.0f, w, h, 6.0f);
            g.setColour (juce::Colour (0xff3d5a76));
            g.drawRoundedRectangle (2.0f, 2.0f, w, h, 6.0f, 1.2f);
        }
        if (highlighted)
        {
            g.setColour (juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0x40));
            g.drawRoundedRectangle (2.0f, 2.0f, w, h, 6.0f, 1.5f);
        }
        return;
    }

    g.setColour (juce::Colour (0xff0c1929));
    g.fillRoundedRectangle (2.0f, 2.0f, w, h, 6.0f);

    // While bypassed, the dark outline drops to alpha 0xb2 unless hovered; while running, the
    // outline is the light one at full strength.
    const auto outline = bypassed ? juce::Colour (0xff2a4a68).withAlpha (highlighted ? (juce::uint8) 0xff : (juce::uint8) 0xb2)
                                  : juce::Colour (0xff7fb9df);
    g.setColour (outline);
    g.drawRoundedRectangle (2.0f, 2.0f, w, h, 6.0f, 1.3f);

    const auto cx = w / 2.0f + 2.0f;
    const auto cy = h / 2.0f + 2.0f;
    const auto r = 0.26f * w;
    juce::Path symbol;
    // The arc runs from 0.6 to 5.68319 radians, which leaves its gap centred at the top where the
    // stem stands. At width 40, w is 36 and the radius is 0.26 × 36 ≈ 9.4.
    symbol.addCentredArc (cx, cy + 1.0f, r, r, 0.0f, 0.6f, 5.68319f, true);
    symbol.startNewSubPath (cx, cy - r - 2.0f);
    symbol.lineTo (cx, cy - 1.0f);
    g.setColour (juce::Colour (bypassed ? 0xff3d5a76 : 0xffc9e4f8));
    g.strokePath (symbol, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (! bypassed)
    {
        g.setColour (juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0x4c));
        // The glow ring sits 1.5 units outside the body on every side.
        g.drawRoundedRectangle (0.5f, 0.5f, w + 3.0f, h + 3.0f, 7.0f, 2.0f);
    }
}

} // namespace vlmn
