/*
 * Checks the readout helpers that turn parameter values into display text: speed into semitones,
 * cents, ratio and interval names; milliseconds into "ms" or two-decimal "s" text; and sync and
 * record settings into status lines. Each test runs a table of inputs through one helper and
 * compares the result field by field. The input is streamed after each expectation, so a failure
 * names its case. The tables also pin the rounding (halves away from zero), the clamps, and the
 * results for NaN, infinity and out-of-range values.
 */
#include "editor/Readouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vlmn;

TEST (Readouts, SpeedReadAsSemitones)
{
    // The expected values follow 0.48 semitones per speed unit about 50, so 51 gives 0.48 and 100
    // gives 24. The ratio is 2 to the power semitones / 12, so 15 semitones gives 2.3784.
    struct Case { float speed; float semitones; int whole; float cents; float ratio; };
    const Case cases[] = {
        { 50.0f, 0.0f, 0, 0.0f, 1.0f },
        { 100.0f, 24.0f, 24, 0.0f, 4.0f },
        { 0.0f, -24.0f, -24, 0.0f, 0.25f },
        { 75.0f, 12.0f, 12, 0.0f, 2.0f },
        { 81.25f, 15.0f, 15, 0.0f, 2.3784142f },
        { 37.5f, -6.0f, -6, 0.0f, 0.70710677f },
        { 51.0f, 0.48f, 0, 48.0f, 1.0281138f },
        { 49.0f, -0.48f, 0, -48.0f, 0.97265494f },
        // halves go away from zero (speeds that give exact halves)
        { 53.125f, 1.5f, 2, -50.0f, 1.0905077f },
        { 46.875f, -1.5f, -2, 50.0f, 0.9170040f },
        { 59.375f, 4.5f, 5, -50.0f, 1.2968396f },
        { 40.625f, -4.5f, -5, 50.0f, 0.7711054f },
        // outside 0..100: the whole semitones stop at +-24, the cents grow
        { 110.0f, 28.8f, 24, 480.0f, 5.2780316f },
        { -10.0f, -28.8f, -24, -480.0f, 0.18946457f },
    };
    for (const auto& c : cases)
    {
        // Cents are what the rounded whole semitones leave over: 53.125 gives 1.5 semitones, which
        // rounds to 2 and leaves -50 cents.
        const auto r = speedToSemitones (c.speed);
        EXPECT_NEAR (r.semitones, c.semitones, 1e-4f) << c.speed;
        EXPECT_EQ (r.wholeSemitones, c.whole) << c.speed;
        EXPECT_NEAR (r.cents, c.cents, 1e-2f) << c.speed;
        EXPECT_NEAR (r.ratio, c.ratio, 1e-5f) << c.speed;
    }

    // Not a number: no whole semitone to show, and no undefined conversion.
    EXPECT_EQ (speedToSemitones (std::numeric_limits<float>::quiet_NaN()).wholeSemitones, 0);
    // Infinity clamps to the top of the whole-semitone range rather than failing.
    EXPECT_EQ (speedToSemitones (std::numeric_limits<float>::infinity()).wholeSemitones, 24);
}

TEST (Readouts, IntervalTexts)
{
    struct Case { float speed; const char* text; };
    // 53 gives 1.44 semitones, so the name of 1 ("+m2") plus " +44c". 12.5 gives -18 semitones,
    // which is one octave plus a tritone downward.
    const Case cases[] = {
        { 50.0f, "Unison" },
        { 100.0f, "+2 Oct" },
        { 0.0f, "-2 Oct" },
        { 75.0f, "+1 Oct" },
        { 25.0f, "-1 Oct" },
        { 81.25f, "+1 Oct+m3" },
        { 37.5f, "-Tri" },
        { 62.5f, "+Tri" },
        { 35.4166667f, "-5th" },
        { 51.0f, "Unison +48c" },
        { 49.0f, "Unison -48c" },
        { 12.5f, "-1 Oct-Tri" },
        { 53.0f, "+m2 +44c" },
        { 110.0f, "+2 Oct +480c" },
        { -10.0f, "-2 Oct -480c" },
        { 97.9166667f, "+1 Oct+M7" },
        { 52.0833333f, "+m2" },
        { 73.0f, "+M7 +4c" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (intervalText (speedToSemitones (c.speed)), juce::String (c.text)) << c.speed;

    // Cents that round to zero leave the name alone; a half rounds away.
    SemitoneReading r;
    // This reading is built by hand and skips speedToSemitones, so intervalText is tested on whole
    // semitones and cents alone.
    r.wholeSemitones = -3;
    r.cents = -12.4f;
    EXPECT_EQ (intervalText (r), "-m3 -12c");
    r.cents = 0.49f;
    EXPECT_EQ (intervalText (r), "-m3");
    r.cents = 0.5f;
    EXPECT_EQ (intervalText (r), "-m3 +1c");
    r.cents = -0.5f;
    EXPECT_EQ (intervalText (r), "-m3 -1c");
}

TEST (Readouts, SampleTimeTexts)
{
    struct Case { double ms; const char* text; };
    // The ms form is chosen from the value before rounding, so 999.6 shows "1000 ms" rather than
    // switching to seconds. Likewise 0.5 rounds up to "1 ms".
    const Case cases[] = {
        { 850.0, "850 ms" },
        { 999.4, "999 ms" },
        { 999.6, "1000 ms" },
        { 1000.0, "1.00 s" },
        { 8000.0, "8.00 s" },
        { 0.5, "1 ms" },
        { 49.5, "50 ms" },
        { 1125.0, "1.13 s" },   // an exact half of a hundredth rounds up
        { 1005.0, "1.01 s" },
        { 1004.9, "1.00 s" },
        { 1200.0, "1.20 s" },
        { 12345.0, "12.35 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sampleTimeText (c.ms), juce::String (c.text)) << c.ms;
}

TEST (Readouts, FixedDecimalsRoundHalvesAway)
{
    struct Case { double value; int places; const char* text; };
    // -0.001 rounds to zero and prints without a minus sign.
    const Case cases[] = {
        { 0.5, 3, "0.500" },
        { 2.0, 2, "2.00" },
        { 1.0, 2, "1.00" },
        { 0.25, 3, "0.250" },
        { 4.0, 2, "4.00" },
        { 1.125, 2, "1.13" },
        { -1.125, 2, "-1.13" },
        { -0.001, 2, "0.00" },
        { 0.9996, 3, "1.000" },
        { 7.0, 0, "7" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fixedDecimals (c.value, c.places), juce::String (c.text)) << c.value;

    // A NaN value is shown as zero at the requested places.
    EXPECT_EQ (fixedDecimals (std::numeric_limits<double>::quiet_NaN(), 2), "0.00");
    EXPECT_EQ (nearestInt (2.5), 3);
    EXPECT_EQ (nearestInt (-2.5), -3);
    EXPECT_EQ (nearestInt (119.6), 120);
    EXPECT_EQ (nearestInt (std::numeric_limits<double>::quiet_NaN()), 0);
    // nearestInt clamps its result, so 1e300 gives 1000000000 instead of overflowing an int.
    EXPECT_EQ (nearestInt (1.0e300), 1000000000);
}

TEST (Readouts, SyncStatus)
{
    struct Case
    {
        const char* name;
        // Division values are truncated and then clamped to 0..15. In this table 0 is 1/32, 4 is
        // 1/8T, 8 is 1/4, 13 is 1 Bar, 14 is 2 Bars and 15 is 4 Bars.
        SyncSettings settings;
        const char* status;
        const char* detail;
        bool warning;
    };
    // sample mode, sample time, division, tempo known, bpm, beats per bar
    const Case cases[] = {
        { "free", { 0.0f, 850.0f, 8.0f, true, 120.0f, 4.0f }, "850 ms", "", false },
        { "free, long", { 0.0f, 1200.0f, 8.0f, false, 120.0f, 4.0f }, "1.20 s", "", false },
        { "no tempo", { 1.0f, 1200.0f, 8.0f, false, 120.0f, 4.0f }, "TEMPO UNAVAILABLE", "USING FREE: 1.20 s", true },
        { "1/4 at 120", { 1.0f, 850.0f, 8.0f, true, 120.0f, 4.0f }, "1/4 @ 120 BPM", "500 ms", false },
        { "1 Bar in 3/4", { 1.0f, 850.0f, 13.0f, true, 120.0f, 3.0f }, "1 Bar @ 120 BPM", "1.50 s", false },
        { "1/8T at 90", { 1.0f, 850.0f, 4.0f, true, 90.0f, 4.0f }, "1/8T @ 90 BPM", "222 ms", false },
        { "4 Bars at 60", { 1.0f, 850.0f, 15.0f, true, 60.0f, 4.0f }, "4 Bars @ 60 BPM", "8.00 s MAX", true },
        { "1/32 at 200", { 1.0f, 850.0f, 0.0f, true, 200.0f, 4.0f }, "1/32 @ 200 BPM", "50 ms MAX", true },
        { "2 Bars at 120", { 1.0f, 850.0f, 14.0f, true, 120.0f, 4.0f }, "2 Bars @ 120 BPM", "4.00 s", false },
        { "BPM rounded", { 1.0f, 850.0f, 8.0f, true, 119.6f, 4.0f }, "1/4 @ 120 BPM", "502 ms", false },
        { "division truncated", { 1.0f, 850.0f, 8.9f, true, 120.0f, 4.0f }, "1/4 @ 120 BPM", "500 ms", false },
        { "division above", { 1.0f, 850.0f, 40.0f, true, 240.0f, 4.0f }, "4 Bars @ 240 BPM", "4.00 s", false },
        { "division below", { 1.0f, 850.0f, -3.0f, true, 60.0f, 4.0f }, "1/32 @ 60 BPM", "125 ms", false },
        { "mode at 0.5 is free", { 0.5f, 700.0f, 8.0f, true, 120.0f, 4.0f }, "700 ms", "", false },
    };
    for (const auto& c : cases)
    {
        // Sync applies only when the mode is above 0.5 and the tempo is known; without a tempo the
        // status warns and the detail shows the free time. The synced time is clamped to 50 ms..8
        // s and then gets " MAX" and a warning, so 4 Bars at 60 BPM (16 s) shows 8.00 s. The BPM
        // shown is rounded, but the time uses the exact tempo: a quarter at 119.6 BPM is 501.67
        // ms, shown as 502.
        const auto s = syncStatusFor (c.settings);
        EXPECT_EQ (s.status, juce::String (c.status)) << c.name;
        EXPECT_EQ (s.detail, juce::String (c.detail)) << c.name;
        EXPECT_EQ (s.warning, c.warning) << c.name;
    }
}

TEST (Readouts, RecordModeTexts)
{
    // Below 1 the mode records until stop, whatever the fallback flag says. From 1 up the fallback
    // flag wins and shows the 120 BPM notice. Otherwise the text is the next take's length,
    // samples over rate: 24000 at 48000 gives 500 ms.
    struct Case { float mode; bool fallback; double samples; double rate; const char* text; };
    const Case cases[] = {
        { 0.0f, false, 96000, 48000, "UNTIL STOP - MAX 10 MIN" },
        { 0.0f, true, 96000, 48000, "UNTIL STOP - MAX 10 MIN" },
        { 0.9f, true, 96000, 48000, "UNTIL STOP - MAX 10 MIN" },
        { 1.0f, true, 96000, 48000, "TEMPO UNAVAILABLE - USING 120 BPM" },
        { 1.0f, true, 1, 48000, "TEMPO UNAVAILABLE - USING 120 BPM" },
        { 1.0f, false, 24000, 48000, "NEXT TAKE: 500 ms" },
        { 1.0f, false, 96000, 48000, "NEXT TAKE: 2.00 s" },
        // "1 Bar" at 100 BPM in 4/4
        { 1.0f, false, 2.4 * 48000, 48000, "NEXT TAKE: 2.40 s" },
        { 2.0f, false, 40800, 48000, "NEXT TAKE: 850 ms" },
        // A sample rate of zero or below counts as 1.
        { 1.0f, false, 3, 0, "NEXT TAKE: 3.00 s" },
        { 1.0f, false, 3, -48000, "NEXT TAKE: 3.00 s" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (recordModeText (c.mode, c.fallback, c.samples, c.rate), juce::String (c.text)) << c.text;
}
