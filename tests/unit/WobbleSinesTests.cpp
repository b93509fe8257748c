// The sines worked out ahead are the library's sines of the phases asked for,
// bit for bit: along a phase that advances and wraps, after a restart of the
// phase, across the end of a pass, and for a phase that is not a number.

#include "engine/WobbleSines.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlmn;

TEST (WobbleSines, EachValueIsTheSineOfThePhaseAskedFor)
{
    struct Case { const char* name; float start, step; int samples, restartAt; };
    const Case cases[] = {
        { "slow, across a wrap", 0.9993f, 1.7e-4f, 300, -1 },
        { "fast, several wraps", 0.0f, 0.0913f, 200, -1 },
        { "restarted mid-pass", 0.25f, 2.1e-3f, 150, 37 },
        { "no step", 0.125f, 0.0f, 90, -1 },
    };
    for (const auto& c : cases)
    {
        WobbleSines sines;
        float phase = c.start;
        int hits = 0;
        for (int i = 0; i < c.samples; ++i)
        {
            if (i == c.restartAt)
                phase = 0.0f;
            const int before = sines.next;
            EXPECT_EQ (sines.at (phase, c.step, c.samples - i), std::sin (twoPi * phase)) << c.name << " " << i;
            hits += sines.next == before + 1 ? 1 : 0;
            advancePhase (phase, c.step);
        }
        EXPECT_GT (hits, c.samples / 2) << c.name << ": most values come from a pass worked out ahead";
    }

    WobbleSines sines;
    EXPECT_TRUE (std::isnan (sines.at (std::nanf (""), 0.01f, 8)));
}
