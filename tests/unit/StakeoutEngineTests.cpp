// The Stakeout engine on its own state record (shaper, beat shapes, beat
// counter) and through the whole processor (speed, host-synchronised pump,
// every Stakeout control audible, the era macros' spectral direction).

#include "DspTestSignals.h"

#include "engine/EngineMapping.h"
#include "engine/FreezeCore.h"
#include "engine/StakeoutEngine.h"
#include "engine/StakeoutShaper.h"
#include "processor/VellumineProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace vlmn;

namespace
{
constexpr double stakeoutRate = 44100.0;

// An engine state prepared for Stakeout with a neutral path: no drift, no
// transposition, no texture, full mix. Settings come through the engine's own
// parameter update, as the render gives them.
struct StakeoutRig
{
    EngineState state;
    EngineParameterBlock block;

    explicit StakeoutRig (int trigger)
    {
        state.prepare (stakeoutRate);
        state.engine = 1;
        state.stakeoutTrigger = trigger;
        block.texture = 0.0f;
        block.drift = 0.0f;
        block.speed = 50.0f;
        block.mix = 100.0f;
        update();
    }

    void update() { updateEngineParameters (state, block); }

    // Runs x through the engine in chunks of `chunk` samples.
    std::vector<float> run (const std::vector<float>& x, int chunk = 256)
    {
        std::vector<float> left (x), right (x);
        for (size_t start = 0; start < x.size(); start += (size_t) chunk)
        {
            const int n = (int) std::min ((size_t) chunk, x.size() - start);
            processStakeout (state, left.data() + start, right.data() + start, n);
        }
        return left;
    }
};

// Quiet stretches and loud bursts with sharp onsets and slow tails.
std::vector<float> bursts (int n)
{
    std::vector<float> x ((size_t) n);
    test::WhiteNoise noise;
    for (int i = 0; i < n; ++i)
    {
        const int phase = i % 6000;
        const float envelope = phase < 2000 ? std::exp (-(float) phase / 700.0f) : 0.02f;
        x[(size_t) i] = envelope * (0.6f * std::sin (0.05f * (float) i) + 0.3f * noise.next());
    }
    return x;
}

bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}
} // namespace

// All four phase controls at 50 give every phase unity gain: the live signal
// passes bit for bit, armed or not, whatever "freeze" sharpens.
TEST (StakeoutEngine, ShaperAtFiftyIsBitTransparent)
{
    const auto input = bursts (30000);
    for (const float freeze : { 0.0f, 50.0f, 100.0f })
    {
        std::vector<float> outputs[2];
        for (const bool armed : { false, true })
        {
            StakeoutRig rig (0);
            rig.block.attack = rig.block.decay = rig.block.sustain = rig.block.release = 50.0f;
            rig.block.freeze = freeze;
            rig.update();
            rig.state.armed = armed;
            outputs[armed ? 1 : 0] = rig.run (input);
        }
        EXPECT_TRUE (bitIdentical (outputs[0], input)) << "arm off, freeze " << freeze;
        EXPECT_TRUE (bitIdentical (outputs[1], input)) << "arm on, freeze " << freeze;
    }
}

// Attack at 100 boosts onsets (up to four times) but never beyond 8; attack
// at 0 silences them.
TEST (StakeoutEngine, ShaperAttackControlShapesOnsets)
{
    const auto input = bursts (24000);
    double onsetRatio[2] {};
    int k = 0;
    for (const float attack : { 100.0f, 0.0f })
    {
        StakeoutRig rig (0);
        rig.block.attack = attack;
        rig.block.decay = rig.block.sustain = rig.block.release = 50.0f;
        rig.block.freeze = 0.0f;
        rig.update();
        rig.state.armed = true;
        const auto out = rig.run (input);

        double inPeak = 0.0, outPeak = 0.0;
        for (size_t i = 6000; i < 6200; ++i)  // the second burst's onset
        {
            inPeak = std::max (inPeak, (double) std::abs (input[i]));
            outPeak = std::max (outPeak, (double) std::abs (out[i]));
        }
        onsetRatio[k++] = outPeak / inPeak;

        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_LE (std::abs (out[i]), 8.0f * std::abs (input[i]) + 1.0e-4f) << "sample " << i;
    }
    EXPECT_GT (onsetRatio[0], 1.5) << "attack 100 boosts the onset";
    EXPECT_LT (onsetRatio[1], 0.5 * onsetRatio[0]) << "attack 0 takes the boost away";
}

// Switching the beat shape while no beat fires (no host tempo) must leave
// the gain at 1: the new shape starts from its own resting level, not from
// the old shape's (an untriggered accent of up to four times, or a drop-out).
TEST (StakeoutEngine, BeatShapeSwitchStartsFromRestingLevel)
{
    struct Case { int from, to; const char* name; };
    for (const auto& c : { Case { 0, 1, "Pump to Pulse" }, Case { 1, 0, "Pulse to Pump" } })
    {
        StakeoutRig rig (1);
        rig.block.sustain = 100.0f;  // the largest accent "Pulse" can give
        rig.update();
        rig.state.armed = true;
        rig.state.beatLengthSamples = 0;
        rig.state.beatShape = c.from;

        const std::vector<float> steady (4410, 0.25f);
        rig.run (steady);
        rig.state.beatShape = c.to;
        const auto out = rig.run (steady);

        float worst = 0.0f;
        for (const float y : out)
            worst = std::max (worst, std::abs (y / 0.25f - 1.0f));
        EXPECT_LT (worst, 1.0e-3f) << c.name;
    }
}

// Each channel keeps to its own side: the chorus read, the transposition,
// the texture and the mix work on one channel each, and the shaping gain
// multiplies it, so a silent channel stays exactly silent while the other
// sounds, whichever trigger shapes it and at any mix.
TEST (StakeoutEngine, EachChannelStaysOnItsOwnSide)
{
    struct Case { int trigger, shape; float mix; const char* name; };
    const Case cases[] = {
        { 0, 0, 100.0f, "Shaper, full mix" }, { 0, 0, 45.0f, "Shaper, mix 45" },
        { 1, 0, 100.0f, "Pump, full mix" },   { 1, 1, 70.0f, "Pulse, mix 70" },
    };
    const auto sound = bursts (12000);
    const std::vector<float> silent (sound.size(), 0.0f);
    for (const auto& c : cases)
        for (const int sounding : { 0, 1 })
        {
            SCOPED_TRACE (testing::Message() << c.name << (sounding == 0 ? ", left sounds" : ", right sounds"));
            StakeoutRig rig (c.trigger);
            rig.block.drift = 60.0f;
            rig.block.texture = 60.0f;
            rig.block.attack = 90.0f;
            rig.block.sustain = 100.0f;
            rig.block.mix = c.mix;
            rig.update();
            rig.state.armed = true;
            rig.state.beatShape = c.shape;
            rig.state.beatLengthSamples = 2205;
            rig.state.speedSemitones = 5.0f;
            rig.state.pitchShifter.setTargetRatio (1.3f);

            std::vector<float> channels[2] = { sounding == 0 ? sound : silent, sounding == 1 ? sound : silent };
            for (size_t start = 0; start < sound.size(); start += 256)
            {
                const int n = (int) std::min ((size_t) 256, sound.size() - start);
                processStakeout (rig.state, channels[0].data() + start, channels[1].data() + start, n);
            }

            const auto& quiet = channels[1 - sounding];
            EXPECT_EQ (std::count (quiet.begin(), quiet.end(), 0.0f), (long) quiet.size());
            EXPECT_GT (test::rms (channels[sounding], 0, channels[sounding].size()), 0.01);
        }
}

// The beat counter must restart when it reaches the division length, also
// when the division shrinks below where the counter stands (host stopped, so
// nothing realigns it).
TEST (StakeoutEngine, BeatCounterRestartsWhenTheDivisionShrinks)
{
    StakeoutRig rig (1);
    rig.state.armed = true;
    rig.state.beatShape = 0;
    rig.state.beatPosition = -1;
    rig.state.beatLengthSamples = 1000;

    std::vector<int> beats;
    float sample[1];
    for (int i = 0; i < 3000; ++i)
    {
        if (i == 900)
            rig.state.beatLengthSamples = 500;
        sample[0] = 0.25f;
        float right = 0.25f;
        processStakeout (rig.state, sample, &right, 1);
        if (rig.state.beatCounter == 0)  // restarted on this sample
            beats.push_back (i);
    }

    ASSERT_GE (beats.size(), 3u);
    EXPECT_EQ (beats[0], 900) << "restarts at once when the counter is past the new length";
    EXPECT_EQ (beats[1] - beats[0], 500);
    EXPECT_EQ (beats[2] - beats[1], 500);
}

// The "Breathe" walk and the glide between the drift styles advance as in the
// freeze engine: linear steps of 0.0004 and 0.0005 a sample, not one-pole
// steps with those coefficients (which fall well short of their targets in
// the same time).
TEST (StakeoutEngine, BreatheWalkAndStyleGlideStepLinearly)
{
    StakeoutRig rig (0);
    ASSERT_EQ (rig.state.breatheMix, 0.0f);
    rig.state.driftStyle = 1;  // "Breathe", chosen after preparation

    // The first sample draws the walk's first target from the Breathe seed.
    std::uint32_t seed = rig.state.breatheSeed;
    const float target = nextRandom (seed);

    constexpr int n = 1000;
    rig.run (std::vector<float> ((size_t) n, 0.1f));

    EXPECT_NEAR (rig.state.breatheMix, n * 0.0005f, 1.0e-4f);
    const float walked = std::copysign (std::min (std::abs (target), n * 0.0004f), target);
    EXPECT_NEAR (rig.state.breatheWalk, walked, 1.0e-4f) << "target " << target;

    // Both glides stop exactly on their targets.
    rig.run (std::vector<float> ((size_t) 4000, 0.1f));
    EXPECT_EQ (rig.state.breatheMix, 1.0f);
    EXPECT_EQ (rig.state.breatheWalk, target);
}

// "Just Speed" asks the shifter for one ratio and this engine for another;
// the engine's must be the only target of the chunk, or every chunk restarts
// the 40 ms glide and the pitch is never reached. At speed 75 the ratio
// lands on exactly 2 once the glide has run.
TEST (StakeoutEngine, JustSpeedReachesItsRatioInOneGlide)
{
    StakeoutRig rig (0);
    rig.state.pitchActive = true;  // "Just Speed" at speed 75, as the render stores it
    rig.state.pitchSemitones = -12.0f;
    rig.state.speedSemitones = 12.0f;

    constexpr int chunk = 256;
    const int glide = (int) (0.04 * stakeoutRate);
    const std::vector<float> quiet ((size_t) chunk, 0.1f);
    for (int done = 0; done <= glide + chunk; done += chunk)
    {
        rig.update();
        rig.run (quiet, chunk);
    }
    EXPECT_EQ (rig.state.pitchShifter.getRatio(), 2.0f);
}

// The chorus reads the eight-second input ring: its read position must keep
// its fraction near the top of the ring as well as near the bottom. The same
// input and drift give the same output wherever the write position stands.
TEST (StakeoutEngine, ChorusReadIsExactAnywhereInTheRing)
{
    const auto x = test::sine (8000.0, stakeoutRate, 8192);
    std::vector<float> outputs[2];
    for (int k = 0; k < 2; ++k)
    {
        StakeoutRig rig (0);
        rig.block.drift = 60.0f;
        rig.update();
        rig.state.driftSmoothed = rig.state.drift;
        rig.state.ringWritePos = k == 0 ? 0 : rig.state.ringLength - 3000;
        outputs[k] = rig.run (x);
    }

    std::vector<float> difference (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        difference[i] = outputs[1][i] - outputs[0][i];
    const size_t from = 3000;
    EXPECT_LT (test::rms (difference, from, x.size()), 1.0e-5 * test::rms (outputs[0], from, x.size()));
}

// The engine works a chunk in passes (the drift delays a pass ahead, the
// input ring written ahead of the chorus reads where no read reaches past its
// own sample): cut into any chunk sizes, down to single samples, the output
// stays the same bit for bit. The drifts cover a chorus delay that keeps
// crossing one sample (reads of the next sample's slot) and a wide one.
TEST (StakeoutEngine, OutputDoesNotDependOnTheChunkSize)
{
    const auto left = bursts (6000);
    auto right = test::sine (330.0, stakeoutRate, (int) left.size());
    for (size_t i = 0; i < right.size(); ++i)
        right[i] = 0.5f * right[i] + 0.5f * left[(i + 17) % left.size()];

    const int chunks[] = { 1, 37, 200 };  // single samples, part of a pass, several passes
    for (const float drift : { 0.05f, 60.0f })
    {
        std::vector<float> outputs[3][2];
        int k = 0;
        for (const int chunk : chunks)
        {
            StakeoutRig rig (0);
            rig.block.drift = drift;
            rig.block.texture = 60.0f;
            rig.block.freeze = 80.0f;
            rig.block.attack = 90.0f;
            rig.update();
            rig.state.armed = true;
            rig.state.speedSemitones = 5.0f;
            rig.state.pitchShifter.setTargetRatio (1.3f);

            auto& [l, r] = outputs[k++];
            l = left;
            r = right;
            for (size_t start = 0; start < l.size(); start += (size_t) chunk)
                processStakeout (rig.state, l.data() + start, r.data() + start,
                                 (int) std::min ((size_t) chunk, l.size() - start));
        }
        for (const int c : { 1, 2 })
        {
            EXPECT_TRUE (bitIdentical (outputs[0][0], outputs[c][0])) << "left, drift " << drift << ", chunks of " << chunks[c];
            EXPECT_TRUE (bitIdentical (outputs[0][1], outputs[c][1])) << "right, drift " << drift << ", chunks of " << chunks[c];
        }
        EXPECT_FALSE (bitIdentical (outputs[0][0], left)) << "the path is not neutral, drift " << drift;
    }
}

namespace
{
// The shaper's gain for one sample in its plain form: one envelope, one phase
// and one weight at a time.
float plainShaperGain (EngineState& s, float mid)
{
    s.shaperPeak = onePole (s.shaperPeak, mid, mid > s.shaperPeak ? s.shaperPeakAttackCoef : s.shaperPeakReleaseCoef);
    for (size_t k = 0; k < 4; ++k)
        s.shaperEnv[k] = onePole (s.shaperEnv[k], s.shaperPeak, s.shaperEnvCoefs[k]);

    const auto& env = s.shaperEnv;
    float phase[4] = { std::max (env[0] - env[1], 0.0f), std::max (env[1] - env[2], 0.0f),
                       std::max (env[2] - env[3], 0.0f), std::max (env[3] - env[0], 0.0f) };
    if (s.freezeAmount > 0.02f)
    {
        const float exponent = 1.0f + 2.0f * s.freezeAmount;
        for (auto& p : phase)
            if (p > 0.0f)
                p = exponent == 2.0f ? p * p : std::pow (p, exponent);
    }

    float weighted = 0.0f;
    float total = 0.0f;
    for (size_t k = 0; k < 4; ++k)
    {
        const float w = 2.0f * s.shaperWeights[k];
        weighted += w * w * phase[k];
        total += phase[k];
    }
    return std::min (8.0f, (weighted + 1.0e-6f) / (total + 1.0e-6f));
}

// Bit for bit, except that any two NaNs are the same: a NaN's sign and
// payload follow the operand order the compiler picks for the plain form,
// which changes with the optimisation level.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
}
} // namespace

// The shaper runs its four envelopes side by side in one register: for every
// freeze (no sharpening, the square at 50, the library's powers elsewhere)
// and phase weighting its gains and its state are the plain form's bit for
// bit, also through silence, denormal levels, huge levels, an infinity and a
// NaN (which must stay where the plain form keeps it).
TEST (StakeoutEngine, ShaperMatchesItsPlainFormBitForBit)
{
    auto mids = bursts (12000);
    for (auto& m : mids)
        m = std::abs (m);
    mids.insert (mids.end(), 3000, 0.0f);
    mids.insert (mids.end(), 500, 1.0e-39f);
    mids.insert (mids.end(), 500, 3.0e30f);
    mids.insert (mids.end(), 200, 0.5f);
    mids.push_back (std::numeric_limits<float>::infinity());
    mids.insert (mids.end(), 200, 0.5f);
    mids.push_back (std::numeric_limits<float>::quiet_NaN());
    mids.insert (mids.end(), 200, 0.5f);

    struct Weights { float attack, decay, sustain, release; };
    for (const float freeze : { 0.0f, 2.0f, 3.0f, 50.0f, 63.0f, 100.0f })
        for (const auto& w : { Weights { 15, 40, 70, 45 }, Weights { 100, 0, 100, 0 }, Weights { 50, 50, 50, 50 } })
        {
            StakeoutRig rig (0);
            rig.block.freeze = freeze;
            rig.block.attack = w.attack;
            rig.block.decay = w.decay;
            rig.block.sustain = w.sustain;
            rig.block.release = w.release;
            rig.update();
            EngineState& lanes = rig.state;
            StakeoutRig plainRig (0);
            plainRig.block = rig.block;
            plainRig.update();
            EngineState& plain = plainRig.state;

            for (size_t start = 0; start < mids.size(); start += 64)
            {
                ShaperPass pass (lanes);
                for (size_t i = start; i < std::min (start + 64, mids.size()); ++i)
                {
                    const float expected = plainShaperGain (plain, mids[i]);
                    const float got = pass.gainFor (mids[i]);
                    ASSERT_TRUE (sameBits (got, expected))
                        << "freeze " << freeze << ", attack " << w.attack << ", sample " << i << ": " << got << " against " << expected;
                }
                pass.storeTo (lanes);
                for (size_t k = 0; k < 4; ++k)
                    ASSERT_TRUE (sameBits (lanes.shaperEnv[k], plain.shaperEnv[k])) << "envelope " << k << ", freeze " << freeze;
                ASSERT_TRUE (sameBits (lanes.shaperPeak, plain.shaperPeak)) << "freeze " << freeze;
            }
        }
}

//==============================================================================
// Through the whole processor.
namespace
{
// A host transport at a fixed tempo whose position the test moves on.
struct SteadyPlayHead final : juce::AudioPlayHead
{
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
};

class StakeoutProcessor : public testing::Test
{
protected:
    void SetUp() override
    {
        processor.setPlayHead (&playHead);
        // Only the wet path is heard; Stakeout with a neutral path and no
        // shaping passes the input on to the era stage unchanged.
        set ("adv_engine", 1);
        set ("mix", 100);
        set ("mac_blend", 100);
        processor.prepareToPlay (stakeoutRate, block);
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    void set (const char* id, float value)
    {
        ASSERT_TRUE (test::setParameter (processor.parameters, id, value)) << id;
    }

    // Renders x (mono, fed to both channels) in host blocks; returns the left output.
    std::vector<float> render (const std::vector<float>& x)
    {
        std::vector<float> out (x.size());
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (size_t start = 0; start < x.size(); start += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, x.size() - start);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                std::copy (x.begin() + (long) start, x.begin() + (long) start + n, view.getWritePointer (ch));
            playHead.ppq = (double) start / stakeoutRate * playHead.bpm / 60.0;
            processor.processBlock (view, midi);
            std::copy (view.getReadPointer (0), view.getReadPointer (0) + n, out.begin() + (long) start);
        }
        return out;
    }

    static constexpr int block = 512;
    VellumineProcessor processor;
    SteadyPlayHead playHead;
};
} // namespace

// Speed 75 is +12 semitones: a sine comes out an octave up.
TEST_F (StakeoutProcessor, SpeedSeventyFiveDoublesTheFrequency)
{
    set ("speed", 75);
    const auto out = render (test::sine (441.0, stakeoutRate, (int) stakeoutRate));
    const size_t from = (size_t) (0.4 * stakeoutRate), to = out.size();

    EXPECT_NEAR (test::zeroCrossingFrequency (out, from, to, stakeoutRate), 882.0, 882.0 * 0.01);
    EXPECT_GT (test::amplitudeAt (out, from, to, 882.0, stakeoutRate), 10.0 * test::amplitudeAt (out, from, to, 441.0, stakeoutRate));
}

// "Pump" on "1/4" at 120 BPM ducks once per beat: every 22050 samples at
// 44.1 kHz, on the host's grid.
TEST_F (StakeoutProcessor, PumpDipsOnceEveryBeatOfTheHost)
{
    set ("adv_stakeout_trig", 1);
    set ("adv_stakeout_beat", 0);
    set ("adv_sync_div", 8);  // "1/4"
    set ("attack", 0);
    set ("decay", 0);
    set ("sustain", 0);
    set ("release", 0);
    set ("arm", 1);

    // A 50-sample period divides the beat, so every beat sees the same wave.
    const int n = (int) (3.2 * stakeoutRate);
    const auto out = render (test::sine (stakeoutRate / 50.0, stakeoutRate, n));

    std::vector<int> onsets;
    bool up = false;  // a dip counts once the level has recovered from the last one
    for (int i = 50; i < n; ++i)
    {
        float envelope = 0.0f;
        for (int k = i - 50; k < i; ++k)
            envelope = std::max (envelope, std::abs (out[(size_t) k]));
        if (up && envelope < 0.2f)
        {
            onsets.push_back (i);
            up = false;
        }
        up = up || envelope > 0.35f;
    }

    // Beats at 0, 22050, 44100, ... : seven in 3.2 s; the first is at the start.
    ASSERT_EQ (onsets.size(), 6u) << "dips after the first one";
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR (onsets[k] - onsets[k - 1], 22050, 1) << "dip " << k;
    EXPECT_NEAR (onsets[0] % 22050, onsets[1] % 22050, 1);
    EXPECT_LT (onsets[0] % 22050, 200) << "the dip follows the host's beat";
}

// Every Stakeout control changes what is heard once it leaves its neutral
// value (through the whole render).
TEST_F (StakeoutProcessor, EveryStakeoutControlIsAudible)
{
    const auto input = bursts ((int) (0.6 * stakeoutRate));

    // Each control against the same setup without it; "mix" needs a change
    // of the signal to blend.
    struct Case { const char* id; float value; const char* with; float withValue; };
    const Case cases[] = {
        { "drift", 100, nullptr, 0 }, { "texture", 100, nullptr, 0 }, { "speed", 40, nullptr, 0 },
        { "mix", 40, "texture", 100 }, { "arm", 1, nullptr, 0 },  // arm: default phase weights 15, 40, 70, 45
        { "attack", 90, "arm", 1 }, { "release", 0, "arm", 1 }, { "freeze", 100, "arm", 1 },
    };
    for (const auto& c : cases)
    {
        if (c.with != nullptr)
            set (c.with, c.withValue);
        processor.prepareToPlay (stakeoutRate, block);
        const auto neutral = render (input);

        auto* p = processor.parameters.getParameter (c.id);
        const float before = p->getValue();
        set (c.id, c.value);
        processor.prepareToPlay (stakeoutRate, block);
        const auto out = render (input);
        p->setValueNotifyingHost (before);
        if (c.with != nullptr)
            set (c.with, 0);

        double difference = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            difference = std::max (difference, (double) std::abs (out[i] - neutral[i]));
        EXPECT_GT (difference, 0.02) << c.id << " = " << c.value;
    }
}

// Focus up brightens and focus down darkens; damage adds harmonics. Through
// the whole processor, with the engine passing the input through.
TEST_F (StakeoutProcessor, FocusAndDamageMoveTheSpectrumTheirWay)
{
    const int n = (int) (0.5 * stakeoutRate);
    std::vector<float> twoTone ((size_t) n);
    const auto low = test::sine (300.0, stakeoutRate, n, 0.3f);
    const auto high = test::sine (7000.0, stakeoutRate, n, 0.1f);
    for (size_t i = 0; i < twoTone.size(); ++i)
        twoTone[i] = low[i] + high[i];

    const size_t from = (size_t) (0.2 * stakeoutRate), to = (size_t) n;
    auto brightness = [&] (float focus)
    {
        set ("mac_focus", focus);
        processor.prepareToPlay (stakeoutRate, block);
        const auto out = render (twoTone);
        return test::amplitudeAt (out, from, to, 7000.0, stakeoutRate) / test::amplitudeAt (out, from, to, 300.0, stakeoutRate);
    };
    const double dark = brightness (0), centre = brightness (50), bright = brightness (100);
    EXPECT_LT (dark, 0.8 * centre);
    EXPECT_GT (bright, 1.2 * centre);
    set ("mac_focus", 50);

    // Damage adds harmonics: the third against the fundamental.
    const auto sine = test::sine (441.0, stakeoutRate, n, 0.4f);
    auto thirdHarmonic = [&] (float damage)
    {
        set ("mac_damage", damage);
        processor.prepareToPlay (stakeoutRate, block);
        const auto out = render (sine);
        return test::amplitudeAt (out, from, to, 3.0 * 441.0, stakeoutRate) / test::amplitudeAt (out, from, to, 441.0, stakeoutRate);
    };
    for (const int era : { 0, 1 })  // "VLMN Custom": damage module; "KV (HQ)": era drive
    {
        set ("mac_era", (float) era);
        const double clean = thirdHarmonic (0), damaged = thirdHarmonic (100);
        EXPECT_GT (damaged, 2.5 * clean) << "era " << era;
        EXPECT_GT (damaged, 0.01) << "era " << era;
    }
}
