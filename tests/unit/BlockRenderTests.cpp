#include "processor/BlockLoops.h"
#include "processor/Chunking.h"
#include "processor/OutputLimiter.h"
#include "processor/VellumineProcessor.h"
#include "support/TestSupport.h"
#include "support/OwnTimer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

using namespace vlmn;

namespace
{
juce::AudioPlayHead::PositionInfo positionWith (juce::Optional<double> bpm, juce::Optional<juce::AudioPlayHead::TimeSignature> sig,
                                                bool playing)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (sig);
    info.setIsPlaying (playing);
    return info;
}

void setParameter (VellumineProcessor& processor, const char* id, float value)
{
    ASSERT_TRUE (test::setParameter (processor.parameters, id, value)) << id;
}

void fill (juce::AudioBuffer<float>& buffer, float amplitude, int offset = 0)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * std::sin (0.031f * (float) (offset + i) + (float) ch));
}

void render (VellumineProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}
} // namespace

TEST (BlockRender, ChunkBoundaries)
{
    struct Case { int total, limit; std::vector<std::pair<int, int>> chunks; };
    const Case cases[] = {
        { 1000, 256, { { 0, 256 }, { 256, 256 }, { 512, 256 }, { 768, 232 } } },
        { 256, 256, { { 0, 256 } } },
        { 100, 256, { { 0, 100 } } },
        { 257, 256, { { 0, 256 }, { 256, 1 } } },
        { 0, 256, {} },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<int, int>> seen;
        forEachChunk (c.total, c.limit, [&] (int start, int length) { seen.emplace_back (start, length); });
        EXPECT_EQ (seen, c.chunks) << c.total << " / " << c.limit;
    }

    int count = 0;
    forEachChunk (512, 16, [&] (int, int length) { count += length == 16; });
    EXPECT_EQ (count, 32);
}

// A host block longer than announced is rendered whole, chunk by chunk: it
// comes out as the same samples handed over in blocks of the announced size
// would, past each chunk boundary. Bypassed, it is the input in every sample.
TEST (BlockRender, LongerBlockThanAnnouncedIsRenderedWhole)
{
    for (const bool bypass : { false, true })
    {
        SCOPED_TRACE (bypass ? "bypass on" : "bypass off");
        VellumineProcessor processor, reference;
        for (auto* p : { &processor, &reference })
        {
            setParameter (*p, "bypass", bypass ? 1.0f : 0.0f);
            p->prepareToPlay (48000.0, 256);
        }

        juce::AudioBuffer<float> buffer (2, 1000);
        fill (buffer, 1.5f);
        const juce::AudioBuffer<float> input (buffer);
        render (processor, buffer);

        juce::AudioBuffer<float> expected (input);
        for (const auto& [start, length] : { std::pair { 0, 256 }, { 256, 256 }, { 512, 256 }, { 768, 232 } })
        {
            juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, length);
            render (reference, block);
        }

        float tailPeak = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 1000; ++i)
            {
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
                if (bypass)
                {
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
                }
                if (i >= 768)
                    tailPeak = std::max (tailPeak, std::abs (buffer.getSample (ch, i)));
            }

        // Processed, the 1.5 peaks of the input meet the 0.977 ceiling.
        if (bypass)
            EXPECT_GT (tailPeak, 1.4f);
        else
            EXPECT_LE (tailPeak, 0.977f);

        // The meters saw the last chunk's input: the peak of samples 768..999.
        float lastPeak = 0.0f;
        for (int i = 768; i < 1000; ++i)
            lastPeak = std::max (lastPeak, std::abs (input.getSample (0, i)));
        EXPECT_GE (processor.inputPeak[0].load(), lastPeak);
    }
}

TEST (BlockRender, NonFiniteInputBecomesSilenceAndOutputStaysUnderTheCeiling)
{
    VellumineProcessor processor;
    setParameter (processor, "mac_output", 100.0f);
    setParameter (processor, "out_trim", 24.0f);
    processor.prepareToPlay (48000.0, 64);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { nan, inf, -inf, 1.0e30f, -40.0f, 1.0f, 0.0f };

    juce::AudioBuffer<float> buffer (2, 64);
    for (int block = 0; block < 20; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
                buffer.setSample (ch, i, values[(size_t) (block + i + ch) % std::size (values)]);
        render (processor, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 64; ++i)
            {
                const float y = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y)) << block << " " << i;
                ASSERT_LE (std::abs (y), 0.977f) << block << " " << i;
            }
    }
    EXPECT_TRUE (std::isfinite (processor.inputPeak[0].load()));

    // With bypass on, a NaN sample comes out as 0, not as NaN.
    setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 64);
    fill (buffer, 0.5f);
    buffer.setSample (0, 10, nan);
    buffer.setSample (1, 11, inf);
    render (processor, buffer);
    EXPECT_EQ (buffer.getSample (0, 10), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 11), 0.0f);
}

// A NaN, infinite or out-of-range value in a parameter (a host or a damaged
// state can write one) is read as the default, or clamped into the range.
TEST (BlockRender, DamagedParameterValuesAreReadSafely)
{
    VellumineProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* id; float stored; float read; };
    const Case cases[] = {
        { "adv_sync_div", nan, 13.0f },
        { "adv_mode", inf, 0.0f },
        { "adv_mode", 1.0e9f, 4.0f },
        { "mac_output", -inf, 50.0f },
        { "out_trim", 1000.0f, 24.0f },
        { "adv_sample_time", -5.0f, 50.0f },
        { "bypass", nan, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto* raw = processor.parameters.getRawParameterValue (c.id);
        raw->store (c.stored);
        const auto param = static_cast<Param> (processor.parameters.getParameter (c.id)->getParameterIndex());
        EXPECT_EQ (processor.readParameters()[param], c.read) << c.id << " " << c.stored;
    }

    // And the render runs on them.
    processor.prepareToPlay (48000.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    fill (buffer, 0.5f);
    render (processor, buffer);
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

// A block without channels or without samples leaves nothing behind: the
// next real block comes out as from a processor that never saw them.
// The chunk's read sanitises every parameter four at a time; it must give
// each parameter exactly what the one-value guard gives, sign of zero and
// all: a -0 against a 0 bound, values on and past both bounds, non-finite.
TEST (BlockRender, ParameterReadMatchesTheOneValueGuardBitForBit)
{
    VellumineProcessor processor;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (int i = 0; i < numCachedParameters; ++i)
    {
        const auto param = static_cast<Param> (i);
        const auto limits = limitsOf (param);
        auto* raw = processor.parameters.getRawParameterValue (parameterId (param));
        for (const float stored : { nan, inf, -inf, -0.0f, 0.0f, limits.lowest, limits.highest, limits.lowest - 1.0f,
                                    limits.highest + 1.0f, 0.5f * (limits.lowest + limits.highest) })
        {
            raw->store (stored);
            EXPECT_EQ (std::bit_cast<std::uint32_t> (processor.readParameters()[param]),
                       std::bit_cast<std::uint32_t> (sanitiseParameter (stored, limits)))
                << parameterId (param) << " " << stored;
        }
        raw->store (limits.defaultValue);
    }
}

TEST (BlockRender, HostWithoutChannelsIsHarmless)
{
    VellumineProcessor processor, untouched;
    processor.prepareToPlay (48000.0, 128);
    untouched.prepareToPlay (48000.0, 128);

    juce::AudioBuffer<float> none (0, 128);
    render (processor, none);
    juce::AudioBuffer<float> empty (2, 0);
    render (processor, empty);
    EXPECT_EQ (processor.inputPeak[0].load(), 0.0f);
    EXPECT_EQ (processor.outputPeak[1].load(), 0.0f);

    juce::AudioBuffer<float> seen (2, 128), fresh (2, 128);
    fill (seen, 0.5f);
    fill (fresh, 0.5f);
    render (processor, seen);
    render (untouched, fresh);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (seen.getSample (ch, i), fresh.getSample (ch, i)) << ch << " " << i;
}

// Meters rise to a louder chunk at once and fall by e every 58 ms of audio,
// whatever the chunk length.
// The block loops give what their one-sample forms give, bit for bit, for
// every block length around the four-sample groups and with the samples
// that need clipping (beyond full scale, at it, non-finite) at each place.
TEST (BlockRender, BlockLoopsMatchTheirOneSampleForms)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 1.0f, -1.0f, 1.0000001f, -1.5f, 7.0f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -0.0f };
    for (int n = 0; n <= 11; ++n)
        for (int at = 0; at < std::max (n, 1); ++at)
            for (const float special : specials)
            {
                std::vector<float> x ((size_t) n);
                for (int i = 0; i < n; ++i)
                    x[(size_t) i] = 0.9f * std::sin (0.7f * (float) i) - 0.05f;
                if (n > 0)
                    x[(size_t) at] = special;

                auto clipped = x;
                vlmn::softClipBlock (clipped.data(), n);
                for (int i = 0; i < n; ++i)
                {
                    const float want = vlmn::softClip (x[(size_t) i]);
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (clipped[(size_t) i]), std::bit_cast<std::uint32_t> (want))
                        << n << " " << at << " " << special << " " << i;
                }

                // The meters see finite samples only.
                for (const float start : { 0.0f, 0.95f })
                {
                    float want = start;
                    for (const float v : clipped)
                        want = std::max (want, std::abs (v));
                    EXPECT_EQ (vlmn::peakOf (clipped.data(), n, start), want) << n << " " << at << " " << special;
                }
            }
}

// The limited mix of the output stage, four samples at a time, gives what
// its one-sample form gives, bit for bit, for every block length around the
// four-sample groups, loud and non-finite mixes included.
TEST (BlockRender, LimitedMixMatchesItsOneSampleForm)
{
    constexpr int length = 11;
    float gain[length], trim[length], dryMix[length], dry[length], wet[length];
    for (int j = 0; j < length; ++j)
    {
        gain[j] = 0.5f + 0.37f * (float) j;
        trim[j] = 1.2f - 0.05f * (float) j;
        dryMix[j] = 0.1f * (float) j;
        dry[j] = 0.8f * std::sin (1.3f * (float) j);
        wet[j] = 0.6f * std::cos (0.9f * (float) j);
    }
    wet[2] = std::numeric_limits<float>::quiet_NaN();
    wet[5] = 40.0f;
    dry[9] = -std::numeric_limits<float>::infinity();

    for (int n = 0; n <= length; ++n)
    {
        float out[length];
        vlmn::limitMixToCeiling (gain, trim, dryMix, dry, wet, out, n);
        for (int j = 0; j < n; ++j)
        {
            const float want = vlmn::limitToCeiling (gain[j] * trim[j] * (dryMix[j] * dry[j] + wet[j]));
            EXPECT_EQ (std::bit_cast<std::uint32_t> (out[j]), std::bit_cast<std::uint32_t> (want)) << n << " " << j;
        }
    }
}

TEST (BlockRender, MeterDecay)
{
    VellumineProcessor processor;
    setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 480);

    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    buffer.setSample (0, 100, 0.8f);
    buffer.setSample (1, 200, -0.4f);
    render (processor, buffer);
    EXPECT_FLOAT_EQ (processor.inputPeak[0].load(), 0.8f);
    EXPECT_FLOAT_EQ (processor.inputPeak[1].load(), 0.4f);
    EXPECT_FLOAT_EQ (processor.outputPeak[0].load(), 0.8f);

    buffer.clear();
    for (int k = 1; k <= 5; ++k)
    {
        render (processor, buffer);
        const float expected = 0.8f * std::exp (-(float) (k * 480) / (48000.0f * 0.058f));
        EXPECT_NEAR (processor.inputPeak[0].load(), expected, 1e-5f) << k;
        EXPECT_NEAR (processor.outputPeak[0].load(), expected, 1e-5f) << k;
    }

    // Shorter chunks decay by less each, the same per second of audio.
    const float before = processor.inputPeak[0].load();
    juce::AudioBuffer<float> shortBuffer (2, 120);
    shortBuffer.clear();
    for (int k = 0; k < 4; ++k)
        render (processor, shortBuffer);
    EXPECT_NEAR (processor.inputPeak[0].load(), before * std::exp (-480.0f / (48000.0f * 0.058f)), 1e-5f);

    // A louder chunk lifts the meter at once.
    shortBuffer.setSample (0, 5, 0.9f);
    render (processor, shortBuffer);
    EXPECT_FLOAT_EQ (processor.inputPeak[0].load(), 0.9f);
}

TEST (BlockRender, TempoAndTimeSignatureFromThePlayHead)
{
    using TS = juce::AudioPlayHead::TimeSignature;
    struct Case
    {
        const char* name;
        bool hasPlayHead;
        juce::Optional<juce::AudioPlayHead::PositionInfo> position;
        bool known;
        float bpm, beatsPerBar;
    };
    const Case cases[] = {
        { "no play head", false, {}, false, 120, 4 },
        { "no position", true, {}, false, 120, 4 },
        { "nothing reported", true, positionWith ({}, {}, true), false, 120, 4 },
        { "140 in 4/4", true, positionWith (140.0, TS { 4, 4 }, true), true, 140, 4 },
        { "0 BPM", true, positionWith (0.0, TS { 4, 4 }, true), false, 0, 4 },
        { "1 BPM", true, positionWith (1.0, TS { 4, 4 }, true), false, 1, 4 },
        { "NaN BPM", true, positionWith (std::numeric_limits<double>::quiet_NaN(), {}, true), false, 120, 4 },
        { "6/8", true, positionWith (90.0, TS { 6, 8 }, true), true, 90, 3 },
        { "7/4", true, positionWith (90.0, TS { 7, 4 }, true), true, 90, 7 },
        { "0/0", true, positionWith (90.0, TS { 0, 0 }, true), true, 90, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VellumineProcessor processor;
        test::StubPlayHead playHead;
        playHead.position = c.position;
        if (c.hasPlayHead)
            processor.setPlayHead (&playHead);
        processor.prepareToPlay (48000.0, 64);

        // Start from values no case expects, so every field is seen written.
        processor.hostBpm.store (-7.0f);
        processor.hostBeatsPerBar.store (-7.0f);
        processor.hostTempoKnown.store (! c.known);

        juce::AudioBuffer<float> buffer (2, 64);
        fill (buffer, 0.1f);
        render (processor, buffer);

        EXPECT_EQ (processor.hostTempoKnown.load(), c.known);
        EXPECT_FLOAT_EQ (processor.hostBpm.load(), c.bpm);
        EXPECT_FLOAT_EQ (processor.hostBeatsPerBar.load(), c.beatsPerBar);
        processor.setPlayHead (nullptr);
    }
}

// Each change of the host's transport is logged once, with a = 1 on start
// and 0 on stop; a host stopped at the first chunk logs one stop.
TEST (BlockRender, TransportEventsInTheLog)
{
    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    test::StubPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    const bool sequence[] = { false, false, true, true, true, false, true };
    for (bool playing : sequence)
    {
        playHead.position = positionWith (120.0, juce::AudioPlayHead::TimeSignature {}, playing);
        fill (buffer, 0.1f);
        render (processor, buffer);
    }
    processor.setPlayHead (nullptr);

    processor.flushFlightRecorder();
    const auto file = processor.getFlightLogFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.isAChildOf (juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                                      .getChildFile ("Quorvane").getChildFile ("VLMN Logs")));

    juce::StringArray transport;
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (const auto& line : lines)
        if (line.contains ("transport"))
            transport.add (line.fromFirstOccurrenceOf ("transport", true, false).trim());

    EXPECT_EQ (transport, juce::StringArray ({ "transport", "transport  a=1 b=0", "transport", "transport  a=1 b=0" }))
        << transport.joinIntoString (" | ");
}

TEST (BlockRender, MonoLayoutsRender)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    struct Case { juce::AudioChannelSet out; int channels; };
    for (const auto& c : { Case { mono, 1 }, Case { stereo, 2 } })
    {
        VellumineProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (mono);
        layout.outputBuses.add (c.out);
        ASSERT_TRUE (processor.setBusesLayout (layout));
        setParameter (processor, "bypass", 1.0f);
        processor.prepareToPlay (44100.0, 128);

        juce::AudioBuffer<float> buffer (c.channels, 300);
        fill (buffer, 0.7f);
        juce::AudioBuffer<float> input (buffer);
        if (c.channels == 2)
            buffer.clear (1, 0, 300);  // a host may hand the unused input channel as anything
        render (processor, buffer);

        // The mono input feeds both sides; a mono output carries their average.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (0, i)) << c.channels << " " << ch << " " << i;
    }
}

namespace vlmn
{
struct RenderTestAccess
{
    static EngineState& engine (VellumineProcessor& p) { return p.engineState; }
    static TakeRecorder& takes (VellumineProcessor& p) { return p.takeRecorder; }
    static const juce::AudioBuffer<float>& capture (VellumineProcessor& p) { return p.captureBuffer; }
    static float previewGainTarget (VellumineProcessor& p) { return p.previewGainTarget; }
    static juce::SmoothedValue<float>& wetGain (VellumineProcessor& p) { return p.wetGain; }
    static juce::SmoothedValue<float>& dryGain (VellumineProcessor& p) { return p.dryGain; }
    static juce::SmoothedValue<float>& outputGain (VellumineProcessor& p) { return p.outputGain; }
    static juce::SmoothedValue<float>& trimGain (VellumineProcessor& p) { return p.trimGain; }
    static juce::SmoothedValue<float>& bypassMix (VellumineProcessor& p) { return p.bypassMix; }
    static EraStage& era (VellumineProcessor& p) { return p.eraStage; }
    static void setCallbackStamp (VellumineProcessor& p, int ms) { p.lastAudioCallbackMs = ms; }
};
} // namespace vlmn

// A preparation starts wet and output gain at 1 and dry gain at 0, ramping
// from there; trim and bypass start where their parameters stand, so that a
// preparation neither ramps the trim nor fades the bypass in. And the meters
// fall at the new rate's pace from the first chunk.
TEST (BlockRender, PreparationStartsTheGainsAndTheMeterDecayAfresh)
{
    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    setParameter (processor, "out_trim", -12.0f);
    setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 480);

    using Gain = juce::SmoothedValue<float>& (*) (VellumineProcessor&);
    struct Row { const char* name; Gain gain; float start; double rampSeconds; };
    const Row rows[] = {
        { "wet", &RenderTestAccess::wetGain, 1.0f, 0.03 },
        { "dry", &RenderTestAccess::dryGain, 0.0f, 0.03 },
        { "output", &RenderTestAccess::outputGain, 1.0f, 0.03 },
        { "trim", &RenderTestAccess::trimGain, 0.25118864f, 0.02 },   // -12 dB
        { "bypass", &RenderTestAccess::bypassMix, 0.0f, 0.04 },
    };

    for (const auto& row : rows)
    {
        auto& gain = row.gain (processor);
        EXPECT_FLOAT_EQ (gain.getCurrentValue(), row.start) << row.name;
        EXPECT_FALSE (gain.isSmoothing()) << row.name;

        int steps = 0;
        gain.setTargetValue (row.start + 0.5f);
        for (; gain.isSmoothing() && steps < 100000; ++steps)
            gain.getNextValue();
        EXPECT_EQ (steps, (int) std::floor (row.rampSeconds * 48000.0)) << row.name;
    }

    // Prepared again at another rate with the same block size, the meter falls
    // by the new rate's factor, not the one the old rate computed.
    juce::AudioBuffer<float> buffer (2, 480);
    buffer.clear();
    render (processor, buffer);
    processor.prepareToPlay (44100.0, 480);

    buffer.setSample (0, 100, 0.8f);
    render (processor, buffer);
    ASSERT_FLOAT_EQ (processor.inputPeak[0].load(), 0.8f);
    buffer.clear();
    render (processor, buffer);
    EXPECT_NEAR (processor.inputPeak[0].load(), 0.8f * std::exp (-480.0f / (44100.0f * 0.058f)), 1e-6f);
}

// What the render hands the engine before it runs, and what it takes back.
TEST (BlockRender, EngineInputsEdgesAndRearmEvent)
{
    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    test::StubPlayHead playHead;
    playHead.position = positionWith (120.0, juce::AudioPlayHead::TimeSignature {}, true);
    processor.setPlayHead (&playHead);
    setParameter (processor, "adv_sample_time", 1000.0f);
    setParameter (processor, "adv_mode", 3.0f);
    setParameter (processor, "speed_blend", 40.0f);
    processor.prepareToPlay (48000.0, 128);
    auto& engine = RenderTestAccess::engine (processor);

    juce::AudioBuffer<float> buffer (2, 128);
    fill (buffer, 0.2f);
    render (processor, buffer);
    EXPECT_EQ (engine.requestedLoopSamples, 48000);
    EXPECT_EQ (engine.freezeMode, 3);
    EXPECT_FLOAT_EQ (engine.speedBlendTarget, 0.4f);
    EXPECT_FLOAT_EQ (engine.tempoRate, 4.0f);
    EXPECT_NE (processor.getLastAudioCallbackMs(), 0);

    // "arm" and "clear" act on their rising edges.
    setParameter (processor, "arm", 1.0f);
    render (processor, buffer);
    EXPECT_TRUE (engine.armed);
    EXPECT_TRUE (engine.armRequest);
    engine.armRequest = false;
    render (processor, buffer);
    EXPECT_FALSE (engine.armRequest);
    // The engine takes the clear request within the chunk: cleared while
    // armed, it demands a re-arm.
    setParameter (processor, "clear", 1.0f);
    render (processor, buffer);
    EXPECT_FALSE (engine.clearRequest);
    EXPECT_TRUE (engine.clearedWhileArmed);
    EXPECT_TRUE (engine.needsRearm.load());

    // A transport stop releases a held layer and fades a preview out.
    engine.envelopeState = 2;
    engine.envelopeLevel = 1.0f;
    playHead.position = positionWith (120.0, juce::AudioPlayHead::TimeSignature {}, false);
    render (processor, buffer);
    EXPECT_EQ (engine.envelopeState, 3);
    EXPECT_TRUE (engine.fastReleasePending);
    EXPECT_EQ (RenderTestAccess::previewGainTarget (processor), 0.0f);

    // The engine's pending capture reaches the display: one that waits for
    // the next beat of a playing host.
    setParameter (processor, "adv_quant", 1.0f);
    auto playing = positionWith (120.0, juce::AudioPlayHead::TimeSignature {}, true);
    playing.setPpqPosition (0.01);
    playHead.position = playing;
    engine.capturePending = true;
    render (processor, buffer);
    EXPECT_TRUE (processor.captureTriggerPending.load());

    // A re-arm demand is logged once each time it appears: arm off and on
    // ends it, a second clear while armed brings it back.
    render (processor, buffer);
    setParameter (processor, "clear", 0.0f);
    setParameter (processor, "arm", 0.0f);
    render (processor, buffer);
    EXPECT_FALSE (engine.needsRearm.load());
    setParameter (processor, "arm", 1.0f);
    render (processor, buffer);
    setParameter (processor, "clear", 1.0f);
    render (processor, buffer);
    EXPECT_TRUE (engine.needsRearm.load());
    processor.setPlayHead (nullptr);

    processor.flushFlightRecorder();
    juce::StringArray lines;
    lines.addLines (processor.getFlightLogFile().loadFileAsString());
    int rearms = 0;
    for (const auto& line : lines)
        rearms += line.trim().endsWith ("aud-REARM") ? 1 : 0;
    EXPECT_EQ (rearms, 2);
}

// An open take gets the wet signal through the output gains and the limiter
// (source 0) or exactly what leaves the plug-in (full output).
TEST (BlockRender, CaptureSignalOfAnOpenTake)
{
    VellumineProcessor processor;
    setParameter (processor, "out_trim", -6.0f);
    processor.prepareToPlay (48000.0, 256);
    auto& takes = RenderTestAccess::takes (processor);
    const auto& capture = RenderTestAccess::capture (processor);

    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 4; ++block)  // past the gain ramps
    {
        fill (buffer, 0.5f, block * 256);
        render (processor, buffer);
    }

    takes.state.store (CaptureState::rolling);
    takes.source = 1;
    fill (buffer, 0.5f);
    render (processor, buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (capture.getSample (ch, i), buffer.getSample (ch, i)) << ch << " " << i;

    // The wet take: with the default blend the dry gain is 0 and the output
    // is the wet signal limited, trim included, so the two agree.
    takes.source = 0;
    fill (buffer, 0.5f);
    render (processor, buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            EXPECT_NEAR (capture.getSample (ch, i), buffer.getSample (ch, i), 1e-6f) << ch << " " << i;
    takes.state.store (CaptureState::idle);
}

// Switching bypass off fades the processed signal in over its ramp, sample by
// sample through the whole block, rather than jumping at the block start or
// stepping at any point inside it. With the trim at -60 dB the processed part
// is near silence, so the output is the dry input times the fading dry share.
TEST (BlockRender, BypassFadesAcrossTheWholeBlock)
{
    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    setParameter (processor, "out_trim", -60.0f);
    setParameter (processor, "bypass", 1.0f);
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    render (processor, buffer);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 511), 0.5f);

    setParameter (processor, "bypass", 0.0f);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
    render (processor, buffer);

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* out = buffer.getReadPointer (ch);
        EXPECT_GT (out[0], 0.495f) << ch;
        // 512 of the 1920 ramp samples: about a quarter of the way.
        EXPECT_NEAR (out[511], 0.5f * (1.0f - 512.0f / 1920.0f), 0.01f) << ch;
        for (int j = 1; j < 512; ++j)
        {
            ASSERT_LE (out[j], out[j - 1] + 1.0e-4f) << ch << " at " << j;
            ASSERT_GE (out[j], out[j - 1] - 2.0e-3f) << ch << " at " << j;
        }
    }
}

namespace
{
// Every value the render maps from the controls and the rate through a
// remembered curve, bit for bit.
std::vector<std::uint32_t> mappedValues (VellumineProcessor& p)
{
    auto& e = RenderTestAccess::engine (p);
    std::vector<float> values { e.captureThreshold, e.speedRate.getTargetValue(), e.attackCoef, e.decayCoef,
                                e.releaseCoef, e.crushLevels, e.crushStep, e.textureDrive, e.textureNorm,
                                e.speedSemitones, RenderTestAccess::outputGain (p).getTargetValue(),
                                RenderTestAccess::trimGain (p).getTargetValue(),
                                RenderTestAccess::era (p).focusFilters.getLowPassCutoff() };
    // The shifter's target is set only while something transposes.
    if (e.engine == 1 || e.pitchActive)
        values.push_back (e.pitchShifter.getTargetRatio());

    std::vector<std::uint32_t> bits { (std::uint32_t) e.beatHoldSamples };
    for (float v : values)
        bits.push_back (std::bit_cast<std::uint32_t> (v));
    return bits;
}

void setControls (VellumineProcessor& p, std::initializer_list<std::pair<const char*, float>> controls)
{
    for (const auto& [id, value] : controls)
        setParameter (p, id, value);
}

// A Stakeout setting where every remembered curve is off its default.
void setOffDefaults (VellumineProcessor& p)
{
    setControls (p, { { "adv_engine", 1 }, { "mac_focus", 30 }, { "freeze", 37 }, { "attack", 23 }, { "decay", 61 },
                      { "release", 77 }, { "sustain", 55 }, { "texture", 42 }, { "speed", 63 },
                      { "adv_musical_speed", 1 }, { "adv_musical_mode", 1 }, { "mac_output", 58 }, { "out_trim", -3.5f } });
}
} // namespace

// The render remembers its costly curves between chunks. Whatever moved in
// between (controls, era, engine, a preset, a saved state, the rate), a
// render maps exactly what a fresh instance renders from the same settings.
TEST (BlockRender, RememberedCurvesMapWhatAFreshRenderMaps)
{
    juce::MemoryBlock otherState;
    {
        VellumineProcessor other;
        test::stopOwnTimer (other);
        setControls (other, { { "adv_engine", 1 }, { "mac_era", 1 }, { "mac_focus", 70 }, { "attack", 90 },
                              { "decay", 5 }, { "texture", 10 }, { "speed", 30 }, { "out_trim", 4 } });
        other.getStateInformation (otherState);
    }

    struct Case
    {
        const char* name;
        double rate;
        std::function<void (VellumineProcessor&)> change;  // renders between steps are silent before preparation
    };
    const auto renderOnce = [] (VellumineProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        fill (buffer, 0.3f);
        render (p, buffer);
    };
    const Case cases[] = {
        { "the controls move", 48000.0, [] (VellumineProcessor& p)
          { setControls (p, { { "freeze", 80 }, { "attack", 5 }, { "decay", 12 }, { "release", 33 }, { "texture", 90 },
                              { "speed", 41 }, { "mac_output", 45 }, { "out_trim", 2 }, { "mac_focus", 20 } }); } },
        { "the controls move and return", 48000.0, [&] (VellumineProcessor& p)
          {
              setControls (p, { { "freeze", 0 }, { "decay", 100 }, { "texture", 0 }, { "speed", 50 }, { "mac_focus", 50 } });
              renderOnce (p);
              setOffDefaults (p);
          } },
        { "the era turns", 48000.0, [] (VellumineProcessor& p) { setParameter (p, "mac_era", 1); } },
        { "the musical behaviour turns", 48000.0, [] (VellumineProcessor& p) { setParameter (p, "adv_musical_mode", 2); } },
        { "the engine turns", 48000.0, [] (VellumineProcessor& p)
          { setControls (p, { { "adv_engine", 0 }, { "adv_pitch_mode", 2 } }); } },
        { "a preset", 48000.0, [] (VellumineProcessor& p) { p.setCurrentProgram (1); } },
        { "another preset", 48000.0, [] (VellumineProcessor& p) { p.setCurrentProgram (p.getNumPrograms() - 1); } },
        { "a saved state", 48000.0, [&] (VellumineProcessor& p)
          { p.setStateInformation (otherState.getData(), (int) otherState.getSize()); } },
        { "a higher rate", 96000.0, [] (VellumineProcessor&) {} },
        { "a lower rate", 44100.0, [] (VellumineProcessor&) {} },
    };

    for (const auto& c : cases)
    {
        VellumineProcessor seasoned;
        test::stopOwnTimer (seasoned);
        setOffDefaults (seasoned);
        seasoned.prepareToPlay (48000.0, 64);
        for (int i = 0; i < 4; ++i)
            renderOnce (seasoned);
        c.change (seasoned);
        if (c.rate != 48000.0)
            seasoned.prepareToPlay (c.rate, 64);
        renderOnce (seasoned);

        VellumineProcessor fresh;
        test::stopOwnTimer (fresh);
        setOffDefaults (fresh);
        c.change (fresh);
        fresh.prepareToPlay (c.rate, 64);
        renderOnce (fresh);

        EXPECT_EQ (mappedValues (seasoned), mappedValues (fresh)) << c.name;
    }
}

// The stall warning's stamp: the clock is read on the first block and then
// at least once per hundredth of a second of audio, however small the blocks.
TEST (BlockRender, CallbackStampIsRenewedEveryHundredthOfASecondOfAudio)
{
    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    fill (buffer, 0.2f);
    render (processor, buffer);
    ASSERT_NE (processor.getLastAudioCallbackMs(), 0);

    for (int round = 0; round < 3; ++round)
    {
        RenderTestAccess::setCallbackStamp (processor, 0);
        int rendered = 0;
        while (processor.getLastAudioCallbackMs() == 0 && rendered <= 480 + 32)
        {
            render (processor, buffer);
            rendered += 32;
        }
        EXPECT_NE (processor.getLastAudioCallbackMs(), 0) << round;
    }
}
