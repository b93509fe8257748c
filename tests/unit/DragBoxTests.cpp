/*
 * Tests the DragBox value box that VLMNLook places under a main vertical slider. MainSlider builds
 * the slider the way the editor does, picks the DragBox out of its children, and drives it with
 * synthetic mouse events. The tests check the box's placement, that a click without movement
 * leaves the value alone, that vertical drags and the wheel move the slider, and that a
 * double-click opens the text editor and blocks drags while it is open.
 */
#include "LookTestSupport.h"

#include "look/DragBox.h"
#include "look/StyleProperties.h"
#include "look/VLMNLook.h"

using namespace vlmn;
using vlmn::test::mouseEvent;

namespace
{
    // A main slider as the editor builds it: 98 x 270, its 74 x 20 value box below.
    struct MainSlider
    {
        // The look is declared first, so it is built before the slider and destroyed after it; the
        // destructor still detaches it from the slider before it goes.
        VLMNLook look;
        juce::Slider slider { juce::Slider::LinearVertical, juce::Slider::TextBoxBelow };
        // Stays null if the look adds no DragBox; each test asserts it before use.
        DragBox* box = nullptr;

        MainSlider()
        {
            slider.getProperties().set (style::nanoMain, true);
            slider.setLookAndFeel (&look);
            // On the 98 x 270 slider a 74 x 20 box sits at x = (98 - 74) / 2 = 12 and y = 270 - 20
            // = 250, the bounds the first test expects.
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
            slider.setRange (0.0, 100.0, 0.5);
            slider.setBounds (0, 0, 98, 270);
            for (auto* child : slider.getChildren())
                if (auto* b = dynamic_cast<DragBox*> (child))
                    box = b;
        }
        ~MainSlider() { slider.setLookAndFeel (nullptr); }

        juce::Point<float> boxCentre() const { return box->getLocalBounds().getCentre().toFloat(); }

        void press (juce::Point<float> at) { box->mouseDown (mouseEvent (*box, at, at)); }
        // The drag event carries the press position as its origin and is flagged as having moved
        // since the press.
        void drag (juce::Point<float> to, juce::Point<float> from) { box->mouseDrag (mouseEvent (*box, to, from, juce::ModifierKeys::leftButtonModifier, 1, true)); }
        void release (juce::Point<float> at, juce::Point<float> from, bool dragged)
        {
            box->mouseUp (mouseEvent (*box, at, from, juce::ModifierKeys::leftButtonModifier, 1, dragged));
        }
    };
}

TEST (DragBox, IsTheSlidersValueBox)
{
    MainSlider m;
    ASSERT_NE (m.box, nullptr);
    EXPECT_EQ (m.box->getBounds(), juce::Rectangle<int> (12, 250, 74, 20));
    EXPECT_EQ (m.box->getJustificationType(), juce::Justification (juce::Justification::centred));
}

TEST (DragBox, ClickOnTheValueChangesNothing)
{
    for (const double value : { 50.0, 0.0, 37.5, 100.0 })
    {
        MainSlider m;
        ASSERT_NE (m.box, nullptr);
        m.slider.setValue (value, juce::dontSendNotification);
        // The centre and two points near opposite corners, so a click anywhere on the box leaves
        // the value alone.
        for (const auto at : { m.boxCentre(), juce::Point<float> (3.0f, 3.0f), juce::Point<float> (70.0f, 17.0f) })
        {
            m.press (at);
            EXPECT_DOUBLE_EQ (m.slider.getValue(), value) << "pressed at " << at.toString();
            m.release (at, at, false);
            EXPECT_DOUBLE_EQ (m.slider.getValue(), value) << "released at " << at.toString();
            EXPECT_FALSE (m.box->isBeingEdited());
        }
    }
}

TEST (DragBox, DraggingTheValueMovesTheSlider)
{
    MainSlider m;
    ASSERT_NE (m.box, nullptr);
    m.slider.setValue (50.0, juce::dontSendNotification);
    const auto at = m.boxCentre();
    m.press (at);
    m.drag (at.translated (0.0f, -25.0f), at);
    m.drag (at.translated (0.0f, -50.0f), at);
    // Both drags are measured from the press point. After 50 px upward the value is 72.5, a rise
    // of 22.5 within the 0 to 100 range, and the release leaves it there.
    EXPECT_DOUBLE_EQ (m.slider.getValue(), 72.5);
    m.release (at.translated (0.0f, -50.0f), at, true);
    EXPECT_DOUBLE_EQ (m.slider.getValue(), 72.5);
}

TEST (DragBox, DoubleClickEditsAndEditingStopsDrags)
{
    MainSlider m;
    ASSERT_NE (m.box, nullptr);
    m.slider.setValue (50.0, juce::dontSendNotification);
    // Editable on a single click only: the double-click opens the editor all the same.
    m.box->setEditable (true, false);
    const auto at = m.boxCentre();
    m.box->mouseDoubleClick (mouseEvent (*m.box, at, at, juce::ModifierKeys::leftButtonModifier, 2));
    ASSERT_TRUE (m.box->isBeingEdited());

    m.press (at);
    m.drag (at.translated (0.0f, -80.0f), at);
    // While the editor is open an 80 px drag leaves the value at 50.
    EXPECT_DOUBLE_EQ (m.slider.getValue(), 50.0);
    EXPECT_TRUE (m.box->isBeingEdited());
    // Passing true discards the typed text, so closing the editor does not set a value.
    m.box->hideEditor (true);
}

TEST (DragBox, WheelMovesTheSlider)
{
    MainSlider m;
    ASSERT_NE (m.box, nullptr);
    m.slider.setValue (50.0, juce::dontSendNotification);
    juce::MouseWheelDetails wheel {};
    // A positive deltaY is an upward wheel turn and must raise the value.
    wheel.deltaY = 0.1f;
    const auto at = m.boxCentre();
    m.box->mouseWheelMove (mouseEvent (*m.box, at, at, juce::ModifierKeys()), wheel);
    EXPECT_GT (m.slider.getValue(), 50.0);
}
