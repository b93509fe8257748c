/*
 * Draws a button with a large top line and a small bottom line. paintButton works out the button's
 * state and hands paintFace to facePicture, keyed by size, state, colour and both lines; paintFace
 * then draws the shadow, face, outline, optional glow and the two lines. setLines changes the
 * lines and the button's name only when they differ.
 */
#include "look/TwoLineButton.h"

#include "engine/DspHelpers.h"
#include "look/StyleProperties.h"

namespace vlmn
{

TwoLineButton::TwoLineButton (const juce::String& top, const juce::String& bottom, bool red)
    : juce::Button (top), topLine (top), bottomLine (bottom), redToggle (red)
{
}

void TwoLineButton::setLines (const juce::String& top, const juce::String& bottom)
{
    // Equal lines return before the repaint, so repeated calls with the same text cost nothing.
    if (top == topLine && bottom == bottomLine)
        return;

    topLine = top;
    bottomLine = bottom;
    // The button's name follows the top line, as in the constructor.
    setName (top);
    repaint();
}

void TwoLineButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A red button is lit by its toggle state, a blue one only while pressed.
    const bool on = redToggle ? getToggleState() : down;
    // With artRest, a button that is off, not hovered and not pressed paints nothing at all.
    if (style::has (*this, style::artRest) && ! on && ! highlighted && ! down)
        return;

    PictureKey key;
    // Together with the two texts, these numbers are every input paintFace reads.
    key.numbers = { (double) getWidth(), (double) getHeight(), on ? 1.0 : 0.0, highlighted ? 1.0 : 0.0,
                    redToggle ? 1.0 : 0.0 };
    key.text = topLine;
    key.secondText = bottomLine;
    facePicture.draw (g, *this, boundsWithRings (getLocalBounds()), key, [&] (juce::Graphics& pg) { paintFace (pg, on, highlighted); });
}

void TwoLineButton::paintFace (juce::Graphics& g, bool on, bool highlighted)
{
    // The face is 3 smaller than the button and drawn at 1.5, while its shadow sits 2 lower at
    // 3.5.
    const auto w = (float) juce::jmax (getWidth() - 3, 0);
    const auto h = (float) juce::jmax (getHeight() - 3, 0);
    const auto face = redToggle ? (on ? juce::Colour (0xffb23a32) : juce::Colour (0xff6e1f1a).darker (0.2f))
                                : juce::Colour (on ? 0xff2a4a68 : 0xff0c1929);

    g.setColour (juce::Colour (0x80000000));
    g.fillRoundedRectangle (1.5f, 3.5f, w, h, 7.0f);

    g.setGradientFill (juce::ColourGradient (face, 1.5f, 1.5f, face.darker (0.55f), 1.5f, h + 1.5f, false));
    g.fillRoundedRectangle (1.5f, 1.5f, w, h, 7.0f);

    const auto outline = redToggle ? juce::Colour (0xffb23a32).brighter (0.3f) : juce::Colour (0xff3f6a92);
    g.setColour (outline.withAlpha (highlighted ? 1.0f : 0.7f));
    g.drawRoundedRectangle (1.5f, 1.5f, w, h, 7.0f, 1.3f);

    if (redToggle && on)
    {
        g.setColour (juce::Colour (0xffff4633).withAlpha ((juce::uint8) 0x40));
        // The glow ring lies 2 outside the face on every side.
        g.drawRoundedRectangle (-0.5f, -0.5f, w + 4.0f, h + 4.0f, 8.0f, 2.5f);
    }

    const auto ink = redToggle ? juce::Colour (0xfff4e4e0)
                                : (on ? juce::Colour (0xffeaf4fc) : juce::Colour (0xff7fa2bd).brighter (0.25f));
    const auto width = (int) roundHalfAway (w);

    g.setColour (ink);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    // The top line fills the upper 58% of the face and the bottom line the remaining 42%, starting
    // 1.5 below. For a height of 40 (h = 37), the top box is 21 high and the bottom box starts at
    // 23 and is 16 high.
    g.drawText (topLine, 2, 2, width, (int) roundHalfAway (juce::jmax (0.58f * h, 0.0f)),
                juce::Justification::centredBottom, true);

    g.setColour (ink.withAlpha ((juce::uint8) 0xbf));
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.drawText (bottomLine, 2, (int) roundHalfAway (0.58f * h + 1.5f), width, (int) roundHalfAway (0.42f * h),
                juce::Justification::centredTop, true);
}

} // namespace vlmn
