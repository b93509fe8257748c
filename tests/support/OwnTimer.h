#pragma once

// The tests run beside the message thread (see MessageThread.h), where the
// processor's own 400 ms timer does the vault's duties: collecting finished
// takes, handing preview loads over, flushing the flight recorder. A test that
// does those duties itself, step by step, stops the processor's timer first,
// so the message thread never does the same work at the same moment.

#include "processor/VellumineProcessor.h"

namespace vlmn
{
struct OwnTimerTestAccess
{
    static void stop (VellumineProcessor& processor) { processor.stopTimer(); }
    // For the test of the timer itself: its first tick comes after `ms`.
    static void start (VellumineProcessor& processor, int ms) { processor.startTimer (ms); }
    static bool isRunning (VellumineProcessor& processor) { return processor.isTimerRunning(); }
    static int interval (VellumineProcessor& processor) { return processor.getTimerInterval(); }
};
} // namespace vlmn

namespace vlmn::test
{
// Call right after construction, before the timer's first tick.
inline void stopOwnTimer (VellumineProcessor& processor) { OwnTimerTestAccess::stop (processor); }
} // namespace vlmn::test
