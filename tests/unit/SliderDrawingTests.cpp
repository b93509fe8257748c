#include "LookTestSupport.h"

#include "look/StyleProperties.h"
#include "look/VLMNLook.h"

#include <limits>

using namespace vlmn;
using vlmn::test::pixelNear;

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float startAngle = 1.2f * pi, endAngle = 2.8f * pi;  // the framework's default rotary range

    // The slider area of a 98 x 270 main slider with its value box below:
    // y 14, height 222, so the thumb's y runs from 236 (minimum) to 14.
    juce::Image drawVertical (VLMNLook& look, juce::Slider& slider, float sliderPos, int width = 98)
    {
        juce::Image image (juce::Image::ARGB, width, 270, true);
        juce::Graphics g (image);
        look.drawLinearSlider (g, 0, 14, width, 222, sliderPos, 236.0f, 14.0f, juce::Slider::LinearVertical, slider);
        return image;
    }

    juce::Image drawKnob (VLMNLook& look, juce::Slider& slider, float proportion, int w = 81, int h = 81)
    {
        juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true);
        juce::Graphics g (image);
        look.drawRotarySlider (g, 0, 0, w, h, proportion, startAngle, endAngle, slider);
        return image;
    }

    // A picture whose upper half is one colour and lower half another, so a
    // rotation shows.
    juce::Image twoToned (juce::Colour upper, juce::Colour lower)
    {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        g.setColour (upper);
        g.fillRect (0, 0, 64, 32);
        g.setColour (lower);
        g.fillRect (0, 32, 64, 32);
        return image;
    }

    struct Slider : juce::Slider
    {
        Slider (const char* name, std::initializer_list<const char*> properties)
        {
            setName (name);
            for (auto* p : properties)
                getProperties().set (p, true);
        }
    };

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (SliderDrawing, MainCapMetalFollowsTheName)
{
    VLMNLook look;
    struct Case { const char* name; juce::uint32 nearTop; };
    const Case cases[] = {
        { "mix", 0xffbcb9b3 }, { "texture", 0xffbcb9b3 }, { "drift", 0xffbcb9b3 }, { "chase", 0xffbcb9b3 },
        { "speed", 0xffdbc471 }, { "freeze", 0xffdbc471 }, { "", 0xffdbc471 },
    };
    for (const auto& c : cases)
    {
        Slider slider (c.name, { style::nanoMain });
        // Thumb at 125: the cap spans y 112..138; row 113 is its body above the grooves.
        EXPECT_TRUE (pixelNear (drawVertical (look, slider, 125.0f), 40, 113, c.nearTop, 8)) << c.name;
    }
}

TEST (SliderDrawing, MainValueBarOnlyAboveTheMinimum)
{
    VLMNLook look;
    Slider slider ("freeze", { style::nanoMain });
    const auto groove = 0xff202833;
    const auto bar = juce::Colour (groove).overlaidWith (juce::Colour (0xff3e85bc).withAlpha ((juce::uint8) 0xdb)).getARGB();

    struct Case { float sliderPos; juce::uint32 at200; };
    const Case cases[] = { { 236.0f, groove }, { 230.0f, groove }, { 125.0f, bar }, { 14.0f, bar } };
    for (const auto& c : cases)
        EXPECT_TRUE (pixelNear (drawVertical (look, slider, c.sliderPos), 48, 200, c.at200)) << c.sliderPos;
}

TEST (SliderDrawing, HideTicksLeavesTheMainScaleOut)
{
    VLMNLook look;
    Slider slider ("speed", { style::nanoMain });
    // The third tick (y 71.5) on the left, over the backplate.
    const auto withTicks = drawVertical (look, slider, 200.0f);
    EXPECT_FALSE (pixelNear (withTicks, 28, 71, 0xff111925, 20));
    slider.getProperties().set (style::hideTicks, true);
    EXPECT_TRUE (pixelNear (drawVertical (look, slider, 200.0f), 28, 71, 0xff111925));

    // The plain style leaves its ticks out too.
    Slider plain ("plain", {});
    const auto plainTicks = drawVertical (look, plain, 200.0f);
    plain.getProperties().set (style::hideTicks, true);
    const auto plainNone = drawVertical (look, plain, 200.0f);
    EXPECT_GT (plainTicks.getPixelAt (31, 71).getAlpha(), 0);
    EXPECT_EQ (plainNone.getPixelAt (31, 71).getAlpha(), 0);
}

TEST (SliderDrawing, PlainCapWidthIsClamped)
{
    // The cap is clamp(width x 0.62, 42, 56) wide about the centre: 98 wide
    // gives 56 (60.76 clamped), x 21 to 77; 60 gives 42 (37.2 raised), x 9 to
    // 51; 80 gives 49.6, x 15.2 to 64.8. With a one-colour picture the cap's
    // pixels are that colour and its neighbours are not.
    VLMNLook look;
    look.thumbImage = twoToned (juce::Colours::magenta, juce::Colours::magenta);
    Slider slider ("plain", {});
    // Whole pixels inside, and the nearest untouched ones either side (pixels
    // 15 and 64 of the 49.6-wide cap are partly covered).
    struct Case { int width; int firstInside, lastInside, leftOutside, rightOutside; };
    const Case cases[] = { { 98, 21, 76, 20, 77 }, { 60, 9, 50, 8, 51 }, { 80, 16, 63, 14, 65 } };
    for (const auto& c : cases)
    {
        const auto image = drawVertical (look, slider, 125.0f, c.width);
        EXPECT_TRUE (pixelNear (image, c.firstInside, 120, 0xffff00ff)) << c.width;
        EXPECT_TRUE (pixelNear (image, c.lastInside, 120, 0xffff00ff)) << c.width;
        EXPECT_EQ (image.getPixelAt (c.leftOutside, 120).getAlpha(), 0) << c.width;
        EXPECT_EQ (image.getPixelAt (c.rightOutside, 120).getAlpha(), 0) << c.width;
    }
}

TEST (SliderDrawing, PlainCapWidthAndPicture)
{
    VLMNLook look;
    Slider slider ("plain", {});
    const auto drawn = drawVertical (look, slider, 125.0f);
    // Width clamp (98 x 0.62, 42, 56) = 56: the cap reaches x 21..77.
    EXPECT_GT (drawn.getPixelAt (23, 125).getAlpha(), 0xf0);

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    for (const auto& ignored : { juce::var (nan), juce::var (inf), juce::var ("wide"), juce::var() })
    {
        slider.getProperties().set (style::capW, ignored);
        EXPECT_TRUE (sameImages (drawVertical (look, slider, 125.0f), drawn)) << ignored.toString();
    }
    slider.getProperties().set (style::capW, 20);
    EXPECT_EQ (drawVertical (look, slider, 125.0f).getPixelAt (23, 125).getAlpha(), 0);
    slider.getProperties().remove (style::capW);

    look.thumbImage = twoToned (juce::Colours::magenta, juce::Colours::magenta);
    EXPECT_TRUE (pixelNear (drawVertical (look, slider, 125.0f), 49, 125, 0xffff00ff));
}

TEST (SliderDrawing, SteelKnobPictures)
{
    VLMNLook look;
    look.mainKnobImage = twoToned (juce::Colours::red, juce::Colours::green);
    look.trimKnobImage = twoToned (juce::Colours::blue, juce::Colours::yellow);
    Slider macro ("mac_blend", { style::nanoMain, style::nanoMacro });
    Slider trim ("out_trim", { style::nanoMain });

    // At the middle value neither picture turns: upper colour above, lower below.
    const auto macroMiddle = drawKnob (look, macro, 0.5f);
    const auto trimMiddle = drawKnob (look, trim, 0.5f);
    EXPECT_TRUE (pixelNear (macroMiddle, 25, 15, 0xffff0000));
    EXPECT_TRUE (pixelNear (macroMiddle, 40, 66, 0xff008000));
    EXPECT_TRUE (pixelNear (trimMiddle, 25, 15, 0xff0000ff));
    EXPECT_TRUE (pixelNear (trimMiddle, 40, 66, 0xffffff00));

    // The macro knob carries its pointer line, the trim none.
    EXPECT_FALSE (pixelNear (macroMiddle, 40, 28, 0xffff0000, 20));
    EXPECT_TRUE (pixelNear (trimMiddle, 40, 28, 0xff0000ff));

    // At the minimum the picture turns with the value.
    EXPECT_FALSE (pixelNear (drawKnob (look, trim, 0.0f), 25, 15, 0xff0000ff, 20));
}

TEST (SliderDrawing, SteelKnobFallbackShowsItsValue)
{
    VLMNLook look;
    for (const char* name : { "mac_blend", "out_trim" })
    {
        Slider slider (name, { style::nanoMain });
        EXPECT_TRUE (pixelNear (drawKnob (look, slider, 0.5f), 40, 28, 0xffe8e7dc)) << name;
        EXPECT_TRUE (pixelNear (drawKnob (look, slider, 0.0f), 40, 28, 0xff73726e)) << name;
    }
}

TEST (SliderDrawing, OrdinaryKnobsAndTheirPictures)
{
    VLMNLook look;
    Slider ordinary ("knob", {});
    Slider drawer ("adv_knob", { style::nanoDrawer });

    // Drawn knob: the pointer points straight up at the middle value.
    EXPECT_TRUE (pixelNear (drawKnob (look, ordinary, 0.5f), 40, 20, 0xffeaf4fc));

    look.knobImage = twoToned (juce::Colours::magenta, juce::Colours::magenta);
    // The drawer knob without its own picture uses the ordinary one.
    for (auto* slider : { &ordinary, &drawer })
    {
        const auto image = drawKnob (look, *slider, 0.0f);
        EXPECT_TRUE (pixelNear (image, 40, 55, 0xffff00ff)) << slider->getName();
    }

    look.drawerKnobImage = twoToned (juce::Colours::cyan, juce::Colours::orange);
    const auto middle = drawKnob (look, drawer, 0.5f);
    EXPECT_TRUE (pixelNear (middle, 40, 15, 0xff00ffff));
    EXPECT_TRUE (pixelNear (middle, 40, 66, 0xffffa500));
    EXPECT_FALSE (pixelNear (drawKnob (look, drawer, 1.0f), 40, 15, 0xff00ffff, 20));
}

TEST (SliderDrawing, TinyKnobsAndSlidersComplete)
{
    // A knob lives in the area shrunk by 3 on every side: 6 units or less
    // leave a square of no size and nothing is drawn; 7 leave a 1-unit knob,
    // drawn about the area's centre. Each is drawn at (20, 20) in a 50 x 50
    // picture, so a stroke of a knob of no size would show around it.
    VLMNLook look;
    for (auto* props : { "", style::nanoMain, style::nanoDrawer })
    {
        Slider slider ("knob", {});
        if (*props != 0)
            slider.getProperties().set (props, true);
        for (const auto size : { 0, 5, 6, 7 })
        {
            juce::Image image (juce::Image::ARGB, 50, 50, true);
            {
                juce::Graphics g (image);
                look.drawRotarySlider (g, 20, 20, size, size, 0.3f, startAngle, endAngle, slider);
            }
            int drawn = 0;
            bool nearTheCentre = true;
            const float centre = 20.0f + (float) size / 2.0f;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 50; ++x)
                    if (image.getPixelAt (x, y).getAlpha() != 0)
                    {
                        ++drawn;
                        // The furthest reach of a 1-unit knob: the value arc's
                        // radius (below 3.5) and half its 4.4-unit stroke.
                        if (std::hypot ((float) x + 0.5f - centre, (float) y + 0.5f - centre) > 7.0f)
                            nearTheCentre = false;
                    }
            EXPECT_EQ (drawn > 0, size == 7) << props << " " << size;
            EXPECT_TRUE (nearTheCentre) << props << " " << size;
        }
    }

    // A vertical slider needs more than 8 units of height for a track (4 at
    // either end): at 8 nothing is drawn, at 9 a 1-unit track.
    Slider main ("mix", { style::nanoMain });
    Slider plain ("plain", {});
    for (auto* slider : { &main, &plain })
        for (const auto height : { 4, 8, 9 })
        {
            juce::Image image (juce::Image::ARGB, 100, 60, true);
            {
                juce::Graphics g (image);
                look.drawLinearSlider (g, 40, 20, 4, height, 20.0f + (float) height / 2.0f, 20.0f + (float) height,
                                       20.0f, juce::Slider::LinearVertical, *slider);
            }
            EXPECT_EQ (! test::allTransparent (image), height == 9) << slider->getName() << " " << height;
        }
}

TEST (SliderDrawing, OtherLinearStylesAreTheFrameworks)
{
    VLMNLook look;
    juce::LookAndFeel_V4 framework;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize (200, 24);
    slider.getProperties().set (style::nanoMain, true);

    auto draw = [&] (juce::LookAndFeel& lf)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        lf.drawLinearSlider (g, 12, 0, 176, 24, 90.0f, 12.0f, 188.0f, juce::Slider::LinearHorizontal, slider);
        return image;
    };
    EXPECT_TRUE (sameImages (draw (look), draw (framework)));
}
