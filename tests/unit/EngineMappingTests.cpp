/*
 * Tests the mapping layer between the plugin's parameters, the host transport and the engine. Each
 * test starts from a snapshot of table defaults, overrides a few parameters, and checks what
 * mapEraSettings, mapDirectInputs or mapParameterBlock return. Later tests pass the mapped block
 * and inputs through updateEngineParameters on an EngineState prepared at 48 kHz, using Mapped,
 * and read back the coefficients. Expected numbers are worked out by hand at 48 kHz, and at 120
 * BPM unless a case says otherwise, so changing a mapping curve means recomputing them.
 */
#include "engine/EngineMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vlmn;

namespace
{
// Fills the snapshot with each parameter's table default, writing only indices below
// numCachedParameters. Tests then override just what they exercise.
ParameterSnapshot defaults()
{
    ParameterSnapshot p;
    for (const auto& spec : parameterTable)
        if (indexOf (spec.param) < numCachedParameters)
            p.values[(size_t) indexOf (spec.param)] = spec.defaultValue;
    return p;
}

// Overwrites one value in place; later calls win, so each case sets its parameters after
// defaults().
void set (ParameterSnapshot& p, Param param, float value) { p.values[(size_t) indexOf (param)] = value; }

// tempoKnown is derived as bpm > 1, so playingAt (1.0, ...) yields a playing transport with an
// unknown tempo, which the quantise test uses to reach the off path.
HostPosition playingAt (double bpm, double ppq, int num = 4, int den = 4)
{
    HostPosition h;
    h.bpm = bpm;
    h.tempoKnown = bpm > 1.0;
    h.hasPpq = true;
    h.ppq = ppq;
    h.numerator = num;
    h.denominator = den;
    h.playing = true;
    return h;
}
} // namespace

// Truncation goes toward zero and saturates: NaN gives 0, and anything beyond the int range,
// including infinity, clamps to the int limits.
TEST (EngineMapping, TruncationNeverLeavesTheIntRange)
{
    EXPECT_EQ (truncateToInt (3.9), 3);
    EXPECT_EQ (truncateToInt (-3.9), -3);
    EXPECT_EQ (truncateToInt (std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ (truncateToInt (1.0e300), std::numeric_limits<int>::max());
    EXPECT_EQ (truncateToInt (-std::numeric_limits<double>::infinity()), std::numeric_limits<int>::min());
}

TEST (EngineMapping, OutputStageGains)
{
    EXPECT_FLOAT_EQ (outputGainForMacro (50.0f), 1.0f);
    // The output macro spans ±24 dB around unity at 50: 100 gives 10^(24/20) ≈ 15.85 and 0 gives ≈
    // 0.063.
    EXPECT_NEAR (outputGainForMacro (100.0f), std::pow (10.0f, 24.0f / 20.0f), 1e-3f);
    EXPECT_NEAR (outputGainForMacro (0.0f), std::pow (10.0f, -24.0f / 20.0f), 1e-5f);
    EXPECT_NEAR (trimGainForDecibels (-24.0f), 0.0631f, 1e-4f);
    EXPECT_FLOAT_EQ (trimGainForDecibels (0.0f), 1.0f);
    // The bottom of the trim range mutes outright instead of giving 10^(-100/20) = 1e-5.
    EXPECT_EQ (trimGainForDecibels (-100.0f), 0.0f);
    EXPECT_EQ (processedAmountFor (true), 0.0f);
    EXPECT_EQ (processedAmountFor (false), 1.0f);

    struct Blend { float blend, wet, dry; };
    // Wet rises linearly to full at 50 while dry falls to zero, so 25 splits 0.5/0.5 and anything
    // above 50 stays fully wet.
    for (const auto& b : { Blend { 0, 0, 1 }, Blend { 25, 0.5f, 0.5f }, Blend { 50, 1, 0 }, Blend { 100, 1, 0 } })
    {
        EXPECT_FLOAT_EQ (wetGainForBlend (b.blend), b.wet) << b.blend;
        EXPECT_FLOAT_EQ (dryGainForBlend (b.blend), b.dry) << b.blend;
    }
}

TEST (EngineMapping, EraSettingsAndDrive)
{
    struct Case { float era, damage, motion, focus; EraSettings expected; };
    // Expected fields follow EraSettings order: era, damage, motion, focus, high-pass, low-pass,
    // drive. Custom divides damage and motion by 100 (40 → 0.4); focus 0 drops the low-pass to
    // 5000 Hz and focus 100 lifts the high-pass to 90 Hz. KV zeroes both modules, reports focus as
    // 50 and turns damage 100 into a drive of 2.2.
    const Case cases[] = {
        // "VLMN Custom": focus below 50 closes the low-pass, above 50 opens the high-pass.
        { 0, 40, 60, 50,  { Era::custom, 0.4f, 0.6f, 50, 20, 20000, 1 } },
        { 0, 0, 0, 0,     { Era::custom, 0, 0, 0, 20, 5000, 1 } },
        { 0, 0, 0, 100,   { Era::custom, 0, 0, 100, 90, 20000, 1 } },
        // "KV (HQ)": modules neutral, focus moves both cutoffs, damage drives.
        { 1, 100, 100, 0,   { Era::kv, 0, 0, 50, 20, 20000, 2.2f } },
        { 1, 0, 0, 100,     { Era::kv, 0, 0, 50, 280, 3500, 1 } },
    };

    for (const auto& c : cases)
    {
        auto p = defaults();
        set (p, Param::macEra, c.era);
        set (p, Param::macDamage, c.damage);
        set (p, Param::macMotion, c.motion);
        set (p, Param::macFocus, c.focus);
        const auto s = mapEraSettings (p);
        SCOPED_TRACE (testing::Message() << c.era << " " << c.damage << " " << c.focus);
        EXPECT_EQ (s.era, c.expected.era);
        EXPECT_FLOAT_EQ (s.damageAmount, c.expected.damageAmount);
        EXPECT_FLOAT_EQ (s.motionAmount, c.expected.motionAmount);
        EXPECT_FLOAT_EQ (s.focus, c.expected.focus);
        EXPECT_NEAR (s.highPassHz, c.expected.highPassHz, 1e-3f);
        EXPECT_NEAR (s.lowPassHz, c.expected.lowPassHz, 0.5f);
        EXPECT_FLOAT_EQ (s.drive, c.expected.drive);
    }

    // A drive of exactly 1 is not active.
    EXPECT_FALSE (1.0f > driveActiveThreshold);
}

TEST (EngineMapping, LoopAndCrossfadeRequests)
{
    struct Case { float mode, time, xfade; bool tempo; double bpm; int loop, crossfade; };
    // Free mode converts milliseconds at 48 kHz: 849 ms gives 0.849 × 48000 = 40752 and 851 ms
    // gives 40848. Exactly 850 comes back as -1, meaning the engine's default length. A 120 ms
    // crossfade gives 5760. One bar of 4/4 at 10 BPM is 24 s, capped at 8 × 48000 = 384000.
    const Case cases[] = {
        { 0, 850, 0, false, 120, -1, 0 },              // the default length by the -1 path
        { 0, 849, 0, false, 120, 40752, 0 },
        { 0, 851, 120, false, 120, 40848, 5760 },
        { 1, 850, 0, true, 120, 96000, 0 },            // "1 Bar" at 120 BPM, 4/4 = 2 s
        { 1, 850, 0, false, 120, -1, 0 },              // sync without a tempo: free length
        { 1, 850, 0, true, 10, 384000, 0 },            // 24 s clamped to 8 s
    };
    for (const auto& c : cases)
    {
        auto p = defaults();
        set (p, Param::advSampleMode, c.mode);
        set (p, Param::advSampleTime, c.time);
        set (p, Param::advLoopXfade, c.xfade);
        // Only bpm and tempoKnown are set, so the synced length here depends on tempoKnown alone
        // and not on playing or ppq.
        HostPosition h;
        h.bpm = c.bpm;
        h.tempoKnown = c.tempo;
        // The last argument is subtracted from the quantise countdown, as the next test shows with
        // 512.
        const auto in = mapDirectInputs (p, h, 48000.0, 0);
        EXPECT_EQ (in.requestedLoopSamples, c.loop) << c.mode << " " << c.time;
        EXPECT_EQ (in.requestedCrossfadeSamples, c.crossfade) << c.xfade;
    }
}

TEST (EngineMapping, QuantiseCountdownAndBeatPosition)
{
    auto p = defaults();
    // Beat: at ppq 1.5, 120 BPM, 48 kHz the next beat is half a beat (12000 samples) away.
    set (p, Param::advQuant, 1);
    // 120 BPM at 48 kHz is 24000 samples a beat; ppq 1.5 is half a beat before 2, giving 12000,
    // and an offset of 512 gives 11488.
    EXPECT_EQ (mapDirectInputs (p, playingAt (120, 1.5), 48000.0, 0).quantiseCountdown, 12000);
    EXPECT_EQ (mapDirectInputs (p, playingAt (120, 1.5), 48000.0, 512).quantiseCountdown, 12000 - 512);

    // Bar: 4/4 at ppq 5 → next bar at 8, three beats away; 6/8 bars are 3 quarters.
    set (p, Param::advQuant, 2);
    // In 4/4 from ppq 5 the next bar starts at 8: 3 beats = 72000. A 6/8 bar is 3 quarters, so the
    // next one starts at 6: 1 beat = 24000.
    EXPECT_EQ (mapDirectInputs (p, playingAt (120, 5.0), 48000.0, 0).quantiseCountdown, 72000);
    EXPECT_EQ (mapDirectInputs (p, playingAt (120, 5.0, 6, 8), 48000.0, 0).quantiseCountdown, 24000);

    // Stopped, no position or no tempo: off.
    auto stopped = playingAt (120, 1.5);
    stopped.playing = false;
    EXPECT_EQ (mapDirectInputs (p, stopped, 48000.0, 0).quantiseCountdown, -1);
    // bpm 1.0 makes tempoKnown false, which turns quantising off even while playing.
    auto noTempo = playingAt (1.0, 1.5);
    EXPECT_EQ (mapDirectInputs (p, noTempo, 48000.0, 0).quantiseCountdown, -1);

    // Beat position of the Stakeout beat trigger: a 1/4 division at 120 BPM is
    // 24000 samples; ppq 2.25 lies a quarter into it.
    set (p, Param::advEngine, 1);
    set (p, Param::advStakeoutTrig, 1);
    set (p, Param::advSyncDiv, 8);  // "1/4"
    // ppq 2.25 is 0.25 into a 24000-sample quarter, giving 6000.
    const auto in = mapDirectInputs (p, playingAt (120, 2.25), 48000.0, 0);
    EXPECT_EQ (in.beatLengthSamples, 24000);
    EXPECT_EQ (in.beatPosition, 6000);
    // A negative ppq wraps: -0.25 sits 0.75 into the division, giving 18000, so the position stays
    // within [0, beat length).
    EXPECT_EQ (mapDirectInputs (p, playingAt (120, -0.25), 48000.0, 0).beatPosition, 18000);
}

TEST (EngineMapping, SpeedChainAndPitchBehaviour)
{
    struct Case { float speed, pitchMode; float blockSpeed; bool pitchActive; float pitchSt; };
    // Speed 50 is unity and speedSemitones is (speed − 50) × 12 / 25, so 75 → +12 and 25 → −12.
    // Mode 1 resets the block speed to 50 and shifts by those semitones; mode 2 keeps the
    // varispeed and shifts by their negative; mode 0 leaves the shifter inactive. The displayed
    // speed is always the knob value.
    const Case cases[] = {
        { 75, 0, 75, false, 0 },
        { 75, 1, 50, true, 12 },    // "Just Pitch": rate 1, shifted up an octave
        { 75, 2, 75, true, -12 },   // "Just Speed": the shifter cancels the varispeed
        { 25, 1, 50, true, -12 },
    };
    for (const auto& c : cases)
    {
        auto p = defaults();
        set (p, Param::speed, c.speed);
        set (p, Param::advPitchMode, c.pitchMode);
        EngineDirectInputs in;
        // in is filled through the reference with the pitch fields, so it must be a separate
        // object from the returned block.
        const auto m = mapParameterBlock (p, in);
        EXPECT_FLOAT_EQ (m.block.speed, c.blockSpeed);
        EXPECT_FLOAT_EQ (m.displaySpeed, c.speed);
        EXPECT_EQ (in.pitchActive, c.pitchActive);
        EXPECT_FLOAT_EQ (in.pitchSemitones, c.pitchSt);
        EXPECT_FLOAT_EQ (in.speedSemitones, (c.speed - 50.0f) * 12.0f / 25.0f);
    }

    // Space scales the mix, Motion the drift (the latter only in "KV (HQ)").
    auto p = defaults();
    set (p, Param::macSpace, 100);
    set (p, Param::mix, 80);
    set (p, Param::drift, 40);
    set (p, Param::macMotion, 25);
    EngineDirectInputs in;
    // Space 100 lifts the mix from 80 to 100. Motion 25 halves the drift from 40 to 20 only after
    // the era becomes KV; in Custom the drift stays 40.
    EXPECT_FLOAT_EQ (mapParameterBlock (p, in).block.mix, 100.0f);
    EXPECT_FLOAT_EQ (mapParameterBlock (p, in).block.drift, 40.0f);
    set (p, Param::macEra, 1);
    EXPECT_FLOAT_EQ (mapParameterBlock (p, in).block.drift, 20.0f);
}

namespace
{
// The engine's coefficients for a parameter block on a state prepared at 48 kHz.
struct Mapped
{
    EngineState state;

    // The state is prepared first so updateEngineParameters derives its coefficients at 48 kHz.
    // The cast assigns only the EngineDirectInputs base part, replacing the direct inputs and
    // leaving the prepared buffers alone.
    explicit Mapped (const EngineParameterBlock& block, const EngineDirectInputs& inputs = {})
    {
        state.prepare (48000.0);
        static_cast<EngineDirectInputs&> (state) = inputs;
        updateEngineParameters (state, block);
    }
};

// One-pole coefficient for a time constant at 48 kHz, 1 − e^(−1/(48000·t)); for 0.01 s that is
// about 0.00208.
float coefficientFor (float seconds) { return 1.0f - std::exp (-1.0f / (48000.0f * seconds)); }
} // namespace

TEST (EngineMapping, FreezeSetsThresholdAndLayerGain)
{
    struct Case { float freeze, threshold, layerGain; };
    // The capture threshold is 0.12 · 30^(−freeze/100), falling from 0.12 to 0.12/30 = 0.004. The
    // layer gain ramps linearly to 1 at freeze 50.
    const Case cases[] = {
        { 0, 0.12f, 0 },
        { 25, 0.12f * std::pow (30.0f, -0.25f), 0.5f },
        { 50, 0.12f / std::sqrt (30.0f), 1 },  // about 0.0219
        { 100, 0.004f, 1 },
    };
    for (const auto& c : cases)
    {
        EngineParameterBlock block;
        block.freeze = c.freeze;
        Mapped m (block);
        EXPECT_NEAR (m.state.captureThreshold, c.threshold, 1e-6f) << c.freeze;
        EXPECT_FLOAT_EQ (m.state.layerGain, c.layerGain) << c.freeze;
        EXPECT_FLOAT_EQ (m.state.freezeAmount, c.freeze / 100.0f);
    }
}

// Requested lengths from the direct inputs become the loop the engine cuts:
// the default 0.85 s, the 0.05 s floor and the 8 s ceiling, free and synced.
TEST (EngineMapping, LoopLengthAndCrossfadeInTheEngine)
{
    struct Case { const char* name; float mode, time, division, xfade; double bpm; int loop, crossfade; };
    // A -1 request becomes 0.85 × 48000 = 40800. Lengths are held between 2400 (50 ms) and 384000
    // (8 s): a 1/32 at 300 BPM is 25 ms and rises to 2400, and 4 bars at 20 BPM are 48 s and fall
    // to 384000. A zero crossfade still gives 1024 samples; 30 ms gives 1440 and 500 ms gives
    // 24000.
    const Case cases[] = {
        { "default time", 0, 850, 13, 0, 120, 40800, 1024 },
        { "free 500 ms", 0, 500, 13, 0, 120, 24000, 1024 },
        { "free below the floor", 0, 50, 13, 0, 120, 2400, 1024 },
        { "free 8 s", 0, 8000, 13, 500, 120, 384000, 24000 },
        { "sync 1/4 at 120", 1, 850, 8, 0, 120, 24000, 1024 },
        { "sync 1/32 at 300: 25 ms up to 50 ms", 1, 850, 0, 0, 300, 2400, 1024 },
        { "sync 4 bars at 20: 48 s down to 8 s", 1, 850, 15, 0, 20, 384000, 1024 },
        { "crossfade 30 ms", 0, 850, 13, 30, 120, 40800, 1440 },
    };
    for (const auto& c : cases)
    {
        auto p = defaults();
        set (p, Param::advSampleMode, c.mode);
        set (p, Param::advSampleTime, c.time);
        set (p, Param::advSyncDiv, c.division);
        set (p, Param::advLoopXfade, c.xfade);
        const auto inputs = mapDirectInputs (p, playingAt (c.bpm, 0.0), 48000.0, 0);
        // A default parameter block, so only the direct inputs decide the lengths.
        Mapped m (EngineParameterBlock {}, inputs);
        EXPECT_EQ (m.state.loopSamples, c.loop) << c.name;
        EXPECT_EQ (m.state.crossfadeSamples, c.crossfade) << c.name;
    }
}

TEST (EngineMapping, TempoRateFollowsTheHostWithinItsBounds)
{
    struct Case { double bpm; bool known; float rate; };
    // The rate is bpm / 30 (120 → 4, 90 → 3), clamped to [0.5, 16]: 10 BPM would give 0.33 and 900
    // BPM would give 30. An unknown tempo gives 4, the value for 120 BPM.
    const Case cases[] = { { 120, true, 4 }, { 90, true, 3 }, { 200, false, 4 }, { 10, true, 0.5f }, { 900, true, 16 } };
    for (const auto& c : cases)
    {
        HostPosition h;
        h.bpm = c.bpm;
        h.tempoKnown = c.known;
        EXPECT_FLOAT_EQ (mapDirectInputs (defaults(), h, 48000.0, 0).tempoRate, c.rate) << c.bpm;
    }
}

// Every length derived from the host's tempo and time signature stays a sane
// integer however absurd the pair: a crawling tempo with a huge bar, or a
// racing one with a tiny bar.
TEST (EngineMapping, AbsurdTempoAndSignatureGiveBoundedLengths)
{
    struct Case { double bpm; int num, den; };
    // A numerator of 2147483647 over whole notes at barely above 1 BPM makes a bar billions of
    // beats long, while 10^6 BPM over a 2147483647 denominator makes one vanishingly short. Both
    // must land inside the loop bounds and saturatedCount.
    const Case cases[] = { { 1.0001, 2147483647, 1 }, { 1.0e6, 1, 2147483647 }, { 1.0001, 1000000, 1 } };
    for (const auto& c : cases)
    {
        auto p = defaults();
        set (p, Param::advSampleMode, 1);
        set (p, Param::advSyncDiv, 15);
        set (p, Param::advQuant, 2);
        set (p, Param::advEngine, 1);
        set (p, Param::advStakeoutTrig, 1);
        auto h = playingAt (c.bpm, 3.7, c.num, c.den);
        const auto in = mapDirectInputs (p, h, 48000.0, 0);
        SCOPED_TRACE (testing::Message() << c.bpm << " " << c.num << "/" << c.den);
        EXPECT_GE (in.requestedLoopSamples, 2400);
        EXPECT_LE (in.requestedLoopSamples, 384000);
        EXPECT_GE (in.beatLengthSamples, 0);
        EXPECT_LE (in.beatLengthSamples, saturatedCount);
        EXPECT_GE (in.quantiseCountdown, -1);
        EXPECT_LE (in.quantiseCountdown, saturatedCount);
        if (in.beatLengthSamples > 0)
        {
            EXPECT_GE (in.beatPosition, 0);
            EXPECT_LT (in.beatPosition, in.beatLengthSamples);
        }
    }
}

TEST (EngineMapping, EnvelopeTextureAndChaseCoefficients)
{
    struct Case { float value; float attackS, decayS, releaseS, crushLevels, chaseGap; };
    // At 0 the curves give a 2 ms attack, 10 ms decay and release, 32768 crush levels and a
    // 57600-sample (1.2 s) chase gap. At 100 they give 3 s, 3 s, 5 s, 64 levels and 12000 (0.25
    // s). The beat hold equals the decay time in samples: 480 at 0 and 144000 at 100.
    const Case cases[] = {
        { 0, 0.002f, 0.01f, 0.01f, 32768, 57600 },
        { 100, 3.0f, 3.0f, 5.0f, 64, 12000 },
    };
    for (const auto& c : cases)
    {
        EngineParameterBlock block;
        // Every control gets the same value, so the two cases pin both ends of every curve.
        block.attack = block.decay = block.release = block.texture = block.chase = c.value;
        block.sustain = c.value;
        Mapped m (block);
        EXPECT_NEAR (m.state.attackCoef, coefficientFor (c.attackS), 1e-6f) << c.value;
        EXPECT_NEAR (m.state.decayCoef, coefficientFor (c.decayS), 1e-6f) << c.value;
        EXPECT_NEAR (m.state.releaseCoef, coefficientFor (c.releaseS), 1e-6f) << c.value;
        EXPECT_FLOAT_EQ (m.state.sustainLevel, c.value / 100.0f);
        EXPECT_FLOAT_EQ (m.state.crushLevels, c.crushLevels);
        EXPECT_FLOAT_EQ (m.state.crushStep, 1.0f / c.crushLevels);
        EXPECT_NEAR (m.state.chaseMinGap, c.chaseGap, 1);
        EXPECT_NEAR (m.state.beatHoldSamples, c.decayS * 48000.0f, 1);
    }
}

// The three pitch behaviours end in the engine as a varispeed rate and a
// pitch-shifter ratio; the Stakeout engine's ratio follows the speed control.
TEST (EngineMapping, PitchBehavioursReachTheEngine)
{
    struct Case { const char* name; float speed, pitchMode, engine; float rate, ratio; };
    // Speed 75 means a varispeed rate of 2 and 25 means 0.5. Just Pitch puts the octave in the
    // shifter; Just Speed counters the rate with its inverse ratio. Under Stakeout the ratio
    // follows the speed knob (100 → 4) while the rate still follows the behaviour, which is why
    // Just Pitch leaves it at 1.
    const Case cases[] = {
        { "Speed + Pitch", 75, 0, 0, 2.0f, 1.0f },   // ratio untouched from its start
        { "Just Pitch", 75, 1, 0, 1.0f, 2.0f },
        { "Just Speed", 75, 2, 0, 2.0f, 0.5f },
        { "Just Speed down", 25, 2, 0, 0.5f, 2.0f },
        { "Stakeout", 25, 0, 1, 0.5f, 0.5f },
        { "Stakeout ignores the behaviour", 100, 1, 1, 1.0f, 4.0f },
    };
    for (const auto& c : cases)
    {
        auto p = defaults();
        set (p, Param::speed, c.speed);
        set (p, Param::advPitchMode, c.pitchMode);
        set (p, Param::advEngine, c.engine);
        // A default HostPosition is enough, since none of these cases depend on tempo.
        auto inputs = mapDirectInputs (p, HostPosition {}, 48000.0, 0);
        const auto mapped = mapParameterBlock (p, inputs);
        Mapped m (mapped.block, inputs);
        // Targets are read rather than current values, because the smoothed rate and ratio have
        // not moved yet right after updateEngineParameters.
        EXPECT_NEAR (m.state.speedRate.getTargetValue(), c.rate, 1e-5f) << c.name;
        EXPECT_NEAR (m.state.pitchShifter.getTargetRatio(), c.ratio, 1e-5f) << c.name;
    }
}
