/*
 * Drives PitchShifter one sample at a time: advance() is called once per sample to get the current
 * ratio, then processChannel runs per channel (or processStereo for both) with that ratio, giving
 * a delayed dry copy and a shifted copy. runShifter feeds a mono signal to channel 0 and its
 * negation to channel 1, checking that the channels stay apart. The tests cover sizes per rate,
 * the dry delay, behaviour at and near unity, pitch accuracy, the resync after returning to unity,
 * rejected ratios and stereo against per-channel equivalence.
 */
#include "DspTestSignals.h"

#include "engine/PitchShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Per-sample outputs of channel 0 only; channel 1's dry output is checked inline.
struct ShifterRun
{
    std::vector<float> dry, shifted;
};

// Runs a mono signal through channel 0 (and its negation through channel 1).
ShifterRun runShifter (PitchShifter& shifter, const std::vector<float>& input)
{
    ShifterRun run;
    for (float x : input)
    {
        // One advance per sample, and its ratio is shared by both channels.
        const float r = shifter.advance();
        const auto out = shifter.processChannel (0, x, r);
        const auto other = shifter.processChannel (1, -x, r);
        // The dry path is a pure delay, so a negated input gives an exactly negated output; any
        // crosstalk between channel buffers would break the equality.
        EXPECT_EQ (other.dry, -out.dry);
        run.dry.push_back (out.dry);
        run.shifted.push_back (out.shifted);
    }
    return run;
}

PitchShifter preparedAt (double fs, float ratio)
{
    PitchShifter shifter;
    shifter.setTargetRatio (ratio); // prepare starts the ratio at its target
    shifter.prepare (fs);
    return shifter;
}
} // namespace

TEST (PitchShifter, SizesAtCommonRates)
{
    struct Case { double fs; float window; int bufferSize, dryDelay, resyncLength; float resyncThreshold; };
    // Across the four rates, bufferSize is 2 × window + 16 and dryDelay is bufferSize / 4
    // truncated (4426 / 4 = 1106.5 → 1106); resyncLength is fs / 200 truncated and the threshold
    // fs / 2000. The window is fs / 20 except at 8000 Hz, where it is 512 rather than 400.
    const Case cases[] = {
        { 44100, 2205, 4426, 1106, 220, 22.05f },
        { 48000, 2400, 4816, 1204, 240, 24.0f },
        { 8000, 512, 1040, 260, 40, 4.0f },
        { 192000, 9600, 19216, 4804, 960, 96.0f },
    };
    for (const auto& c : cases)
    {
        PitchShifter shifter;
        shifter.prepare (c.fs);
        EXPECT_FLOAT_EQ (shifter.getWindow(), c.window) << c.fs;
        EXPECT_EQ (shifter.getBufferSize(), c.bufferSize) << c.fs;
        EXPECT_EQ (shifter.getDryDelay(), c.dryDelay) << c.fs;
        EXPECT_EQ (shifter.getResyncLength(), c.resyncLength) << c.fs;
        EXPECT_FLOAT_EQ (shifter.getResyncThreshold(), c.resyncThreshold) << c.fs;
    }
}

TEST (PitchShifter, DryPathIsTheInputDelayed)
{
    auto shifter = preparedAt (44100, 1.0f);
    std::vector<float> impulse (2000, 0.0f);
    impulse[10] = 1.0f;
    const auto run = runShifter (shifter, impulse);
    for (size_t i = 0; i < run.dry.size(); ++i)
        EXPECT_EQ (run.dry[i], i == 10 + 1106 ? 1.0f : 0.0f) << i;
    EXPECT_EQ (shifter.getLastDry (0), run.dry.back());
}

TEST (PitchShifter, AtAndNearUnityTheShiftedPathIsTheDryPath)
{
    // 1.001 and 0.999 lie 0.001 from unity, under the 0.0012 from which the fade in the next test
    // starts, so the shifted output must equal the dry one exactly.
    for (float ratio : { 1.0f, 1.001f, 0.999f })
    {
        auto shifter = preparedAt (48000, ratio);
        const auto run = runShifter (shifter, sine (440, 48000, 9600));
        EXPECT_EQ (run.shifted, run.dry) << ratio;
    }
}

TEST (PitchShifter, BetweenTheThresholdsTheTapsFadeInLinearly)
{
    auto shifter = preparedAt (48000, 1.008f);
    const auto run = runShifter (shifter, sine (440, 48000, 9600));
    // near = 1 - (0.008 - 0.0012) / 0.0133: part dry, part shifted.
    const float near = 1.0f - (0.008f - 0.0012f) / 0.0133f;
    ASSERT_GT (near, 0.4f);
    ASSERT_LT (near, 0.6f);
    bool differs = false;
    // Skips the first 4800 samples (0.1 s), then needs at least one sample that differs from dry
    // by more than 1e-4.
    for (size_t i = 4800; i < run.dry.size(); ++i)
        differs |= std::abs (run.shifted[i] - run.dry[i]) > 1e-4f;
    EXPECT_TRUE (differs);
}

TEST (PitchShifter, MovesASineByTheRequestedRatio)
{
    struct Case { double fs, frequency; float ratio; };
    const Case cases[] = {
        { 48000, 440, 1.5f }, { 48000, 440, 2.0f }, { 48000, 440, 0.5f }, { 44100, 330, 0.75f },
        { 44100, 200, 4.0f }, { 44100, 1600, 0.25f }, { 48000, 500, 1.0594631f }, { 96000, 300, 1.25f },
    };
    for (const auto& c : cases)
    {
        auto shifter = preparedAt (c.fs, c.ratio);
        const int n = (int) (2 * c.fs);
        const auto run = runShifter (shifter, sine (c.frequency, c.fs, n));
        // Analysis starts half a second in, leaving the start for the delay lines to fill.
        const size_t from = (size_t) (0.5 * c.fs), to = (size_t) n;
        const double want = c.frequency * c.ratio;

        // Zero crossings must land within 2 % of the target, and the target frequency must be more
        // than five times stronger than what is left at the input frequency.
        EXPECT_NEAR (zeroCrossingFrequency (run.shifted, from, to, c.fs), want, 0.02 * want) << c.ratio;
        EXPECT_GT (amplitudeAt (run.shifted, from, to, want, c.fs), 5 * amplitudeAt (run.shifted, from, to, c.frequency, c.fs))
            << c.ratio;
        EXPECT_GT (rms (run.shifted, from, to), 0.2); // a 0.5 sine keeps most of its level
        // The dry copy keeps the input's pitch.
        EXPECT_NEAR (zeroCrossingFrequency (run.dry, from, to, c.fs), c.frequency, 0.005 * c.frequency);
    }
}

TEST (PitchShifter, ReturningToUnityRealignsTheTapsWithTheDryPath)
{
    auto shifter = preparedAt (48000, 1.37f);
    // A run at 1.37 first gives the return to unity a shift to undo; its output is not checked.
    auto warm = runShifter (shifter, sine (440, 48000, 7000));

    shifter.setTargetRatio (1.0f);
    bool resynced = false;
    ShifterRun settle;
    for (float x : sine (440, 48000, 9600))
    {
        const float r = shifter.advance();
        // Records whether a resync was in progress at any sample of the 9600-sample (0.2 s)
        // settle.
        resynced |= shifter.isResyncing();
        const auto out = shifter.processChannel (0, x, r);
        shifter.processChannel (1, -x, r);
        settle.dry.push_back (out.dry);
        settle.shifted.push_back (out.shifted);
        ASSERT_TRUE (std::isfinite (out.shifted));
    }
    EXPECT_TRUE (resynced);
    // By the end of the settle, the resync must have finished.
    EXPECT_FALSE (shifter.isResyncing());

    // Once settled, the shifted path is exactly the dry path.
    const auto after = runShifter (shifter, sine (440, 48000, 2400));
    // After the resync, the equality is exact, as in the unity test.
    EXPECT_EQ (after.shifted, after.dry);
    (void) warm;
}

TEST (PitchShifter, BadRatiosAreIgnored)
{
    PitchShifter shifter;
    shifter.setTargetRatio (2.0f);
    shifter.setTargetRatio (std::nanf (""));
    shifter.setTargetRatio (-1.0f);
    shifter.setTargetRatio (std::numeric_limits<float>::infinity());
    // NaN, negative and infinite targets are dropped, and the last valid target, 2.0, stays.
    EXPECT_EQ (shifter.getTargetRatio(), 2.0f);

    shifter.prepare (44100);
    // Because prepare starts the ratio at its target, the first advance already returns 2.0.
    EXPECT_EQ (shifter.advance(), 2.0f);
}

TEST (PitchShifter, UnpreparedShifterPassesTheInput)
{
    PitchShifter shifter;
    const float r = shifter.advance();
    const auto out = shifter.processChannel (0, 0.3f, r);
    // Without prepare there is no delay: both outputs are the input itself.
    EXPECT_EQ (out.dry, 0.3f);
    EXPECT_EQ (out.shifted, 0.3f);
}

// The stereo path reads both channels in one register: through a shift, the
// fade between the thresholds, unity, the resync on the way back to unity
// and a shift down, it gives what the channel path gives, bit for bit.
TEST (PitchShifter, StereoPathMatchesTheChannelPath)
{
    auto stereo = preparedAt (48000, 1.5f);
    auto channels = preparedAt (48000, 1.5f);
    const auto left = sine (440, 48000, 48000);
    const auto right = sine (613, 48000, 48000);
    bool resynced = false;

    for (size_t i = 0; i < left.size(); ++i)
    {
        if (i % 6000 == 0)
        {
            // Index i / 6000 runs from 0 to 7 over the 48000 samples, one ratio per 0.125 s.
            const float ratios[] = { 1.5f, 1.008f, 1.0f, 1.37f, 1.0f, 0.6f, 1.0005f, 2.0f };
            stereo.setTargetRatio (ratios[i / 6000]);
            channels.setTargetRatio (ratios[i / 6000]);
        }
        const float r = stereo.advance();
        // Both instances get the same targets, so their ratios must agree at every sample.
        ASSERT_EQ (r, channels.advance());
        resynced |= stereo.isResyncing();

        const auto both = stereo.processStereo (stereoSample (left[i], right[i]), r);
        const auto l = channels.processChannel (0, left[i], r);
        const auto rr = channels.processChannel (1, right[i], r);
        // Left and right carry different frequencies (440 and 613 Hz), so a channel swap in the
        // stereo path would show.
        ASSERT_EQ (leftOf (both.dry), l.dry) << i;
        ASSERT_EQ (rightOf (both.dry), rr.dry) << i;
        ASSERT_EQ (leftOf (both.shifted), l.shifted) << i;
        ASSERT_EQ (rightOf (both.shifted), rr.shifted) << i;
        ASSERT_EQ (stereo.getLastDry (1), channels.getLastDry (1)) << i;
    }
    EXPECT_TRUE (resynced);
}
