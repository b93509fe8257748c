// The wanted card: the capture-display switch, its overlays over the art and
// the poster it paints without the art.

#include "look/WantedCard.h"

#include "support/MessageThread.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
juce::MouseEvent eventAt (juce::Component& c, int x, int y) { return test::mouseEventAt (c, { x, y }); }

struct Card
{
    Card (bool art)
    {
        card.setBounds (0, 0, 241, 382);
        card.artFlag = art;
        card.captureBox = { 18, 102, 104, 96 };
        card.onToggle = [this] (bool on) { toggles.push_back (on); };
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, card.getWidth(), card.getHeight(), true);
        juce::Graphics g (image);
        card.paintEntireComponent (g, false);
        return image;
    }

    WantedCard card;
    std::vector<bool> toggles;
};

bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

bool blank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (WantedCard, OnlyTheCaptureBoxOverTheArtSwitchesTheDisplay)
{
    onMessageThread ([&]
    {
        struct Case
        {
            int x, y;
            bool inside;
        };

        // The box is (18, 102, 104, 96): its right and bottom edges are outside.
        const Case cases[] { { 18, 102, true }, { 121, 197, true }, { 60, 150, true }, { 17, 150, false },
                             { 122, 150, false }, { 60, 101, false }, { 60, 198, false }, { 200, 300, false } };

        for (const auto& c : cases)
        {
            Card rig (true);
            rig.card.mouseMove (eventAt (rig.card, c.x, c.y));
            EXPECT_EQ (rig.card.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.inside)
                << c.x << ", " << c.y;

            rig.card.mouseDown (eventAt (rig.card, c.x, c.y));
            EXPECT_EQ (rig.card.displayFlag, ! c.inside) << c.x << ", " << c.y;
            EXPECT_EQ (rig.toggles, c.inside ? std::vector<bool> { false } : std::vector<bool> {});
        }

        Card rig (true);
        rig.card.mouseDown (eventAt (rig.card, 60, 150));
        rig.card.mouseDown (eventAt (rig.card, 60, 150));
        EXPECT_EQ (rig.toggles, (std::vector<bool> { false, true }));
        EXPECT_TRUE (rig.card.displayFlag);

        // Without the art there is no box to click.
        Card poster (false);
        poster.card.mouseMove (eventAt (poster.card, 60, 150));
        EXPECT_TRUE (poster.card.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
        poster.card.mouseDown (eventAt (poster.card, 60, 150));
        EXPECT_TRUE (poster.card.displayFlag);
        EXPECT_TRUE (poster.toggles.empty());
    });
}

TEST (WantedCard, OverlaysDrawOnlyAboveTheirThresholds)
{
    onMessageThread ([&]
    {
        Card rig (true);
        EXPECT_TRUE (blank (rig.render()));

        rig.card.recordGlow = 0.01f;
        rig.card.heldGlow = 0.02f;
        EXPECT_TRUE (blank (rig.render()));

        rig.card.recordGlow = 0.02f;
        EXPECT_FALSE (blank (rig.render()));
        rig.card.recordGlow = 0.0f;
        rig.card.heldGlow = 0.03f;
        EXPECT_FALSE (blank (rig.render()));
        rig.card.heldGlow = 0.0f;

        // The capture display needs a shape, the display switch and a box.
        rig.card.shapeMode = 2;
        rig.card.shapeValues.fill (0.5f);
        const auto withShape = rig.render();
        EXPECT_FALSE (blank (withShape));
        EXPECT_EQ (withShape.getPixelAt (5, 5).getAlpha(), 0);   // outside the box

        rig.card.displayFlag = false;
        EXPECT_TRUE (blank (rig.render()));
        rig.card.displayFlag = true;
        rig.card.captureBox = {};
        EXPECT_TRUE (blank (rig.render()));
        rig.card.captureBox = { 18, 102, 104, 96 };
        rig.card.shapeMode = 0;
        EXPECT_TRUE (blank (rig.render()));
    });
}

// Over the art, with the box (18, 102, 104, 96): the display's box B is
// (19, 103, 102, 94), the shape runs from x 23 over 94 units with its centre
// line at y 150 and 82 units of height, and the marks sit at B's edges.
TEST (WantedCard, CaptureDisplayPutsItsMarksInPlace)
{
    onMessageThread ([&]
    {
        const auto isRed = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120 && c.getBlue() < 110; };
        const auto isBright = [] (juce::Colour c) { return c.getRed() > 100 && c.getGreen() > 100 && c.getBlue() > 100; };

        // Input history: the live dot, a circle of diameter 6 whose top left is
        // (B.x + 5, B.y + 5), so its centre is (27, 111); nothing at (22, 106),
        // where a dot centred on (24, 108) would show.
        {
            Card rig (true);
            rig.card.shapeMode = 1;
            const auto image = rig.render();
            EXPECT_TRUE (isRed (image.getPixelAt (27, 111))) << image.getPixelAt (27, 111).toString();
            EXPECT_TRUE (isRed (image.getPixelAt (25, 109))) << image.getPixelAt (25, 109).toString();
            EXPECT_FALSE (isRed (image.getPixelAt (22, 106))) << image.getPixelAt (22, 106).toString();
            EXPECT_FALSE (isRed (image.getPixelAt (31, 115))) << image.getPixelAt (31, 115).toString();
        }

        // The held shape: the marker at x 23 + position x 94, clamped to the
        // shape's ends; the direction triangle at y 110, its base at x 106 and
        // its tip at 113 going forwards, base 34 and tip 27 backwards.
        {
            Card rig (true);
            rig.card.shapeMode = 2;
            rig.card.shapePosition = 47.5f / 94.0f;  // x 70.5, a pixel's middle
            const auto forwards = rig.render();
            EXPECT_TRUE (isBright (forwards.getPixelAt (70, 125))) << forwards.getPixelAt (70, 125).toString();
            EXPECT_FALSE (isBright (forwards.getPixelAt (66, 125)));
            EXPECT_FALSE (isBright (forwards.getPixelAt (75, 125)));

            const juce::Colour arrow (0xff9cc9e6);  // 0xff7fb9df brightened by 0.3
            EXPECT_EQ (forwards.getPixelAt (108, 110).withAlpha ((juce::uint8) 0xff), arrow);
            EXPECT_NE (forwards.getPixelAt (31, 110).withAlpha ((juce::uint8) 0xff), arrow);

            rig.card.shapeDirection = -0.5f;
            const auto backwards = rig.render();
            EXPECT_EQ (backwards.getPixelAt (31, 110).withAlpha ((juce::uint8) 0xff), arrow);
            EXPECT_NE (backwards.getPixelAt (108, 110).withAlpha ((juce::uint8) 0xff), arrow);

            for (const auto& [position, x] : { std::pair (1.7f, 117), std::pair (-0.3f, 23) })
            {
                rig.card.shapePosition = position;
                const auto image = rig.render();
                EXPECT_GT (juce::jmax (image.getPixelAt (x - 1, 125).getRed(), image.getPixelAt (x, 125).getRed()), 100) << position;
                EXPECT_FALSE (isBright (image.getPixelAt (70, 125))) << position;
            }
        }

        // Segment lengths: a value of 0 still draws 0.0192 H (1.6 units about
        // the centre line), one of 0.72 or more the full 0.96 H, y 110.6 to 189.4.
        {
            Card rig (true);
            rig.card.shapeMode = 2;
            rig.card.shapePosition = 1.0f;
            const auto lit = [] (juce::Colour c) { return c.getBlue() > 150; };
            const auto none = rig.render();
            rig.card.shapeValues.fill (0.72f);
            const auto full = rig.render();
            rig.card.shapeValues.fill (5.0f);
            const auto over = rig.render();
            // Segment 10 lies at x 23 + 10.5 x 94 / 96 = 33.3. At 0 it runs
            // 0.0192 x 82 = 1.57 units about the centre line, y 149.2 to
            // 150.8: both pixel rows it crosses are lit, those beyond are not
            // (the centre line itself is far dimmer).
            EXPECT_TRUE (lit (none.getPixelAt (33, 149))) << none.getPixelAt (33, 149).toString();
            EXPECT_TRUE (lit (none.getPixelAt (33, 150))) << none.getPixelAt (33, 150).toString();
            EXPECT_FALSE (lit (none.getPixelAt (33, 148))) << none.getPixelAt (33, 148).toString();
            EXPECT_FALSE (lit (none.getPixelAt (33, 151))) << none.getPixelAt (33, 151).toString();
            EXPECT_FALSE (lit (none.getPixelAt (33, 140)));
            EXPECT_TRUE (lit (full.getPixelAt (33, 140)));
            EXPECT_TRUE (lit (full.getPixelAt (33, 188)));
            EXPECT_FALSE (lit (full.getPixelAt (33, 108)));
            EXPECT_TRUE (samePixels (full, over));
        }
    });
}

TEST (WantedCard, PosterRendersTheSameEveryTime)
{
    onMessageThread ([&]
    {
        Card rig (false);
        const auto first = rig.render();
        const auto second = rig.render();
        EXPECT_FALSE (blank (first));
        EXPECT_TRUE (samePixels (first, second));

        // The stamp follows the held level.
        rig.card.heldGlow = 1.0f;
        EXPECT_FALSE (samePixels (first, rig.render()));
    });
}

// The poster on a card of 241 by 382: w = 237, h = 378, cx = 120.5.
TEST (WantedCard, PosterPutsItsTextsScrewsAndColoursInPlace)
{
    onMessageThread ([&]
    {
        Card rig (false);
        const auto image = rig.render();
        const juce::Colour ink (0xff1d3a54);

        // Rows that carry ink (a dark blue pixel) across the poster's middle,
        // away from the paper's frame lines.
        const auto inkRows = [&image] (int y0, int y1, int x0 = 40, int x1 = 200)
        {
            juce::Range<int> rows;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    if (c.getBlue() < 120 && c.getGreen() < 100 && c.getBlue() > c.getRed())
                    {
                        rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.getUnionWith (juce::Range<int> (y, y + 1));
                        break;
                    }
                }
            return rows;
        };

        // "WANTED" top-aligned in y 34..50, "VELLUMINE" in 56..84, nothing
        // between or above them on the paper.
        const auto wanted = inkRows (30, 54);
        EXPECT_GE (wanted.getStart(), 34);
        EXPECT_LE (wanted.getEnd(), 50);
        EXPECT_GT (wanted.getLength(), 6);
        EXPECT_TRUE (inkRows (20, 34).isEmpty());
        const auto title = inkRows (50, 100);
        EXPECT_GE (title.getStart(), 56);
        EXPECT_LE (title.getEnd(), 84);
        EXPECT_GT (title.getLength(), 12);

        // The motto in 260..274 and the reward in round(h - 44) = 334 .. 348.
        const auto motto = inkRows (255, 278);
        EXPECT_GE (motto.getStart(), 260);
        EXPECT_LE (motto.getEnd(), 274);
        const auto reward = inkRows (336, 360);  // below the stamp's ink
        EXPECT_GE (reward.getStart(), 334);
        EXPECT_LE (reward.getEnd(), 348);
        EXPECT_FALSE (reward.isEmpty());

        const auto inkColumns = [&image] (juce::Range<int> rows)
        {
            int left = image.getWidth(), right = 0;
            for (int y = rows.getStart(); y < rows.getEnd(); ++y)
                for (int x = 30; x < 211; ++x)
                {
                    const auto c = image.getPixelAt (x, y);
                    if (c.getBlue() < 120 && c.getGreen() < 100 && c.getBlue() > c.getRed())
                    {
                        left = juce::jmin (left, x);
                        right = juce::jmax (right, x + 1);
                    }
                }
            return juce::Range<int> (left, right);
        };
        // Centred on cx, less half the extra kerning that follows the last
        // letter (kerning x height: 0.55 x 13, 0.08 x 22, 0.3 x 11).
        for (const auto& [rows, trailing] : { std::pair (wanted, 7.15f), std::pair (title, 1.76f), std::pair (reward, 3.3f) })
        {
            const auto columns = inkColumns (rows);
            EXPECT_NEAR ((float) (columns.getStart() + columns.getEnd()) / 2.0f, 120.5f - trailing / 2.0f, 1.5f)
                << rows.getStart() << ": " << columns.getStart() << ".." << columns.getEnd();
        }

        // "VELLUMINE" in full ink; somewhere a glyph's stem covers a pixel whole.
        int closest = 255 * 3;
        for (int y = title.getStart(); y < title.getEnd(); ++y)
            for (int x = 30; x < 211; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                closest = juce::jmin (closest, std::abs (c.getRed() - ink.getRed()) + std::abs (c.getGreen() - ink.getGreen())
                                                   + std::abs (c.getBlue() - ink.getBlue()));
            }
        EXPECT_LE (closest, 6);

        // Screws at (11, 11), (w - 7, 11), (11, h - 7), (w - 7, h - 7): their
        // lit steel (0xff3e5468 at the top left, red 44 or more in the upper
        // half) left and right of the slot, redder than the border's blue
        // (red 32 at the top), which a screw 4 units off would leave showing.
        for (const auto& [sx, sy] : { std::pair (11, 11), std::pair (230, 11), std::pair (11, 371), std::pair (230, 371) })
            for (const int dx : { -2, 1 })
            {
                const auto c = image.getPixelAt (sx + dx, sy - 3);
                EXPECT_GT (c.getRed(), 38) << sx << "," << sy << " " << dx << " " << c.toString();
            }

        // The paper near its light corner, (20, 40): 0xffe4f0fa under the
        // vignette's 0xff6e93b4, there at 0.87 of its way out, alpha 0.245:
        // about (199, 217, 233), give or take a faint stain.
        const auto paper = image.getPixelAt (20, 40);
        EXPECT_NEAR (paper.getRed(), 199, 16) << paper.toString();
        EXPECT_NEAR (paper.getGreen(), 217, 16) << paper.toString();
        EXPECT_NEAR (paper.getBlue(), 233, 16) << paper.toString();
    });
}

TEST (WantedCard, SnowflakeHasSixArmsWithBranches)
{
    onMessageThread ([&]
    {
        const auto flake = makeSnowflakePath (0.0f, 0.0f, 10.0f);
        const auto bounds = flake.getBounds();
        // The arm at 12 o'clock reaches r upward; the ones at 3 and 9 o'clock do not exist (k pi / 3).
        EXPECT_NEAR (bounds.getY(), -10.0f, 1.0e-4f);
        EXPECT_NEAR (bounds.getBottom(), 10.0f, 1.0e-4f);
        EXPECT_LT (bounds.getRight(), 10.0f);
        EXPECT_GT (bounds.getRight(), 8.6f);

        int subPaths = 0;
        for (juce::Path::Iterator it (flake); it.next();)
            if (it.elementType == juce::Path::Iterator::startNewSubPath)
                ++subPaths;
        EXPECT_EQ (subPaths, 6 * 5);
    });
}
