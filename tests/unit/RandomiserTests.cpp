/*
 * Tests the processor's parameter shuffle against a table of drawn parameters and ranges kept
 * apart from the production code. Each table entry has a full range and a narrower range used when
 * Safe Random is on. The first test runs 600 seeded shuffles in each mode. It checks that each
 * draw stays in range and that every other parameter holds its off-default value. It also checks
 * that host writes come as complete begin, value and end gestures, and that the draws reach near
 * both ends of their ranges. The second test replays the expected draws with a separate
 * juce::Random of the same seed, pinning both the order and the number of draws.
 */
#include "StateTestSupport.h"
#include "processor/SharedRandom.h"

#include <set>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// lo and hi bound a draw with Safe Random off; safeLo and safeHi bound it with Safe Random on.
struct Bounds
{
    Param param;
    float lo, hi, safeLo, safeHi;
};

// The drawn parameters and their ranges, written out apart from the code.
const Bounds drawn[] = {
    { Param::texture, 0, 100, 0, 55 },         { Param::drift, 0, 100, 0, 45 },
    { Param::macDamage, 0, 100, 0, 45 },       { Param::macMotion, 0, 100, 0, 55 },
    { Param::macSpace, 0, 100, 38, 62 },       { Param::macDust, 0, 80, 0, 35 },
    { Param::macFocus, 15, 90, 32, 68 },       { Param::speedBlend, 0, 100, 60, 100 },
    { Param::advSampleTime, 50, 8000, 150, 3000 },
    { Param::speed, 0, 100, 25, 75 },
};

bool isDrawn (Param p)
{
    // advMode is drawn but kept out of the table because its draw is discrete and, under Safe
    // Random, happens only sometimes.
    if (p == Param::advMode)
        return true;
    for (const auto& b : drawn)
        if (b.param == p)
            return true;
    return false;
}

// Every parameter the randomiser must leave alone, at a value that is not its
// default, so that a reset would show too.
void setUntouchedAwayFromDefaults (VellumineProcessor& p)
{
    // advSafeRandom is skipped here because each run sets it explicitly.
    for (const auto& spec : parameterTable)
        if (! isDrawn (spec.param) && spec.param != Param::advSafeRandom)
        {
            auto& parameter = parameterOf (p, spec.param);
            // A default below 0.5 goes to 0.8 and any other to 0.2, so every value starts at least
            // 0.3 from its default in normalised terms.
            parameter.setValueNotifyingHost (parameter.getDefaultValue() < 0.5f ? 0.8f : 0.2f);
        }
}
} // namespace

TEST (Randomiser, DrawsStayInTheirRangesAndNothingElseMoves)
{
    // A fixed seed makes the 600 shuffles repeat identically on every run.
    threadRandom().setSeed (424242);

    for (const bool safe : { false, true })
    {
        VellumineProcessor p;
        setUntouchedAwayFromDefaults (p);
        setValue (p, Param::advSafeRandom, safe ? 1.0f : 0.0f);
        const auto before = allValues (p);

        std::set<int> modesSeen;
        int modeWrites = 0;
        float lowest[std::size (drawn)], highest[std::size (drawn)];
        std::fill (std::begin (lowest), std::end (lowest), 1.0e9f);
        std::fill (std::begin (highest), std::end (highest), -1.0e9f);

        const int shuffles = 600;
        for (int n = 0; n < shuffles; ++n)
        {
            const auto modeBefore = valueOf (p, Param::advMode);
            // A fresh log per shuffle, so the event checks below see only this call's writes.
            HostLog log (p);
            p.randomiseParameters();

            for (const auto& spec : parameterTable)
            {
                if (! isDrawn (spec.param))
                {
                    // This also covers advSafeRandom, which the shuffle must read but never
                    // change.
                    ASSERT_EQ (valueOf (p, spec.param), before[(size_t) indexOf (spec.param)])
                        << parameterId (spec.param) << " moved, shuffle " << n;
                }
            }

            for (size_t i = 0; i < std::size (drawn); ++i)
            {
                const auto& b = drawn[i];
                const auto v = valueOf (p, b.param);
                // Inclusive: the framework snaps to the step, so the upper bound occurs.
                ASSERT_GE (v, safe ? b.safeLo : b.lo) << parameterId (b.param);
                ASSERT_LE (v, safe ? b.safeHi : b.hi) << parameterId (b.param);
                lowest[i] = std::min (lowest[i], v);
                highest[i] = std::max (highest[i], v);
            }

            // One complete gesture per write: 11, or 10 when Safe Random kept the mode.
            const auto modeIndex = indexOf (Param::advMode);
            int modeEvents = 0;
            // Every host write must arrive as a begin, value and end triple for one parameter
            // index.
            ASSERT_EQ (log.events.size() % 3, 0u);
            for (size_t e = 0; e < log.events.size(); e += 3)
            {
                ASSERT_EQ (log.events[e].kind, 'b');
                ASSERT_EQ (log.events[e + 1].kind, 'v');
                ASSERT_EQ (log.events[e + 2].kind, 'e');
                ASSERT_EQ (log.events[e].index, log.events[e + 1].index);
                ASSERT_EQ (log.events[e].index, log.events[e + 2].index);
                modeEvents += log.events[e].index == modeIndex ? 1 : 0;
            }
            // Each of the 10 table parameters is written exactly once, plus one more write when
            // the mode was drawn.
            ASSERT_EQ (log.events.size() / 3, 10u + (size_t) modeEvents);
            modeWrites += modeEvents;
            if (modeEvents == 0)
            {
                // When no mode write was logged, the value must really be unchanged.
                ASSERT_EQ (valueOf (p, Param::advMode), modeBefore);
            }
            modesSeen.insert ((int) valueOf (p, Param::advMode));
        }

        // The draws cover their ranges rather than sitting in one corner.
        for (size_t i = 0; i < std::size (drawn); ++i)
        {
            const auto& b = drawn[i];
            const auto lo = safe ? b.safeLo : b.lo, hi = safe ? b.safeHi : b.hi;
            // Each draw must come within 5 % of both ends; for the Safe range of advSampleTime,
            // 150 to 3000, that means a value below 292.5 and one above 2857.5.
            EXPECT_LT (lowest[i], lo + 0.05f * (hi - lo)) << parameterId (b.param);
            EXPECT_GT (highest[i], hi - 0.05f * (hi - lo)) << parameterId (b.param);
        }

        // All five mode values, 0 to 4, must turn up over 600 shuffles.
        EXPECT_EQ (modesSeen.size(), 5u);
        if (safe)
        {
            // About 35 % of the shuffles draw a mode.
            EXPECT_GT (modeWrites, shuffles * 25 / 100);
            // Between 150 and 270 of the 600 shuffles, around the expected 210.
            EXPECT_LT (modeWrites, shuffles * 45 / 100);
        }
        else
        {
            // With Safe Random off, the mode is drawn on every shuffle.
            EXPECT_EQ (modeWrites, shuffles);
        }
    }
}

// The shuffle draws from the calling thread's shared generator, in the fixed
// order, whatever the current values are.
TEST (Randomiser, DrawsFollowTheSharedGeneratorInTableOrder)
{
    for (const bool safe : { false, true })
    {
        for (const juce::int64 seed : { 1, 77, 123456789 })
        {
            VellumineProcessor p;
            setValue (p, Param::advSafeRandom, safe ? 1.0f : 0.0f);
            // Mode 2 is the value a Safe Random shuffle that skips the mode must leave behind.
            setValue (p, Param::advMode, 2.0f);
            setValue (p, Param::speed, 93.0f);

            threadRandom().setSeed (seed);
            p.randomiseParameters();
            // Taken right after the shuffle, to compare with the replay's next draw at the end.
            const auto after = threadRandom().nextInt();

            juce::Random expected (seed);
            const auto uniform = [&] (const Bounds& b) {
                const auto lo = safe ? b.safeLo : b.lo, hi = safe ? b.safeHi : b.hi;
                // For example, macFocus under Safe Random with a draw of 0.5 gives 32 + 36 × 0.5 =
                // 50.
                return lo + (hi - lo) * expected.nextFloat();
            };

            // Every table entry but the last, speed, is drawn first in table order; the mode comes
            // next and speed last.
            for (size_t i = 0; i + 1 < std::size (drawn); ++i)
            {
                const auto value = uniform (drawn[i]);
                // The expected value goes through the parameter's step, because the stored value
                // is snapped.
                EXPECT_FLOAT_EQ (valueOf (p, drawn[i].param), snapped (p, drawn[i].param, value))
                    << parameterId (drawn[i].param) << " seed " << seed;
            }

            auto mode = 2.0f;
            // Under Safe Random one extra float decides whether the mode is drawn; with it off
            // that float is not consumed.
            if (! safe || expected.nextFloat() < 0.35f)
                mode = (float) expected.nextInt (5);
            EXPECT_EQ (valueOf (p, Param::advMode), mode) << "seed " << seed;

            const auto speed = uniform (drawn[std::size (drawn) - 1]);
            EXPECT_FLOAT_EQ (valueOf (p, Param::speed), snapped (p, Param::speed, speed)) << "seed " << seed;

            // The generator moved on by exactly the draws made: the next shuffle
            // continues the same sequence.
            EXPECT_EQ (after, expected.nextInt()) << "seed " << seed;
        }
    }
}
