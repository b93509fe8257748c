/*
 * Paints a card in one of two modes, chosen by artFlag. Without it, the card is a poster whose
 * body and tilted stamp are kept as separate pictures. The body is keyed by size and the stamp by
 * its centre and heldGlow, so a changing glow redraws only the stamp. With artFlag, paint draws
 * only overlays: the capture display and the record and held glows, each scaled by its own field.
 * In that mode, a click inside captureBox flips displayFlag and reports the new value through
 * onToggle.
 */
#include "WantedCard.h"

#include "Fonts.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
const juce::PathStrokeType posterStroke (float thickness)
{
    // Curved joins and rounded ends for the snowflake strokes.
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

constexpr juce::uint32 ink = 0xff1d3a54;
constexpr juce::uint32 ice = 0xff9fe2ff;
constexpr juce::uint32 lane = 0xff7fb9df;
} // namespace

// Six arms 60 degrees apart, drawn out from (cx, cy). Each arm has two pairs of side branches, at
// 0.5 and 0.72 of the radius, set 0.6 radians either side of the arm and 0.24 r long. For r 30 the
// branches start 15 and 21.6 out and are 7.2 long.
juce::Path makeSnowflakePath (float cx, float cy, float r)
{
    juce::Path p;
    const auto at = [cx, cy] (float angle, float distance)
    {
        // Angles run clockwise from 12 o'clock.
        return juce::Point<float> (cx + distance * std::sin (angle), cy - distance * std::cos (angle));
    };

    for (int k = 0; k < 6; ++k)
    {
        // k = 1 gives pi / 3, which is the arm at 2 o'clock.
        const float angle = (float) k * juce::MathConstants<float>::pi / 3.0f;
        p.startNewSubPath (cx, cy);
        p.lineTo (at (angle, r));

        for (const float d : { 0.5f * r, 0.72f * r })
        {
            const auto base = at (angle, d);
            for (const float side : { -0.6f, 0.6f })
            {
                const float a = angle + side;
                p.startNewSubPath (base);
                p.lineTo (base.x + 0.24f * r * std::sin (a), base.y - 0.24f * r * std::cos (a));
            }
        }
    }

    return p;
}

void drawScrew (juce::Graphics& g, float cx, float cy)
{
    // A 9-unit head centred on the point, shaded from top left to bottom right. Its slot runs from
    // (cx - 2.8, cy - 1.4) to (cx + 2.8, cy + 1.4).
    const juce::Rectangle<float> head (cx - 4.5f, cy - 4.5f, 9.0f, 9.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3e5468), head.getX(), head.getY(),
                                             juce::Colour (0xff16222e), head.getRight(), head.getBottom(), false));
    g.fillEllipse (head);
    g.setColour (juce::Colour (0xff0a121a));
    g.drawEllipse (head, 1.0f);
    g.drawLine (cx - 2.8f, cy - 1.4f, cx + 2.8f, cy + 1.4f, 1.2f);
}

//==============================================================================
bool WantedCard::hitsCaptureBox (juce::Point<int> p) const noexcept
{
    // A half-open test: points on the right or bottom edge miss.
    return p.x >= captureBox.getX() && p.y >= captureBox.getY() && p.x < captureBox.getRight() && p.y < captureBox.getBottom();
}

void WantedCard::mouseMove (const juce::MouseEvent& e)
{
    // The pointing hand shows only in art mode, the only mode in which a click on the box does
    // anything.
    const bool overBox = artFlag && hitsCaptureBox (e.getPosition());
    setMouseCursor (overBox ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void WantedCard::mouseDown (const juce::MouseEvent& e)
{
    if (! (artFlag && hitsCaptureBox (e.getPosition())))
        return;

    // Only the box plus a 2-unit margin is repainted. The display is drawn 1 unit inside
    // captureBox, so this covers it.
    displayFlag = ! displayFlag;
    repaint (captureBox.expanded (2));

    if (onToggle)
        onToggle (displayFlag);
}

void WantedCard::paint (juce::Graphics& g)
{
    if (artFlag)
        paintArtOverlays (g);
    else
        paintPoster (g);
}

void WantedCard::paintCaptureDisplay (juce::Graphics& g)
{
    // Traced for captureBox (10, 10, 100, 40): box is (11, 11, 98, 38), x0 is 15, w 90, h 26, mid
    // 30 and step 0.9375, so the 96 bars fill the inner width. shapeValues is read at indices 0 to
    // 95, so it needs at least 96 entries.
    const juce::Rectangle<float> box ((float) captureBox.getX() + 1.0f, (float) captureBox.getY() + 1.0f,
                                      (float) std::max (captureBox.getWidth() - 2, 0), (float) std::max (captureBox.getHeight() - 2, 0));
    const float x0 = box.getX() + 4.0f;
    const float w = std::max (box.getWidth() - 8.0f, 0.0f);
    const float h = std::max (box.getHeight() - 12.0f, 0.0f);
    const float mid = box.getY() + 6.0f + h / 2.0f;
    const float step = w / 96.0f;

    g.setColour (juce::Colour (0xff0a1826).withAlpha (0.92f));
    g.fillRoundedRectangle (box, 2.5f);
    g.setColour (juce::Colour (0xff2e4a66));
    g.drawRoundedRectangle (box, 2.5f, 1.0f);

    g.setColour (juce::Colour (lane).withAlpha (0.25f));
    g.drawLine (x0, mid, x0 + w, mid, 0.8f);

    juce::Path shape;
    for (int i = 0; i < 96; ++i)
    {
        // Each value is scaled by 1.4 and clamped to 0.02..1. An empty slot still shows a short
        // bar, and a value of about 0.72 already reaches full height. A bar spans 0.48 a h either
        // side of mid.
        const float a = std::max (0.02f, std::min (1.0f, 1.4f * shapeValues[(size_t) i]));
        const float x = x0 + ((float) i + 0.5f) * step;
        shape.startNewSubPath (x, mid - 0.48f * a * h);
        shape.lineTo (x, mid + 0.48f * a * h);
    }

    // Mode 1 draws the bars dimmer than the other modes.
    g.setColour (shapeMode == 1 ? juce::Colour (lane).withAlpha (0.75f) : juce::Colour (lane).brighter (0.15f));
    // The stroke width is 0.6 of a step but at least 1; in the trace above, 0.5625 is raised to 1.
    g.strokePath (shape, juce::PathStrokeType (std::max (0.6f * step, 1.0f), juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (shapeMode == 2)
    {
        // Mode 2 marks shapePosition, clamped to 0..1, across the inner width. Its triangle sits
        // at the right end pointing right when shapeDirection is 0 or more, and at the left end
        // pointing left otherwise.
        const float px = x0 + juce::jlimit (0.0f, 1.0f, shapePosition) * w;
        g.setColour (juce::Colours::white.withAlpha (0.85f));
        g.drawLine (px, box.getY() + 1.5f, px, box.getBottom() - 1.5f, 1.2f);

        const float y = box.getY() + 7.0f;
        juce::Path triangle;
        if (shapeDirection >= 0.0f)
            triangle.addTriangle (box.getRight() - 15.0f, y - 3.5f, box.getRight() - 15.0f, y + 3.5f, box.getRight() - 8.0f, y);
        else
            triangle.addTriangle (box.getX() + 15.0f, y - 3.5f, box.getX() + 15.0f, y + 3.5f, box.getX() + 8.0f, y);
        g.setColour (juce::Colour (lane).brighter (0.3f));
        g.fillPath (triangle);
    }
    else if (shapeMode == 1)
    {
        // Mode 1 shows a red dot near the top left in place of the position mark.
        g.setColour (juce::Colour (0xffff4633).withAlpha (0.9f));
        // Placed by its top left corner, like every circle of the card.
        g.fillEllipse (box.getX() + 5.0f, box.getY() + 5.0f, 6.0f, 6.0f);
    }
}

void WantedCard::paintArtOverlays (juce::Graphics& g)
{
    // The display needs displayFlag, a mode above 0 and a non-empty capture box.
    if (displayFlag && shapeMode > 0 && captureBox.getWidth() > 0 && captureBox.getHeight() > 0)
        paintCaptureDisplay (g);

    const float width = (float) getWidth(), height = (float) getHeight();
    const float cx = width / 2.0f;

    // Every layer's alpha is multiplied by recordGlow, so the whole glow is skipped below 0.01.
    if (recordGlow > 0.01f)
    {
        const juce::Rectangle<float> r (4.0f, 4.0f, std::max (width - 8.0f, 0.0f), std::max (height - 8.0f, 0.0f));
        g.setColour (juce::Colour (0xff1f6fc6).withAlpha (0.46f * recordGlow));
        g.fillRoundedRectangle (r, 10.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff54bcff).withAlpha (0.32f * recordGlow), 0.0f, r.getY(),
                                                 juce::Colour (0xff124c8c).withAlpha (0.26f * recordGlow), 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, 10.0f);

        g.setColour (juce::Colour (0xff6fc8ff).withAlpha (0.7f * recordGlow));
        g.drawRoundedRectangle ({ 2.5f, 2.5f, r.getWidth() + 3.0f, r.getHeight() + 3.0f }, 11.0f, 2.8f);
        g.setColour (juce::Colour (0xff6fc8ff).withAlpha (0.3f * recordGlow));
        g.drawRoundedRectangle ({ -0.5f, -0.5f, r.getWidth() + 9.0f, r.getHeight() + 9.0f }, 12.5f, 5.5f);

        // s runs from 0 to 1 with a period of one unit of recordBlinkPhase: phase 0.25 gives 1 and
        // 0.75 gives 0. The pulsing patch sits over the stamp's place.
        const float s = 0.5f + 0.5f * std::sin (juce::MathConstants<float>::twoPi * recordBlinkPhase);
        g.setColour (juce::Colour (0xff8fdcff).withAlpha ((0.1f + 0.2f * s) * recordGlow));
        g.fillRoundedRectangle ({ cx - 71.0f, 284.0f, 142.0f, 68.0f }, 13.0f);
        g.setColour (juce::Colour (0xff8fdcff).withAlpha ((0.18f + 0.34f * s) * recordGlow));
        g.drawRoundedRectangle ({ cx - 65.0f, 290.0f, 130.0f, 56.0f }, 10.0f, 3.2f);
    }

    if (heldGlow > 0.02f)
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Uses the same -0.05 tilt as the stamp.
        g.addTransform (juce::AffineTransform::rotation (-0.05f, cx, 318.0f));
        g.setColour (juce::Colour (ice).withAlpha (0.16f * heldGlow));
        g.fillRoundedRectangle ({ cx - 73.0f, 282.0f, 146.0f, 72.0f }, 14.0f);
        g.setColour (juce::Colour (ice).withAlpha (0.3f * heldGlow));
        g.drawRoundedRectangle ({ cx - 66.0f, 289.0f, 132.0f, 58.0f }, 10.0f, 4.0f);
    }
}

void WantedCard::paintPoster (juce::Graphics& g)
{
    PictureKey posterKey;
    // Size is all the body reads, so no other field enters its key.
    posterKey.numbers[0] = getWidth();
    posterKey.numbers[1] = getHeight();
    posterPicture.draw (g, *this, boundsWithRings (getLocalBounds()), posterKey, [this] (juce::Graphics& pg) { paintPosterBody (pg); });

    // The stamp, turned by 0.05 about (cx, 311), stays within 6 of its
    // unturned rectangle (cx - 73, 279, 146, 64).
    const float cx = std::max ((float) getWidth() - 4.0f, 0.0f) / 2.0f + 2.0f;
    // This cx must match the one in paintStamp; both take half of (width - 4) and add 2. For width
    // 300, cx is 150 and the area is (71, 273, 158, 76). getSmallestIntegerContainer rounds
    // fractional edges outward to whole pixels.
    PictureKey stampKey;
    stampKey.numbers = { cx, heldGlow };
    const auto stampArea = juce::Rectangle<float> (cx - 73.0f, 279.0f, 146.0f, 64.0f).expanded (6.0f)
                               .getSmallestIntegerContainer().toFloat();
    stampPicture.draw (g, *this, stampArea, stampKey, [this] (juce::Graphics& pg) { paintStamp (pg); });
}

void WantedCard::paintPosterBody (juce::Graphics& g)
{
    // The frame is inset 2 on each side, so w and h are its size and cx is its centre.
    const float w = std::max ((float) getWidth() - 4.0f, 0.0f);
    const float h = std::max ((float) getHeight() - 4.0f, 0.0f);
    const float cx = w / 2.0f + 2.0f;
    const int textWidth = juce::roundToInt (w);

    // Frame.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle ({ 1.5f, 4.5f, w + 1.0f, h + 1.0f }, 12.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203850), 0.0f, 2.0f, juce::Colour (0xff0c1a2a), 0.0f, h + 2.0f, false));
    g.fillRoundedRectangle ({ 2.0f, 2.0f, w, h }, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (14.0f, 3.2f, w - 10.0f, 3.2f, 1.0f);
    g.setColour (juce::Colour (0xff3f6a92).withAlpha (0.8f));
    g.drawRoundedRectangle ({ 2.0f, 2.0f, w, h }, 12.0f, 1.2f);
    // Each screw sits 9 units in from a corner of the frame.
    drawScrew (g, 11.0f, 11.0f);
    drawScrew (g, w - 7.0f, 11.0f);
    drawScrew (g, 11.0f, h - 7.0f);
    drawScrew (g, w - 7.0f, h - 7.0f);

    // Paper.
    const float pw = std::max (w - 22.0f, 0.0f), ph = std::max (h - 22.0f, 0.0f);
    const juce::Rectangle<float> paper (13.0f, 13.0f, pw, ph);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRoundedRectangle ({ 12.0f, 13.5f, pw + 2.0f, ph + 2.0f }, 8.0f);
    {
        juce::ColourGradient paperFill (juce::Colour (0xffe4f0fa), 13.0f, 13.0f, juce::Colour (0xffaacce7), 13.0f + pw, 13.0f + ph, false);
        paperFill.addColour (0.55, juce::Colour (0xffe4f0fa).interpolatedWith (juce::Colour (0xffaacce7), 0.45f));
        g.setGradientFill (paperFill);
        g.fillRoundedRectangle (paper, 8.0f);
    }

    // Stains and vignette, kept on the paper.
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (paper.toNearestInt());

        // The fixed seed 47 gives the same stains on every redraw. Each stain draws five floats in
        // order, so changing the first call's count moves every stain of the second call.
        juce::Random random (47);
        const auto stains = [&] (int count, juce::Colour colour, float baseW, float spreadW, float baseH, float spreadH)
        {
            for (int i = 0; i < count; ++i)
            {
                const float fx = random.nextFloat(), fy = random.nextFloat(), fw = random.nextFloat(),
                            fh = random.nextFloat(), fa = random.nextFloat();
                const float ew = baseW + spreadW * fw, eh = baseH + spreadH * fh;
                g.setColour (colour.withAlpha (0.05f + 0.06f * fa));
                g.fillEllipse (13.0f + fx * pw - ew / 2.0f, 13.0f + fy * ph - eh / 2.0f, ew, eh);
            }
        };
        stains (26, juce::Colours::white, 26.0f, 80.0f, 10.0f, 34.0f);
        stains (18, juce::Colour (0xff6e93b4), 20.0f, 60.0f, 8.0f, 22.0f);

        // A radial gradient, clear at the paper's centre and tinted toward its corners, since its
        // radius reaches the corner (13, 13).
        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, paper.getCentreX(), paper.getCentreY(),
                                                 juce::Colour (0xff6e93b4).withAlpha (0.28f), 13.0f, 13.0f, true));
        g.fillRect (paper);
    }

    g.setColour (juce::Colour (0xff6e93b4));
    g.drawRoundedRectangle (paper, 8.0f, 1.4f);
    const juce::Rectangle<float> inner (19.0f, 19.0f, std::max (pw - 12.0f, 0.0f), std::max (ph - 12.0f, 0.0f));
    g.setColour (juce::Colour (ink).withAlpha (0.3f));
    g.drawRoundedRectangle (inner, 6.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.drawRoundedRectangle (inner.translated (0.0f, 1.0f), 6.0f, 0.6f);

    // Headline.
    g.setColour (juce::Colour (ink).withAlpha (0.85f));
    g.setFont (sansFont (13.0f, juce::Font::bold).withExtraKerningFactor (0.55f));
    g.drawText ("WANTED", 2, 34, textWidth, 16, juce::Justification::centredTop, true);
    g.setColour (juce::Colour (ink));
    g.setFont (georgiaFont (22.0f).withExtraKerningFactor (0.08f));
    g.drawText ("VELLUMINE", 2, 56, textWidth, 28, juce::Justification::centredTop, true);

    // The photo, pinned slightly askew. On a narrow card its place left of
    // centre would push it past the card's edge, where it would be cut off:
    // it stays at least 5 units inside.
    {
        // For a card 200 wide (w 196, cx 100), cx - 0.26 w is about 49. px therefore becomes 63,
        // and the photo's left edge, at px - 58, lands at 5.
        const float px = std::max (cx - 0.26f * w, 63.0f);
        juce::Graphics::ScopedSaveState saved (g);
        g.addTransform (juce::AffineTransform::rotation (-0.07f, px, 110.0f));
        g.setColour (juce::Colour (0x59000000));
        g.fillRoundedRectangle ({ px - 56.0f, 109.5f, 116.0f, 130.0f }, 3.0f);
        g.setColour (juce::Colour (0xfff5f3ec));
        g.fillRoundedRectangle ({ px - 58.0f, 106.0f, 116.0f, 130.0f }, 3.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffafd0ea), px - 49.0f, 115.0f, juce::Colour (0xff6e9dc6), px + 49.0f, 203.0f, false));
        g.fillRect (px - 49.0f, 115.0f, 98.0f, 88.0f);
        g.setColour (juce::Colour (ink).withAlpha ((juce::uint8) 0xe6));
        g.strokePath (makeSnowflakePath (px, 159.0f, 29.92f), posterStroke (1.6f));
    }

    g.setColour (juce::Colour (ink).withAlpha ((juce::uint8) 0xd9));
    // A second snowflake to the right of centre, 0.28 w away from it.
    g.strokePath (makeSnowflakePath (cx + 0.28f * w, 167.0f, 30.0f), posterStroke (2.0f));

    g.setColour (juce::Colour (ink).withAlpha ((juce::uint8) 0xcc));
    g.setFont (sansFont (9.5f, juce::Font::bold).withExtraKerningFactor (0.14f));
    g.drawText ("HOLD IT. BEND IT. LET IT GO.", 2, 260, textWidth, 14, juce::Justification::centredTop, true);

    g.setColour (juce::Colour (ink).withAlpha ((juce::uint8) 0xd9));
    g.setFont (sansFont (11.0f, juce::Font::bold).withExtraKerningFactor (0.3f));
    // The reward line follows the card's bottom edge, while the other texts keep fixed heights.
    g.drawText ("REWARD: 12 CENTS", 2, juce::roundToInt (h - 44.0f), textWidth, 14, juce::Justification::centredTop, true);
}

void WantedCard::paintStamp (juce::Graphics& g)
{
    const float w = std::max ((float) getWidth() - 4.0f, 0.0f);
    const float cx = w / 2.0f + 2.0f;

    // The "ON ICE" stamp, brighter while a sound is held.
    {
        // k runs from 0.75 to 1 as heldGlow goes from 0 to 1, brightening the three ice layers.
        // The label fill rises from 0.5 to 0.75 alpha over the same range.
        const float k = 0.75f + 0.25f * heldGlow;
        juce::Graphics::ScopedSaveState saved (g);
        // The rotation is about (cx, 311), the centre of the stamp's outer rectangle (279 + 64 /
        // 2).
        g.addTransform (juce::AffineTransform::rotation (-0.05f, cx, 311.0f));
        g.setColour (juce::Colour (ice).withAlpha (0.12f * k));
        g.fillRoundedRectangle ({ cx - 73.0f, 279.0f, 146.0f, 64.0f }, 14.0f);
        g.setColour (juce::Colour (ice).withAlpha (0.2f * k));
        g.fillRoundedRectangle ({ cx - 68.5f, 283.5f, 137.0f, 55.0f }, 11.0f);
        g.setColour (juce::Colour (ice).withAlpha (0.45f * k));
        g.drawRoundedRectangle ({ cx - 65.0f, 287.0f, 130.0f, 48.0f }, 9.0f, 3.5f);
        const juce::Rectangle<float> label (cx - 62.0f, 290.0f, 124.0f, 42.0f);
        g.setColour (juce::Colours::white.withAlpha (0.5f + 0.25f * heldGlow));
        g.fillRoundedRectangle (label, 7.0f);
        g.setColour (juce::Colour (0xff2e5e86));
        g.drawRoundedRectangle (label, 7.0f, 2.6f);
        g.setColour (juce::Colour (0xff17456b));
        g.setFont (georgiaFont (21.0f).withExtraKerningFactor (0.2f));
        g.drawText ("ON ICE", juce::roundToInt (cx - 62.0f), 290, 124, 42, juce::Justification::centred, true);
    }
}

} // namespace vlmn
