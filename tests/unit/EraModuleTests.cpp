#include "DspTestSignals.h"

#include "engine/EraModules.h"
#include "engine/EraStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
struct Stereo
{
    std::vector<float> left, right;

    Stereo (std::vector<float> l, std::vector<float> r) : left (std::move (l)), right (std::move (r)) {}
    explicit Stereo (const std::vector<float>& mono) : left (mono), right (mono) {}

    int size() const { return (int) left.size(); }
};

template <typename Module>
void processInBlocks (Module& module, Stereo& s, int block = 512)
{
    for (int start = 0; start < s.size(); start += block)
        module.process (s.left.data() + start, s.right.data() + start, std::min (block, s.size() - start));
}

// A module used, prepared again at another rate and given the same setting
// renders as a freshly prepared one given it: a setter that skips a setting
// that did not move must still apply it after a preparation.
template <typename Module, typename Set, typename CompareSettings>
void expectPreparedAgainRendersAsFresh (Set set, CompareSettings compareSettings)
{
    Module reused;
    reused.prepare (44100, 512);
    set (reused);
    Stereo warm (sine (440, 44100, 4096));
    processInBlocks (reused, warm);

    reused.prepare (96000, 512);
    set (reused);
    Module fresh;
    fresh.prepare (96000, 512);
    set (fresh);

    compareSettings (reused, fresh);
    Stereo a (sine (440, 96000, 4096)), b = a;
    processInBlocks (reused, a);
    processInBlocks (fresh, b);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

// Two pairs that run together, and the same two that run plainly beside
// them: the first at the era stage's fixed cutoffs, the second at its own.
struct PairsTogetherAndPlain
{
    ToneFilterPair first, second, plainFirst, plainSecond;

    PairsTogetherAndPlain (double fs, float secondLowPass, float secondHighPass)
    {
        for (auto* pair : { &first, &second, &plainFirst, &plainSecond })
            pair->prepare (fs, 512);
        for (auto* pair : { &first, &plainFirst })
        {
            pair->setLowPassCutoff (20000.0f);
            pair->setHighPassCutoff (20.0f);
        }
        for (auto* pair : { &second, &plainSecond })
        {
            pair->setLowPassCutoff (secondLowPass);
            pair->setHighPassCutoff (secondHighPass);
        }
    }
};

float responseOfPair (ToneFilterPair& pair, double frequency, double fs)
{
    auto x = sine (frequency, fs, (int) fs / 2);
    for (auto& v : x)
        v = pair.process (v);
    return (float) amplitudeAt (x, x.size() / 2, x.size(), frequency, fs) / 0.5f;
}
} // namespace

//==============================================================================
TEST (ToneFilterPair, MaximumCutoffAtCommonRates)
{
    const std::pair<double, float> cases[] = { { 44100, 21609 }, { 48000, 23520 }, { 16000, 7840 } };
    for (auto [fs, expected] : cases)
    {
        ToneFilterPair pair;
        EXPECT_FLOAT_EQ (pair.getMaxCutoff(), 20000.0f);
        pair.prepare (fs, 512);
        EXPECT_FLOAT_EQ (pair.getMaxCutoff(), expected) << fs;
        EXPECT_EQ (pair.getLowPassCutoff(), -1.0f);
        EXPECT_EQ (pair.getHighPassCutoff(), -1.0f);
    }
}

TEST (ToneFilterPair, CutoffsAreClampedToTheirRangesAndBelowNyquist)
{
    struct Case { double fs; float lowIn, lowOut, highIn, highOut; };
    const Case cases[] = {
        { 44100, 30000, 20000, 4, 10 },
        { 44100, 5, 20, 9000, 5000 },
        { 48000, 12000, 12000, 90, 90 },
        { 16000, 20000, 7840, 20, 20 },
        { 8000, 20000, 3920, 5000, 3920 },
        { 44100, std::nanf (""), 20, std::nanf (""), 10 },
    };
    for (const auto& c : cases)
    {
        ToneFilterPair pair;
        pair.prepare (c.fs, 256);
        pair.setLowPassCutoff (c.lowIn);
        pair.setHighPassCutoff (c.highIn);
        EXPECT_FLOAT_EQ (pair.getLowPassCutoff(), c.lowOut) << c.fs << " " << c.lowIn;
        EXPECT_FLOAT_EQ (pair.getHighPassCutoff(), c.highOut) << c.fs << " " << c.highIn;
    }
}

TEST (ToneFilterPair, LowPassThenHighPassShapeTheBand)
{
    ToneFilterPair pair;
    pair.prepare (48000, 512);
    pair.setHighPassCutoff (200);
    pair.setLowPassCutoff (2000);

    EXPECT_NEAR (responseOfPair (pair, 700, 48000), 1.0f, 0.15f);
    EXPECT_LT (responseOfPair (pair, 12000, 48000), 0.05f);
    EXPECT_LT (responseOfPair (pair, 25, 48000), 0.05f);
}

TEST (ToneFilterPair, ANonFiniteSampleIsSilencedAndForgotten)
{
    ToneFilterPair pair;
    pair.prepare (44100, 512);
    pair.setHighPassCutoff (20);
    pair.setLowPassCutoff (20000);

    for (int i = 0; i < 100; ++i)
        pair.process (0.3f);
    EXPECT_EQ (pair.process (std::nanf ("")), 0.0f);
    EXPECT_EQ (pair.process (std::numeric_limits<float>::infinity()), 0.0f);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE (std::isfinite (pair.process (0.3f)));
}

// Both channels at once give, lane by lane, what the framework's own
// state-variable filters give on each channel alone, bit for bit, also across
// cutoff changes, a non-finite sample on one channel, and blocks of any
// length (the states carry from one block to the next).
TEST (ToneFilterPair, BothChannelsAtOnceMatchTheFrameworkFiltersBitForBit)
{
    struct Reference
    {
        juce::dsp::StateVariableTPTFilter<float> lowPass, highPass;

        explicit Reference (double fs)
        {
            for (auto* f : { &lowPass, &highPass })
            {
                f->prepare ({ fs, 512, 1 });
                f->setResonance (0.65f);
            }
            lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
            highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        }

        float process (float x)
        {
            const float y = highPass.processSample (0, lowPass.processSample (0, x));
            if (std::isfinite (y))
                return y;
            lowPass.reset();
            highPass.reset();
            return 0.0f;
        }
    };

    struct Case { double fs; int block; };
    const Case cases[] = { { 44100.0, 700 }, { 48000.0, 512 }, { 96000.0, 64 }, { 48000.0, 1 }, { 44100.0, 37 } };
    for (const auto [fs, block] : cases)
    {
        ToneFilterPair pair;
        pair.prepare (fs, 512);
        Reference left (fs), right (fs);

        juce::Random random (3);
        const std::pair<float, float> cutoffs[] = { { 20000.0f, 20.0f }, { 1800.0f, 240.0f }, { 9000.0f, 4000.0f } };
        for (const auto& [low, high] : cutoffs)
        {
            pair.setLowPassCutoff (low);
            pair.setHighPassCutoff (high);
            for (auto* f : { &left, &right })
            {
                f->lowPass.setCutoffFrequency (pair.getLowPassCutoff());
                f->highPass.setCutoffFrequency (pair.getHighPassCutoff());
            }

            std::vector<float> l (700), r (700);
            for (size_t i = 0; i < l.size(); ++i)
            {
                l[i] = random.nextFloat() * 2.0f - 1.0f;
                r[i] = 0.5f * std::sin (0.03f * (float) i);
            }
            r[100] = std::numeric_limits<float>::quiet_NaN();
            l[300] = std::numeric_limits<float>::infinity();

            auto outL = l, outR = r;
            for (size_t start = 0; start < l.size(); start += (size_t) block)
                pair.process (outL.data() + start, outR.data() + start, std::min (block, (int) (l.size() - start)));
            for (size_t i = 0; i < l.size(); ++i)
            {
                const float wantL = left.process (l[i]);
                const float wantR = right.process (r[i]);
                ASSERT_EQ (std::memcmp (&outL[i], &wantL, sizeof (float)), 0) << fs << "/" << block << " left " << i << ": " << outL[i] << " vs " << wantL;
                ASSERT_EQ (std::memcmp (&outR[i], &wantR, sizeof (float)), 0) << fs << "/" << block << " right " << i << ": " << outR[i] << " vs " << wantR;
            }
        }
    }
}

// A pair run on through a second pair in one loop gives, on both outputs,
// what the pair alone, the scaling and the second pair alone give, bit for
// bit: across blocks of any length, and with non-finite samples reaching
// either pair (a huge gain overflows only the second one's input).
TEST (ToneFilterPair, ChainedThroughASecondPairMatchesThePlainFormBitForBit)
{
    const int blocks[] = { 1, 2, 37, 512 };
    for (const int block : blocks)
    {
        PairsTogetherAndPlain pairs (48000.0, 3000.0f, 120.0f);
        auto& [first, second, plainFirst, plainSecond] = pairs;

        juce::Random random (5);
        constexpr size_t length = 1200;
        std::vector<float> l (length), r (length), gains (length);
        for (size_t i = 0; i < length; ++i)
        {
            l[i] = random.nextFloat() * 2.0f - 1.0f;
            r[i] = 0.7f * std::sin (0.02f * (float) i);
            gains[i] = 0.5f + 0.001f * (float) i;
        }
        const float inf = std::numeric_limits<float>::infinity();
        l[0] = std::numeric_limits<float>::quiet_NaN();  // the first sample of a block
        r[36] = inf;                                     // the last of a 37-sample block
        l[511] = -inf;
        r[512] = std::numeric_limits<float>::quiet_NaN();
        l[700] = r[700] = inf;
        gains[900] = 3.0e38f;                            // the second pair's input overflows
        gains[1199] = -3.0e38f;

        auto outL = l, outR = r;
        std::vector<float> chainedL (length), chainedR (length);
        for (size_t start = 0; start < length; start += (size_t) block)
            first.processThrough (second, outL.data() + start, outR.data() + start, gains.data() + start,
                                  chainedL.data() + start, chainedR.data() + start,
                                  std::min (block, (int) (length - start)));

        auto wantL = l, wantR = r;
        plainFirst.process (wantL.data(), wantR.data(), (int) length);
        std::vector<float> wantChainedL (length), wantChainedR (length);
        for (size_t i = 0; i < length; ++i)
        {
            wantChainedL[i] = gains[i] * wantL[i];
            wantChainedR[i] = gains[i] * wantR[i];
        }
        plainSecond.process (wantChainedL.data(), wantChainedR.data(), (int) length);

        const std::pair<const std::vector<float>*, const std::vector<float>*> outputs[] = {
            { &outL, &wantL }, { &outR, &wantR }, { &chainedL, &wantChainedL }, { &chainedR, &wantChainedR }
        };
        for (const auto& [got, want] : outputs)
            ASSERT_EQ (std::memcmp (got->data(), want->data(), sizeof (float) * length), 0) << "block " << block;
        for (size_t i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (chainedL[i]) && std::isfinite (chainedR[i])) << i;
    }
}

// Two independent stretches through two pairs in one loop give what each
// pair gives on its own, bit for bit: the first stretch longer, shorter or
// as long as the second, empty, over several calls (the states carry), with
// non-finite samples reaching either pair.
TEST (ToneFilterPair, AlongsideASecondPairMatchesThePlainFormBitForBit)
{
    PairsTogetherAndPlain pairs (44100.0, 5000.0f, 90.0f);
    auto& [first, second, plainFirst, plainSecond] = pairs;

    juce::Random random (9);
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<int, int> lengths[] = { { 64, 64 }, { 64, 40 }, { 17, 64 }, { 0, 30 }, { 25, 0 }, { 64, 64 } };
    for (const auto& [n, m] : lengths)
    {
        std::vector<float> l ((size_t) n), r ((size_t) n), sl ((size_t) m), sr ((size_t) m), gains ((size_t) m);
        for (auto* v : { &l, &r, &sl, &sr })
            for (auto& x : *v)
                x = random.nextFloat() * 2.0f - 1.0f;
        for (auto& g : gains)
            g = 0.3f + random.nextFloat();
        if (n > 5)
        {
            l[3] = std::numeric_limits<float>::quiet_NaN();
            r[(size_t) n - 1] = inf;
        }
        if (m > 9)
        {
            sr[0] = -inf;
            gains[9] = 3.0e38f;  // only the second pair's input overflows
        }

        auto outL = l, outR = r;
        std::vector<float> secondL ((size_t) m), secondR ((size_t) m);
        first.processAlongside (outL.data(), outR.data(), n, second,
                                { sl.data(), sr.data(), gains.data(), secondL.data(), secondR.data(), m });

        auto wantL = l, wantR = r;
        plainFirst.process (wantL.data(), wantR.data(), n);
        std::vector<float> wantSecondL ((size_t) m), wantSecondR ((size_t) m);
        for (size_t i = 0; i < (size_t) m; ++i)
        {
            wantSecondL[i] = gains[i] * sl[i];
            wantSecondR[i] = gains[i] * sr[i];
        }
        plainSecond.process (wantSecondL.data(), wantSecondR.data(), m);

        // An empty stretch has no data to compare (and memcmp takes no null).
        const auto sameSamples = [] (const std::vector<float>& a, const std::vector<float>& b, int count)
        {
            return count == 0 || std::memcmp (a.data(), b.data(), sizeof (float) * (size_t) count) == 0;
        };
        EXPECT_TRUE (sameSamples (outL, wantL, n)) << n << "/" << m;
        EXPECT_TRUE (sameSamples (outR, wantR, n)) << n << "/" << m;
        EXPECT_TRUE (sameSamples (secondL, wantSecondL, m)) << n << "/" << m;
        EXPECT_TRUE (sameSamples (secondR, wantSecondR, m)) << n << "/" << m;
    }
}

//==============================================================================
TEST (DamageModule, ZeroAmountIsIdentity)
{
    DamageModule damage;
    damage.prepare (44100, 512);
    damage.setAmount (0.0f);

    Stereo s (sine (440, 44100, 4096), sine (660, 44100, 4096));
    const Stereo original = s;
    processInBlocks (damage, s);
    EXPECT_EQ (s.left, original.left);
    EXPECT_EQ (s.right, original.right);

    // Back to zero after use: identity once the 30 ms mix ramp has settled.
    damage.setAmount (1.0f);
    processInBlocks (damage, s);
    damage.setAmount (0.0f);
    Stereo settle (sine (440, 44100, 2048));
    processInBlocks (damage, settle);
    Stereo after (sine (440, 44100, 1024));
    const Stereo afterOriginal = after;
    processInBlocks (damage, after);
    EXPECT_EQ (after.left, afterOriginal.left);
}

TEST (DamageModule, SettingsFollowTheAmount)
{
    DamageModule damage;
    damage.prepare (44100, 512);

    struct Case { float amount, drive, asym, crush, levels, squash, fold, gain, lowPassHz; };
    const Case cases[] = {
        { 1.0f, 3.6f, 0.42f, 0.99f, 64, 0.5f, 0.432f, 1.22f, 6500 },
        { 0.4f, 2.04f, 0.168f, 0.0f, 32768, 0.2f, 0.0f, 1.088f, 20000 * std::pow (0.325f, 0.4f) },
        { 0.0f, 1.0f, 0.0f, 0.0f, 32768, 0.0f, 0.0f, 1.0f, 20000 },
        { 2.0f, 3.6f, 0.42f, 0.99f, 64, 0.5f, 0.432f, 1.22f, 6500 }, // clamped to 1
    };
    for (const auto& c : cases)
    {
        damage.setAmount (c.amount);
        EXPECT_NEAR (damage.getDrive(), c.drive, 1e-5f) << c.amount;
        EXPECT_NEAR (damage.getAsymmetry(), c.asym, 1e-5f) << c.amount;
        EXPECT_NEAR (damage.getCrushAmount(), c.crush, 1e-5f) << c.amount;
        EXPECT_EQ (damage.getCrushLevels(), c.levels) << c.amount;
        EXPECT_NEAR (damage.getSquashAmount(), c.squash, 1e-5f) << c.amount;
        EXPECT_NEAR (damage.getFoldAmount(), c.fold, 1e-5f) << c.amount;
        EXPECT_NEAR (damage.getOutputGainTarget(), c.gain, 1e-5f) << c.amount;
        EXPECT_NEAR (damage.getInputLowPassCoefficient(), onePoleCoefficient (c.lowPassHz, 44100), 1e-4f) << c.amount;
    }
}

// The curves are worked out again only when the amount moves: a new
// preparation (another rate, ramps started over) must still take the same
// amount in full, and the module must then render as a fresh one does.
TEST (DamageModule, SameAmountAfterANewPreparationAppliesAgain)
{
    expectPreparedAgainRendersAsFresh<DamageModule> ([] (DamageModule& m) { m.setAmount (0.7f); },
                                                     [] (const DamageModule& reused, const DamageModule& fresh)
    {
        EXPECT_EQ (reused.getInputLowPassCoefficient(), fresh.getInputLowPassCoefficient());
    });
}

// The module works through a chunk in passes of several samples, the
// passes of one stage overlapping those of the next. Whatever the chunk
// length, it must come out bit for bit as it does one sample at a time,
// while the amount glides and at amounts that leave out the crush and fold.
TEST (DamageModule, ChunksOfAnyLengthMatchOneSampleAtATimeBitForBit)
{
    const double fs = 48000.0;
    WhiteNoise source { 9u, 0.8f };
    std::vector<float> noisy (12000);
    for (auto& v : noisy)
        v = source.next();
    const Stereo input (noisy, sine (300, fs, 12000, 0.9f));

    // The amount changes at the same samples whatever the chunk length.
    struct Stretch { int end; float amount; };
    const Stretch stretches[] = { { 3000, 0.6f }, { 7000, 1.0f }, { 9500, 0.3f }, { 12000, 0.95f } };

    auto render = [&] (int chunk)
    {
        DamageModule damage;
        damage.prepare (fs, 512);
        Stereo s = input;
        int begin = 0;
        for (const auto& stretch : stretches)
        {
            for (int start = begin; start < stretch.end; start += chunk)
            {
                damage.setAmount (stretch.amount);
                const int n = std::min (chunk, stretch.end - start);
                damage.process (s.left.data() + start, s.right.data() + start, n);
            }
            begin = stretch.end;
        }
        return s;
    };

    const Stereo want = render (1);
    for (const int chunk : { 512, 3, 37, 64, 65, 129, 200 })
    {
        const Stereo got = render (chunk);
        for (size_t i = 0; i < want.left.size(); ++i)
        {
            ASSERT_EQ (std::memcmp (&got.left[i], &want.left[i], sizeof (float)), 0) << chunk << " left " << i;
            ASSERT_EQ (std::memcmp (&got.right[i], &want.right[i], sizeof (float)), 0) << chunk << " right " << i;
        }
    }
}

TEST (DamageModule, MoreDamageMeansMoreDistortion)
{
    double previous = -1.0;
    for (float amount : { 0.0f, 0.3f, 0.6f, 1.0f })
    {
        DamageModule damage;
        damage.prepare (48000, 512);
        damage.setAmount (amount);
        Stereo s (sine (300, 48000, 48000, 0.6f));
        processInBlocks (damage, s);
        const double d = distortion (s.left, 9600, 48000, 300, 48000);
        EXPECT_GT (d, previous + 0.005) << amount;
        previous = d;
    }
    EXPECT_GT (previous, 0.1);
}

//==============================================================================
// Reading both lines at once gives each line's own read() bit for bit, also
// where the taps wrap around either end of the line.
TEST (ModDelayLine, BothLinesAtOnceMatchTheirOwnReadsBitForBit)
{
    ModDelayLine left, right;
    left.prepare (8000.0);
    right.prepare (8000.0);
    const int size = left.size;
    juce::Random random (11);

    for (const int writes : { 0, 1, 2, 5, size / 2, size - 3, size - 2, size - 1, size })
    {
        for (auto* line : { &left, &right })
            line->writeIndex = 0;
        for (int i = 0; i < size + writes; ++i)
        {
            left.write (random.nextFloat() * 2.0f - 1.0f);
            right.write (0.5f * std::sin (0.3f * (float) i));
        }

        for (const float delay : { 1.0f, 2.0f, 2.37f, 3.999f, 4.5f, 100.25f, (float) writes, (float) writes + 0.5f,
                                   (float) writes + 1.0f, (float) writes - 0.75f, (float) (size - 3), (float) size - 3.5f })
        {
            const float otherDelay = (float) size - 3.0f - delay * 0.5f;
            const auto both = readBoth (left, right, delay, otherDelay);
            const float wantLeft = left.read (delay), wantRight = right.read (otherDelay);
            const float gotLeft = leftOf (both), gotRight = rightOf (both);
            ASSERT_EQ (std::memcmp (&gotLeft, &wantLeft, sizeof (float)), 0) << writes << " " << delay;
            ASSERT_EQ (std::memcmp (&gotRight, &wantRight, sizeof (float)), 0) << writes << " " << otherDelay;
        }
    }
}

// The module's passes over a chunk give, bit for bit, what working through
// it one sample at a time gives (each chunk's sweep cutoff set at its start),
// whatever the chunk length, while the amount glides and after a non-finite
// sample.
TEST (MotionModule, ChunksMatchThePerSampleFormBitForBit)
{
    struct PerSample
    {
        double fs;
        std::array<ModDelayLine, 2> lines;
        std::array<float, 2> sweep {};
        float phase1 = 0.0f, phase2 = 0.0f, sweepPhase = 0.0f;
        float rate1 = 0.0f, rate2 = 0.0f, sweepRate = 0.0f;
        juce::SmoothedValue<float> mix;

        explicit PerSample (double rate) : fs (rate)
        {
            for (auto& line : lines)
                line.prepare (fs);
            mix.reset (fs, 0.05);
            mix.setCurrentAndTargetValue (0.0f);
        }

        void setAmount (const MotionModule& module, float amount)
        {
            mix.setTargetValue (amount);
            rate1 = module.getLfoRate1();
            rate2 = module.getLfoRate2();
            sweepRate = module.getSweepRate();
        }

        void process (float* left, float* right, int n)
        {
            const float sr = (float) fs;
            const float coef = onePoleCoefficient (9500.0f + 3500.0f * std::sin (twoPi * sweepPhase), fs);
            const float maxDelay = (float) (lines[0].size - 3);
            auto wrap = [] (float p) { return p >= 1.0f ? p - 1.0f : p; };
            float* channels[2] = { left, right };
            for (int i = 0; i < n; ++i)
            {
                const float m = mix.getNextValue();
                phase1 = wrap (phase1 + rate1 / sr);
                phase2 = wrap (phase2 + rate2 / sr);
                sweepPhase = wrap (sweepPhase + sweepRate / sr);
                const float lfo[2] = { 0.6f * std::sin (twoPi * phase1) + 0.4f * std::sin (twoPi * phase2),
                                       0.6f * std::sin (twoPi * wrap (phase1 + 0.25f))
                                           + 0.4f * std::sin (twoPi * wrap (phase2 + 0.25f)) };
                for (size_t c = 0; c < 2; ++c)
                {
                    lines[c].write (channels[c][i]);
                    const float delay = clampFinite (std::max (1.0f, lfo[c] * (m * 0.0042f * sr) + m * 0.008f * sr + 2.0f),
                                                     2.0f, maxDelay);
                    const float e = lines[c].read (delay);
                    sweep[c] = onePole (sweep[c], e, coef);
                    channels[c][i] = e + (sweep[c] - e) * 0.5f * m;
                }
            }
            for (auto& v : sweep)
                if (! std::isfinite (v))
                    v = 0.0f;
        }
    };

    // At 100 Hz the line is 16 samples long: a pass of 64 samples goes round
    // it four times, and reads wrap around its ends often.
    const std::pair<double, int> cases[] = { { 48000.0, 512 }, { 48000.0, 1 }, { 48000.0, 37 }, { 48000.0, 64 },
                                             { 48000.0, 100 }, { 100.0, 512 }, { 100.0, 37 }, { 100.0, 64 } };
    for (const auto& [fs, chunk] : cases)
    {
        MotionModule module;
        module.prepare (fs, 512);
        PerSample plain (fs);

        WhiteNoise source { 5u, 0.5f };
        std::vector<float> noisy (12000);
        for (auto& v : noisy)
            v = source.next();
        Stereo s (noisy, sine (700, fs, 12000));
        s.left[6000] = std::numeric_limits<float>::quiet_NaN();
        Stereo want = s;

        for (int start = 0; start < s.size(); start += chunk)
        {
            const float amount = start < 3000 ? 0.6f : start < 7000 ? 1.0f : 0.3f;
            module.setAmount (amount);
            plain.setAmount (module, amount);
            const int n = std::min (chunk, s.size() - start);
            module.process (s.left.data() + start, s.right.data() + start, n);
            plain.process (want.left.data() + start, want.right.data() + start, n);
        }

        auto same = [] (float a, float b) { return std::memcmp (&a, &b, sizeof (float)) == 0 || (std::isnan (a) && std::isnan (b)); };
        for (size_t i = 0; i < s.left.size(); ++i)
        {
            ASSERT_TRUE (same (s.left[i], want.left[i])) << fs << "/" << chunk << " left " << i << ": " << s.left[i] << " vs " << want.left[i];
            ASSERT_TRUE (same (s.right[i], want.right[i])) << fs << "/" << chunk << " right " << i << ": " << s.right[i] << " vs " << want.right[i];
        }
    }
}

TEST (MotionModule, SizesAndRates)
{
    const std::pair<double, int> sizes[] = { { 44100, 2213 }, { 48000, 2408 }, { 100, 16 } };
    for (auto [fs, size] : sizes)
    {
        MotionModule motion;
        motion.prepare (fs, 512);
        EXPECT_EQ (motion.getDelayLineSize(), size) << fs;
    }

    MotionModule motion;
    motion.prepare (44100, 512);
    motion.setAmount (1.0f);
    EXPECT_NEAR (motion.getLfoRate1(), 0.98f, 1e-6f);
    EXPECT_NEAR (motion.getLfoRate2(), 2.07f, 1e-6f);
    EXPECT_NEAR (motion.getSweepRate(), 0.3f, 1e-6f);
}

TEST (MotionModule, ZeroAmountPassesTheInputOnceSettled)
{
    MotionModule motion;
    motion.prepare (44100, 512);
    motion.setAmount (0.0f);
    Stereo s (sine (440, 44100, 2048), sine (550, 44100, 2048));
    const Stereo original = s;
    processInBlocks (motion, s);
    EXPECT_EQ (s.left, original.left);
    EXPECT_EQ (s.right, original.right);

    motion.setAmount (1.0f);
    Stereo busy (sine (440, 44100, 22050));
    processInBlocks (motion, busy);
    motion.setAmount (0.0f);
    Stereo settle (sine (440, 44100, 4410)); // 100 ms, twice the mix ramp
    processInBlocks (motion, settle);
    Stereo after (sine (440, 44100, 1024));
    const Stereo afterOriginal = after;
    processInBlocks (motion, after);
    EXPECT_EQ (after.left, afterOriginal.left);
}

// A motion module that was not running resumes from what it was given
// meanwhile, never from the audio it held when it stopped: leaving an amount
// of 0 after a loud passage and a quiet stretch stays quiet, and over a
// steady tone it carries on as the tone, one sample late (its shortest
// delay).
TEST (MotionModule, ResumesWithoutStaleAudio)
{
    constexpr double fs = 48000.0;
    struct Case { const char* meanwhile; bool silent; };
    for (const auto& c : { Case { "silence", true }, Case { "a steady tone", false } })
    {
        MotionModule motion;
        motion.prepare (fs, 512);
        motion.setAmount (1.0f);
        Stereo loud (sine (700, fs, 9600, 0.9f));
        processInBlocks (motion, loud);

        motion.setAmount (0.0f);
        Stereo settling (sine (700, fs, 9600, 0.9f));
        processInBlocks (motion, settling);  // the amount reaches 0 under a loud tone

        const auto tone = sine (300, fs, 24000, 0.5f);
        Stereo meanwhile (c.silent ? std::vector<float> (tone.size(), 0.0f) : tone);
        processInBlocks (motion, meanwhile);  // the module rests

        motion.setAmount (0.01f);
        std::vector<float> next (512, 0.0f);
        if (! c.silent)
            for (size_t i = 0; i < next.size(); ++i)
                next[i] = 0.5f * (float) std::sin (2.0 * pi * 300.0 * (double) (tone.size() + i) / fs);
        Stereo resumed (next);
        processInBlocks (motion, resumed);

        for (size_t i = 0; i < 64; ++i)
        {
            // Two samples behind the next write slot: the previous input.
            const float expected = i >= 1 ? next[i - 1] : (c.silent ? 0.0f : tone.back());
            ASSERT_NEAR (resumed.left[i], expected, 0.01f) << c.meanwhile << " sample " << i;
            ASSERT_NEAR (resumed.right[i], expected, 0.01f) << c.meanwhile << " sample " << i;
        }
    }
}

// The "KV (HQ)" era does not run the motion module. Coming back to "VLMN
// Custom" with motion up after a quiet stretch in that era must not replay
// the audio the module held when the era changed.
TEST (EraStage, BackFromKvMotionReplaysNothing)
{
    constexpr double fs = 48000.0;
    EraStage stage;
    stage.prepare (fs, 512);
    const DustSettings noDust;

    EraSettings custom;
    custom.motionAmount = 1.0f;
    EraSettings kv;
    kv.era = Era::kv;

    auto run = [&] (const EraSettings& settings, Stereo& s)
    {
        for (int start = 0; start < s.size(); start += 512)
        {
            const int n = std::min (512, s.size() - start);
            stage.applySettings (settings);
            stage.process (settings.era, noDust, s.left.data() + start, s.right.data() + start, n);
        }
    };

    Stereo loud (sine (700, fs, 9600, 0.9f));
    run (custom, loud);
    Stereo quiet (std::vector<float> (9600, 0.0f));
    run (kv, quiet);
    Stereo back (std::vector<float> (4800, 0.0f));
    run (custom, back);

    float peak = 0.0f;
    for (int i = 0; i < back.size(); ++i)
        peak = std::max ({ peak, std::abs (back.left[(size_t) i]), std::abs (back.right[(size_t) i]) });
    EXPECT_LT (peak, 1.0e-6f);
}

// The colouring with the focus filters after it gives, bit for bit, what the
// colouring alone, the wet gain and the focus filters alone give: with dust
// off (the two filter pairs then run together), on (they then run a
// sub-block apart, the chunk not a whole number of sub-blocks), and fading
// out (the colouring then still changes the signal between them), with the
// focus module resting at neutral, gliding and resting away from it, in
// both eras.
TEST (EraStage, FocusAfterTheColouringMatchesThePlainFormBitForBit)
{
    constexpr double fs = 44100.0;
    constexpr int block = 300;
    EraStage stage, plain;
    for (auto* s : { &stage, &plain })
        s->prepare (fs, block);

    struct Chunk { Era era; float dust; float focus; float motion; };
    const Chunk chunks[] = {
        { Era::custom, 0, 50, 0 },  { Era::custom, 0, 50, 0.4f }, { Era::custom, 100, 50, 0 },
        { Era::custom, 0, 50, 0 },  { Era::custom, 0, 50, 0 },    { Era::custom, 0, 80, 0 },
        { Era::custom, 0, 80, 0 },  { Era::custom, 0, 50, 0 },    { Era::custom, 0, 50, 0 },
        { Era::kv, 0, 20, 0 },      { Era::kv, 60, 20, 0 },       { Era::kv, 0, 20, 0 },
        { Era::kv, 0, 20, 0 },      { Era::kv, 0, 20, 0 },        { Era::custom, 0, 50, 0 },
        { Era::custom, 0, 85, 0 },  { Era::custom, 0, 85, 0 },    { Era::custom, 0, 85, 0 },
        { Era::custom, 0, 85, 0 },  { Era::custom, 0, 85, 0 },    { Era::custom, 0, 85, 0 },
        { Era::custom, 100, 85, 0 }, { Era::custom, 100, 85, 0 }, { Era::custom, 100, 30, 0 },
    };

    Stereo input (sine (330, fs, block * (int) std::size (chunks), 0.8f), sine (910, fs, block * (int) std::size (chunks), 0.6f));
    Stereo coloured = input, plainColoured = input;
    std::vector<float> wetMix (block), focusedL (block), focusedR (block), wantL (block), wantR (block);
    bool sawDustFadeOut = false;
    for (size_t c = 0; c < std::size (chunks); ++c)
    {
        const auto& chunk = chunks[c];
        EraSettings settings;
        settings.era = chunk.era;
        settings.focus = chunk.focus;
        settings.motionAmount = chunk.motion;
        settings.lowPassHz = focusLowPassHz (chunk.era, chunk.focus);
        settings.highPassHz = 20.0f + 0.5f * chunk.focus;
        const auto dust = dustSettingsForEra (chunk.era == Era::kv ? 1 : 0, chunk.dust);
        sawDustFadeOut = sawDustFadeOut || (c > 0 && chunks[c - 1].dust > 0 && chunk.dust == 0);
        for (int i = 0; i < block; ++i)
            wetMix[(size_t) i] = 0.9f - 0.001f * (float) i;

        const size_t at = c * block;
        stage.applySettings (settings);
        stage.processAndFocus (chunk.era, dust, coloured.left.data() + at, coloured.right.data() + at, wetMix.data(),
                               focusedL.data(), focusedR.data(), block);

        plain.applySettings (settings);
        plain.process (chunk.era, dust, plainColoured.left.data() + at, plainColoured.right.data() + at, block);
        for (int i = 0; i < block; ++i)
        {
            wantL[(size_t) i] = wetMix[(size_t) i] * plainColoured.left[at + (size_t) i];
            wantR[(size_t) i] = wetMix[(size_t) i] * plainColoured.right[at + (size_t) i];
        }
        plain.focusFilters.process (wantL.data(), wantR.data(), block);

        const auto bytes = sizeof (float) * block;
        ASSERT_EQ (std::memcmp (coloured.left.data() + at, plainColoured.left.data() + at, bytes), 0) << c;
        ASSERT_EQ (std::memcmp (coloured.right.data() + at, plainColoured.right.data() + at, bytes), 0) << c;
        ASSERT_EQ (std::memcmp (focusedL.data(), wantL.data(), bytes), 0) << c;
        ASSERT_EQ (std::memcmp (focusedR.data(), wantR.data(), bytes), 0) << c;
    }
    EXPECT_TRUE (sawDustFadeOut);
}

TEST (MotionModule, FullAmountDelaysAroundEightMilliseconds)
{
    MotionModule motion;
    motion.prepare (48000, 512);
    motion.setAmount (1.0f);
    Stereo warm (std::vector<float> (4800, 0.0f)); // let the mix ramp settle
    processInBlocks (motion, warm);

    Stereo impulse (std::vector<float> (4800, 0.0f));
    impulse.left[0] = impulse.right[0] = 1.0f;
    processInBlocks (motion, impulse);

    auto peakIndex = [] (const std::vector<float>& v)
    { return (int) (std::max_element (v.begin(), v.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - v.begin()); };

    // 8 ms base, up to 4.2 ms of vibrato either way, 2 samples of minimum delay.
    for (const auto* channel : { &impulse.left, &impulse.right })
    {
        const int at = peakIndex (*channel);
        EXPECT_GE (at, (int) (0.0038 * 48000));
        EXPECT_LE (at, (int) (0.0122 * 48000) + 3);
    }
}

//==============================================================================
TEST (FocusModule, NeutralFocusIsIdentity)
{
    FocusModule focus;
    focus.prepare (44100, 512);
    focus.setFocus (50.0f);
    EXPECT_TRUE (focus.isNeutral());

    Stereo s (sine (440, 44100, 4096), sine (3000, 44100, 4096));
    const Stereo original = s;
    processInBlocks (focus, s);
    EXPECT_EQ (s.left, original.left);
    EXPECT_EQ (s.right, original.right);
}

TEST (FocusModule, WidthAndGainTargets)
{
    struct Case { float focus, width, gainDb; };
    const Case cases[] = { { 100, 0.85f, -2.2f }, { 0, 1.4f, 0.8f }, { 75, 0.925f, -1.1f }, { 25, 1.2f, 0.4f },
                           { 50, 1.0f, 0.0f }, { 150, 0.85f, -2.2f }, { -10, 1.4f, 0.8f } };
    for (const auto& c : cases)
    {
        FocusModule focus;
        focus.prepare (48000, 512);
        focus.setFocus (c.focus);
        EXPECT_NEAR (focus.getWidthTarget(), c.width, 1e-5f) << c.focus;
        EXPECT_NEAR (20 * std::log10 (focus.getGainTarget()), c.gainDb, 1e-4f) << c.focus;
    }
}

// A preparation starts the focus over at neutral: the focus it had before
// applies again when the next chunk sets it, as on a fresh module.
TEST (FocusModule, SameFocusAfterANewPreparationAppliesAgain)
{
    expectPreparedAgainRendersAsFresh<FocusModule> ([] (FocusModule& m) { m.setFocus (90.0f); },
                                                    [] (const FocusModule& reused, const FocusModule& fresh)
    {
        EXPECT_EQ (reused.getWidthTarget(), fresh.getWidthTarget());
        EXPECT_EQ (reused.getGainTarget(), fresh.getGainTarget());
    });
}

TEST (FocusModule, HighFocusBrightensAndLowFocusDarkens)
{
    auto gainAt = [] (float focusValue, double frequency)
    {
        FocusModule focus;
        focus.prepare (48000, 512);
        focus.setFocus (focusValue);
        Stereo s (sine (frequency, 48000, 24000));
        processInBlocks (focus, s);
        return 20 * std::log10 (amplitudeAt (s.left, 4800, 24000, frequency, 48000) / 0.5);
    };

    // Focus 100: +4.5 dB at 3 kHz, -2.5 dB at 300 Hz, all under -2.2 dB of level.
    EXPECT_NEAR (gainAt (100, 3000), 4.5 - 2.2, 0.7);
    EXPECT_NEAR (gainAt (100, 300), -2.5 - 2.2, 0.4);
    EXPECT_GT (gainAt (100, 3000) - gainAt (100, 300), 6.0);

    // Focus 0: the top is shelved down by 2.2 dB, the level raised by 0.8 dB.
    EXPECT_NEAR (gainAt (0, 200), 0.8, 0.2);
    EXPECT_NEAR (gainAt (0, 18000), 0.8 - 2.2, 0.4);
    EXPECT_LT (gainAt (0, 18000), gainAt (0, 1000) - 1.5);
}

TEST (FocusModule, WidthActsOnTheSideSignal)
{
    FocusModule focus;
    focus.prepare (48000, 512);
    focus.setFocus (0.0f); // width 1.4, +0.8 dB; shelves leave 200 Hz alone
    Stereo s (sine (200, 48000, 9600), std::vector<float> (9600, 0.0f));
    processInBlocks (focus, s);

    const double gain = std::pow (10.0, 0.8 / 20);
    const double left = amplitudeAt (s.left, 4800, 9600, 200, 48000);
    const double right = amplitudeAt (s.right, 4800, 9600, 200, 48000);
    EXPECT_NEAR (left, gain * 0.5 * (1 + 1.4) / 2, 0.01);
    EXPECT_NEAR (right / left, (1.4 - 1) / (1 + 1.4), 0.01);
    EXPECT_LT (s.right[4800 + 60] * s.left[4800 + 60], 0.0f); // the right channel is the inverted side
}

// Blocks of any length give, bit for bit, what the plain per-sample form
// gives, whether the focus holds still, glides, or glides part of a block.
// (At the neutral focus the block passes the signal through untouched.)
TEST (FocusModule, BlocksMatchThePerSampleFormBitForBit)
{
    struct Case { float from, to; int changeAt, block; };
    const Case cases[] = { { 100, 100, 0, 512 }, { 40, 80, 700, 512 }, { 0, 100, 1000, 1 },
                           { 100, 20, 333, 37 }, { 30, 30, 0, 64 }, { 70, 55, 900, 100 } };
    for (const auto& c : cases)
    {
        FocusModule blocks, plain;
        for (auto* f : { &blocks, &plain })
        {
            f->prepare (48000, 512);
            f->setFocus (c.from);
        }
        Stereo s (sine (3000, 48000, 4800), sine (170, 48000, 4800));
        Stereo want = s;

        for (int start = 0; start < s.size(); start += c.block)
        {
            const int n = std::min (c.block, s.size() - start);
            if (start <= c.changeAt && c.changeAt < start + n)
                for (auto* f : { &blocks, &plain })
                    f->setFocus (c.to);
            blocks.process (s.left.data() + start, s.right.data() + start, n);
            for (int i = start; i < start + n; ++i)
                plain.processSample (want.left[(size_t) i], want.right[(size_t) i]);
        }

        for (size_t i = 0; i < s.left.size(); ++i)
        {
            ASSERT_EQ (std::memcmp (&s.left[i], &want.left[i], sizeof (float)), 0) << c.from << "->" << c.to << " left " << i;
            ASSERT_EQ (std::memcmp (&s.right[i], &want.right[i], sizeof (float)), 0) << c.from << "->" << c.to << " right " << i;
        }
    }
}

// The per-chunk drive shape gives exactly what the plain drive gives.
TEST (AsymmetricDriveShape, MatchesThePlainDriveBitForBit)
{
    for (const float asymmetry : { 0.0f, 0.001f, 0.0011f, 0.18f, 0.42f })
    {
        vlmn::AsymmetricDriveShape shape;
        shape.setAsymmetry (asymmetry);
        for (const float drive : { 1.0f, 1.34f, 3.6f })
            for (float x = -2.0f; x <= 2.0f; x += 0.0137f)
                ASSERT_EQ (shape (x, drive), vlmn::asymmetricDrive (x, drive, asymmetry)) << asymmetry << " " << drive << " " << x;
    }
}
