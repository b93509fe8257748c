#include "engine/EngineState.h"
#include "engine/FreezeCore.h"
#include "processor/VellumineProcessor.h"
#include "support/OwnTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

using namespace vlmn;

namespace
{
juce::String readLog (const VellumineProcessor& processor)
{
    const auto file = processor.getFlightLogFile();
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}
} // namespace

TEST (EnginePreparation, SizesAtCommonRates)
{
    struct Case { double rate; int ring, maxLoop, singleLimit, preroll; };
    const Case cases[] = {
        { 44100.0, 379260, 352800, 37485, 22114 },
        { 48000.0, 412800, 384000, 40800, 24064 },
        { 96000.0, 825600, 768000, 81600, 48064 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EngineState state;
        state.prepare (c.rate);

        EXPECT_EQ (state.sampleRate, c.rate);
        EXPECT_EQ (state.ringLength, c.ring);
        EXPECT_EQ (state.maxLoopSamples, c.maxLoop);
        EXPECT_EQ (state.singlePrecisionLimit, c.singleLimit);
        EXPECT_EQ (state.prerollSamples, c.preroll);

        // Every buffer the engine reads is there at its length, so the audio
        // thread never has to grow one.
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ ((int) state.inputRing[(size_t) ch].size(), c.ring);
            EXPECT_EQ ((int) state.layers[0].samples[(size_t) ch].size(), c.maxLoop);
            EXPECT_EQ ((int) state.layers[1].samples[(size_t) ch].size(), c.maxLoop);
            EXPECT_EQ ((int) state.stagingMain[(size_t) ch].size(), c.maxLoop);
            EXPECT_EQ ((int) state.stagingPreroll[(size_t) ch].size(), c.preroll);
        }

        // A full-length loop plus its seam always fits in the input ring.
        EXPECT_GE (state.ringLength, state.maxLoopSamples + (int) (0.6 * c.rate));
    }
}

TEST (EnginePreparation, PreparedBlockSizeAndSessionEvent)
{
    struct Case { double rate; int announced, prepared; };
    const Case cases[] = {
        { 48000.0, 256, 256 }, { 48000.0, 8, 16 }, { 44100.0, 16, 16 }, { 44100.0, 4096, 4096 },
        { 44100.0, 1 << 30, 1 << 16 },  // an absurd announcement does not allocate gigabytes
    };

    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    EXPECT_EQ (processor.getPreparedBlockSize(), 0);

    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, c.announced);
        EXPECT_EQ (processor.getPreparedBlockSize(), c.prepared) << c.announced;
        EXPECT_EQ (processor.getPreparedSampleRate(), c.rate);
    }

    processor.flushFlightRecorder();
    const auto log = readLog (processor);
    EXPECT_TRUE (log.contains ("session  a=48000 b=256")) << log;
    EXPECT_TRUE (log.contains ("session  a=48000 b=16")) << log;
    EXPECT_TRUE (log.contains ("session  a=44100 b=4096")) << log;
    EXPECT_TRUE (log.contains ("session  a=44100 b=65536")) << log;
}

TEST (EnginePreparation, VaultThreadStartsOnceAtHighPriority)
{
    VellumineProcessor processor;
    EXPECT_FALSE (processor.getVaultThread().isThreadRunning());
    EXPECT_EQ (processor.getVaultThread().getThreadName(), "VLMN Vault IO");

    processor.prepareToPlay (48000.0, 512);
    ASSERT_TRUE (processor.getVaultThread().isThreadRunning());
    EXPECT_EQ (processor.getVaultThread().getPriority(), juce::Thread::Priority::high);
    const auto id = processor.getVaultThread().getThreadId();

    processor.prepareToPlay (44100.0, 256);
    EXPECT_TRUE (processor.getVaultThread().isThreadRunning());
    EXPECT_EQ (processor.getVaultThread().getThreadId(), id);
}

// A host that prepares with a zero or negative rate or an empty block must not
// leave the processor with buffers it cannot render into.
TEST (EnginePreparation, UnusablePreparationsAreIgnored)
{
    VellumineProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    struct Case { double rate; int block; };
    const Case cases[] = {
        { 0.0, 256 }, { -44100.0, 256 }, { std::numeric_limits<double>::quiet_NaN(), 256 },
        { std::numeric_limits<double>::infinity(), 256 }, { 48000.0, 0 }, { 48000.0, -5 },
        // Below the lowest rate the engine is proven at, the pre-roll outgrows
        // the input ring.
        { 7.5, 256 }, { 6.0, 256 }, { 999.0, 256 },
    };
    for (const auto& c : cases)
    {
        processor.prepareToPlay (c.rate, c.block);
        EXPECT_EQ (processor.getPreparedBlockSize(), 256) << c.rate << " " << c.block;
        EXPECT_EQ (processor.getPreparedSampleRate(), 48000.0);
    }

    juce::AudioBuffer<float> buffer (2, 700);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 700; ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 700; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));

    // A never-prepared processor leaves the host's buffer alone.
    VellumineProcessor unprepared;
    juce::AudioBuffer<float> untouched (2, 64);
    untouched.clear();
    untouched.setSample (0, 3, 7.0f);
    unprepared.processBlock (untouched, midi);
    EXPECT_EQ (untouched.getSample (0, 3), 7.0f);
}

// A preparation whose buffers cannot be allocated keeps the previous one: a
// host that goes on rendering finds every buffer at the size it expects.
TEST (EnginePreparation, AFailedAllocationKeepsThePreviousPreparation)
{
#if defined (__SANITIZE_ADDRESS__)
    // Out of address space, AddressSanitizer's allocator ends the program
    // instead of throwing, and it needs room of its own beyond the limit.
    GTEST_SKIP() << "An address-space limit cannot be played under AddressSanitizer (the plain run plays it)";
#endif
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows has no per-process address-space limit (setrlimit) to make the allocation fail";
#else
    EXPECT_EXIT (
        {
            VellumineProcessor processor;
            processor.prepareToPlay (48000.0, 256);

            // Far less room than the buffers of the highest rate need.
            rlimit limit {};
            getrlimit (RLIMIT_AS, &limit);
            const auto used = juce::File ("/proc/self/statm").loadFileAsString().getLargeIntValue() * 4096;
            limit.rlim_cur = (rlim_t) used + ((rlim_t) 64 << 20);
            setrlimit (RLIMIT_AS, &limit);

            // A host that catches what escapes and renders on.
            try { processor.prepareToPlay (VellumineProcessor::maxSampleRate, 4096); }
            catch (...) {}

            bool ok = processor.getPreparedSampleRate() == 48000.0 && processor.getPreparedBlockSize() == 256;

            juce::AudioBuffer<float> buffer (2, 4096);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4096; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i));
            juce::MidiBuffer midi;
            for (int block = 0; block < 50; ++block)
                processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 4096; ++i)
                    ok = ok && std::isfinite (buffer.getSample (ch, i));

            std::_Exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
#endif
}

// A second preparation returns the engine to the prepared state: what was
// held and heard is gone, what the render rewrites every chunk and what the
// editor shows are kept.
TEST (EnginePreparation, RepreparingClearsTheEngineAndKeepsWhatIsKept)
{
    EngineState state;
    state.prepare (48000.0);

    state.layers[0].valid = true;
    state.layers[0].samples[0][10] = 0.5f;
    state.layers[1].wobblePhase = 0.3f;
    state.inputRing[1][100] = 0.25f;
    state.stagingMain[0][5] = 0.1f;
    state.envelopeState = 2;
    state.envelopeLevel = 0.8f;
    state.armed = true;
    state.onsetEpoch = 17;
    state.ringWritePos = 1234;
    state.layers[0].length = 9000;
    state.requestedLoopSamples = 4800;
    state.driftStyle = 1;
    state.drift = 0.4f;
    state.seamSamples = 300;
    state.heldLevel.store (0.7f);
    state.heldShape[5].store (0.9f);

    state.prepare (44100.0);

    EXPECT_FALSE (state.layers[0].valid);
    EXPECT_EQ (state.layers[0].samples[0][10], 0.0f);
    EXPECT_EQ (state.layers[1].wobblePhase, 0.0f);
    EXPECT_EQ (state.inputRing[1][100], 0.0f);
    EXPECT_EQ (state.stagingMain[0][5], 0.0f);
    EXPECT_EQ (state.envelopeState, 0);
    EXPECT_EQ (state.envelopeLevel, 0.0f);
    EXPECT_FALSE (state.armed);
    EXPECT_EQ (state.onsetEpoch, 0);
    EXPECT_EQ (state.ringWritePos, 0);
    EXPECT_EQ (state.ringLength, 379260);

    EXPECT_EQ (state.layers[0].length, 9000);
    EXPECT_EQ (state.requestedLoopSamples, 4800);
    EXPECT_EQ (state.seamSamples, 300);
    EXPECT_EQ (state.heldLevel.load(), 0.7f);
    EXPECT_EQ (state.heldShape[5].load(), 0.9f);

    // Derived from kept inputs.
    EXPECT_EQ (state.breatheMix, 1.0f);
    EXPECT_EQ (state.driftSmoothed, 0.4f);

    // Time constants follow the new rate.
    EXPECT_FLOAT_EQ (state.layerCrossfadeStep, 1.0f / (0.08f * 44100.0f));
    EXPECT_FLOAT_EQ (state.clearFadeStep, 1.0f / (0.04f * 44100.0f));
    EXPECT_FLOAT_EQ (state.fastCoef, 1.0f - std::exp (-1.0f / (44100.0f * 0.004f)));
    EXPECT_FLOAT_EQ (state.speedBlend.getCurrentValue(), 1.0f);
    EXPECT_FALSE (state.speedBlend.isSmoothing());
}

TEST (EngineChunkEvents, TransportStopArmAndClearEdges)
{
    EngineState state;
    state.prepare (48000.0);

    // Transport stop while holding: fast release, detector restarted.
    state.envelopeState = 2;
    state.signalRun = 500;
    state.peakLevel = 0.3f;
    state.capturePending = true;
    applyTransportStop (state);
    EXPECT_EQ (state.envelopeState, 3);
    EXPECT_TRUE (state.fastReleasePending);
    EXPECT_EQ (state.signalRun, 0);
    EXPECT_EQ (state.silenceRun, saturatedCount);
    EXPECT_EQ (state.peakLevel, 0.0f);
    EXPECT_EQ (state.onsetEpoch, 1);
    EXPECT_FALSE (state.capturePending);

    // Idle: no release starts, the detector still restarts.
    state.envelopeState = 0;
    state.fastReleasePending = false;
    applyTransportStop (state);
    EXPECT_EQ (state.envelopeState, 0);
    EXPECT_FALSE (state.fastReleasePending);
    EXPECT_EQ (state.onsetEpoch, 2);

    // Arm acts on its rising edge only.
    applyArmEdge (state, true);
    EXPECT_TRUE (state.armRequest);
    EXPECT_TRUE (state.armed);
    EXPECT_EQ (state.onsetEpoch, 2);  // nothing held: detector untouched
    state.armRequest = false;
    applyArmEdge (state, true);
    EXPECT_FALSE (state.armRequest);
    applyArmEdge (state, false);
    EXPECT_FALSE (state.armed);
    state.envelopeState = 1;
    state.signalRun = 99;
    applyArmEdge (state, true);
    EXPECT_TRUE (state.armRequest);
    EXPECT_EQ (state.signalRun, 0);
    EXPECT_EQ (state.onsetEpoch, 3);

    // Clear likewise.
    applyClearEdge (state, true);
    EXPECT_TRUE (state.clearRequest);
    state.clearRequest = false;
    applyClearEdge (state, true);
    EXPECT_FALSE (state.clearRequest);
    applyClearEdge (state, false);
    applyClearEdge (state, true);
    EXPECT_TRUE (state.clearRequest);
}
