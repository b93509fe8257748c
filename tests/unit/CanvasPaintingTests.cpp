/*
 * Unit tests that paint single canvas elements (the power lamp, section cards, control captions
 * and pictograms, the musical scale, one-line texts and the recording and capture lamps) into an
 * image filled with a known ground colour, then check chosen pixels. Each test gets its images
 * from canvasImage and paints inside a scope, so the juce::Graphics is gone before any pixel is
 * read. Results are checked against exact colours, against the ground, or against a second
 * painting made without the feature under test. Layout helpers such as sectionCardTitle and
 * controlCaption are also checked through the rectangles and lines they return.
 */
#include "editor/CanvasLamps.h"
#include "editor/CanvasPainting.h"

#include "support/PictureOutput.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vlmn;
using vlmn::test::keepPicture;

namespace
{
// Tests compare pixels with this colour to tell whether anything was drawn at a point.
const juce::Colour ground (0xff101820);

// Returns an ARGB image with every pixel set to ground, so any pixel left untouched equals ground
// exactly.
juce::Image canvasImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (ground);
    return image;
}

// Walks a's size only and returns false at the first differing pixel; b must be at least as large
// as a, and every call here passes two images of one size.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// Pixel (1139, 26) lies two rows above the lamp's top at y 28, so only the halo can reach it.
TEST (CanvasPainting, PowerLampStem)
{
    // The drawn header's lamp: (1124, 28, 30, 30); the stem passes (1139, 37).
    for (const bool bypassed : { false, true })
    {
        auto image = canvasImage (1180, 100);
        {
            juce::Graphics g (image);
            paintPowerLamp (g, { 1124, 28, 30, 30 }, bypassed);
        }
        EXPECT_EQ (image.getPixelAt (1139, 37), juce::Colour (bypassed ? 0xff54221c : 0xffff4633)) << bypassed;

        // The halo reaches past the lamp's rim only while processing.
        EXPECT_EQ (image.getPixelAt (1139, 26) == ground, bypassed) << bypassed;
    }
}

TEST (CanvasPainting, ATitleWiderThanItsCardStaysInside)
{
    // A 400-wide card at x 12: the title box may reach from x 36 to 388, the
    // rules' outer ends, and no further; the rules have no room left.
    const juce::Rectangle<int> area { 12, 725, 400, 228 };
    // A title width of 5000 cannot fit, so the box is clamped between the rules' outer ends: x 36
    // = 12 + 24 and 388 = 412 - 24, giving width 352 at y 733 = 725 + 8.
    const auto gap = sectionCardTitle (area, 5000.0f);
    EXPECT_EQ (gap.box, juce::Rectangle<int> (36, 733, 352, 16));
    EXPECT_FLOAT_EQ (gap.leftRule.getLength(), 0.0f);
    EXPECT_FLOAT_EQ (gap.rightRule.getLength(), 0.0f);
    EXPECT_GE (gap.leftRule.getStartX(), 36.0f);
    EXPECT_LE (gap.rightRule.getEndX(), 388.0f);

    // Drawn with a title far too long: nothing lands beside the card.
    auto image = canvasImage (1180, 1000);
    // Painted without a title, so any difference from image must come from the title.
    auto plain = canvasImage (1180, 1000);
    {
        juce::Graphics g (image);
        drawSectionCard (g, area, juce::String::repeatedString ("EVIDENCE VAULT ", 60), {});
        juce::Graphics h (plain);
        drawSectionCard (h, area, {}, {});
    }
    // The rows cover the title strip; x 2 lies left of the card, and 420, 600 and 1100 lie right
    // of its end at 412.
    for (int y = 725; y < 760; ++y)
        for (const int x : { 2, 420, 600, 1100 })
            EXPECT_EQ (image.getPixelAt (x, y), plain.getPixelAt (x, y)) << x << "," << y;
}

TEST (CanvasPainting, SectionCardTitleGapFollowsTheFont)
{
    const juce::Rectangle<int> area { 40, 30, 300, 200 };
    const juce::String title ("ENVELOPE");
    const float width = canvasFont (sectionCardTitleFont()).getStringWidthFloat (title);
    // The gap is computed from the width the real font measures, so the expected box follows any
    // font change.
    const auto gap = sectionCardTitle (area, width);

    // p is the measured width rounded up plus 20 of padding, centred on x 190 = 40 + 150. For
    // width 73.2, p is 94 and the box starts at 143. The rules run from 64 = 40 + 24 to 190 - 47 -
    // 6 = 137, and from 243 to 316 = 340 - 24, at y 46 = 30 + 16.
    const int p = (int) std::ceil (width) + 20;
    EXPECT_EQ (gap.box, juce::Rectangle<int> (40 + 150 - p / 2, 38, p, 16));
    EXPECT_FLOAT_EQ (gap.leftRule.getStartX(), 64.0f);
    EXPECT_FLOAT_EQ (gap.leftRule.getEndX(), 190.0f - (float) p / 2.0f - 6.0f);
    EXPECT_FLOAT_EQ (gap.rightRule.getStartX(), 190.0f + (float) p / 2.0f + 6.0f);
    EXPECT_FLOAT_EQ (gap.rightRule.getEndX(), 316.0f);
    EXPECT_FLOAT_EQ (gap.leftRule.getStartY(), 46.0f);

    // Drawn: the rule runs up to the gap and stops short of the title box;
    // without a title the card has no rule at all.
    auto titled = canvasImage (380, 260);
    auto plain = canvasImage (380, 260);
    {
        juce::Graphics g (titled);
        drawSectionCard (g, area, title, {});
        juce::Graphics h (plain);
        drawSectionCard (h, area, {}, {});
    }
    // Three units inside the left rule's end lies on the rule, two inside the box lies in the gap,
    // and three past the right rule's start lies on that rule.
    const int ruleX = (int) gap.leftRule.getEndX() - 3;
    EXPECT_NE (titled.getPixelAt (ruleX, 46), plain.getPixelAt (ruleX, 46));
    EXPECT_EQ (titled.getPixelAt (gap.box.getX() + 2, 46), plain.getPixelAt (gap.box.getX() + 2, 46));
    EXPECT_EQ (titled.getPixelAt ((int) gap.rightRule.getStartX() + 3, 46) == plain.getPixelAt ((int) gap.rightRule.getStartX() + 3, 46), false);
    keepPicture (titled, "section-card.png");
}

TEST (CanvasPainting, SectionCardTextureOnlyWhenPresent)
{
    // A uniform green texture with green 192: the card centre turns green only if the texture is
    // drawn, and (21, 21) sits in the card's rounded corner.
    juce::Image texture (juce::Image::RGB, 8, 8, false);
    texture.clear (texture.getBounds(), juce::Colour (0xff20c040));

    auto withTexture = canvasImage (200, 200);
    auto without = canvasImage (200, 200);
    {
        juce::Graphics g (withTexture);
        drawSectionCard (g, { 20, 20, 160, 160 }, "MIX", texture);
        juce::Graphics h (without);
        drawSectionCard (h, { 20, 20, 160, 160 }, "MIX", {});
    }
    const auto centre = withTexture.getPixelAt (100, 120);
    EXPECT_GT (centre.getGreen(), 100) << centre.toDisplayString (true);
    EXPECT_LT (without.getPixelAt (100, 120).getGreen(), 40);
    // Outside the rounded card the texture never shows.
    EXPECT_EQ (withTexture.getPixelAt (21, 21), without.getPixelAt (21, 21));
}

TEST (CanvasPainting, ControlCaptionsAndPictograms)
{
    const juce::Rectangle<int> control { 60, 100, 96, 200 };
    const auto caption = controlCaption (control, "FREEZE");
    // For a control at (60, 100, 96), the box is two units wider on each side and starts 52 above
    // the control's top.
    EXPECT_EQ (caption.box, juce::Rectangle<float> (58, 48, 100, 13));
    EXPECT_EQ (caption.colour, juce::Colour (0xf2eaf4fc));

    auto bare = canvasImage (220, 140);
    {
        juce::Graphics g (bare);
        drawControlCaption (g, control, {}, 0);
    }

    // Codes -1 to 11 straddle the valid range: only 1 to 10 draw a pictogram, while the others
    // leave the image identical to the bare caption painted with code 0.
    for (int code = -1; code <= 11; ++code)
    {
        auto image = canvasImage (220, 140);
        {
            juce::Graphics g (image);
            drawControlCaption (g, control, {}, code);
        }
        // The pictogram is centred at (108, 76), under the caption.
        const bool drawn = code >= 1 && code <= 10;
        EXPECT_EQ (sameImage (image, bare), ! drawn) << code;
    }

    // The clock's hand from the centre upwards.
    auto clock = canvasImage (220, 140);
    {
        juce::Graphics g (clock);
        drawControlCaption (g, control, "SPEED", 2);
    }
    // (108, 72) is four units above the pictogram centre (108, 76), where the clock's hand runs;
    // it must be distinctly blue.
    const auto hand = clock.getPixelAt (108, 72);
    EXPECT_GT (hand.getBlue(), 120) << hand.toDisplayString (true);
    EXPECT_GT (hand.getBlue(), hand.getRed() + 40) << hand.toDisplayString (true);
}

TEST (CanvasPainting, MusicalScaleCrossesTheCap)
{
    // A slider cap painted first; the scale goes over it, and the mark in use
    // (+Oct at speed 75) shows in full.
    const juce::Rectangle<int> slider { 202, 166, 98, 270 };
    // Maps a value to an offset within the slider. For value 75 the offset is 10 + 25 × 2.5 =
    // 72.5, so y is 238.5, and the 18-tall cap is centred there.
    const auto position = [] (double value) { return (float) (10.0 + (100.0 - value) * 2.5); };
    const auto marks = musicalScaleMarks (slider, 75.0f, position);
    const float y = 166.0f + position (75.0);

    auto image = canvasImage (320, 460);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xffb08d57));
        g.fillRect (juce::Rectangle<float> (223.0f, y - 9.0f, 54.0f, 18.0f));
        paintMusicalScale (g, marks);
    }
    // An exact colour match shows the mark in use is painted opaque over the cap.
    EXPECT_EQ (image.getPixelAt (265, (int) y), juce::Colour (0xff7fb9df));
    // The mark for value 50 lands at 166 + 135 = 301, and it must show too.
    EXPECT_NE (image.getPixelAt (265, (int) (166.0f + position (50.0))), ground);
    keepPicture (image, "musical-scale.png");
}

TEST (CanvasPainting, TextsDrawOnOneLine)
{
    // A long outside name with line breaks stays in its box's single line.
    const juce::Rectangle<int> area { 12, 725, 400, 228 };
    // The status line built from 400 line breaks is moved into a 184 × 12 box at (10, 10). Rows
    // from 24 down must stay ground, so no second line of text appears.
    auto line = recordStatusLine (area, 0, 12.0, true, juce::String::repeatedString ("Bass\n", 400));
    line.box = { 10, 10, 184, 12 };

    auto image = canvasImage (220, 60);
    {
        juce::Graphics g (image);
        drawCanvasText (g, line);
    }
    for (int y = 24; y < 60; ++y)
        for (int x = 0; x < 220; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), ground) << x << "," << y;
    bool inked = false;
    // Row 16 crosses the middle of the box and must carry some ink.
    for (int x = 10; x < 194; ++x)
        inked = inked || image.getPixelAt (x, 16) != ground;
    EXPECT_TRUE (inked);
}

TEST (CanvasLamps, RecordingDotBesideVault)
{
    // The dot is expected 14 left of the vault's x, at (398, 685).
    const juce::Rectangle<int> vault { 412, 668, 160, 34 };  // centre y 685
    struct Case { float glow; float phase; bool lit; };
    // The first two cases test glow 1 in each half of the blink. A glow of 0.01 must draw nothing
    // at the centre, just like 0.
    const Case cases[] = { { 1.0f, 0.25f, true }, { 1.0f, 0.75f, true }, { 0.01f, 0.25f, false }, { 0.0f, 0.0f, false } };
    for (const auto& c : cases)
    {
        auto image = canvasImage (600, 720);
        {
            juce::Graphics g (image);
            paintRecordingDot (g, vault, c.glow, c.phase);
        }
        const auto centre = image.getPixelAt (412 - 14, 685);
        if (! c.lit)
        {
            EXPECT_EQ (centre, ground) << c.glow;
            continue;
        }
        // Full red in the blink's first half, dimmed to 0.3 in the second.
        if (c.phase < 0.5f)
            EXPECT_EQ (centre, juce::Colour (0xffff4633)) << c.phase;
        else
            EXPECT_LT (centre.getRed(), 160) << c.phase;
        // Even in the dimmed half, red stays above ground's red of 16 plus 40.
        EXPECT_GT (centre.getRed(), ground.getRed() + 40) << c.phase;
    }
}

TEST (CanvasLamps, CaptureQueueLamp)
{
    const juce::Rectangle<int> lamp { 354, 797, 13, 13 };
    for (const bool pending : { true, false })
    {
        auto image = canvasImage (400, 840);
        {
            juce::Graphics g (image);
            paintCaptureQueueLamp (g, lamp, pending, 4);  // sin (1.4) = 0.985: nearly full
        }
        // (360, 803) is the lamp's centre, 354 + 6 and 797 + 6; (352, 803) lies two units left of
        // its edge.
        const auto centre = image.getPixelAt (360, 803);
        if (pending)
        {
            EXPECT_GT (centre.getRed(), 240);
            EXPECT_LT (centre.getGreen(), 90);
        }
        else
        {
            EXPECT_EQ (centre, juce::Colour (0xff2a1512));
        }
        // The pulse's halo only while pending.
        EXPECT_EQ (image.getPixelAt (352, 803) == ground, ! pending) << pending;
    }
}

TEST (CanvasLamps, CaptureLampFollowsTheHeldLevel)
{
    const juce::Rectangle<int> lamp { 204, 115, 12, 12 };
    struct Case { float level; juce::Colour centre; bool halo; };
    // The level is clamped, so 7 paints like 1. Values in between blend the two colours, and a NaN
    // level paints like 0. The halo needs more than 0.02.
    const Case cases[] = {
        { 0.0f, juce::Colour (0xff122a40), false },
        { 1.0f, juce::Colour (0xffc9e4f8), true },
        { 7.0f, juce::Colour (0xffc9e4f8), true },
        { 0.5f, juce::Colour (0xff122a40).interpolatedWith (juce::Colour (0xffc9e4f8), 0.5f), true },
        { 0.02f, juce::Colour (0xff122a40).interpolatedWith (juce::Colour (0xffc9e4f8), 0.02f), false },
        { std::numeric_limits<float>::quiet_NaN(), juce::Colour (0xff122a40), false },
    };
    for (const auto& c : cases)
    {
        auto image = canvasImage (240, 140);
        {
            juce::Graphics g (image);
            paintCaptureLamp (g, lamp, c.level);
        }
        // (210, 121) is the lamp's centre, and (202, 121) lies two units left of the lamp, where
        // only the halo can reach.
        EXPECT_EQ (image.getPixelAt (210, 121), c.centre) << c.level;
        EXPECT_EQ (image.getPixelAt (202, 121) != ground, c.halo) << c.level;
    }
}

TEST (CanvasLamps, RecordClockDotPulses)
{
    auto bright = canvasImage (100, 60);
    auto dim = canvasImage (100, 60);
    {
        juce::Graphics g (bright);
        paintRecordClockDot (g, { 12, 0, 400, 228 }, 0, 4);    // sin (1.4) > 0
        juce::Graphics h (dim);
        paintRecordClockDot (h, { 12, 0, 400, 228 }, 0, 13);   // sin (4.55) < 0
    }
    // Ticks 4 and 13 give the bright and dim pulse phases; even the dim phase stays redder than
    // ground, so the dot never disappears.
    EXPECT_GT (bright.getPixelAt (50, 20).getRed(), dim.getPixelAt (50, 20).getRed() + 60);
    EXPECT_GT (dim.getPixelAt (50, 20).getRed(), ground.getRed());
}
