// The freeze engine as the processor runs it: capture, hold, loop period,
// modes, clear, transport and quantised capture, driven through processBlock
// with a fake play head.

#include "DspTestSignals.h"

#include "engine/EngineMapping.h"
#include "engine/FreezeCore.h"
#include "processor/VellumineProcessor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

using namespace vlmn;

namespace
{
constexpr double engineRate = 48000.0;
constexpr int engineBlock = 512;

using Signal = std::function<float (int channel, long long sample)>;

// Two incommensurate partials: steady, well above any threshold, and with no
// short near-period that could pass for the loop's.
float steadyTone (int channel, long long i)
{
    const auto t = (double) i;
    return (float) (0.3 * std::sin (0.0123 * t + channel) + 0.2 * std::sin (0.0371 * t));
}

float silence (int, long long) { return 0.0f; }

class FreezeEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        processor.setPlayHead (&playHead);
        setHost (120.0, true);
        // Held at full level, all wet, no dry in the output stage.
        set ({ { "arm", 1 }, { "sustain", 100 }, { "mix", 100 }, { "mac_blend", 50 } });
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    void prepare() { processor.prepareToPlay (engineRate, engineBlock); }

    void setHost (double bpm, bool playing)
    {
        tempo = bpm;
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (playing);
        playHead.position = info;
        isPlaying = playing;
    }

    void set (std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            ASSERT_TRUE (test::setParameter (processor.parameters, id, value)) << id;
    }

    // Renders `samples` of `signal` in host blocks; appends the left output.
    // `afterBlock` runs after each block with the block's end sample.
    std::vector<float> render (int samples, const Signal& signal, const std::function<void (long long)>& afterBlock = {})
    {
        std::vector<float> out;
        out.reserve ((size_t) samples);
        juce::AudioBuffer<float> buffer (2, engineBlock);
        juce::MidiBuffer midi;
        for (int done = 0; done < samples;)
        {
            const int n = std::min (engineBlock, samples - done);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (ch, i, signal (ch, clock + i));

            auto info = *playHead.position;
            info.setPpqPosition (ppq);
            playHead.position = info;
            processor.processBlock (buffer, midi);

            for (int i = 0; i < n; ++i)
                out.push_back (buffer.getSample (0, i));
            clock += n;
            done += n;
            if (isPlaying)
                ppq += (double) n / engineRate * tempo / 60.0;
            if (afterBlock)
                afterBlock (clock);
        }
        return out;
    }

    const EngineDisplay& display() const { return processor.getEngineDisplay(); }

    VellumineProcessor processor;
    test::StubPlayHead playHead;
    long long clock = 0;
    double ppq = 0.0;
    double tempo = 120.0;
    bool isPlaying = true;
};

double meanAbsDifference (const std::vector<float>& x, size_t from, size_t count, size_t lag)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += std::abs ((double) x[i] - (double) x[i + lag]);
    return sum / (double) count;
}

// RMS of `count` samples from `from` on.
double rmsFrom (const std::vector<float>& x, size_t from, size_t count)
{
    return test::rms (x, from, from + count);
}

// The lag in [lo, hi] at which the signal best repeats itself.
size_t bestPeriod (const std::vector<float>& x, size_t from, size_t count, size_t lo, size_t hi)
{
    size_t best = lo;
    double bestDiff = 1.0e30;
    for (size_t lag = lo; lag <= hi; ++lag)
    {
        const double d = meanAbsDifference (x, from, count, lag);
        if (d < bestDiff)
        {
            bestDiff = d;
            best = lag;
        }
    }
    return best;
}
} // namespace

// A steady input is captured and then held: once the input stops, the output
// repeats itself with exactly the loop length the mapping gives, free or
// synchronised to the host tempo.
TEST_F (FreezeEngine, HeldLoopRepeatsWithTheMappedLength)
{
    struct Case { const char* name; float mode, time, division; int period; };
    const Case cases[] = {
        { "free 500 ms", 0, 500, 13, 24000 },
        { "free 300 ms", 0, 300, 13, 14400 },
        { "sync 1/4 at 120 BPM", 1, 850, 8, 24000 },
        { "sync 1/8D at 120 BPM", 1, 850, 6, 18000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        set ({ { "adv_sample_mode", c.mode }, { "adv_sample_time", c.time }, { "adv_sync_div", c.division } });
        prepare();
        render ((int) (1.5 * engineRate), steadyTone);
        ASSERT_TRUE (display().layerAvailable.load());

        const auto held = render ((int) (2.0 * engineRate), silence);
        const size_t from = 24000, span = 24000;  // after the era filters have settled
        ASSERT_GT (rmsFrom (held, from, span), 0.05);
        const auto P = (size_t) c.period;
        EXPECT_LT (meanAbsDifference (held, from, span, P), 1.0e-5);
        EXPECT_EQ (bestPeriod (held, from, 4000, P / 2, P + P / 4), P);
    }
}

// Whatever the settings, digital silence in gives exact zeros out: no noise,
// no offset, no residue of any module.
TEST_F (FreezeEngine, DigitalSilenceGivesExactZeros)
{
    const std::initializer_list<std::pair<const char*, float>> settings[] = {
        {},
        { { "mac_damage", 100 }, { "mac_motion", 100 }, { "mac_dust", 100 }, { "mac_focus", 0 }, { "texture", 100 },
          { "drift", 100 }, { "chase", 100 }, { "adv_pitch_mode", 1 }, { "speed", 90 }, { "adv_mode", 3 },
          { "mac_output", 100 }, { "out_trim", 24 } },
        { { "mac_era", 1 }, { "mac_damage", 100 }, { "mac_dust", 100 }, { "mac_focus", 100 }, { "adv_mode", 4 },
          { "adv_drift_style", 1 }, { "drift", 100 }, { "adv_quant", 2 }, { "adv_sample_mode", 1 } },
        { { "mac_era", 0 }, { "adv_mode", 2 }, { "adv_pitch_mode", 2 }, { "speed", 10 }, { "speed_blend", 0 } },
    };
    for (const auto& s : settings)
    {
        set (s);
        prepare();
        const auto out = render ((int) engineRate, silence);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f) << "sample " << i;
    }
}

// Stopping the host's transport sends a held layer into a fast release: the
// output fades to silence and the layer is gone.
TEST_F (FreezeEngine, TransportStopFadesTheHeldLayerToSilence)
{
    set ({ { "release", 100 } });  // 5 s of its own; the stop releases faster
    prepare();
    render ((int) engineRate, steadyTone);
    auto held = render (engineBlock * 8, silence);
    ASSERT_GT (rmsFrom (held, 0, held.size()), 0.05);

    setHost (120.0, false);
    const auto after = render ((int) (2.5 * engineRate), silence);
    EXPECT_FALSE (display().layerAvailable.load());
    EXPECT_EQ (display().heldLevel.load(), 0.0f);
    EXPECT_LT (rmsFrom (after, (size_t) (2.0 * engineRate), (size_t) (0.5 * engineRate)), 1.0e-6);
    // A fade, not a cut: the first 50 ms still carry the layer.
    EXPECT_GT (rmsFrom (after, 0, 2400), 0.01);
}

// Clear once releases, clear again removes the layer within 40 ms; a clear
// while armed blocks new captures until "arm" is toggled.
TEST_F (FreezeEngine, ClearRemovesTheLayerAndAsksForRearm)
{
    set ({ { "release", 100 } });
    prepare();
    render ((int) engineRate, steadyTone);
    ASSERT_TRUE (display().layerAvailable.load());

    set ({ { "clear", 1 } });
    render (engineBlock, steadyTone);
    set ({ { "clear", 0 } });
    render (engineBlock, steadyTone);
    EXPECT_TRUE (display().layerAvailable.load());  // releasing over 5 s
    set ({ { "clear", 1 } });
    render ((int) (0.045 * engineRate), steadyTone);
    EXPECT_FALSE (display().layerAvailable.load());
    EXPECT_TRUE (display().needsRearm.load());

    // The input goes on, but nothing is captured until arm goes off and on.
    set ({ { "clear", 0 } });
    render ((int) engineRate, steadyTone);
    EXPECT_FALSE (display().layerAvailable.load());
    const auto silent = render ((int) (0.5 * engineRate), silence);
    EXPECT_LT (rmsFrom (silent, 12000, 12000), 1.0e-6);

    set ({ { "arm", 0 } });
    render (engineBlock, steadyTone);
    set ({ { "arm", 1 } });
    render ((int) (0.5 * engineRate), steadyTone);
    EXPECT_TRUE (display().layerAvailable.load());
    EXPECT_FALSE (display().needsRearm.load());
}

// Each freeze mode changes the held loop the way it is meant to.
TEST_F (FreezeEngine, FreezeModesDifferFromNormal)
{
    set ({ { "adv_sample_time", 500 } });

    // Captures the tone, holds it over silence and returns one second of it.
    auto holdIn = [this] (float mode, const Signal& signal)
    {
        set ({ { "adv_mode", mode } });
        prepare();
        render ((int) (1.5 * engineRate), signal);
        render ((int) (0.5 * engineRate), silence);
        return render ((int) engineRate, silence);
    };

    const auto normal = holdIn (0, steadyTone);

    // Reverse: a 1 kHz tone whose level climbs over each 500 ms, so that the
    // held loop rises in level when read forwards and falls when read
    // backwards; the play position falls as well.
    {
        const Signal climbing = [] (int ch, long long i)
        {
            const double level = 0.1 + 0.4 * (double) (i % 24000) / 24000.0;
            return (float) (level * std::sin (0.1308997 * (double) i + ch));
        };
        auto risingShare = [] (const std::vector<float>& x)
        {
            const size_t window = 480;  // ten periods of the tone
            int rising = 0, steps = 0;
            for (size_t w = 0; w + 2 * window <= x.size(); w += window, ++steps)
                rising += rmsFrom (x, w + window, window) > rmsFrom (x, w, window) ? 1 : 0;
            return (double) rising / (double) steps;
        };

        EXPECT_GT (risingShare (holdIn (0, climbing)), 0.85);

        std::vector<float> positions;
        set ({ { "adv_mode", 1 } });
        prepare();
        render ((int) (1.5 * engineRate), climbing);
        render ((int) (0.5 * engineRate), silence);
        const auto reverse = render ((int) engineRate, silence, [&] (long long) { positions.push_back (display().layerPosition.load()); });
        EXPECT_LT (risingShare (reverse), 0.15);
        EXPECT_LT (display().directionDisplay.load(), -0.999f);

        int falling = 0;
        for (size_t k = 1; k < positions.size(); ++k)
            falling += positions[k] < positions[k - 1] ? 1 : 0;
        EXPECT_GE (falling, (int) positions.size() - 4);  // all but the wraps
    }

    // Stutter at 120 BPM: a 4 Hz gate, open 62 % of each cycle.
    {
        const auto stutter = holdIn (3, steadyTone);
        const int window = 240;  // 5 ms
        std::vector<double> level;
        for (size_t w = 0; w + window <= stutter.size(); w += window)
            level.push_back (rmsFrom (stutter, w, window) / std::max (1.0e-9, rmsFrom (normal, w, window)));
        int closed = 0;
        for (double l : level)
            closed += l < 0.1 ? 1 : 0;
        const double closedShare = (double) closed / (double) level.size();
        EXPECT_NEAR (closedShare, 0.38, 0.06);
        // The gate pattern repeats every 12000 samples (50 windows).
        int same = 0;
        for (size_t k = 0; k + 50 < level.size(); ++k)
            same += ((level[k] < 0.1) == (level[k + 50] < 0.1)) ? 1 : 0;
        EXPECT_GE (same, (int) (level.size() - 50) - 4);
    }

    // Ghost: low-passed at 2400 Hz and 10 % quieter.
    {
        const auto ghost = holdIn (4, steadyTone);
        EXPECT_NEAR (rmsFrom (ghost, 0, 48000) / rmsFrom (normal, 0, 48000), 0.9, 0.04);
        const Signal bright = [] (int ch, long long i) { return 0.4f * (float) std::sin (1.2 * (double) i + ch); };  // 9.2 kHz
        const auto normalBright = holdIn (0, bright);
        const auto ghostBright = holdIn (4, bright);
        EXPECT_LT (rmsFrom (ghostBright, 0, 48000), 0.4 * rmsFrom (normalBright, 0, 48000));
    }
}

// Swell: a capture fades in from silence over about a second and a half, and
// the held level breathes by up to 8 %.
TEST_F (FreezeEngine, SwellFadesEachCaptureIn)
{
    set ({ { "freeze", 100 }, { "adv_sample_time", 500 } });  // the dry signal fully ducked under the layer

    auto firstCaptureLevels = [this] (float mode)
    {
        set ({ { "adv_mode", mode } });
        prepare();
        const long long start = clock;
        long long captured = -1;
        const auto out = render ((int) (2.0 * engineRate), steadyTone, [&] (long long end)
        {
            if (captured < 0 && display().layerAvailable.load())
                captured = end - start;
        });
        EXPECT_GT (captured, 0);
        const auto at = (size_t) captured;
        return std::pair { rmsFrom (out, at + 4800, 2400), rmsFrom (out, (size_t) (1.9 * engineRate), 2400) };
    };

    const auto [normalEarly, normalLate] = firstCaptureLevels (0);
    const auto [swellEarly, swellLate] = firstCaptureLevels (2);
    EXPECT_LT (swellEarly, 0.5 * normalEarly);
    EXPECT_NEAR (swellLate / normalLate, 0.92, 0.04);  // full level, breathing near its low point
}

// With "Capture Quantize" on a capture waits for the beat; switching
// quantising off drops it, so it never fires at a later beat.
TEST_F (FreezeEngine, QuantisedCaptureWaitsForTheBeatAndIsDroppedWhenSwitchedOff)
{
    setHost (60.0, true);  // a beat every second
    ppq = 0.1;             // the next beat lies 0.9 s ahead
    set ({ { "adv_quant", 1 } });
    prepare();

    long long capturedAt = -1;
    render ((int) (1.2 * engineRate), steadyTone, [&] (long long end)
    {
        if (capturedAt < 0 && display().layerAvailable.load())
            capturedAt = end;  // the clock starts at 0 here
    });
    const long long beat = (long long) (0.9 * engineRate);
    EXPECT_GT (capturedAt, beat);
    EXPECT_LE (capturedAt, beat + engineBlock);

    // Again at 20 BPM (the next beat 2.7 s ahead) and with the threshold up,
    // so that the pause below lets the phrase fall under it: quantising goes
    // off while the capture waits, then on again before the beat.
    setHost (20.0, true);
    ppq = 0.1;
    set ({ { "freeze", 0 } });
    prepare();
    render ((int) (0.3 * engineRate), steadyTone);
    EXPECT_TRUE (processor.captureTriggerPending.load());
    render ((int) (1.2 * engineRate), silence);
    set ({ { "adv_quant", 0 } });
    render (engineBlock * 4, silence);
    EXPECT_FALSE (processor.captureTriggerPending.load());
    set ({ { "adv_quant", 1 } });
    render ((int) (3.0 * engineRate), silence);
    EXPECT_FALSE (display().layerAvailable.load()) << "a dropped capture fired at a later beat";
}

// A shorter loop length while a layer is held re-cuts it from the staged audio.
TEST_F (FreezeEngine, LoopLengthChangeRecutsTheHeldLayer)
{
    set ({ { "adv_sample_time", 800 } });
    prepare();
    render ((int) (2.5 * engineRate), steadyTone);
    set ({ { "adv_sample_time", 250 } });
    render ((int) (0.5 * engineRate), silence);
    ASSERT_TRUE (display().layerAvailable.load());
    const auto held = render ((int) (1.5 * engineRate), silence);
    EXPECT_LT (meanAbsDifference (held, 24000, 12000, 12000), 1.0e-5);
}

// The input history keeps moving after the loop (and with it the history's
// bin length) is shortened: its counter reaches a limit, it does not hit one.
TEST_F (FreezeEngine, InputHistoryKeepsMovingAfterTheLoopShrinks)
{
    set ({ { "adv_sample_time", 8000 } });  // a bin of 4000 samples
    prepare();
    render (3000, steadyTone);
    set ({ { "adv_sample_time", 50 } });    // a bin of 64 samples
    const int before = display().inputHistoryWriteIndex.load();
    render (engineBlock * 2, steadyTone);
    EXPECT_NE (display().inputHistoryWriteIndex.load(), before);
}

// With "chase" a held layer is cut again when the input falls and rises
// anew; without it the first phrase stays held.
TEST_F (FreezeEngine, ChaseRecapturesWhenTheInputRisesAgain)
{
    const Signal quiet = [] (int ch, long long i) { return 0.4f * steadyTone (ch, i); };
    const Signal loud = [] (int ch, long long i) { return 1.6f * steadyTone (ch, i); };

    auto heldAfterSecondPhrase = [&] (float chase)
    {
        set ({ { "chase", chase }, { "adv_sample_time", 300 } });
        prepare();
        render ((int) engineRate, quiet);
        render ((int) (0.5 * engineRate), silence);
        render ((int) (0.6 * engineRate), loud);
        const auto held = render ((int) (1.0 * engineRate), silence);
        return rmsFrom (held, 24000, 24000);
    };

    const double without = heldAfterSecondPhrase (0);
    const double with = heldAfterSecondPhrase (100);
    EXPECT_GT (without, 0.02);
    EXPECT_GT (with, 2.5 * without);
}

// The varispeed head plays the loop faster or slower; "Speed Blend" 0 plays
// only the head that keeps the natural speed.
TEST_F (FreezeEngine, SpeedAndSpeedBlendSetTheHeldPeriod)
{
    struct Case { float speed, blend; int period; };
    const Case cases[] = { { 75, 100, 12000 }, { 100, 100, 6000 }, { 100, 0, 24000 }, { 25, 0, 24000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "speed " << c.speed << " blend " << c.blend);
        set ({ { "adv_sample_time", 500 }, { "speed", c.speed }, { "speed_blend", c.blend } });
        prepare();
        render ((int) (1.5 * engineRate), steadyTone);
        const auto held = render ((int) (1.5 * engineRate), silence);
        const auto P = (size_t) c.period;
        ASSERT_GT (rmsFrom (held, 24000, 24000), 0.02);
        EXPECT_LT (meanAbsDifference (held, 24000, 12000, P), 1.0e-5);
        EXPECT_EQ (bestPeriod (held, 24000, 3000, P / 2, P + P / 4), P);
    }
}

// A sustain below 0.5 % ends the layer by itself after the decay; at 0.5 %
// it stays, quietly.
TEST_F (FreezeEngine, SustainBelowHalfAPercentEndsTheLayer)
{
    struct Case { float sustain; bool held; };
    for (const auto& c : { Case { 0.0f, false }, Case { 0.5f, true } })
    {
        SCOPED_TRACE (c.sustain);
        // A decay of 0.3 s: the layer ends once the input's peak has fallen
        // under the threshold, so the silence is not cut into a new layer.
        set ({ { "sustain", c.sustain }, { "decay", 60 } });
        prepare();
        render ((int) (0.4 * engineRate), steadyTone);
        ASSERT_TRUE (display().layerAvailable.load());
        render ((int) (4.0 * engineRate), silence);
        EXPECT_EQ (display().layerAvailable.load(), c.held);
        EXPECT_EQ (display().heldLevel.load() > 0.0f, c.held);
    }
}

// At the extremes of the usable sample rates the engine still captures, holds,
// re-cuts and clears: every length it derives stays inside its buffers.
TEST (FreezeEngineRates, CaptureRecutAndClearAtExtremeRates)
{
    for (double fs : { 1000.0, 8000.0, 384000.0 })
    {
        SCOPED_TRACE (fs);
        VellumineProcessor processor;
        auto set = [&] (const char* id, float value)
        {
            ASSERT_TRUE (test::setParameter (processor.parameters, id, value)) << id;
        };
        set ("arm", 1);
        set ("sustain", 100);
        set ("chase", 100);
        set ("adv_loop_xfade", 500);
        set ("adv_pitch_mode", 1);
        set ("speed", 70);
        processor.prepareToPlay (fs, 256);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        long long clock = 0;
        auto run = [&] (double seconds, bool sound)
        {
            for (int done = 0; done < (int) (seconds * fs); done += 256, clock += 256)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (ch, i, sound ? (float) (0.5 * std::sin (2.0 * 3.14159265 * 110.0 * (double) (clock + i) / fs + ch)) : 0.0f);
                processor.processBlock (buffer, midi);
                for (int i = 0; i < 256; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
            }
        };

        run (1.5, true);
        EXPECT_TRUE (processor.getEngineDisplay().layerAvailable.load());
        set ("adv_sample_time", 50);
        run (0.5, false);
        set ("adv_sample_time", 8000);
        run (0.5, false);
        EXPECT_TRUE (processor.getEngineDisplay().layerAvailable.load());
        set ("clear", 1);
        run (0.1, false);
        set ("clear", 0);
        run (0.1, false);
        set ("clear", 1);
        run (0.2, false);
        EXPECT_FALSE (processor.getEngineDisplay().layerAvailable.load());
    }
}

// A phrase is cut once it has sounded for more than 0.18 s; gaps of up to
// 0.25 s inside it are bridged. Quiet input and short blips are never cut.
TEST_F (FreezeEngine, WhatCountsAsAPhrase)
{
    struct Segment { double seconds; float level; };
    struct Case { const char* name; std::vector<Segment> segments; bool captured; };
    const Case cases[] = {
        { "under the gate", { { 2.0, 0.006f } }, false },
        { "a 0.1 s blip", { { 0.1, 1.0f } }, false },
        { "0.1 s, a 0.2 s gap, 0.15 s", { { 0.1, 1.0f }, { 0.2, 0.0f }, { 0.15, 1.0f } }, true },
        { "0.1 s, a 0.3 s gap, 0.15 s", { { 0.1, 1.0f }, { 0.3, 0.0f }, { 0.15, 1.0f } }, false },
        { "0.25 s", { { 0.25, 1.0f } }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        prepare();
        for (const auto& segment : c.segments)
        {
            const float level = segment.level;
            render ((int) (segment.seconds * engineRate), [level] (int ch, long long i) { return level * steadyTone (ch, i); });
        }
        render ((int) (1.0 * engineRate), silence);
        EXPECT_EQ (display().layerAvailable.load(), c.captured);
    }
}

// The faster the held loop plays, the lower its low-pass: 16 kHz at rate 1
// and below, 8 kHz at rate 2, 4 kHz at rate 4.
TEST (FreezeEngineTone, SpeedLowPassFollowsTheRate)
{
    struct Case { float speed; float cutoff; };
    for (const auto& c : { Case { 25, 16000 }, Case { 50, 16000 }, Case { 75, 8000 }, Case { 100, 4000 } })
    {
        EngineState state;
        state.prepare (48000.0);
        EngineParameterBlock block;
        block.speed = c.speed;
        block.sustain = 100;
        state.armed = true;
        state.armRequest = true;
        std::vector<float> left (512), right (512);
        for (int chunk = 0; chunk < 60; ++chunk)
        {
            for (int i = 0; i < 512; ++i)
            {
                left[(size_t) i] = steadyTone (0, chunk * 512 + i);
                right[(size_t) i] = steadyTone (1, chunk * 512 + i);
            }
            updateEngineParameters (state, block);
            processFreezeCore (state, left.data(), right.data(), 512);
        }
        ASSERT_NE (state.envelopeState, 0);
        EXPECT_FLOAT_EQ (state.toneCutoff, c.cutoff) << c.speed;
    }
}

// The texture of a pass, two samples of both channels in one register, gives
// the one-sample form's result in every lane, bit for bit: across the
// amounts (from the finest crusher to the coarsest), over inputs dense enough
// to land next to many step boundaries, and for silence, denormals, values
// past full scale, infinities and NaN (any NaN counts as the same).
TEST (FreezeTexture, LanesMatchTheOneSampleFormBitForBit)
{
    std::vector<float> inputs { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0f, -1.0f, 3.0f, -7.5f, 1.0e30f,
                                std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::quiet_NaN() };
    for (int k = -100000; k <= 100000; ++k)
        inputs.push_back ((float) k * 1.37e-5f);
    while (inputs.size() % 4 != 0)
        inputs.push_back (0.25f);

    for (const float amount : { 1.5f, 10.0f, 33.0f, 50.0f, 77.0f, 100.0f })
    {
        SCOPED_TRACE (amount);
        EngineState state;
        state.prepare (engineRate);
        EngineParameterBlock block;
        block.texture = amount;
        updateEngineParameters (state, block);
        ASSERT_GT (state.texture, 0.01f);

        // Passes of every length the engines use, from one register to a
        // whole sub-block of stereo frames.
        const TextureLanes texture (state);
        const int passLengths[] = { 4, 8, 12, 60, 64, TextureLanes::maxFloats };
        int differing = 0, pass = 0;
        for (size_t i = 0; i < inputs.size(); ++pass)
        {
            const auto length = std::min ((size_t) passLengths[pass % std::size (passLengths)], inputs.size() - i);
            alignas (16) float lanes[TextureLanes::maxFloats];
            std::copy_n (inputs.data() + i, length, lanes);
            texture.applyInPlace (lanes, (int) length);
            for (size_t k = 0; k < length; ++k)
            {
                const float one = textureSample (state, inputs[i + k]);
                const bool same = (one != one && lanes[k] != lanes[k]) || std::memcmp (&one, &lanes[k], sizeof one) == 0;
                differing += same ? 0 : 1;
            }
            i += length;
        }
        EXPECT_EQ (differing, 0);
    }
}
