#pragma once

// Input that the windowing system delivered but nobody handles. On X11 the
// framework reads its events when the host's run loop sees the display's
// connection readable. Some of the framework's own calls on the message
// thread (checking for finished paints, asking the server for a reply) read
// whatever the server has sent into the client's queue along the way: a click
// that arrived then sits in that queue, the connection looks idle, and a host
// that waits on the connection never hands it over until some other event
// comes. An idle window loses the click for good. This wakes the connection
// while events wait in the queue, so they are handled at once. It looks at
// the queue on the window's own refresh tick: no timer of its own, so an
// idle window wakes no more often than it does anyway.

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class StrandedInput final
{
public:
    explicit StrandedInput (juce::Component& w) : window (w) {}

    // On the message thread, often (every refresh tick): a look at the
    // client's queue costs no trip to the server. Does nothing off X11.
    void wakeIfWaiting();

private:
    juce::Component& window;
    unsigned long wakeType = 0;

    JUCE_DECLARE_NON_COPYABLE (StrandedInput)
};

} // namespace vlmn
