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
