#include "editor/VaultTick.h"

#include <gtest/gtest.h>

using namespace vlmn;

TEST (VaultTick, RecordingClock)
{
    struct Case
    {
        int samples;
        double rate;
        const char* text;
    };

    const Case cases[] = {
        { 0, 48000.0, "REC 00:00" },
        { 47999, 48000.0, "REC 00:00" },
        { 75 * 48000, 48000.0, "REC 01:15" },
        { 75 * 44100 - 1, 44100.0, "REC 01:14" },
        { 600 * 192000 - 16, 192000.0, "REC 09:59" },
        { 1000, 0.0, "REC 00:00" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (recordingClockText (c.samples, c.rate), c.text) << c.samples << " at " << c.rate;
}

TEST (VaultTick, HostStall)
{
    struct Case
    {
        std::uint32_t now, last;
        bool stalled;
    };

    const Case cases[] = {
        { 100000, 0, false },             // no callback yet
        { 101499, 100000, false },
        { 101500, 100000, true },
        { 101600, 100000, true },
        { 100000, 100005, false },        // the callback ran after "now" was read
        { 5, 0xfffffff0u, false },        // the counter wrapped 21 ms ago
        { 2000, 0xfffffff0u, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isHostStalled (c.now, c.last), c.stalled) << c.now << " " << c.last;
}

// Without blocks a meter holds its level 250 ms, then falls by e every 58 ms.
TEST (VaultTick, MetersFallWhenNoBlockComes)
{
    struct Case
    {
        float peak;
        std::uint32_t now, last;
        float shown;
    };

    const Case cases[] = {
        { 1.0f, 100000, 0, 1.0f },                   // no callback yet
        { 1.0f, 100250, 100000, 1.0f },              // still within the hold
        { 0.5f, 100308, 100000, 0.5f * 0.36787944f },  // e^-1
        { 1.0f, 100366, 100000, 0.13533528f },       // e^-2
        { 1.0f, 100830, 100000, 4.5399930e-5f },     // e^-10: below -66 dB, an empty bar
        { 1.0f, 100000, 100005, 1.0f },              // the callback ran after "now" was read
        { 1.0f, 308 - 16, 0xfffffff0u, 0.36787944f }, // the counter wrapped
    };

    for (const auto& c : cases)
        EXPECT_NEAR (levelWithoutBlocks (c.peak, c.now, c.last), c.shown, c.shown * 1e-4f) << c.now << " " << c.last;
}

TEST (VaultTick, StallWarningAppearsOnceAndLeavesOtherMessages)
{
    HostStallWatch watch;
    juce::String status = "EXPORTED 1 FILE";
    using Change = HostStallWatch::Change;

    EXPECT_EQ (watch.update (11499, 10000, status), Change::none);
    EXPECT_EQ (status, "EXPORTED 1 FILE");
    EXPECT_EQ (watch.update (11600, 10000, status), Change::shown);
    EXPECT_EQ (status, hostStallText());
    EXPECT_TRUE (status.startsWith ("HOST PAUSED VLMN "));
    EXPECT_EQ (status[17], (juce::juce_wchar) 0x2014) << "an em dash";
    EXPECT_TRUE (status.endsWith (" PRESS PLAY / DISABLE VST SUSPEND"));
    EXPECT_EQ (watch.update (11700, 10000, status), Change::none) << "one event per stall";

    EXPECT_EQ (watch.update (11800, 11790, status), Change::cleared);
    EXPECT_TRUE (status.isEmpty());

    // A message that replaced the warning outlives the stall.
    EXPECT_EQ (watch.update (20000, 11790, status), Change::shown);
    status = "TAKE SAVED";
    EXPECT_EQ (watch.update (20100, 20090, status), Change::cleared);
    EXPECT_EQ (status, "TAKE SAVED");
    EXPECT_FALSE (watch.isShown());
}
