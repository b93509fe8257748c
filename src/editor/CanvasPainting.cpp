/*
 * Draws the canvas's repeated pieces as free functions of a juce::Graphics and plain values.
 * canvasFont turns a TextFont spec into a juce::Font. Both drawCanvasText and showsWhole lay text
 * out with that font, so showsWhole reports whether drawCanvasText would show a text whole.
 * drawSectionCard takes its title gap and screw centres from sectionCardTitle and
 * cardCornerScrews, which can also be called on their own. Captions pair a CanvasText with a
 * pictogram picked by an integer code. The musical scale draws precomputed ScaleMarks and skips
 * any that reach a keep-clear area.
 */
#include "CanvasPainting.h"

#include <algorithm>

#include "look/Fonts.h"
#include "look/WantedCard.h"

#include <cmath>

namespace vlmn
{
namespace
{
// Curved joins and rounded caps.
juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// The line pictograms above the main controls, centred at (cx, cy).
void drawPictogram (juce::Graphics& g, int code, float cx, float cy)
{
    // Most codes build p and fall through to the single 1.5-unit stroke at the end. Code 7 fills
    // its dots directly and returns, and an unknown code returns having drawn nothing. Every
    // stroke and fill uses the colour the caller set.
    juce::Path p;
    switch (code)
    {
        case 1:
            p = makeSnowflakePath (cx, cy, 11.0f);
            break;
        case 2:
            p.addEllipse (cx - 10.0f, cy - 10.0f, 20.0f, 20.0f);
            p.startNewSubPath (cx, cy);
            p.lineTo (cx, cy - 6.5f);
            p.startNewSubPath (cx, cy);
            p.lineTo (cx + 4.5f, cy + 2.0f);
            break;
        case 3:
            p.startNewSubPath (cx - 10.0f, cy + 8.0f);
            p.quadraticTo (cx + 2.0f, cy + 6.0f, cx + 10.0f, cy - 8.0f);
            break;
        case 4:
            p.startNewSubPath (cx - 10.0f, cy - 8.0f);
            p.quadraticTo (cx - 2.0f, cy + 4.0f, cx + 10.0f, cy + 7.0f);
            break;
        case 5:
            p.startNewSubPath (cx - 10.0f, cy - 6.0f);
            p.lineTo (cx - 4.0f, cy + 1.0f);
            p.lineTo (cx + 10.0f, cy + 1.0f);
            break;
        case 6:
            p.startNewSubPath (cx - 10.0f, cy - 7.0f);
            p.lineTo (cx - 3.0f, cy - 7.0f);
            p.quadraticTo (cx + 1.0f, cy + 6.0f, cx + 10.0f, cy + 8.0f);
            break;
        case 7:
            // A 3×3 grid of 3-unit dots, 6 units apart.
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    g.fillEllipse (cx + 6.0f * (float) i - 1.5f, cy + 6.0f * (float) j - 1.5f, 3.0f, 3.0f);
            return;
        case 8:
            // Two waves, 8 units apart, each a cubic swing with a short quadratic tail.
            for (const float y0 : { cy - 4.0f, cy + 4.0f })
            {
                p.startNewSubPath (cx - 11.0f, y0);
                p.cubicTo (cx - 5.0f, y0 - 6.0f, cx + 1.0f, y0 + 6.0f, cx + 6.0f, y0);
                p.quadraticTo (cx + 9.0f, y0 - 3.0f, cx + 11.0f, y0 - 1.0f);
            }
            break;
        case 9:
            p.addEllipse (cx - 11.0f, cy - 7.0f, 14.0f, 14.0f);
            p.addEllipse (cx - 3.0f, cy - 7.0f, 14.0f, 14.0f);
            break;
        case 10:
        {
            // Code 10 strokes its centre ring at 1.2 and its four ticks at 1.4 here. The outer
            // ring in p then gets the common 1.5 stroke.
            p.addEllipse (cx - 8.0f, cy - 8.0f, 16.0f, 16.0f);
            juce::Path centre;
            centre.addEllipse (cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
            g.strokePath (centre, roundStroke (1.2f));
            juce::Path tickLines;
            for (const auto& t : { juce::Line<float> (cx, cy - 12.0f, cx, cy - 7.0f),
                                   juce::Line<float> (cx, cy + 7.0f, cx, cy + 12.0f),
                                   juce::Line<float> (cx - 12.0f, cy, cx - 7.0f, cy),
                                   juce::Line<float> (cx + 7.0f, cy, cx + 12.0f, cy) })
            {
                tickLines.startNewSubPath (t.getStart());
                tickLines.lineTo (t.getEnd());
            }
            g.strokePath (tickLines, roundStroke (1.4f));
            break;
        }
        default:
            return;
    }
    g.strokePath (p, roundStroke (1.5f));
}
} // namespace

juce::Font canvasFont (const TextFont& font)
{
    const int style = font.bold ? juce::Font::bold : juce::Font::plain;
    juce::Font f = font.face == Typeface::georgia
                       ? georgiaFont (font.height)
                       : sansFont (font.height, style);
    // The kerning factor is only set when it is nonzero.
    if (font.kerning != 0.0f)
        f.setExtraKerningFactor (font.kerning);
    return f;
}

void drawCanvasText (juce::Graphics& g, const CanvasText& text)
{
    // Returns before setting colour or font, so an empty text leaves the graphics state untouched.
    if (text.text.isEmpty())
        return;
    g.setColour (text.colour);
    g.setFont (canvasFont (text.font));
    // A maxLines of 0 or 1 draws one line, with drawText's ellipsis flag set.
    if (text.maxLines <= 1)
    {
        g.drawText (text.text, text.box, text.justification, true);
        return;
    }

    // Broken over the lines when it fits them; otherwise (a name from
    // outside, of any length) one line ended by an ellipsis, as the
    // framework's fitting would let the last line run past the box.
    if (showsWhole (text, 1.0f))
        g.drawFittedText (text.text, text.box.toNearestInt(), text.justification, text.maxLines, 1.0f);
    else
        g.drawText (text.text, text.box.withHeight (text.box.getHeight() / (float) text.maxLines), text.justification, true);
}

bool showsWhole (const CanvasText& text, float scale)
{
    auto font = canvasFont (text.font);
    font.setHeight (font.getHeight() * scale);
    // The box is rounded to integers before scaling, matching the toNearestInt that drawCanvasText
    // passes to drawFittedText. The font height scales by the same factor, so the test follows a
    // zoomed view.
    const auto box = text.box.toNearestInt().toFloat() * scale;

    juce::GlyphArrangement glyphs;
    // Each branch uses the layout of the matching drawCanvasText branch. The curtailed single line
    // adds an ellipsis when the text is too long.
    if (text.maxLines > 1)
        glyphs.addFittedText (font, text.text, box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                              text.justification, text.maxLines, 1.0f);
    else
        glyphs.addCurtailedLineOfText (font, text.text, box.getX(), box.getY(), box.getWidth(), true);

    // Every letter in its place (an ellipsis takes the place of the last
    // ones), and none outside the box.
    juce::String shown;
    for (const auto& glyph : glyphs)
    {
        if (glyph.isWhitespace())
            continue;
        // The 0.01 allowance absorbs float rounding. The bottom edge is only checked for
        // multi-line text.
        if (glyph.getRight() > box.getRight() + 0.01f
            || (text.maxLines > 1 && glyph.getBottom() > box.getBottom() + 0.01f))
            return false;
        shown << juce::String::charToString (glyph.getCharacter());
    }
    // Spaces and tabs are removed because whitespace glyphs were skipped. Any ellipsis puts its
    // own glyphs in place of letters, so a curtailed "DAMAGE" shown as "DAM…" no longer matches
    // and gives false.
    return shown == text.text.removeCharacters (" \t");
}

SliderPosition sliderPositionOf (const juce::Slider& slider)
{
    // Captures the slider by reference, so the returned function must not be called after the
    // slider is gone. A rotary slider, being neither horizontal nor vertical, maps every value to
    // 0.
    return [&slider] (double value)
    {
        return slider.isHorizontal() || slider.isVertical() ? slider.getPositionOfValue (value) : 0.0f;
    };
}

void paintMusicalScale (juce::Graphics& g, const std::array<ScaleMark, numScaleMarks>& marks,
                        juce::Rectangle<float> keepClear)
{
    for (const auto& m : marks)
    {
        // The default empty keepClear skips the test and draws every mark.
        if (! keepClear.isEmpty())
        {
            // The line's bounds span its two end points, grown by half its thickness. If the line,
            // a non-empty label or a non-empty dot meets keepClear, the whole mark is dropped.
            const auto line = juce::Rectangle<float> (m.line.getStart(), m.line.getEnd()).expanded (m.thickness / 2.0f);
            if (line.intersects (keepClear) || (m.label.text.isNotEmpty() && m.label.box.intersects (keepClear))
                || (! m.dot.isEmpty() && m.dot.intersects (keepClear)))
                continue;
        }
        g.setColour (m.colour);
        g.drawLine (m.line, m.thickness);
        drawCanvasText (g, m.label);
        if (! m.dot.isEmpty())
        {
            g.setColour (m.dotColour);
            g.fillEllipse (m.dot);
        }
    }
}

TextFont sectionCardTitleFont() noexcept
{
    return sansSpec (13.5f, 0.28f);
}

SectionCardTitle sectionCardTitle (juce::Rectangle<int> area, float titleWidth) noexcept
{
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    // A title wider than the card (a long host track name) ends in an
    // ellipsis at the rules' outer ends instead of running across the cards
    // beside it, and its rules, which have no room left, shrink to nothing
    // rather than run backwards out of the card.
    const int p = std::min ((int) std::ceil (titleWidth) + 20, std::max (w - 48, 0));
    const float ruleY = (float) y + 16.0f;
    const float middle = (float) x + (float) w / 2.0f;
    const float leftStart = (float) x + 24.0f, rightEnd = (float) (x + w) - 24.0f;
    // The 16-high title box starts at y+8, so the rules at y+16 run through its middle.
    return { { x + w / 2 - p / 2, y + 8, p, 16 },
             { leftStart, ruleY, std::max (leftStart, middle - (float) p / 2.0f - 6.0f), ruleY },
             { std::min (rightEnd, middle + (float) p / 2.0f + 6.0f), ruleY, rightEnd, ruleY } };
}

std::array<juce::Point<float>, 4> cardCornerScrews (juce::Rectangle<int> area) noexcept
{
    const auto r = area.toFloat();
    // The order is top-left, top-right, bottom-left, bottom-right.
    return { { { r.getX() + 11.0f, r.getY() + 11.0f }, { r.getRight() - 11.0f, r.getY() + 11.0f },
               { r.getX() + 11.0f, r.getBottom() - 11.0f }, { r.getRight() - 11.0f, r.getBottom() - 11.0f } } };
}

void drawSectionCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::Image& sectionTexture)
{
    const auto corners = cardCornerScrews (area);
    drawSectionCard (g, area, title, sectionTexture, { corners.begin(), corners.end() });
}

void drawSectionCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::Image& sectionTexture, const std::vector<juce::Point<float>>& screws)
{
    const auto r = area.toFloat();
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    // The layers go bottom to top: offset shadow, body, optional texture, vertical gradient, outer
    // edge and border, top highlight and inner line, screws, then title. Each layer covers the
    // ones before it, so this order matters.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
    g.fillRoundedRectangle (x - 1.0f, y + 3.0f, w + 2.0f, h + 2.0f, 11.0f);
    g.setColour (juce::Colour (0xff111c2a));
    g.fillRoundedRectangle (r, 10.0f);

    if (sectionTexture.isValid())
    {
        // Restores the clip and opacity at the end of the block, so later layers are neither
        // clipped to the rounded shape nor dimmed.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addRoundedRectangle (r, 10.0f);
        g.reduceClipRegion (clip);
        g.setOpacity (0.95f);
        g.drawImage (sectionTexture, r, juce::RectanglePlacement::stretchToFit);
    }

    g.setGradientFill ({ juce::Colour (0x1a09213a), x + w / 2.0f, y, juce::Colour (0x5907111d), x + w / 2.0f, y + h, false });
    g.fillRoundedRectangle (r, 10.0f);

    g.setColour (juce::Colour (0xf205070a));
    g.drawRoundedRectangle (x - 1.0f, y - 1.0f, w + 2.0f, h + 2.0f, 11.0f, 1.2f);
    g.setColour (juce::Colour (0x99b49a70));
    g.drawRoundedRectangle (r, 10.0f, 1.3f);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1f));
    g.drawLine (x + 12.0f, y + 1.2f, x + w - 12.0f, y + 1.2f, 0.9f);
    g.setColour (juce::Colour (0xe01b2835));
    g.drawRoundedRectangle (x + 2.5f, y + 2.5f, w - 5.0f, h - 5.0f, 8.0f, 0.9f);

    for (const auto screw : screws)
        drawScrew (g, screw.x, screw.y);

    if (title.isEmpty())
        return;

    const auto font = canvasFont (sectionCardTitleFont());
    // The title is measured in the same font it is drawn with, and drawText's ellipsis flag cuts
    // any title wider than gap.box.
    const auto gap = sectionCardTitle (area, font.getStringWidthFloat (title));
    g.setColour (juce::Colour (0xffe7d1a0));
    g.setFont (font);
    g.drawText (title, gap.box, juce::Justification::centred, true);
    g.setColour (juce::Colour (0xa6c2a66e));
    g.drawLine (gap.leftRule, 1.0f);
    g.drawLine (gap.rightRule, 1.0f);
}

CanvasText controlCaption (juce::Rectangle<int> control, const juce::String& text)
{
    const int cx = control.getX() + control.getWidth() / 2;
    // 100 wide and centred on the control. It starts 52 above the control's top and is 13 high, so
    // it ends 39 above the control. The pictogram's centre, 24 above the control, sits between the
    // caption and the control.
    return { text, designBox (cx - 50, control.getY() - 52, 100, 13),
             juce::Colour (0xf2eaf4fc), sansSpec (11.5f, 0.16f), juce::Justification::centred };
}

void drawControlCaption (juce::Graphics& g, juce::Rectangle<int> control, const juce::String& text,
                         int pictogram)
{
    drawCanvasText (g, controlCaption (control, text));
    // drawPictogram draws in the current colour, so the colour is set here.
    g.setColour (juce::Colour (0xe67fb9df));
    drawPictogram (g, pictogram, (float) (control.getX() + control.getWidth() / 2), (float) (control.getY() - 24));
}

void paintPowerLamp (juce::Graphics& g, juce::Rectangle<int> lamp, bool bypassed)
{
    const auto r = lamp.toFloat();
    const float cx = r.getCentreX();
    const float cy = r.getCentreY();

    g.setColour (juce::Colour (0xff0a121c));
    g.fillEllipse (r);
    g.setColour (juce::Colour (0xff1e2c3c));
    g.drawEllipse (r, 1.2f);

    const float radius = 0.28f * r.getWidth();
    juce::Path glyph;
    // The arc's radius is 0.28 of the lamp's width, centred 1 unit below the lamp's centre. It
    // runs from 0.62 to 2π − 0.62 radians, leaving a gap centred at the top. The stem drops from
    // 2.5 above the arc's top to just above the centre.
    glyph.addCentredArc (cx, cy + 1.0f, radius, radius, 0.0f, 0.62f, 5.6631856f, true);
    glyph.startNewSubPath (cx, cy - radius - 2.5f);
    glyph.lineTo (cx, cy - 0.5f);

    // Bypassed draws only the thin 2-unit glyph: no wide stroke and no halo.
    if (bypassed)
    {
        g.setColour (juce::Colour (0xff54221c));
        g.strokePath (glyph, roundStroke (2.0f));
        return;
    }

    // Lit draws a wide faint stroke behind, a faint halo 3 units out, then the solid 2-unit glyph
    // on top.
    g.setColour (juce::Colour (0x4cff4633));
    g.strokePath (glyph, roundStroke (4.5f));
    g.setColour (juce::Colour (0x2eff4633));
    g.fillEllipse (r.expanded (3.0f));
    g.setColour (juce::Colour (0xffff4633));
    g.strokePath (glyph, roundStroke (2.0f));
}

} // namespace vlmn
