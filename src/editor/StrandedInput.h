#pragma once

// Input that the windowing system delivered but nobody handles. On X11 the
// framework reads its events when the host's run loop sees the display's
// connection readable. Some of the framework's own calls on the message
// thread (checking for finished paints, asking the server for a reply) read
// whatever the server has sent into the client's queue along the way: a click
// that arrived then sits in that queue, the connection looks idle, and a host
// that waits on the connection never hands it over until some other event
// comes. An idle window loses the click for good. This wakes the connection
// while events wait in the queue, so they are handled at once.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class StrandedInput final : private juce::Timer
{
public:
    explicit StrandedInput (juce::Component& window);
    ~StrandedInput() override;

private:
    void timerCallback() override;

    juce::Component& window;
    unsigned long wakeType = 0;

    JUCE_DECLARE_NON_COPYABLE (StrandedInput)
};

} // namespace vlmn
