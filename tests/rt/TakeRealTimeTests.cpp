// While a take rolls, the render hands every chunk to the take writer. That
// path must stay as real-time safe as the rest of the render: no allocation,
// no file access on the audio thread. The only lock it may take is the one
// inside the framework's threaded writer, which wakes the vault thread once
// per written chunk.

#include "RtWatch.h"

#include "processor/VellumineProcessor.h"
#include "support/OwnTimer.h"
#include "vault/Vault.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlmn;

TEST (RealTimeSafetyWhileRecording, RollingTakeAllocatesNothingAndNeverTouchesAFile)
{
    VellumineProcessor processor;
    test::stopOwnTimer (processor);  // this test collects the take itself
    for (const auto& [id, value] : { std::pair { "vault_source", 1.0f }, std::pair { "vault_rec_mode", 0.0f } })
        ASSERT_TRUE (test::setParameter (processor.parameters, id, value)) << id;

    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);
    processor.startRecording();
    ASSERT_TRUE (processor.getTakeRecorder().isOpen());

    juce::AudioBuffer<float> buffer (2, 2048);
    juce::MidiBuffer midi;
    int chunks = 0;

    rtwatch::reset();
    for (int block = 0; block < 200; ++block)
    {
        // Announced, smaller and longer-than-announced blocks alike.
        const int length = block % 3 == 0 ? blockSize : (block % 3 == 1 ? 100 : 2048);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (block * 2048 + i)));

        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, length);
        chunks += (length + blockSize - 1) / blockSize;

        rtwatch::watching = true;
        processor.processBlock (view, midi);
        rtwatch::watching = false;

        if (block == 150)
            processor.stopRecording();  // the fade-out and the end run on the audio thread too
    }

    EXPECT_EQ (rtwatch::allocations.load(), 0) << "first allocation: " << rtwatch::firstAllocationSize.load() << " bytes";
    EXPECT_EQ (rtwatch::frees.load(), 0);
    EXPECT_EQ (rtwatch::fileCalls.load(), 0);
    EXPECT_LE (rtwatch::mutexLocks.load(), chunks) << "more locks than the writer's one wake-up per chunk";
    EXPECT_GT (processor.getTakeRecorder().samplesWritten.load(), 0);

    // The take still ends up in the vault, whole.
    const auto written = processor.getTakeRecorder().samplesWritten.load();
    processor.timerCallback();
    EXPECT_EQ (processor.getTakeRecorder().state.load(), CaptureState::idle);
    EXPECT_EQ (processor.getTakes().size(), 1u);
    const auto take = getVaultFolder().getChildFile ("Vellumine_001_OUT.wav");
    ASSERT_TRUE (take.existsAsFile()) << processor.peekStatusMessage();
    EXPECT_EQ (probeWavFile (take).lengthInSamples, written);
}
