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

} // namespace vlmn::test
