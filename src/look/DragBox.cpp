/*
 * A label over a slider that shows its value, passes presses, drags and releases on to the slider,
 * and opens a text editor on a double click. Every forwarded event is moved into the slider's
 * coordinates and shifted by pressOffset, which mouseDown sets and later drags reuse. While the
 * editor is open the label keeps its own events.
 */
#include "look/DragBox.h"

namespace vlmn
{

DragBox::DragBox (juce::Slider& owner)
    : juce::Label ({}, {}), slider (owner)
{
    setJustificationType (juce::Justification::centred);
    setKeyboardType (juce::TextInputTarget::decimalKeyboard);
}

bool DragBox::forwardsToSlider() const
{
    // A bar's box covers the whole bar and the framework already makes the
    // slider listen to it; forwarding as well would hand it every event twice.
    return ! isBeingEdited() && ! slider.isBar();
}

juce::MouseEvent DragBox::forSlider (const juce::MouseEvent& e) const
{
    const auto relative = e.getEventRelativeTo (&slider);
    // Both the current and the press-down positions get the same offset, so the distance dragged
    // is unchanged.
    return { relative.source, relative.position + pressOffset, relative.mods, relative.pressure,
             relative.orientation, relative.rotation, relative.tiltX, relative.tiltY,
             &slider, relative.originalComponent, relative.eventTime,
             relative.mouseDownPosition + pressOffset, relative.mouseDownTime,
             relative.getNumberOfClicks(), relative.mouseWasDraggedSinceMouseDown() };
}

void DragBox::mouseDown (const juce::MouseEvent& e)
{
    if (! forwardsToSlider())
        return;

    // Cleared first so that only the linear styles get an offset; other styles pass the press
    // through where it is.
    pressOffset = {};
    const auto style = slider.getSliderStyle();
    if (style == juce::Slider::LinearVertical || style == juce::Slider::LinearHorizontal)
    {
        // The offset moves the press onto the thumb, so the slider starts the drag from its
        // current value and does not jump to where the box was pressed.
        const auto press = e.getEventRelativeTo (&slider).position;
        const auto thumb = slider.getPositionOfValue (slider.getValue());
        if (style == juce::Slider::LinearVertical)
            pressOffset.y = thumb - press.y;
        else
            pressOffset.x = thumb - press.x;
    }

    slider.mouseDown (forSlider (e));
}

void DragBox::mouseDrag (const juce::MouseEvent& e)
{
    if (forwardsToSlider())
        slider.mouseDrag (forSlider (e));
}

void DragBox::mouseUp (const juce::MouseEvent& e)
{
    if (isBeingEdited())
        juce::Label::mouseUp (e);
    else if (forwardsToSlider())
        slider.mouseUp (forSlider (e));
}

void DragBox::mouseDoubleClick (const juce::MouseEvent&)
{
    showEditor();
}

void DragBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Not gated by forwardsToSlider, so the wheel reaches the slider even while the box is being
    // edited.
    slider.mouseWheelMove (e, wheel);
}

} // namespace vlmn
