// Proves that the render is real-time safe: while the audio thread is inside
// processBlock it allocates nothing, locks no mutex and opens or writes no
// file. The program replaces every form of the global operator new and
// delete and interposes the pthread mutex calls (RtWatch.cpp) and the file
// calls (FileInterposers.cpp); all of them count only on the thread that has
// `watching` set, and only while it is set.

#include "RtWatch.h"

#include "processor/VellumineProcessor.h"
#include "support/OwnTimer.h"
#include "support/TestSupport.h"
#include "vault/Vault.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace rtwatch;
using namespace vlmn;

namespace
{
juce::AudioPlayHead::PositionInfo hostAt (double bpm, double ppq, bool playing)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (bpm);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (std::floor (ppq / 4.0) * 4.0);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 6, 8 });
    info.setIsPlaying (playing);
    return info;
}

class RealTimeSafety : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int announced = 512;

    void SetUp() override
    {
        // The tests hand preview loads over themselves.
        test::stopOwnTimer (processor);
        processor.setPlayHead (&playHead);
        playHead.position = hostAt (120.0, 0.0, true);
        processor.prepareToPlay (rate, announced);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < storage.getNumSamples(); ++i)
                storage.setSample (ch, i, 0.6f * std::sin (0.02f * (float) i + (float) ch));
    }

    void TearDown() override { processor.setPlayHead (nullptr); }

    void set (const char* id, float value)
    {
        ASSERT_TRUE (test::setParameter (processor.parameters, id, value)) << id;
    }

    // Renders `blocks` host blocks of `length` samples with the watch on
    // around processBlock alone; the block views are built before it.
    void render (const std::string& step, int length, int blocks = 4)
    {
        float* channels[2] = { storage.getWritePointer (0), storage.getWritePointer (1) };
        juce::AudioBuffer<float> block (channels, 2, length);
        juce::MidiBuffer midi;

        rtwatch::reset();
        for (int b = 0; b < blocks; ++b)
        {
            ppq += (double) length / rate * 2.0;
            if (playHead.position.hasValue())
            {
                auto info = *playHead.position;
                info.setPpqPosition (ppq);
                playHead.position = info;
            }

            watching = true;
            processor.processBlock (block, midi);
            watching = false;
        }

        EXPECT_EQ (allocations.load(), 0) << "processBlock allocated during \"" << step
                                          << "\" (first allocation: " << firstAllocationSize.load() << " bytes)";
        EXPECT_EQ (frees.load(), 0) << "processBlock freed memory during \"" << step << "\"";
        EXPECT_EQ (mutexLocks.load(), 0) << "processBlock locked a mutex during \"" << step << "\"";
        EXPECT_EQ (fileCalls.load(), 0) << "processBlock opened or wrote a file during \"" << step << "\"";
    }

    VellumineProcessor processor;
    test::StubPlayHead playHead;
    juce::AudioBuffer<float> storage { 2, 4096 };
    double ppq = 0.0;
};
} // namespace

TEST_F (RealTimeSafety, RenderNeverAllocatesLocksOrTouchesFiles)
{
    render ("announced block size", announced, 16);
    render ("smaller blocks", 64, 8);
    render ("single samples", 1, 8);
    render ("odd block", 100, 8);
    render ("block larger than announced", 2000, 4);
    render ("block of four times the announced size", 4 * announced, 2);

    playHead.position = hostAt (120.0, ppq, false);
    render ("transport stop", announced);
    playHead.position = hostAt (120.0, ppq, true);
    render ("transport start", announced);
    playHead.position = {};
    render ("play head without a position", announced);
    playHead.position = hostAt (0.0, ppq, true);
    render ("zero tempo", announced);
    playHead.position = hostAt (97.0, ppq, true);

    set ("bypass", 1.0f);
    render ("bypass on", announced, 8);
    set ("bypass", 0.0f);
    render ("bypass off", announced, 8);

    set ("arm", 1.0f);
    render ("arm on", announced);
    set ("clear", 1.0f);
    render ("clear on", announced);
    set ("clear", 0.0f);
    set ("arm", 0.0f);
    render ("arm and clear off", announced);

    // The freeze engine holding a layer: captured, grown, re-cut at a new
    // length, pitch-shifted, chased, in each non-Normal mode, then cleared.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "arm", 1 }, { "chase", 100 }, { "adv_pitch_mode", 1 }, { "speed", 80 }, { "adv_mode", 3 },
             { "drift", 60 }, { "texture", 40 }, { "adv_sample_time", 2000 } })
        set (id, value);
    render ("capturing a phrase", announced, 200);
    EXPECT_TRUE (processor.getEngineDisplay().layerAvailable.load()) << "the scenario holds no layer";
    set ("adv_sample_time", 300.0f);
    render ("re-cut at a shorter loop", announced, 40);
    for (float mode : { 1.0f, 2.0f, 4.0f })
    {
        set ("adv_mode", mode);
        render ("held layer in another mode", announced, 20);
    }
    set ("adv_drift_style", 1.0f);
    set ("adv_pitch_mode", 2.0f);
    render ("breathe drift, just speed", announced, 20);
    EXPECT_TRUE (processor.getEngineDisplay().layerAvailable.load());
    set ("clear", 1.0f);
    render ("clear on a held layer", announced, 8);
    set ("clear", 0.0f);
    set ("arm", 0.0f);
    render ("clear and arm off", announced);
    set ("chase", 0.0f);
    set ("adv_mode", 0.0f);
    set ("adv_drift_style", 0.0f);

    // The heaviest settings reachable: every macro at its top in both eras,
    // musical speed, sync, quantise, the Stakeout beat engine, pitch shifting.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "mac_damage", 100 }, { "mac_motion", 100 }, { "mac_dust", 100 }, { "mac_focus", 100 },
             { "mac_space", 100 }, { "mac_output", 100 }, { "out_trim", 24 }, { "texture", 100 },
             { "drift", 100 }, { "chase", 100 }, { "adv_musical_speed", 1 }, { "adv_musical_mode", 2 },
             { "adv_sample_mode", 1 }, { "adv_quant", 2 }, { "adv_pitch_mode", 1 }, { "speed", 90 } })
        set (id, value);
    render ("custom era, everything up", announced, 8);
    set ("mac_era", 1.0f);
    render ("KV era with drive", announced, 8);
    set ("adv_engine", 1.0f);
    set ("adv_stakeout_trig", 1.0f);
    render ("Stakeout beat engine", announced, 8);

    // Stakeout shaping (armed) with both triggers and both beat shapes, in
    // both eras, with drift, texture and transposition running.
    set ("arm", 1.0f);
    set ("speed", 20.0f);
    set ("adv_sync_div", 2.0f);
    render ("Stakeout armed, Pump", announced, 16);
    set ("adv_stakeout_beat", 1.0f);
    render ("Stakeout armed, Pulse", announced, 16);
    set ("adv_stakeout_trig", 0.0f);
    set ("adv_drift_style", 1.0f);
    render ("Stakeout armed, Shaper", announced, 8);
    set ("mac_era", 0.0f);
    render ("Stakeout Shaper, custom era", announced, 8);
    set ("adv_stakeout_trig", 1.0f);
    render ("Stakeout Pulse, custom era", announced, 8);
    set ("adv_stakeout_beat", 0.0f);
    render ("Stakeout Pump, custom era", announced, 8);
    set ("mac_era", 1.0f);

    processor.parameters.getRawParameterValue ("adv_sync_div")->store (std::numeric_limits<float>::quiet_NaN());
    processor.parameters.getRawParameterValue ("out_trim")->store (std::numeric_limits<float>::infinity());
    storage.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
    render ("damaged parameters and input", announced);

    processor.setPlayHead (nullptr);
    render ("no play head", announced);
}

// A take preview that starts, plays, loops, seeks, is trimmed, replaced by
// another take and stopped: the audio thread's side of it allocates nothing
// and locks nothing. Loads and hand-overs happen between the watched blocks,
// on this thread, as the message thread would do them.
TEST_F (RealTimeSafety, PreviewPlaybackAllocatesNothingAndLocksNothing)
{
    const auto vault = getVaultFolder();
    vault.createDirectory();
    for (const auto& [name, fileRate] : { std::pair { "a.wav", 48000.0 }, std::pair { "b.wav", 22050.0 } })
    {
        const auto file = vault.getChildFile (name);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (file), fileRate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> take (2, 6000);
        for (int i = 0; i < take.getNumSamples(); ++i)
            take.setSample (0, i, 0.5f * std::sin (0.05f * (float) i)), take.setSample (1, i, 0.25f);
        writer->writeFromAudioSampleBuffer (take, 0, take.getNumSamples());
    }
    scanTakes (processor.getTakes(), {});
    ASSERT_EQ (processor.getTakes().size(), 2u);

    const auto handOver = [this]
    {
        for (int i = 0; i < 5000 && processor.isPreviewLoading(); ++i)
        {
            juce::Thread::sleep (1);
            processor.pollPreviewLoader();
        }
        ASSERT_FALSE (processor.isPreviewLoading());
    };

    processor.previewTake (0);
    handOver();
    render ("preview starts", announced);
    ASSERT_FALSE (processor.isPreviewIdle());
    render ("preview loops", announced, 16);
    processor.seekPreview (0, 0.5f);
    render ("preview seeks", 64);
    processor.setPreviewRegion (0.2f, 0.6f, 0.1f, 0.1f);
    render ("preview trimmed", announced, 8);
    processor.setPreviewLoop (false);
    render ("preview holds at its end", announced, 16);
    processor.setPreviewLoop (true);
    processor.seekPreview (1, 0.25f);  // another take, at another rate
    handOver();
    render ("preview of a converted take", announced, 8);
    processor.previewTake (0);         // back to a held take, no load
    render ("preview replaced", 1, 8);
    processor.stopPreview();
    render ("preview stops", announced, 16);
    EXPECT_TRUE (processor.isPreviewIdle());
    processor.stopPreview();
    render ("stop while idle", announced);
}

// The watch itself works: an allocation, a lock and a file write inside it
// are seen.
TEST_F (RealTimeSafety, TheWatchSeesAllocationsLocksAndFiles)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rt-watch.txt");
    rtwatch::reset();
    watching = true;
    std::vector<float> grown;
    grown.push_back (1.0f);
    juce::CriticalSection lock;
    {
        const juce::ScopedLock held (lock);
    }
    const bool written = file.replaceWithText ("x");
    watching = false;
    file.deleteFile();
    EXPECT_TRUE (written);
    EXPECT_GE (allocations.load(), 1);
    EXPECT_GE (mutexLocks.load(), 1);
    EXPECT_GE (fileCalls.load(), 1);
}
