#include "LookTestSupport.h"

#include "look/VaultWaveLane.h"

using namespace vlmn;
using vlmn::test::mouseEvent;
using vlmn::test::pixelNear;
using vlmn::test::render;

namespace
{
    struct Lane
    {
        VaultWaveLane lane;
        int edits = 0, seeks = 0;
        float lastSeek = -1.0f;

        Lane (float start, float end, float fadeIn = 0.0f, float fadeOut = 0.0f)
        {
            lane.setSize (450, 46);
            lane.setPeaks (std::vector<float> (440, 0.5f), false, 0.0f);
            lane.start = start;
            lane.end = end;
            lane.fadeIn = fadeIn;
            lane.fadeOut = fadeOut;
            lane.onEditChanged = [this] (float, float, float, float) { ++edits; };
            lane.onSeek = [this] (float p) { ++seeks; lastSeek = p; };
        }

        void press (int x, int y)
        {
            const juce::Point<float> at ((float) x, (float) y);
            lane.mouseDown (mouseEvent (lane, at, at));
        }
        void drag (int x, int y)
        {
            const juce::Point<float> at ((float) x, (float) y);
            lane.mouseDrag (mouseEvent (lane, at, at, juce::ModifierKeys::leftButtonModifier, 1, true));
        }
    };
}

TEST (VaultWaveLane, PressTakesAHandleAndMovesIt)
{
    struct Case { const char* what; float start, end; int x, y; int handle; float value; };
    const Case cases[] = {
        { "start handle", 0.2f, 0.8f, 95, 30, VaultWaveLane::startHandle, 0.207207f },
        { "play position", 0.2f, 0.8f, 200, 30, VaultWaveLane::playHandle, 0.443694f },
        { "fade-in handle", 0.2f, 0.8f, 92, 5, VaultWaveLane::fadeInHandle, (89.0f / 444.0f - 0.2f) / 0.6f },
        { "fade-out handle", 0.2f, 0.8f, 356, 5, VaultWaveLane::fadeOutHandle, (0.8f - 353.0f / 444.0f) / 0.6f },
        { "end handle", 0.2f, 0.8f, 360, 40, VaultWaveLane::endHandle, 357.0f / 444.0f },
        { "both trims near: start wins", 0.5f, 0.51f, 227, 30, VaultWaveLane::startHandle, 0.49f },
        { "first row below the top third", 0.2f, 0.8f, 93, 15, VaultWaveLane::startHandle, 90.0f / 444.0f },
        { "top third, away from every handle", 0.2f, 0.8f, 200, 5, VaultWaveLane::playHandle, 197.0f / 444.0f },
    };
    for (const auto& c : cases)
    {
        Lane l (c.start, c.end);
        l.press (c.x, c.y);
        EXPECT_EQ (l.lane.dragHandle, c.handle) << c.what;
        const float values[] = { 0.0f, l.lane.start, l.lane.end, l.lane.fadeIn, l.lane.fadeOut, l.lane.position };
        EXPECT_NEAR (values[c.handle], c.value, 1e-5f) << c.what;
        EXPECT_EQ (l.seeks + l.edits, 1) << c.what;
    }

    // A press in the top third near a trim handle but away from the fades takes the trim.
    Lane l (0.2f, 0.8f, 0.5f, 0.0f);
    l.press (93, 5);
    EXPECT_EQ (l.lane.dragHandle, VaultWaveLane::startHandle);
}

TEST (VaultWaveLane, TrimHandlesKeepTheirDistance)
{
    Lane l (0.2f, 0.8f);
    l.press (95, 30);
    l.drag (440, 30);
    EXPECT_NEAR (l.lane.start, 0.78f, 1e-6f);

    l.press (360, 30);
    EXPECT_EQ (l.lane.dragHandle, VaultWaveLane::endHandle);
    l.drag (0, 30);
    EXPECT_NEAR (l.lane.end, 0.8f, 1e-6f);
    EXPECT_NEAR (l.lane.end - l.lane.start, 0.02f, 1e-6f);
}

TEST (VaultWaveLane, FadesNeverOverlap)
{
    // The fade being dragged gives way.
    Lane in (0.0f, 1.0f, 0.0f, 0.7f);
    in.press (5, 5);
    EXPECT_EQ (in.lane.dragHandle, VaultWaveLane::fadeInHandle);
    in.drag (358, 5);
    EXPECT_NEAR (in.lane.fadeIn, 0.3f, 1e-6f);
    EXPECT_NEAR (in.lane.fadeOut, 0.7f, 1e-6f);

    Lane out (0.0f, 1.0f, 0.6f, 0.0f);
    out.press (445, 5);
    EXPECT_EQ (out.lane.dragHandle, VaultWaveLane::fadeOutHandle);
    out.drag (3, 5);
    EXPECT_NEAR (out.lane.fadeOut, 0.4f, 1e-6f);
    EXPECT_NEAR (out.lane.fadeIn, 0.6f, 1e-6f);

    // Against a region below the minimum the fades count 0.02.
    Lane narrow (0.5f, 0.505f);
    narrow.press (225, 5);
    ASSERT_EQ (narrow.lane.dragHandle, VaultWaveLane::fadeInHandle);
    narrow.drag (229, 5);
    EXPECT_NEAR (narrow.lane.fadeIn, (226.0f / 444.0f - 0.5f) / 0.02f, 1e-4f);
}

TEST (VaultWaveLane, FractionsStayInRangeWhateverWasHandedIn)
{
    struct Case { float start, end; int x; };
    const Case cases[] = {
        { 0.01f, 0.005f, 3 },   // out of order, near the left end
        { 0.0f, 0.01f, 3 },     // closer than the minimum
        { 0.995f, 0.999f, 447 },
        { 0.9f, 0.2f, 400 },
    };
    for (const auto& c : cases)
    {
        for (const int y : { 30, 5 })
        {
            for (const int to : { -50, 0, 3, 225, 447, 600 })
            {
                Lane l (c.start, c.end, 0.5f, 0.5f);
                l.press (c.x, y);
                l.drag (to, y);
                for (const auto v : { l.lane.start, l.lane.end, l.lane.fadeIn, l.lane.fadeOut, l.lane.position })
                {
                    EXPECT_GE (v, 0.0f) << c.start << " " << c.end << " to " << to;
                    EXPECT_LE (v, 1.0f) << c.start << " " << c.end << " to " << to;
                }
            }
        }
    }
}

TEST (VaultWaveLane, LiveOrEmptyRefusesEdits)
{
    for (const bool live : { true, false })
    {
        Lane l (0.2f, 0.8f);
        if (live)
            l.lane.setPeaks ({ 0.1f, 0.3f }, true, 0.5f);
        else
            l.lane.clearPeaks();
        for (const auto& at : { juce::Point<int> (95, 30), juce::Point<int> (200, 30), juce::Point<int> (92, 5) })
        {
            l.press (at.x, at.y);
            EXPECT_EQ (l.lane.dragHandle, VaultWaveLane::none);
            l.drag (300, at.y);
        }
        EXPECT_EQ (l.lane.start, 0.2f);
        EXPECT_EQ (l.lane.end, 0.8f);
        EXPECT_EQ (l.lane.fadeIn, 0.0f);
        EXPECT_EQ (l.lane.position, live ? 0.5f : 0.0f);
        EXPECT_EQ (l.edits + l.seeks, 0);
    }
}

TEST (VaultWaveLane, PeaksSetTheGainAndKeepTheEdits)
{
    VaultWaveLane lane;
    lane.start = 0.1f;
    lane.fadeOut = 0.3f;
    struct Case { std::vector<float> peaks; float gain; };
    const Case cases[] = { { { 0.1f, 0.05f }, 4.0f }, { {}, 4.0f }, { { 0.5f, 0.2f }, 2.0f }, { { 1.0f }, 1.0f } };
    for (const auto& c : cases)
    {
        lane.setPeaks (c.peaks, false, 0.25f);
        EXPECT_FLOAT_EQ (lane.gain, c.gain);
        EXPECT_EQ (lane.position, 0.25f);
    }
    lane.clearPeaks();
    EXPECT_TRUE (lane.peaks.empty());
    EXPECT_FALSE (lane.live);
    EXPECT_EQ (lane.position, 0.0f);
    EXPECT_EQ (lane.gain, 1.0f);
    EXPECT_EQ (lane.start, 0.1f);
    EXPECT_EQ (lane.fadeOut, 0.3f);
}

TEST (VaultWaveLane, PaintsBarsInAndOutsideTheTrim)
{
    VaultWaveLane lane;
    lane.setSize (450, 46);
    lane.setPeaks (std::vector<float> (440, 0.1f), false, 0.0f);
    lane.start = 0.2f;
    lane.end = 0.8f;
    const auto image = render (lane);
    // Gain 4: the bars reach 0.4 x (23 - 3) = 8 above and below the centre.
    EXPECT_TRUE (pixelNear (image, 200, 16, juce::Colour (0xff07111e).overlaidWith (juce::Colour (0xff7fb9df).withAlpha (0.9f)).getARGB()));
    EXPECT_TRUE (pixelNear (image, 200, 14, 0xff07111e));
    EXPECT_TRUE (pixelNear (image, 40, 16, juce::Colour (0xff07111e).overlaidWith (juce::Colour (0xff7fb9df).withAlpha (0.28f)).getARGB()));

    // Empty: the ground and the placeholder text, no bar.
    lane.clearPeaks();
    const auto empty = render (lane);
    EXPECT_TRUE (pixelNear (empty, 200, 16, 0xff07111e));
    EXPECT_TRUE (pixelNear (empty, 40, 16, 0xff07111e));

    // A lane too narrow for a column (4 wide: 4 - 6 columns) draws no bar but
    // still its frame, red while live.
    lane.setPeaks ({ 0.5f }, true, 0.5f);
    lane.setSize (4, 4);
    const auto tiny = render (lane);
    int reddish = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const auto p = tiny.getPixelAt (x, y);
            if (p.getAlpha() > 0 && p.getRed() > 2 * p.getBlue() && p.getRed() > 60)
                ++reddish;
            EXPECT_FALSE (p.getBlue() > p.getRed() && p.getBlue() > 120) << x << "," << y << " " << p.toString();
        }
    EXPECT_GT (reddish, 0);
}

// A 450 x 46 lane: the usable width is 444 from x 3, so fraction f sits at
// 3 + 444 f; the centre line is at 23. Peaks of 0.1 get gain 4, bars of
// 0.4 x 20 = 8 above and below it (y 15 to 31).
TEST (VaultWaveLane, PaintsHandlesFadesAndThePlayLine)
{
    const juce::Colour ground (0xff07111e);
    const auto over = [&ground] (juce::uint32 argb, juce::uint8 alpha)
    { return ground.overlaidWith (juce::Colour (argb).withAlpha (alpha)).getARGB(); };

    VaultWaveLane lane;
    lane.setSize (450, 46);
    lane.setPeaks (std::vector<float> (440, 0.1f), false, 0.0f);
    lane.start = 0.2f;            // x 91.8
    lane.end = 0.8f;              // x 358.2
    lane.fadeIn = 0.25f;          // fi = f(0.2 + 0.6 x 0.25) = f(0.35), x 158.4
    lane.fadeOut = 0.5f;          // fo = f(0.8 - 0.3) = f(0.5), x 225
    lane.position = 267.5f / 444.0f;  // x 270.5, the middle of pixel 270

    const auto image = render (lane);

    // Trim handles: a 1.6 line from y 1 to 45 (x 91.0 to 92.6, 357.4 to
    // 359.0) and a grip (x - 3, 18, 6, 10), in 0xffeaf4fc at alpha 0xe6.
    EXPECT_TRUE (pixelNear (image, 91, 40, over (0xffeaf4fc, 0xe6)));
    EXPECT_TRUE (pixelNear (image, 358, 40, over (0xffeaf4fc, 0xe6)));
    EXPECT_TRUE (pixelNear (image, 91, 3, over (0xffeaf4fc, 0xe6)));
    EXPECT_TRUE (pixelNear (image, 93, 40, 0xff07111e));
    EXPECT_TRUE (pixelNear (image, 89, 40, 0xff07111e));
    // The grip over an outside bar at x 89, over an inside one at 93.
    EXPECT_TRUE (pixelNear (image, 89, 20, juce::Colour (over (0xff7fb9df, (juce::uint8) juce::roundToInt (0.28f * 255))).overlaidWith (juce::Colour (0xffeaf4fc).withAlpha ((juce::uint8) 0xe6)).getARGB()));
    EXPECT_TRUE (pixelNear (image, 93, 27, juce::Colour (over (0xff7fb9df, (juce::uint8) juce::roundToInt (0.9f * 255))).overlaidWith (juce::Colour (0xffeaf4fc).withAlpha ((juce::uint8) 0xe6)).getARGB()));
    EXPECT_TRUE (pixelNear (image, 89, 16, over (0xff7fb9df, (juce::uint8) juce::roundToInt (0.28f * 255))));  // above the grip

    // Fade handles: circles of diameter 6, top at y 1, centred on fi and fo,
    // in 0xffc9e4f8 at alpha 0xe6.
    EXPECT_TRUE (pixelNear (image, 158, 5, over (0xffc9e4f8, 0xe6)));
    EXPECT_TRUE (pixelNear (image, 224, 4, over (0xffc9e4f8, 0xe6)));
    EXPECT_TRUE (pixelNear (image, 165, 4, 0xff07111e));

    // Fade ramps: from (f(start), 43) to (fi, 3) and from (f(end), 43) to
    // (fo, 3). Through the pixel row 38 (y 38 to 39) they cross x 98.4 to
    // 100.1 and x 341.6 to 344.9.
    const auto brightestAlong = [&image] (int y, int from, int to)
    {
        int best = from;
        for (int x = from; x <= to; ++x)
            if (image.getPixelAt (x, y).getBrightness() > image.getPixelAt (best, y).getBrightness())
                best = x;
        return best;
    };
    EXPECT_NEAR (brightestAlong (38, 95, 130), 99, 1);
    EXPECT_NEAR (brightestAlong (38, 300, 350), 343, 2);
    EXPECT_GT (image.getPixelAt (99, 38).getRed(), 0x60);

    // The play line: 1.4 wide at x 270.5 from y 2 to 44, in 0xff59d9e8.
    EXPECT_TRUE (pixelNear (image, 270, 40, 0xff59d9e8));
    EXPECT_TRUE (pixelNear (image, 270, 20, 0xff59d9e8));
    EXPECT_TRUE (pixelNear (image, 272, 40, 0xff07111e));
    // At 0 (and up to 0.0001) there is none.
    lane.position = 0.0001f;
    lane.start = 0.5f;
    const auto atStart = render (lane);
    EXPECT_TRUE (pixelNear (atStart, 3, 40, 0xff07111e));

    // While live: no handles or fades, red bars, and the play line always,
    // in 0xffff4633, here at 0 (x 3, 1.5 wide: 2.25 to 3.75).
    lane.setPeaks (std::vector<float> (440, 0.1f), true, 0.0f);
    lane.start = 0.2f;
    const auto live = render (lane);
    EXPECT_TRUE (pixelNear (live, 91, 40, 0xff07111e));
    EXPECT_TRUE (pixelNear (live, 158, 5, 0xff07111e));
    EXPECT_TRUE (pixelNear (live, 200, 16, over (0xffff4633, 0xd9)));
    EXPECT_TRUE (pixelNear (live, 40, 16, over (0xffff4633, 0xd9)));
    const auto line = live.getPixelAt (3, 40);
    EXPECT_GT (line.getRed(), 150);
    EXPECT_LT (line.getGreen(), 90);
}

// Without peaks: "SELECT A CAPTURE / RECORD A TAKE" centred in 0xff3d5a76,
// bold 9 high, unless the lane is live; the frame and centre line either way.
TEST (VaultWaveLane, PlaceholderOnlyWhenNotLive)
{
    VaultWaveLane lane;
    lane.setSize (450, 46);

    // The columns and rows where the image differs from the live one (which
    // draws only the ground, its frame and the centre line).
    lane.setPeaks ({}, true, 0.0f);
    const auto live = render (lane);
    lane.clearPeaks();
    const auto idle = render (lane);

    int left = 450, right = -1, top = 46, bottom = -1;
    bool textColour = false;
    for (int y = 2; y < 44; ++y)
        for (int x = 6; x < 444; ++x)
            if (idle.getPixelAt (x, y) != live.getPixelAt (x, y))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
                textColour = textColour || pixelNear (idle, x, y, 0xff3d5a76, 6);
            }

    ASSERT_GE (right, left) << "no text";
    EXPECT_TRUE (textColour);
    // One line of bold 9-unit capitals about the middle, centred across.
    EXPECT_GE (top, 23 - 8);
    EXPECT_LE (bottom, 23 + 8);
    EXPECT_GT (right - left, 100);
    EXPECT_NEAR ((left + right) / 2.0, 225.0, 3.0);

    // Nothing but the ground away from the text and the frame while live.
    for (int y = 4; y < 42; ++y)
        for (const int x : { 10, 225, 440 })
            if (y < 22 || y > 24)
                EXPECT_TRUE (pixelNear (live, x, y, 0xff07111e)) << x << "," << y;
}
