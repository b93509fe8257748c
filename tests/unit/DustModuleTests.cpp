#include "DspTestSignals.h"

#include "engine/DspHelpers.h"
#include "engine/DustModule.h"
#include "engine/EraModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
void processInBlocks (DustModule& dust, std::vector<float>& left, std::vector<float>& right, int block = 512)
{
    for (int start = 0; start < (int) left.size(); start += block)
        dust.process (left.data() + start, right.data() + start, std::min (block, (int) left.size() - start));
}

// Holds the module to a plain model of it, bit for bit, over a list of
// steps (each with a length and a chunk size): each step configures both
// (configure (step)) and makes its input (signal (step, at, left, right));
// the model takes it sample by sample (modelSample (left, right, resting)),
// the module in chunks. The module rests from a chunk that starts with its
// fade out over, which the model's on/off smoother `on` tells.
template <typename Steps, typename Configure, typename Signal, typename ModelSample>
void expectModelFollowed (DustModule& dust, const Steps& steps, const juce::SmoothedValue<float>& on, Configure&& configure,
                          Signal&& signal, ModelSample&& modelSample)
{
    int at = 0;
    bool resting = false;
    for (const auto& step : steps)
    {
        configure (step);
        std::vector<float> l ((size_t) step.length), r ((size_t) step.length);
        signal (step, at, l, r);
        auto wantL = l, wantR = r;
        for (size_t i = 0; i < wantL.size(); ++i)
        {
            if (i % (size_t) step.chunk == 0)
                resting = ! on.isSmoothing() && on.getTargetValue() == 0.0f;
            modelSample (wantL[i], wantR[i], resting);
        }
        processInBlocks (dust, l, r, step.chunk);

        for (int i = 0; i < step.length; ++i)
        {
            ASSERT_EQ (l[(size_t) i], wantL[(size_t) i]) << "left, sample " << at + i;
            ASSERT_EQ (r[(size_t) i], wantR[(size_t) i]) << "right, sample " << at + i;
        }
        at += step.length;
    }
}
} // namespace

TEST (DustSettings, EraMappings)
{
    struct Case { int era; float dust; DustSettings want; };
    const Case cases[] = {
        { 0, 0.0f,   { false, true, 30.0f, 18.0f, 12.0f, 0.0f, 24.0f, 0.0f, 42.0f, 100.0f } },
        { 0, 0.5f,   { false, true, 30.275f, 18.17f, 12.2f, 0.21f, 24.17f, 0.14f, 41.89f, 100.0f } },
        { 0, 50.0f,  { true, true, 57.5f, 35.0f, 32.0f, 21.0f, 41.0f, 14.0f, 31.0f, 100.0f } },
        { 0, 100.0f, { true, true, 85.0f, 52.0f, 52.0f, 42.0f, 58.0f, 28.0f, 20.0f, 100.0f } },
        { 1, 0.25f,  { false, true, 0.125f, 30.0f, 30.0f, 25.0f, 30.0f, 20.0f, 60.0f, 100.0f } },
        { 1, 0.3f,   { true, true, 0.15f, 30.0f, 30.0f, 25.0f, 30.0f, 20.0f, 60.0f, 100.0f } },
        { 1, 100.0f, { true, true, 50.0f, 30.0f, 30.0f, 25.0f, 30.0f, 20.0f, 60.0f, 100.0f } },
        { 0, 250.0f, { true, true, 85.0f, 52.0f, 52.0f, 42.0f, 58.0f, 28.0f, 20.0f, 100.0f } },
    };
    for (const auto& c : cases)
    {
        const auto s = dustSettingsForEra (c.era, c.dust);
        const auto& w = c.want;
        EXPECT_EQ (s.enabled, w.enabled) << c.era << " " << c.dust;
        EXPECT_EQ (s.normaliseDrive, w.normaliseDrive);
        const float got[] = { s.drive, s.crush, s.decimate, s.noise, s.wow, s.jitter, s.tone, s.mix };
        const float want[] = { w.drive, w.crush, w.decimate, w.noise, w.wow, w.jitter, w.tone, w.mix };
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR (got[i], want[i], 1e-4f) << "era " << c.era << " dust " << c.dust << " field " << i;
    }
}

TEST (DustModule, PreparedSizesAtCommonRates)
{
    struct Case { double fs; int ring, jitterSize, interval; float base, fixed, maxJitter; };
    const Case cases[] = { { 44100, 489, 180, 800, 220.5f, 66.15f, 176.4f }, { 48000, 532, 196, 870, 240.0f, 72.0f, 192.0f } };
    for (const auto& c : cases)
    {
        DustModule dust;
        dust.prepare (c.fs, 512);
        EXPECT_EQ (dust.getRingSize(), c.ring) << c.fs;
        EXPECT_FLOAT_EQ (dust.getBaseDelay(), c.base);
        const auto& jitter = dust.getJitterDelay();
        EXPECT_EQ (jitter.size, c.jitterSize) << c.fs;
        EXPECT_EQ (jitter.interval, c.interval) << c.fs;
        EXPECT_FLOAT_EQ (jitter.fixedDelay, c.fixed);
        EXPECT_FLOAT_EQ (jitter.maxDelay, c.maxJitter);
        EXPECT_EQ (jitter.countdown[0], 1);
        EXPECT_EQ (jitter.countdown[1], 51);
        EXPECT_EQ (jitter.seed[0], 19088743u);
        EXPECT_EQ (jitter.seed[1], 2309737967u);
    }
}

TEST (DustModule, FullCustomDustAtFortyFourOne)
{
    DustModule dust;
    dust.prepare (44100, 512);
    dust.configure (dustSettingsForEra (0, 100.0f));

    EXPECT_NEAR (dust.getWowDepthTarget(), 150.0f, 0.5f);
    EXPECT_NEAR (dust.getFlutterDepthTarget(), 12.86f, 0.05f);
    EXPECT_NEAR (dust.getJitterDelay().range, 7.0f, 0.05f);
    EXPECT_TRUE (dust.getJitterDelay().enabled);
    EXPECT_EQ (dust.getJitterDelay().interval, 786);
    EXPECT_EQ (dust.getCrushLevels(), 16.0f);
    EXPECT_NEAR (dust.getDecimatorPeriod(), 4.125f, 0.01f);
    EXPECT_NEAR (dust.getNoiseLevelTarget(), 0.0724f, 0.0005f);
    EXPECT_NEAR (dust.getToneCoefficient(), onePoleCoefficient (3421.0f, 44100), 1e-3f);
    EXPECT_NEAR (dust.getDrive(), 1.34f, 1e-5f);
}

TEST (DustModule, DisabledDustPassesTheInputAfterItsFade)
{
    for (int era : { 0, 1 })
    {
        DustModule dust;
        dust.prepare (44100, 512);
        dust.configure (dustSettingsForEra (era, era == 0 ? 100.0f : 60.0f));
        auto left = sine (300, 44100, 8820);
        auto right = sine (500, 44100, 8820);
        processInBlocks (dust, left, right);

        dust.configure (dustSettingsForEra (era, 0.0f));
        left = sine (300, 44100, 1323); // the 30 ms fade
        right = left;
        processInBlocks (dust, left, right);

        auto l = sine (300, 44100, 4096), r = sine (500, 44100, 4096);
        const auto lo = l, ro = r;
        processInBlocks (dust, l, r);
        EXPECT_EQ (l, lo) << era;
        EXPECT_EQ (r, ro) << era;
    }
}

TEST (DustModule, PreparationClearsEveryStateAndRandomSource)
{
    // Whatever ran before, a preparation leaves the module in one state: the
    // same input then gives the same output, noise and crackle included.
    auto renderAfter = [] (float earlierDust, double earlierFrequency)
    {
        DustModule dust;
        dust.prepare (48000, 256);
        dust.configure (dustSettingsForEra (0, earlierDust));
        auto l = sine (earlierFrequency, 48000, 7000), r = l;
        processInBlocks (dust, l, r, 256);

        dust.prepare (48000, 256);
        dust.configure (dustSettingsForEra (0, 80.0f));
        l = sine (220, 48000, 9600);
        r = sine (330, 48000, 9600);
        processInBlocks (dust, l, r, 256);
        return l;
    };
    const auto reference = renderAfter (80.0f, 100.0);
    EXPECT_EQ (renderAfter (80.0f, 1234.0), reference);
    EXPECT_EQ (renderAfter (80.0f, 50.0), reference);
}

TEST (DustModule, NoiseFadesOutOnSilence)
{
    DustModule dust;
    dust.prepare (44100, 512);
    dust.configure (dustSettingsForEra (0, 100.0f));

    auto l = sine (300, 44100, 44100, 0.5f), r = l;
    processInBlocks (dust, l, r);

    std::vector<float> sl (3 * 44100, 0.0f), sr (3 * 44100, 0.0f);
    processInBlocks (dust, sl, sr);

    // Just after the programme stops the hiss is still there; three seconds
    // into silence the level follower (300 ms) has closed its gate.
    EXPECT_GT (rms (sl, 2205, 13230), 1e-3);
    EXPECT_LT (rms (sl, sl.size() - 4410, sl.size()), 1e-4);
}

TEST (NoiseSource, PinkFilterImpulseResponse)
{
    // The refined seven-state pink filter, computed here in double.
    double b[7] = {};
    auto step = [&b] (double w)
    {
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        const double out = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        return out * 0.2;
    };

    NoiseSource noise;
    noise.prepare (44100, 512);
    for (int i = 0; i < 8; ++i)
    {
        const double w = i == 0 ? 1.0 : 0.0;
        const double want = step (w);
        EXPECT_NEAR (noise.pinkStep (0, (float) w), want, 1e-6) << i;
    }
    EXPECT_NEAR (noise.pink[6][0], 0.0f, 1e-9f);

    // The first two outputs, written out: (sum of the taps + 0.5362) x 0.2,
    // then the decayed states plus the delayed tap.
    NoiseSource fresh;
    fresh.prepare (44100, 512);
    EXPECT_NEAR (fresh.pinkStep (1, 1.0f), 0.32943712f, 1e-6f);
    EXPECT_NEAR (fresh.pinkStep (1, 0.0f), 0.2 * (0.99886 * 0.0555179 + 0.99332 * 0.0750759 + 0.969 * 0.153852
                                                 + 0.8665 * 0.3104856 + 0.55 * 0.5329522 + 0.7616 * 0.016898 + 0.115926), 1e-6f);
}

TEST (NoiseSource, SeedsAndBand)
{
    NoiseSource noise;
    noise.prepare (44100, 512);
    EXPECT_EQ (noise.seed[0], 4096u);
    EXPECT_EQ (noise.seed[1], 2654439865u);

    // Band-limited noise: little energy left far above the high cut.
    noise.setBand (60, 1000);
    std::vector<float> v (44100);
    for (auto& x : v)
        x = leftOf (noise.next());
    EXPECT_GT (rms (v, 0, v.size()), 0.01);
    EXPECT_LT (amplitudeAt (v, 0, v.size(), 15000, 44100), 0.2 * amplitudeAt (v, 0, v.size(), 400, 44100) + 1e-4);

    // Band edges are clamped to their ranges and kept below Nyquist.
    struct Case { double fs; float lo, hi, wantLo, wantHi; };
    const Case cases[] = { { 44100, 60, 20000, 60, 20000 }, { 44100, 5, 100, 20, 500 }, { 44100, 3000, 30000, 2000, 20000 },
                           { 16000, 60, 20000, 60, 7840 }, { 8000, 60, 8000, 60, 3920 }, { 22050, 60, 12000, 60, 10804.5f } };
    for (const auto& c : cases)
    {
        NoiseSource band;
        band.prepare (c.fs, 256);
        band.setBand (c.lo, c.hi);
        EXPECT_FLOAT_EQ (band.getLowCut(), c.wantLo) << c.fs;
        EXPECT_FLOAT_EQ (band.getHighCut(), c.wantHi) << c.fs;
    }
}

TEST (NoiseSource, RunsOfAnyLengthContinueEachOther)
{
    // The noise only moves on while the module is on, in runs of any length:
    // the filters, seeds and clicks must carry over from run to run exactly.
    constexpr int total = 3000;
    NoiseSource whole, pieces;
    for (auto* n : { &whole, &pieces })
    {
        n->prepare (48000, 512);
        n->setBand (60, 5000);
    }
    std::vector<float> wantL (total), wantR (total), gotL (total), gotR (total);
    whole.fill (wantL.data(), wantR.data(), total);

    const int runs[] = { 1, 7, 64, 0, 3, 200, 1 };
    int done = 0;
    for (size_t r = 0; done < total; ++r)
    {
        const int k = std::min (runs[r % std::size (runs)], total - done);
        if (k == 1 && (r % 2) == 0)
        {
            const auto v = pieces.next();
            gotL[(size_t) done] = leftOf (v);
            gotR[(size_t) done] = rightOf (v);
        }
        else
        {
            pieces.fill (gotL.data() + done, gotR.data() + done, k);
        }
        done += k;
    }

    for (int i = 0; i < total; ++i)
    {
        ASSERT_EQ (gotL[(size_t) i], wantL[(size_t) i]) << i;
        ASSERT_EQ (gotR[(size_t) i], wantR[(size_t) i]) << i;
    }
    EXPECT_NE (wantL, wantR);  // the channels have noises of their own
}

// The noise draws its random numbers for a pass first and works the pink
// filter, the clicks and both band filters of the two channels in one
// register; this holds it to the plain form, one channel and one sample at
// a time through the framework's own state-variable filters, bit for bit,
// through clicks, band changes and runs of any length.
TEST (NoiseSource, FollowsTheSampleBySampleForm)
{
    constexpr double fs = 48000.0;
    NoiseSource noise;
    noise.prepare (fs, 512);

    struct Channel
    {
        std::uint32_t seed = 0;
        float crackle = 0.0f;
        juce::dsp::StateVariableTPTFilter<float> lowCut, highCut;
    };
    std::array<Channel, 2> model;
    NoiseSource pinkOnly;  // its scalar pink filter, one channel at a time
    pinkOnly.prepare (fs, 512);
    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = model[c];
        ch.seed = noise.seed[c];
        for (auto* f : { &ch.lowCut, &ch.highCut })
        {
            f->prepare ({ fs, 512, 1 });
            f->setResonance (0.707f);
        }
        ch.lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        ch.highCut.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    }
    auto setBand = [&] (float low, float high)
    {
        noise.setBand (low, high);
        for (auto& ch : model)
        {
            ch.lowCut.setCutoffFrequency (noise.getLowCut());
            ch.highCut.setCutoffFrequency (noise.getHighCut());
        }
    };
    auto modelSample = [&] (size_t c)
    {
        auto& ch = model[c];
        const float white = nextRandom (ch.seed);
        const float pinkValue = pinkOnly.pinkStep ((int) c, white);
        if ((float) (lcgNext (ch.seed) >> 9) * (1.0f / 8388608.0f) < 0.0006f)
            ch.crackle = 1.0f;
        ch.crackle *= 0.55f;
        if (ch.crackle < std::numeric_limits<float>::min())
            ch.crackle = 0.0f;
        ch.seed = lcgNext (lcgNext (ch.seed));
        const float click = randomValue (ch.seed) * ch.crackle * 1.1f;
        return ch.highCut.processSample (0, ch.lowCut.processSample (0, click + 0.8f * pinkValue));
    };

    setBand (60.0f, 5000.0f);
    const int runs[] = { 64, 1, 200, 17, 0, 64, 333 };
    int at = 0, clicks = 0;
    for (size_t r = 0; r < 90; ++r)
    {
        if (r == 30)
            setBand (300.0f, 1200.0f);
        if (r == 60)
            setBand (20.0f, 20000.0f);
        const int k = runs[r % std::size (runs)];
        std::vector<float> left ((size_t) k), right ((size_t) k);
        noise.fill (left.data(), right.data(), k);
        for (int i = 0; i < k; ++i)
        {
            ASSERT_EQ (left[(size_t) i], modelSample (0)) << "left, sample " << at + i;
            ASSERT_EQ (right[(size_t) i], modelSample (1)) << "right, sample " << at + i;
            clicks += model[0].crackle > 0.5f ? 1 : 0;
        }
        at += k;
    }
    EXPECT_GT (clicks, 3);
    EXPECT_EQ (noise.seed[0], model[0].seed);
    EXPECT_EQ (noise.crackle[1], model[1].crackle);
}

// A click decays to exactly nothing, never to a denormal that stays: the
// render flushes denormals, a host thread or a test may not, and each product
// with a denormal takes the processor's slow path.
TEST (NoiseSource, ClicksDieAwayToZero)
{
    NoiseSource noise;
    noise.prepare (48000, 512);
    int clicks = 0;
    for (int i = 0; i < 20000; ++i)
    {
        noise.next();
        for (float c : noise.crackle)
        {
            clicks += c > 0.5f ? 1 : 0;
            ASSERT_TRUE (c == 0.0f || c >= std::numeric_limits<float>::min()) << i << " " << c;
        }
    }
    EXPECT_GT (clicks, 3);
}

TEST (JitterDelay, BadSamplesBecomeSilence)
{
    JitterDelay jitter;
    jitter.prepare (44100);
    jitter.range = 7.0f;
    jitter.enabled = true;
    jitter.interval = 786;
    jitter.transientDepth = 0.35f;

    for (int i = 0; i < 2000; ++i)
    {
        const float x = i % 97 == 0 ? std::numeric_limits<float>::infinity() : (i % 89 == 0 ? std::nanf ("") : 0.25f);
        const float y = jitter.processSample (i & 1, x);
        ASSERT_TRUE (std::isfinite (y)) << i;
    }
    for (auto& ring : jitter.rings)
        for (float x : ring)
            EXPECT_TRUE (x == 0.0f || x == 0.25f);
}

TEST (JitterDelay, DriftGlidesWithinTheRange)
{
    JitterDelay jitter;
    jitter.prepare (48000);
    jitter.range = 5.0f;
    jitter.enabled = true;
    jitter.interval = 100;

    float lowest = 0, highest = 0;
    bool leftAndRightDiffer = false;
    for (int i = 0; i < 20000; ++i)
    {
        jitter.processSample (0, 0.0f);
        jitter.processSample (1, 0.0f);
        lowest = std::min (lowest, jitter.drift[0]);
        highest = std::max (highest, jitter.drift[0]);
        leftAndRightDiffer |= jitter.drift[0] != jitter.drift[1];
        ASSERT_LE (jitter.countdown[0], 100);
        ASSERT_GE (jitter.countdown[0], 1);
    }
    EXPECT_GE (lowest, -5.0f);
    EXPECT_LE (highest, 5.0f);
    EXPECT_LT (lowest, -2.0f);
    EXPECT_GT (highest, 2.0f);
    EXPECT_TRUE (leftAndRightDiffer);

    // An impulse comes out at the fixed delay plus the drift.
    JitterDelay still;
    still.prepare (48000);
    std::vector<float> out;
    for (int i = 0; i < 150; ++i)
        out.push_back (still.processSample (0, i == 0 ? 1.0f : 0.0f));
    EXPECT_NEAR (out[72], 1.0f, 1e-6f); // 1.5 ms at 48 kHz
}

// Jumping the dust amount (a preset, automation, the shuffle) must not chirp:
// the wow and flutter depths glide to their new targets by at most 0.0015
// samples per sample, so a 1 kHz tone stays within the steady wow's few
// per cent instead of swinging by semitones.
TEST (DustModule, AmountJumpDoesNotChirp)
{
    constexpr double fs = 48000.0;
    DustModule dust;
    dust.prepare (fs, 512);

    // A clean measuring path: no crush, decimation, noise or jitter, the tone
    // filter wide open; only the delays move the pitch.
    DustSettings s;
    s.enabled = true;
    s.drive = 100.0f;
    s.tone = 100.0f;
    s.mix = 100.0f;
    dust.configure (s);

    const int settle = (int) (0.2 * fs), watch = (int) (0.5 * fs);
    auto left = sine (1000.0, fs, settle + watch);
    std::vector<float> warmL (left.begin(), left.begin() + settle), warmR (warmL);
    processInBlocks (dust, warmL, warmR);  // warms up with no wow at all

    s.wow = 50.0f;  // full depth at this drive
    dust.configure (s);
    std::vector<float> after (left.begin() + settle, left.end()), afterR (after);
    processInBlocks (dust, after, afterR);

    // The frequency over successive 5 ms windows.
    double lowest = 1e9, highest = 0.0;
    const size_t span = (size_t) (0.005 * fs);
    for (size_t from = 0; from + span <= after.size(); from += span)
    {
        const double f = zeroCrossingFrequency (after, from, from + span, fs);
        lowest = std::min (lowest, f);
        highest = std::max (highest, f);
    }
    EXPECT_GT (lowest, 1000.0 / 1.05);
    EXPECT_LT (highest, 1000.0 * 1.05);
}

// The jitter delay's glides are linear steps: the drift returns to 0 by
// 0.002 samples per sample when the jitter is off, and the mix moves to its
// target by 0.001, each landing exactly.
// The jitter delay runs both channels in one register and takes the samples
// in stretches that skip the checks of the write index and the drift
// countdowns; this holds it to the plain sample-by-sample form bit for bit
// through drift targets, ring wraps, transients, a gliding mix with the fixed
// tap heard, bad samples, single-channel steps that put the channels' write
// indices apart, and run lengths that end anywhere.
TEST (JitterDelay, FollowsTheSampleBySampleForm)
{
    constexpr double fs = 48000.0;
    JitterDelay jitter;
    jitter.prepare (fs);
    jitter.enabled = true;
    jitter.range = 40.0f;
    jitter.interval = 37;
    jitter.transientDepth = 0.35f;
    jitter.mixTarget = 0.3f;
    jitter.reset();
    jitter.mix = { 0.9f, 0.0f };

    struct Channel
    {
        std::vector<float> ring;
        int w = 0, count = 0;
        std::uint32_t seed = 0;
        float fast = 0.0f, slow = 0.0f, drift = 0.0f, slope = 0.0f, mix = 0.0f;
    };
    std::array<Channel, 2> model;
    for (size_t c = 0; c < 2; ++c)
    {
        auto& ch = model[c];
        ch.ring.assign ((size_t) jitter.size, 0.0f);
        ch.count = jitter.countdown[c];
        ch.seed = jitter.seed[c];
        ch.mix = jitter.mix[c];
    }
    auto modelSample = [&] (size_t c, float x, float mixTarget)
    {
        auto& ch = model[c];
        const float v = std::isfinite (x) ? x : 0.0f;
        const int written = ch.w;
        ch.ring[(size_t) written] = v;
        ch.w = ch.w + 1 >= jitter.size ? 0 : ch.w + 1;
        ch.fast = ch.fast + (std::abs (v) - ch.fast) * jitter.fastCoef;
        ch.slow = ch.slow + (std::abs (v) - ch.slow) * jitter.slowCoef;
        const float transient = clampFinite ((ch.fast - ch.slow) * 6.0f, 0.0f, 1.0f);
        if (--ch.count <= 0)
        {
            ch.count = jitter.interval;
            ch.slope = (nextRandom (ch.seed) * jitter.range - ch.drift) / (float) jitter.interval;
        }
        ch.drift = ch.drift + ch.slope;
        ch.mix = stepToward (ch.mix, mixTarget, 0.001f);
        const float swing = transient * jitter.transientDepth * 3.0f + 1.0f;
        const float d = clampFinite (jitter.fixedDelay + swing * ch.drift, 1.0f, jitter.maxDelay);
        const float drifting = readLinear (ch.ring.data(), ringPoint ((float) written - d, jitter.size));
        const float fixed = readLinear (ch.ring.data(), ringPoint ((float) written - jitter.fixedDelay, jitter.size));
        return drifting * ch.mix + fixed * (1.0f - ch.mix);
    };

    // Each channel takes its own stream; a stereo run takes the next samples
    // of both, a single-channel run only those of its channel.
    WhiteNoise source;
    const int runs[] = { 1, 333, 7, 0, 64, 190, 2, 511, 45 };
    int at[2] = {};
    for (size_t r = 0; r < 60; ++r)
    {
        const int k = runs[r % std::size (runs)];
        if (r == 20)
            jitter.mixTarget = 1.0f;
        if (r == 45)
            jitter.mixTarget = 0.6f;
        const bool takes[2] = { r % 6 != 5, r % 4 != 3 };

        std::array<std::vector<float>, 2> got, want;
        for (size_t c = 0; c < 2; ++c)
        {
            for (int i = 0; takes[c] && i < k; ++i)
            {
                const bool burst = (at[c] + i) % 1500 < 40;
                got[c].push_back (source.next() * (burst ? 1.0f : 0.05f) * (c == 0 ? 1.0f : 0.5f));
            }
            if (r == 7 && got[c].size() > 3)
                got[c][3] = std::numeric_limits<float>::quiet_NaN();
            for (float x : got[c])
                want[c].push_back (modelSample (c, x, jitter.mixTarget));
        }

        if (takes[0] && takes[1])
            jitter.process (got[0].data(), got[1].data(), k);
        else
            for (size_t c = 0; c < 2; ++c)
                for (auto& x : got[c])
                    x = jitter.processSample ((int) c, x);

        for (size_t c = 0; c < 2; ++c)
        {
            for (size_t i = 0; i < got[c].size(); ++i)
                ASSERT_EQ (got[c][i], want[c][i]) << "channel " << c << ", sample " << at[c] + (int) i;
            at[c] += (int) got[c].size();
        }
    }
    EXPECT_NE (at[0], at[1]);
    EXPECT_GT (std::min (at[0], at[1]), 10 * jitter.size);
}

TEST (JitterDelay, GlidesAreLinearSteps)
{
    struct Case { float drift, mix, mixTarget; int samples; float wantDrift, wantMix; };
    const Case cases[] = {
        { 5.0f, 0.5f, 1.0f, 1, 4.998f, 0.501f },
        { -5.0f, 1.0f, 0.0f, 10, -4.98f, 0.99f },
        { 0.001f, 0.9995f, 1.0f, 1, 0.0f, 1.0f },
        { 5.0f, 0.0f, 1.0f, 3000, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        JitterDelay jitter;
        jitter.prepare (48000);
        jitter.enabled = false;
        jitter.drift[0] = c.drift;
        jitter.mix[0] = c.mix;
        jitter.mixTarget = c.mixTarget;
        for (int i = 0; i < c.samples; ++i)
            jitter.processSample (0, 0.0f);
        EXPECT_NEAR (jitter.drift[0], c.wantDrift, 2e-5f) << c.drift << " after " << c.samples;
        EXPECT_NEAR (jitter.mix[0], c.wantMix, 2e-5f) << c.mix << " after " << c.samples;
    }
}

// The output blends the fixed tap (1.5 ms) and the drifting one by the mix:
// an impulse comes out of each tap weighted by its share, and the fixed tap
// falls silent only where the mix sits fully on the drifting one.
TEST (JitterDelay, MixBlendsTheFixedAndTheDriftingTap)
{
    struct Case { float mix, mixTarget, wantFixed, wantDrifting; };
    const Case cases[] = {
        { 0.5f, 0.5f, 0.5f, 0.5f },
        { 0.0f, 0.0f, 1.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 1.0f },
        { 1.0f, 0.0f, 0.073f, 0.905f },  // leaving the drifting tap by 0.001 a sample
    };
    for (const auto& c : cases)
    {
        JitterDelay jitter;
        jitter.prepare (48000);  // fixed tap 72 samples behind
        jitter.enabled = false;
        jitter.drift[0] = 20.0f;  // drifting tap about 92 samples behind
        jitter.mix[0] = c.mix;
        jitter.mixTarget = c.mixTarget;

        double fixedPart = 0.0, driftingPart = 0.0;
        for (int i = 0; i < 120; ++i)
        {
            const float y = jitter.processSample (0, i == 0 ? 1.0f : 0.0f);
            (i < 80 ? fixedPart : driftingPart) += y;
        }
        EXPECT_NEAR (fixedPart, c.wantFixed, 2e-3) << c.mix << " to " << c.mixTarget;
        EXPECT_NEAR (driftingPart, c.wantDrifting, 2e-3) << c.mix << " to " << c.mixTarget;
    }
}

// The module works through a chunk in short passes; where a chunk is cut
// must not change a single sample: on, fading out, resting and fading in
// with new settings, at chunk sizes that do and do not divide the passes.
// The module rests from the first chunk after its 30 ms fade (1440 samples
// here) on, and a resting module takes its input in differently, so every
// chunk size here ends a chunk where the fade ends; the noise level stays put
// across the rest, whose smoothers skip whole chunks.
TEST (DustModule, ChunkSizeDoesNotChangeTheOutput)
{
    auto render = [] (int chunk)
    {
        DustModule dust;
        dust.prepare (48000, 512);
        auto off = dustSettingsForEra (0, 100.0f);
        off.enabled = false;
        std::vector<float> out;
        for (const auto& settings : { dustSettingsForEra (0, 100.0f), off, dustSettingsForEra (0, 60.0f) })
        {
            dust.configure (settings);
            auto l = sine (220, 48000, 5760), r = sine (330, 48000, 5760);
            processInBlocks (dust, l, r, chunk);
            out.insert (out.end(), l.begin(), l.end());
            out.insert (out.end(), r.begin(), r.end());
        }
        return out;
    };
    const auto reference = render (480);
    for (int chunk : { 1, 45, 96 })
        EXPECT_EQ (render (chunk), reference) << chunk;
}

// The wow and flutter delay keeps the two channels' frames side by side, with
// a copy of the first frame behind the last, and blends the two frames
// around its read point in one register; this holds it to the plain form,
// ringPoint and readLinear on a ring per channel, bit for bit, through read
// points all round the ring, depth glides, a fade out, a resting stretch
// (which still writes the ring) and a fade in with new depths. Without
// jitter the jitter delay is a whole 72 samples, and with the wet mix at 0
// the module's output is its input crossfaded with the delayed signal.
TEST (DustModule, WowDelayFollowsTheSampleBySampleForm)
{
    constexpr double fs = 48000.0;
    constexpr size_t jitterLag = 72;
    DustModule dust;
    dust.prepare (fs, 512);

    auto settings = [] (float drive, float wow, bool enabled)
    {
        return DustSettings { .enabled = enabled, .drive = drive, .crush = 40.0f, .noise = 30.0f, .wow = wow, .mix = 0.0f };
    };

    const int size = dust.getRingSize();
    const float maxDelay = (float) (0.011 * fs), wowStep = twoPi * 0.9f / (float) fs, flutterStep = twoPi * 6.6f / (float) fs;
    std::array<std::vector<float>, 2> ring { std::vector<float> ((size_t) size), std::vector<float> ((size_t) size) };
    std::array<std::vector<float>, 2> jitterIn;
    int written = 0;
    float wowPhase = 0.0f, flutterPhase = 0.0f, wowDepth = 0.0f, flutterDepth = 0.0f;
    juce::SmoothedValue<float> on;
    on.reset (fs, 0.03);

    auto modelSample = [&] (float& left, float& right, bool resting)
    {
        float* io[2] = { &left, &right };
        advancePhase (wowPhase, wowStep, twoPi);
        advancePhase (flutterPhase, flutterStep, twoPi);
        wowDepth = stepToward (wowDepth, dust.getWowDepthTarget(), 0.0015f);
        flutterDepth = stepToward (flutterDepth, dust.getFlutterDepthTarget(), 0.0015f);
        const float d = clampFinite (std::sin (wowPhase) * wowDepth + dust.getBaseDelay() + std::sin (flutterPhase) * flutterDepth,
                                     1.0f, maxDelay);
        const auto point = ringPoint ((float) written - d, size);
        const size_t t = jitterIn[0].size();
        for (size_t c = 0; c < 2; ++c)
        {
            ring[c][(size_t) written] = *io[c];
            jitterIn[c].push_back (resting ? *io[c] : readLinear (ring[c].data(), point));
        }
        written = written + 1 >= size ? 0 : written + 1;
        if (resting)
            return;
        const float o = on.getNextValue();
        for (size_t c = 0; c < 2; ++c)
        {
            const float delayed = t >= jitterLag ? jitterIn[c][t - jitterLag] : 0.0f;
            *io[c] = *io[c] + (delayed - *io[c]) * o;
        }
    };

    struct Step { DustSettings settings; int length, chunk; };
    const Step steps[] = {
        { settings (85.0f, 58.0f, true), 30000, 512 },  // fade in, then the depths glide up
        { settings (85.0f, 58.0f, false), 1500, 100 },  // fade out...
        { settings (85.0f, 58.0f, false), 3000, 64 },   // ...and rest
        { settings (60.0f, 40.0f, true), 8000, 77 },    // fade in, the depths glide down
        { settings (100.0f, 100.0f, true), 2000, 1 },
    };

    WhiteNoise source;
    source.amplitude = 0.3f;
    auto configure = [&] (const Step& step)
    {
        dust.configure (step.settings);
        on.setTargetValue (step.settings.enabled ? 1.0f : 0.0f);
    };
    auto signal = [&source] (const Step&, int at, std::vector<float>& l, std::vector<float>& r)
    {
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = 0.5f * std::sin (0.013f * (float) (at + (int) i)) + source.next();
            r[i] = 0.4f * std::sin (0.029f * (float) (at + (int) i)) + source.next();
        }
    };
    expectModelFollowed (dust, steps, on, configure, signal, modelSample);
    EXPECT_GT (wowDepth, 30.0f);  // the read point swings over many samples
}

// Without wow and jitter the delays ahead of the wet path are whole samples
// (240 and then 72 at 48 kHz; a resting module feeds its input to the second
// one), so the module's output can be followed sample by sample: the decimator's held sample through the exact drive and crusher,
// the noise the programme level lets through, the tone and DC filters, the
// wet mix and the on/off crossfade. The module works through a chunk in
// passes (the decimators' picks first, the crusher four taken samples at a
// time, only the samples that are on through the filters); this holds those
// passes to the plain sample loop bit for bit through fades in and out, a
// resting stretch, mix glides, a crusher change while a value is held, no
// normalisation, and chunk lengths that do and do not fill a pass.
TEST (DustModule, WetPathFollowsTheSampleBySampleForm)
{
    constexpr double fs = 48000.0;
    constexpr size_t wowLag = 240, jitterLag = 72;

    DustModule dust;
    dust.prepare (fs, 512);

    // The sample-by-sample form, with the module's derived values.
    struct Channel
    {
        Decimator decimator;
        float driven = 0.0f, tone = 0.0f;
        DcBlocker dc;
        std::vector<float> input, wowed;
    };
    std::array<Channel, 2> model;
    for (auto& c : model)
        c.dc.prepare (fs);
    AsymmetricDriveShape shape;
    shape.setAsymmetry (0.18f);
    NoiseSource noise;
    noise.prepare (fs, 512);
    juce::SmoothedValue<float> on, mix, level;
    on.reset (fs, 0.03);
    mix.reset (fs, 0.03);
    level.reset (fs, 0.05);
    float follower = 0.0f;
    const float attack = smoothingCoefficient (0.005f, (float) fs), release = smoothingCoefficient (0.3f, (float) fs);
    DustSettings current;

    auto modelSample = [&] (float& left, float& right, bool resting)
    {
        float* io[2] = { &left, &right };
        const float o = on.getNextValue(), m = mix.getNextValue(), l = level.getNextValue();
        const size_t t = model[0].input.size();
        for (size_t c = 0; c < 2; ++c)
        {
            auto& ch = model[c];
            ch.input.push_back (*io[c]);
            ch.wowed.push_back (resting ? *io[c] : t >= wowLag ? ch.input[t - wowLag] : 0.0f);
        }
        auto delayed = [&] (size_t c) { return t >= jitterLag ? model[c].wowed[t - jitterLag] : 0.0f; };

        if (resting)
            return;
        if (! (o > 2.0e-4f))
        {
            for (size_t c = 0; c < 2; ++c)
                *io[c] = *io[c] + (delayed (c) - *io[c]) * o;
            return;
        }

        const float peak = std::max (std::abs (left), std::abs (right));
        follower = onePole (follower, peak, peak > follower ? attack : release);
        const float gate = clampFinite (12.0f * follower, 0.0f, 1.0f);
        const auto hiss = noise.next();
        const float hissOf[2] = { leftOf (hiss), rightOf (hiss) };
        const float levels = dust.getCrushLevels();
        for (size_t c = 0; c < 2; ++c)
        {
            auto& ch = model[c];
            const float y = delayed (c);
            ch.decimator.period = dust.getDecimatorPeriod();
            if (ch.decimator.takes())
            {
                const float drive = dust.getDrive();
                ch.driven = shape (y, drive);
                if (current.normaliseDrive)
                    ch.driven *= asymmetricDriveNormaliser (drive, 0.18f);
            }
            const float crushed = muLawCrushExact (clampFinite (ch.driven, -1.0f, 1.0f), levels, 1.0f / levels);
            ch.tone = onePole (ch.tone, crushed + hissOf[c] * l * gate, dust.getToneCoefficient());
            const float z = ch.dc.process (ch.tone);
            const float stage = y + (z - y) * m;
            *io[c] = *io[c] + (stage - *io[c]) * o;
        }
    };

    auto configure = [&] (const DustSettings& s)
    {
        dust.configure (s);
        current = s;
        on.setTargetValue (s.enabled ? 1.0f : 0.0f);
        mix.setTargetValue (s.mix * 0.01f);
        level.setTargetValue (dust.getNoiseLevelTarget());
        noise.setBand (dust.getNoise().getLowCut(), dust.getNoise().getHighCut());
    };

    auto dry = [] (float drive, float crush, float mixAmount)
    {
        DustSettings s;
        s.enabled = true;
        s.drive = drive;
        s.crush = crush;
        s.decimate = 52.0f;
        s.noise = 42.0f;
        s.tone = 20.0f;
        s.mix = mixAmount;
        return s;
    };
    // The noise level holds still across the rest, whose smoothers skip
    // whole chunks.
    auto off = dry (40.0f, 80.0f, 100.0f);
    off.enabled = false;
    auto plain = dry (60.0f, 30.0f, 100.0f);
    plain.normaliseDrive = false;
    plain.decimate = 0.0f;
    // A decimator period of exactly 2 (drive 50 leaves the decimation as it
    // is) from the counter's fresh start: the counter meets the period
    // exactly every other sample, where taking or not is decided by >=.
    auto even = dry (50.0f, 52.0f, 100.0f);
    even.decimate = 58.3430557f;

    struct Step { DustSettings settings; int length, chunk; float gain; };
    const Step steps[] = {
        { even, 1000, 512, 1.0f },                        // fade in, every other sample taken
        { dry (85.0f, 52.0f, 100.0f), 3000, 512, 1.0f },  // settled
        { dry (85.0f, 80.0f, 100.0f), 700, 37, 1.0f },    // a coarser crusher on the held value
        { dry (85.0f, 80.0f, 100.0f), 3000, 64, 0.02f },  // quiet: the noise gate half open
        { dry (40.0f, 80.0f, 40.0f), 1600, 100, 1.0f },   // mix and drive glide
        { off, 1500, 64, 1.0f },                          // fade out to the end...
        { off, 2000, 512, 1.0f },                         // ...and rest
        { plain, 2500, 45, 1.0f },                        // fade in, every sample taken, no normalisation
        { dry (100.0f, 100.0f, 70.0f), 2000, 1, 1.0f },
    };

    WhiteNoise source;
    source.amplitude = 0.4f;
    auto signal = [&source] (const Step& step, int at, std::vector<float>& l, std::vector<float>& r)
    {
        for (size_t i = 0; i < l.size(); ++i)
        {
            l[i] = step.gain * (0.5f * std::sin (0.021f * (float) (at + (int) i)) + source.next());
            r[i] = step.gain * (0.6f * std::sin (0.033f * (float) (at + (int) i)) + source.next() * 0.5f);
        }
    };
    expectModelFollowed (dust, steps, on, [&configure] (const Step& step) { configure (step.settings); }, signal, modelSample);
}
