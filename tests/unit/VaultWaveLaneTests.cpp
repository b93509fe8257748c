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

    // Empty and tiny lanes paint without failing.
    lane.clearPeaks();
    render (lane);
    lane.setPeaks ({ 0.5f }, true, 0.5f);
    lane.setSize (4, 4);
    render (lane);
}
