/*
 * Tests VLMNLook by its outputs: the colours it registers, the thumb radius it reports, the slider
 * layout it works out from an "artBox" property, and the pixels it paints for buttons, combo boxes
 * and value labels. Each drawing test attaches the look to a framework component, renders that
 * component alone with render(), and probes fixed pixels through pixelNear, so the expected
 * colours hold only for the sizes set here. Style properties set on a component (nanoMain,
 * nanoDrawer, artBox, artRest, hideTicks) select the variants. Every test that gives a component
 * the local look sets it back to nullptr before the test ends.
 */
#include "LookTestSupport.h"

#include "look/StyleProperties.h"
#include "look/VLMNLook.h"

#include <cmath>
#include <limits>

using namespace vlmn;
using vlmn::test::pixelNear;
using vlmn::test::render;

TEST (Look, ColourScheme)
{
    VLMNLook look;
    // Expected ARGB value for each colour id; a failure prints the id in hex. Several ids share
    // one value, e.g. the slider text box, combo box and text editor backgrounds are all
    // 0xff07111e.
    struct Case { int id; juce::uint32 argb; };
    const Case cases[] = {
        { juce::Slider::textBoxTextColourId, 0xffc9e4f8 },
        { juce::Slider::textBoxBackgroundColourId, 0xff07111e },
        { juce::Slider::textBoxOutlineColourId, 0xff2a4a68 },
        { juce::Slider::textBoxHighlightColourId, 0x667fb9df },
        { juce::Label::textColourId, 0xff7fa2bd },
        { juce::ComboBox::backgroundColourId, 0xff07111e },
        { juce::ComboBox::textColourId, 0xffc9e4f8 },
        { juce::ComboBox::outlineColourId, 0xff2a4a68 },
        { juce::ComboBox::arrowColourId, 0xff7fa2bd },
        { juce::PopupMenu::backgroundColourId, 0xff0c1929 },
        { juce::PopupMenu::textColourId, 0xffc9e4f8 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff2a4a68 },
        { juce::PopupMenu::highlightedTextColourId, 0xffeaf4fc },
        { juce::TextButton::buttonColourId, 0xff0c1929 },
        { juce::TextButton::buttonOnColourId, 0xff2a4a68 },
        { juce::TextButton::textColourOffId, 0xff7fa2bd },
        { juce::TextButton::textColourOnId, 0xffc9e4f8 },
        { juce::TextEditor::backgroundColourId, 0xff07111e },
        { juce::TextEditor::textColourId, 0xffc9e4f8 },
        { juce::TextEditor::highlightColourId, 0x667fb9df },
        { juce::CaretComponent::caretColourId, 0xffc9e4f8 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (look.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // A freshly built look holds no valid picture in any of its five image members.
    EXPECT_FALSE (look.knobImage.isValid());
    EXPECT_FALSE (look.thumbImage.isValid());
    EXPECT_FALSE (look.drawerKnobImage.isValid());
    EXPECT_FALSE (look.mainKnobImage.isValid());
    EXPECT_FALSE (look.trimKnobImage.isValid());
}

TEST (Look, ThumbRadius)
{
    VLMNLook look;
    using S = juce::Slider;
    // Each case gives a style, a slider size, whether nanoMain is set, and the expected radius.
    struct Case { S::SliderStyle style; int w, h; bool nanoMain; int radius; };
    // Vertical styles (linear, bar, two- and three-value) give 14 with nanoMain and 20 without, at
    // both 98x270 and 40x200; a 10-pixel-high horizontal slider gives 5 either way.
    const Case cases[] = {
        { S::LinearVertical, 98, 270, true, 14 },
        { S::LinearVertical, 98, 270, false, 20 },
        { S::LinearBarVertical, 40, 200, true, 14 },
        { S::TwoValueVertical, 40, 200, false, 20 },
        { S::ThreeValueVertical, 40, 200, true, 14 },
        { S::LinearHorizontal, 200, 10, false, 5 },
        { S::LinearHorizontal, 200, 10, true, 5 },
        { S::RotaryHorizontalVerticalDrag, 30, 80, false, 12 },
        { S::RotaryHorizontalVerticalDrag, 16, 80, true, 8 },
    };
    for (const auto& c : cases)
    {
        // Each case builds a new slider, so the nanoMain property of one case never reaches the
        // next.
        S slider (c.style, S::NoTextBox);
        slider.setSize (c.w, c.h);
        if (c.nanoMain)
            slider.getProperties().set (style::nanoMain, true);
        EXPECT_EQ (look.getSliderThumbRadius (slider), c.radius) << c.style << " " << c.w << "x" << c.h;
    }
}

TEST (Look, ArtBoxPlacesTheValueBox)
{
    VLMNLook look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
    slider.setSize (100, 200);
    // The qualified call reaches the LookAndFeel_V2 base version, giving the framework's own
    // layout; every refused artBox value must reproduce it exactly.
    const auto fallback = look.juce::LookAndFeel_V2::getSliderLayout (slider);

    auto array = [] (std::initializer_list<juce::var> values) { return juce::var (juce::Array<juce::var> (values)); };
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case { const char* what; juce::var value; bool placed; };
    // Only an array of exactly four finite numbers that fit in an int places the box; doubles lose
    // their fractions, so 10.7, 5.2, 40.0, 12.9 give the same 10, 5, 40, 12 as the integers.
    const Case cases[] = {
        { "four integers", array ({ 10, 5, 40, 12 }), true },
        { "four doubles", array ({ 10.7, 5.2, 40.0, 12.9 }), true },
        { "three entries", array ({ 10, 5, 40 }), false },
        { "five entries", array ({ 10, 5, 40, 12, 1 }), false },
        { "a string entry", array ({ 10, "5", 40, 12 }), false },
        { "a NaN entry", array ({ 10, nan, 40, 12 }), false },
        { "an infinite entry", array ({ 10, 5, inf, 12 }), false },
        { "beyond int", array ({ 10, 5, 1.0e12, 12 }), false },
        { "not an array", juce::var ("10,5,40,12"), false },
        { "a number", juce::var (10), false },
    };
    for (const auto& c : cases)
    {
        // Each case overwrites the same property on the same slider, so the fallback stays valid
        // for every case.
        slider.getProperties().set (style::artBox, c.value);
        const auto layout = look.getSliderLayout (slider);
        if (c.placed)
        {
            // The box goes exactly where the array says, and the slider keeps the full width above
            // it: from y 0 down to the box's top at 5.
            EXPECT_EQ (layout.textBoxBounds, juce::Rectangle<int> (10, 5, 40, 12)) << c.what;
            EXPECT_EQ (layout.sliderBounds, juce::Rectangle<int> (0, 0, 100, 5)) << c.what;
        }
        else
        {
            EXPECT_EQ (layout.textBoxBounds, fallback.textBoxBounds) << c.what;
            EXPECT_EQ (layout.sliderBounds, fallback.sliderBounds) << c.what;
        }
    }

    // A box above the slider's top leaves it an empty slider area at the top.
    slider.getProperties().set (style::artBox, array ({ 0, -8, 30, 10 }));
    // With the box's top at -8, the slider area starts at -8 with height 0 rather than a negative
    // height.
    EXPECT_EQ (look.getSliderLayout (slider).sliderBounds, juce::Rectangle<int> (0, -8, 100, 0));
}

TEST (Look, ArtRestButtonIsInvisibleOnlyAtRest)
{
    VLMNLook look;
    juce::TextButton button ("VAULT");
    button.setLookAndFeel (&look);
    button.setSize (80, 26);
    // With artRest set, an off button that is not hovered paints nothing at all.
    button.getProperties().set (style::artRest, true);

    EXPECT_TRUE (test::allTransparent (render (button)));

    // Toggled on, the same button paints again.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (test::allTransparent (render (button)));
    button.setToggleState (false, juce::dontSendNotification);

    // Hovering brings background and caption back.
    juce::Image hovered (juce::Image::ARGB, 80, 26, true);
    {
        // The look's two drawing methods are called directly with the highlighted flag set,
        // standing in for a hover; the inner scope ends the Graphics before the image is checked.
        juce::Graphics g (hovered);
        look.drawButtonBackground (g, button, {}, true, false);
        look.drawButtonText (g, button, true, false);
    }
    EXPECT_FALSE (test::allTransparent (hovered));

    // Without the property, the button paints even when off.
    button.getProperties().remove (style::artRest);
    EXPECT_FALSE (test::allTransparent (render (button)));
    button.setLookAndFeel (nullptr);
}

TEST (Look, ButtonFacesOffAndOn)
{
    VLMNLook look;
    juce::TextButton button;
    button.setLookAndFeel (&look);
    button.setSize (100, 30);

    // Away from the edges and the caption, the body shows its gradient.
    auto off = render (button);
    // Pixel (6,4) lies inside the body, clear of the rounded corners and the centred caption; the
    // tolerance of 8 allows for the gradient. The on face is near buttonOnColourId (0xff2a4a68).
    EXPECT_TRUE (pixelNear (off, 6, 4, 0xff16293d, 8));
    button.setToggleState (true, juce::dontSendNotification);
    auto on = render (button);
    EXPECT_TRUE (pixelNear (on, 6, 4, 0xff2a4a68, 8));

    // Too small to hold the rounded shapes: drawn at zero size without failing.
    button.setSize (2, 2);
    // The image is thrown away; the test only requires that painting at 2x2 completes.
    render (button);
    button.setLookAndFeel (nullptr);
}

TEST (Look, ComboBoxArrowAndGoldStyle)
{
    VLMNLook look;
    juce::ComboBox box;
    box.setLookAndFeel (&look);
    box.setSize (100, 24);

    // At 100x24, (87,11) falls on the arrow and (40,3) on the background near the top edge, which
    // is the text box background colour 0xff07111e.
    auto plain = render (box);
    EXPECT_TRUE (pixelNear (plain, 87, 11, 0xff73a8cc));  // the arrow over the ground
    EXPECT_TRUE (pixelNear (plain, 40, 3, 0xff07111e));

    // nanoDrawer switches the box to the gold style, and the same arrow pixel turns dark.
    box.getProperties().set (style::nanoDrawer, true);
    auto gold = render (box);
    EXPECT_TRUE (pixelNear (gold, 87, 11, 0xff261f17));
    box.setLookAndFeel (nullptr);
}

TEST (Look, ValueBoxesAndPlainLabels)
{
    VLMNLook look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    slider.setLookAndFeel (&look);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
    slider.setSize (98, 270);
    slider.setRange (0.0, 100.0, 0.5);
    slider.setValue (50.0);
    // The value box is found as a Label child of the slider; if there were several, the last one
    // found would be used.
    juce::Label* box = nullptr;
    for (auto* child : slider.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child))
            box = l;
    ASSERT_NE (box, nullptr);

    // The ground colour expected at (4,2) of the value box for each style property; the plain case
    // is the text box background from the colour scheme.
    struct Case { const char* property; juce::uint32 ground; };
    const Case cases[] = {
        { nullptr, 0xff07111e },
        { style::nanoDrawer, 0xff433e3b },  // gold, near its top
        { style::artBox, 0x00000000 },      // bare text
    };
    for (const auto& c : cases)
    {
        // Clearing first leaves exactly one style property in force for each case.
        slider.getProperties().clear();
        if (c.property != nullptr)
            slider.getProperties().set (c.property, true);
        auto image = render (*box);
        EXPECT_TRUE (pixelNear (image, 4, 2, c.ground, 8)) << (c.property ? c.property : "plain");
    }

    // A label of its own keeps the framework's drawing: its background colour fills it.
    juce::Label plain ({}, "x");
    plain.setLookAndFeel (&look);
    plain.setColour (juce::Label::backgroundColourId, juce::Colours::red);
    plain.setSize (40, 20);
    EXPECT_TRUE (pixelNear (render (plain), 2, 2, 0xffff0000));
    // Both components drop the look before it is destroyed at the end of the test.
    plain.setLookAndFeel (nullptr);
    slider.setLookAndFeel (nullptr);
}
