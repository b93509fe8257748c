#pragma once

// The one way the editor tests click a control.

#include "EditorRig.h"

#include <gtest/gtest.h>

namespace vlmn::test
{

// Clicks a control the way a user can: a hidden control, or one that lies
// outside the window, cannot be clicked, and the test fails instead.
[[nodiscard]] inline ::testing::AssertionResult click (VellumineEditor& editor, juce::Component& c)
{
    if (! isVisibleInEditor (editor, c))
        return ::testing::AssertionFailure() << c.getName() << " is hidden";

    const auto area = windowBoundsOf (editor, c);
    if (! editor.getLocalBounds().contains (area))
        return ::testing::AssertionFailure() << c.getName() << " at " << area.toString() << " lies outside the window "
                                             << editor.getLocalBounds().toString();

    const auto event = mouseEventAt (c, c.getLocalBounds().getCentre());
    c.mouseDown (event);
    c.mouseUp (event);
    return ::testing::AssertionSuccess();
}

// Types `text` into a slider's value box and confirms it, the way a user
// can: only into a slider the user can see.
[[nodiscard]] inline ::testing::AssertionResult typeInto (VellumineEditor& editor, juce::Slider& slider, const juce::String& text)
{
    if (! isVisibleInEditor (editor, slider))
        return ::testing::AssertionFailure() << slider.getName() << " is hidden";

    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child); box != nullptr && box->isVisible())
        {
            box->setText (text, juce::sendNotificationSync);
            return ::testing::AssertionSuccess();
        }

    return ::testing::AssertionFailure() << slider.getName() << " has no value box";
}

// What a slider's value box shows.
inline juce::String valueBoxText (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*> (child))
            return box->getText();
    return {};
}

} // namespace vlmn::test
