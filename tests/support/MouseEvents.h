#pragma once

// Mouse events that go through a component's own handlers.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn::test
{

// A mouse event at (x, y) of `c`.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<int> p)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto position = p.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, position, now, 1, false);
}

} // namespace vlmn::test
