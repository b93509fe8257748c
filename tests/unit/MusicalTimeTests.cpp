/*
 * Tests the musical timing helpers: the length in seconds of each tempo-synced division and their
 * names in choice order, and quantiseMusicalSpeed with its table of musical intervals. Speed
 * relates to semitones as speed = semitones x 25 / 12 + 50, so 50 is unison. Mode 0 leaves a speed
 * as it is, mode 1 pulls it toward nearby intervals, and mode 2 snaps it to whole semitones; modes
 * 1 and 2 clamp to 0 to 100.
 */
#include "engine/MusicalTime.h"

#include <gtest/gtest.h>

using namespace vlmn;

TEST (SyncDivisions, SecondsAtTempoAndBar)
{
    // At 120 bpm a beat is 0.5 s: a quarter note is one beat, a 3/4 bar is 1.5 s, and 1/16T is
    // 0.125 x 2/3 = 1/12 s. Division indices outside 0 to 15 clamp to the nearest end of the
    // table.
    struct Case { int division; double bpm, beatsPerBar, seconds; };
    const Case cases[] = {
        { 8, 120, 4, 0.5 },      // 1/4
        { 13, 120, 3, 1.5 },     // 1 Bar in 3/4
        { 15, 60, 4, 16.0 },     // 4 Bars
        { 0, 120, 4, 0.0625 },   // 1/32
        { 1, 120, 4, 1.0 / 12.0 },
        { 12, 120, 4, 1.5 },     // 1/2D
        { 14, 120, 3, 3.0 },     // 2 Bars in 3/4
        { 16, 60, 4, 16.0 },     // beyond the table: 4 Bars
        { 99, 60, 4, 16.0 },
        { -1, 120, 4, 0.0625 },  // below: 1/32
    };
    for (const auto& c : cases)
        EXPECT_NEAR (syncDivisionSeconds (c.division, c.bpm, c.beatsPerBar), c.seconds, 1e-12) << c.division;
}

TEST (SyncDivisions, NamesInChoiceOrder)
{
    const char* names[] = { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T",
                            "1/4", "1/4D", "1/2T", "1/2", "1/2D", "1 Bar", "2 Bars", "4 Bars" };
    // The loop goes up to numSyncDivisions, so the sixteen names here must cover every entry.
    for (int i = 0; i < numSyncDivisions; ++i)
        EXPECT_EQ (syncDivisions[(size_t) i].name, names[i]);
}

TEST (MusicalSpeed, QuantiserCases)
{
    auto speedOf = [] (double semitones) { return (float) (semitones * 25.0 / 12.0 + 50.0); };
    struct Case { float speed; int mode; float expected; float tolerance; };
    // 52 is 0.96 semitones, snapped to 1, so 50 + 25 / 12 = 52.083; 58 is 3.84, snapped to 4,
    // giving 58.333.
    const Case cases[] = {
        { 50.0f, 0, 50.0f, 0.0f },
        { 50.0f, 1, 50.0f, 1e-5f },
        { 50.0f, 2, 50.0f, 1e-5f },
        { speedOf (6.5), 1, speedOf (6.866), 0.002f },    // pulled toward the fifth
        { speedOf (10.6), 1, speedOf (10.711), 0.002f },  // toward the octave
        { speedOf (-5.3), 1, speedOf (-5.245), 0.002f },  // toward the fourth below
        { speedOf (1.6), 1, speedOf (1.6), 1e-5f },       // in no region
        { 52.0f, 2, 52.083f, 0.001f },                    // hard snap to 1 semitone
        { 58.0f, 2, 58.333f, 0.001f },                    // and to 4
        { 150.0f, 0, 150.0f, 0.0f },                      // display only: untouched
        { -20.0f, 0, -20.0f, 0.0f },
        { 150.0f, 1, 100.0f, 0.0f },                      // the others clamp
        { -20.0f, 2, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (quantiseMusicalSpeed (c.speed, c.mode), c.expected, c.tolerance)
            << "speed " << c.speed << " mode " << c.mode;
}

TEST (MusicalSpeed, IntervalTableMatchesTheMusicalPulls)
{
    const float centres[] = { -24, -12, -9, -7, -5, -4, -3, 0, 3, 4, 5, 7, 9, 12, 24 };
    ASSERT_EQ (musicalIntervals.size(), 15u);
    for (size_t i = 0; i < musicalIntervals.size(); ++i)
    {
        const auto& interval = musicalIntervals[i];
        EXPECT_EQ (interval.centre, centres[i]);
        // Octaves (unison included, since 0 % 12 is 0) and fifths are strong with radius 1.5 and
        // power 2.2, the rest 0.45 and 1.5; so 6.5 lies in the fifth's region, while 1.6 is 1.6
        // from unison and 1.4 from 3, outside every region.
        const bool strong = ((int) std::abs (interval.centre)) % 12 == 0 || std::abs (interval.centre) == 7.0f;
        EXPECT_EQ (interval.radius, strong ? 1.5f : 0.45f) << interval.centre;
        EXPECT_EQ (interval.power, strong ? 2.2f : 1.5f) << interval.centre;
        // The centre itself is a fixed point of the soft latch.
        const float speed = interval.centre * 25.0f / 12.0f + 50.0f;
        EXPECT_NEAR (quantiseMusicalSpeed (speed, musicalSoftLatch), speed, 1e-4f);
    }
}
