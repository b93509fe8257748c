/*
 * Unit tests for the look widgets: the ice meter's level mapping, its change-filtered storage and
 * its painting; the musical speed slider's snapping during a drag; the two-line button's label
 * updates, its ring and its state over art; the power button's looks; and the canvas's paint
 * callbacks. The painting tests draw a component into an image with render and probe chosen pixels
 * with pixelNear. countRepaints counts repaints, which shows that a setter repaints only when
 * something visible changed.
 */
#include "LookTestSupport.h"

#include "look/IceMeter.h"
#include "look/MusicalSpeedSlider.h"
#include "look/PowerButton.h"
#include "look/StyleProperties.h"
#include "look/TwoLineButton.h"
#include "look/VLMNCanvas.h"
#include "engine/MusicalTime.h"

#include <cmath>
#include <limits>

using namespace vlmn;
using vlmn::test::pixelNear;
using vlmn::test::render;

// The expected positions follow 1 + 20 log10(level) / 66, clamped to 0..1, and the lit count
// rounds position x 30. For 0.5: 20 log10 0.5 = -6.02, 1 - 6.02 / 66 = 0.90878, and 0.90878 x 30 =
// 27.3 rounds to 27. 0.0001 is -80, past the 66 span, so it clamps to 0, as zero, negatives and
// NaN do.
TEST (IceMeter, PositionsAndLitSegments)
{
    struct Case { float level; float position; int lit; };
    const Case cases[] = {
        { 1.0f, 1.0f, 30 },
        { 2.0f, 1.0f, 30 },
        { 0.5f, 0.90878f, 27 },
        { 0.1f, 0.69697f, 21 },
        { 0.001f, 0.09091f, 3 },
        { 0.0001f, 0.0f, 0 },
        { 0.0f, 0.0f, 0 },
        { -1.0f, 0.0f, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0 },
    };
    for (const auto& c : cases)
    {
        const auto p = IceMeter::levelToPosition (c.level);
        EXPECT_NEAR (p, c.position, 1e-5f) << c.level;
        // The computed position is fed back in, so an error in either function shows up here.
        EXPECT_EQ (IceMeter::litSegments (p), c.lit) << c.level;
    }

    // Halves round away from zero: 0.5 / 30 lights one segment, 2.5 / 30 three.
    EXPECT_EQ (IceMeter::litSegments (0.5f / 30.0f), 1);
    EXPECT_EQ (IceMeter::litSegments (2.5f / 30.0f), 3);
}

TEST (IceMeter, SetLevelsStoresOnlyVisibleChanges)
{
    IceMeter meter;
    meter.setSize (146, 13);
    auto& repaints = test::countRepaints (meter);

    meter.setLevels (0.0f, 0.0f);
    EXPECT_EQ (repaints.count, 0);

    // A position of 0.004 or less: nothing stored, nothing repainted.
    const auto small = std::pow (10.0f, (0.0039f - 1.0f) * 66.0f / 20.0f);
    // Levels here are built by inverting the mapping, level = 10 ^ ((p - 1) x 66 / 20), so 0.0039
    // lands just under the 0.004 limit and 0.0045 just over it.
    meter.setLevels (small, 0.0f);
    EXPECT_EQ (meter.leftPosition, 0.0f);
    EXPECT_EQ (repaints.count, 0);

    const auto visible = std::pow (10.0f, (0.0045f - 1.0f) * 66.0f / 20.0f);
    // Only the right channel crosses the limit, and the left stays zero, so exactly one repaint is
    // counted.
    meter.setLevels (0.0f, visible);
    EXPECT_NEAR (meter.rightPosition, 0.0045f, 1e-5f);
    EXPECT_EQ (repaints.count, 1);

    // Both channels change in one call, yet only one more repaint is counted: setLevels repaints
    // at most once per call.
    meter.setLevels (0.5f, 1.0f);
    EXPECT_NEAR (meter.leftPosition, 0.90878f, 1e-5f);
    EXPECT_EQ (meter.rightPosition, 1.0f);
    EXPECT_EQ (repaints.count, 2);
}

// 146 by 13 is the meter's size in the editor. The probes take the lit cyan and the top segments'
// red, in the upper bar's row 2 and the lower bar's row 10.
TEST (IceMeter, PaintsAtTheEditorsSize)
{
    IceMeter meter;
    meter.setSize (146, 13);
    meter.setLevels (1.0f, 1.0f);
    auto full = render (meter);
    EXPECT_TRUE (pixelNear (full, 51, 2, 0xff59d9e8));
    EXPECT_TRUE (pixelNear (full, 51, 10, 0xff59d9e8));  // the lower bar
    EXPECT_TRUE (pixelNear (full, 139, 2, 0xffe05540));  // the last, red segment

    // The first red segment, 28: with a pitch of 140 / 30 it spans x 134.3 to
    // 137.4 in the upper bar's row 2. Lit at 29 segments (position 0.96),
    // dark at 28 (0.93), where segment 27 (x 129.6 to 132.8) is the last lit.
    const auto levelFor = [] (float position) { return std::pow (10.0f, (position - 1.0f) * 66.0f / 20.0f); };
    // 0.96 x 30 = 28.8 rounds to 29 lit segments and 0.93 x 30 = 27.9 rounds to 28, so these two
    // levels fall either side of the first red segment.
    meter.setLevels (levelFor (0.96f), levelFor (0.96f));
    auto twentyNine = render (meter);
    EXPECT_TRUE (pixelNear (twentyNine, 135, 2, 0xffe05540));
    EXPECT_TRUE (pixelNear (twentyNine, 136, 10, 0xffe05540));
    // A tolerance of 40 makes these FALSE checks stricter, since even a pixel only near the colour
    // would fail them.
    EXPECT_FALSE (pixelNear (twentyNine, 140, 2, 0xffe05540, 40));
    meter.setLevels (levelFor (0.93f), levelFor (0.93f));
    auto twentyEight = render (meter);
    EXPECT_TRUE (pixelNear (twentyEight, 131, 2, 0xff59d9e8));
    EXPECT_FALSE (pixelNear (twentyEight, 135, 2, 0xffe05540, 40));
    EXPECT_FALSE (pixelNear (twentyEight, 135, 2, 0xff59d9e8, 40));

    meter.setLevels (0.5f, 0.5f);
    auto half = render (meter);
    EXPECT_TRUE (pixelNear (half, 51, 2, 0xff59d9e8));
    EXPECT_FALSE (pixelNear (half, 139, 2, 0xffe05540));

    // Tiny and empty sizes draw nothing of negative size and do not fail.
    for (const auto size : { juce::Point<int> (12, 12), juce::Point<int> (3, 3), juce::Point<int> (1, 1) })
    {
        meter.setSize (size.x, size.y);
        render (meter);
    }
}

TEST (MusicalSpeedSlider, SnapsOnlyWhileDragging)
{
    MusicalSpeedSlider slider;
    using S = juce::Slider;

    // No function set: unchanged.
    EXPECT_DOUBLE_EQ (slider.snapValue (51.0, S::absoluteDrag), 51.0);

    int mode = 2;
    // The lambda reads mode by reference, so each case switches the snap mode by assigning to
    // mode, with no new function installed.
    slider.snapModeFunction = [&mode] { return mode; };
    struct Case { int mode; double attempted; S::DragMode drag; double expected; };
    // Mode 2 moves 51 to 50, and 60 and 40 to points 10.41667 either side of 50, and keeps the
    // ends 0 and 100. Modes 0 and 3 pass values through, and notDragging is never snapped.
    const Case cases[] = {
        { 2, 51.0, S::absoluteDrag, 50.0 },
        { 2, 60.0, S::absoluteDrag, 60.41667 },
        { 2, 60.0, S::velocityDrag, 60.41667 },
        { 2, 40.0, S::absoluteDrag, 39.58333 },
        { 2, 100.0, S::absoluteDrag, 100.0 },
        { 2, 0.0, S::absoluteDrag, 0.0 },
        { 2, 60.0, S::notDragging, 60.0 },
        { 0, 51.0, S::absoluteDrag, 51.0 },
        { 3, 51.0, S::absoluteDrag, 51.0 },
        { 1, 51.0, S::absoluteDrag, quantiseMusicalSpeed (51.0f, 1) },  // pulled towards unison
        { 1, 51.0, S::notDragging, 51.0 },
    };
    // This guards the mode-1 case: if quantising 51 returned 51, that case would pass with no
    // snapping at all.
    ASSERT_LT (quantiseMusicalSpeed (51.0f, 1), 51.0f);
    for (const auto& c : cases)
    {
        mode = c.mode;
        EXPECT_NEAR (slider.snapValue (c.attempted, c.drag), c.expected, 1e-4) << c.mode << " " << c.attempted;
    }
}

TEST (MusicalSpeedSlider, BoundToAHalfStepRangeShowsTheStep)
{
    // The parameter's step is 0.5: a snapped 60.41667 lands on 60.5.
    MusicalSpeedSlider slider;
    slider.snapModeFunction = [] { return 2; };
    // The slider's own 0.5 interval applies after snapValue, so setValue rounds 60.41667 to the
    // nearest half step, 60.5.
    slider.setRange (0.0, 100.0, 0.5);
    slider.setValue (slider.snapValue (60.0, juce::Slider::absoluteDrag));
    EXPECT_DOUBLE_EQ (slider.getValue(), 60.5);
}

TEST (TwoLineButton, SetLinesActsOnlyOnAChange)
{
    // The constructor takes the top line, which also becomes the component's name, then the bottom
    // line, then whether the button is the red kind.
    TwoLineButton button ("ARM", "CAPTURE", true);
    EXPECT_EQ (button.getName(), "ARM");
    EXPECT_TRUE (button.redToggle);
    button.setSize (110, 46);
    auto& repaints = test::countRepaints (button);

    // The lines given at construction count as already shown, so setting them again must not
    // repaint.
    button.setLines ("ARM", "CAPTURE");
    EXPECT_EQ (repaints.count, 0);

    struct Case { const char* top; const char* bottom; };
    const Case changes[] = { { "ARMED", "CAPTURE" }, { "ARMED", "WAITING" }, { "ARM", "CAPTURE" } };
    int expected = 0;
    for (const auto& c : changes)
    {
        button.setLines (c.top, c.bottom);
        EXPECT_EQ (button.topLine, c.top);
        EXPECT_EQ (button.bottomLine, c.bottom);
        EXPECT_EQ (button.getName(), c.top);
        EXPECT_EQ (repaints.count, ++expected);
        // Repeating each change shows that a second identical call is ignored after the first one
        // repainted once.
        button.setLines (c.top, c.bottom);
        EXPECT_EQ (repaints.count, expected);
    }
}

TEST (TwoLineButton, RedButtonToggledOnDrawsItsRing)
{
    // The ring reaches half a unit beyond the button: render with the origin
    // moved so it lands inside the image.
    auto paint = [] (TwoLineButton& b)
    {
        juce::Image image (juce::Image::ARGB, b.getWidth() + 8, b.getHeight() + 8, true);
        juce::Graphics g (image);
        // With the origin at (4, 4), image pixel (3, 27) is component point (-1, 23): one unit
        // left of the body at half its 46-unit height, where only the ring draws.
        g.setOrigin (4, 4);
        b.paintEntireComponent (g, false);
        return image;
    };

    TwoLineButton red ("ARM", "CAPTURE", true);
    red.setSize (110, 46);
    const auto off = paint (red);
    red.setToggleState (true, juce::dontSendNotification);
    const auto on = paint (red);

    // On the ring's left edge at mid-height, outside the body.
    EXPECT_EQ (off.getPixelAt (3, 27).getAlpha(), 0);
    EXPECT_GT (on.getPixelAt (3, 27).getAlpha(), 0x20);
    EXPECT_TRUE (pixelNear (on, 60, 7, 0xffb23a32, 6));  // the lit face near its top

    // A blue button shows pressing, never a ring.
    TwoLineButton blue ("CLEAR", "EVIDENCE", false);
    blue.setSize (110, 46);
    blue.setToggleState (true, juce::dontSendNotification);
    const auto blueOn = paint (blue);
    EXPECT_EQ (blueOn.getPixelAt (3, 27).getAlpha(), 0);
    EXPECT_TRUE (pixelNear (blueOn, 60, 7, 0xff0c1929, 6));
}

TEST (TwoLineButton, ArtRestAtRestDrawsNothing)
{
    TwoLineButton button ("RECORD", "TO VAULT", true);
    button.setSize (110, 46);
    // With style::artRest set, the button at rest leaves the art beneath it untouched, and only
    // the toggled-on state draws.
    button.getProperties().set (style::artRest, true);
    EXPECT_TRUE (test::allTransparent (render (button)));
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (test::allTransparent (render (button)));
}

TEST (PowerButton, TogglesAndDrawsItsStates)
{
    PowerButton power;
    EXPECT_EQ (power.getName(), "power");
    EXPECT_TRUE (power.getClickingTogglesState());
    power.setSize (40, 40);

    // Running: the symbol's stem is lit; bypassed: it is dark.
    const auto running = render (power);
    EXPECT_TRUE (pixelNear (running, 20, 12, 0xffc9e4f8, 12));
    // Toggled on means bypassed: the stem pixel at (20, 12) goes from the lit 0xffc9e4f8 to the
    // dark 0xff3d5a76.
    power.setToggleState (true, juce::dontSendNotification);
    const auto bypassed = render (power);
    EXPECT_TRUE (pixelNear (bypassed, 20, 12, 0xff3d5a76, 12));

    power.getProperties().set (style::artRest, true);
    power.setToggleState (false, juce::dontSendNotification);
    EXPECT_TRUE (test::allTransparent (render (power)));
    power.setToggleState (true, juce::dontSendNotification);
    // Over art, the bypassed state shows as a translucent black, alpha 0x8c, at the button's
    // centre.
    EXPECT_TRUE (pixelNear (render (power), 20, 20, 0x8c000000, 4));
}

TEST (VLMNCanvas, CallbacksRunOncePerPaint)
{
    VLMNCanvas canvas;
    canvas.setSize (60, 40);
    render (canvas);  // nothing set: draws nothing and does not fail

    juce::Component child;
    child.setBounds (10, 10, 20, 20);
    // A plain juce::Component paints nothing. So (30, 35), below the child, shows only the red
    // fill, and (2, 2) falls inside the 5 by 5 blue square drawn over the children.
    canvas.addAndMakeVisible (child);

    int below = 0, above = 0;
    juce::String order;
    canvas.onPaint = [&] (juce::Graphics& g) { ++below; order << "paint "; g.fillAll (juce::Colours::red); };
    canvas.onPaintOverChildren = [&] (juce::Graphics& g)
    {
        ++above;
        order << "over ";
        g.setColour (juce::Colours::blue);
        g.fillRect (0, 0, 5, 5);
    };

    // Rendering twice shows that each paint calls each callback exactly once, with onPaint before
    // onPaintOverChildren, as the order string records.
    for (int paints = 1; paints <= 2; ++paints)
    {
        const auto image = render (canvas);
        EXPECT_EQ (below, paints);
        EXPECT_EQ (above, paints);
        EXPECT_TRUE (pixelNear (image, 30, 35, 0xffff0000));
        EXPECT_TRUE (pixelNear (image, 2, 2, 0xff0000ff));
    }
    EXPECT_EQ (order, "paint over paint over ");
}
