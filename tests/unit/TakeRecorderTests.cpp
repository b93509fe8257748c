#include "VaultFixtures.h"

#include "support/TestSupport.h"
#include "support/MessageThread.h"
#include "support/OwnTimer.h"

#include "processor/VellumineProcessor.h"
#include "vault/FlightRecorder.h"
#include "vault/TakeRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <iostream>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif
#include <random>
#include <thread>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// One 24-bit step, and a little room for the rounding on the way in and out.
constexpr float tolerance24 = 2.5f / 8388608.0f;

// The gain the recorder gives sample r of a take that ends at `end`.
float fadeGain (int r, int end, int fade)
{
    const float a = r < fade ? (float) (r + 1) / (float) fade : 1.0f;
    const float b = end - r < fade ? (float) std::max (0, end - r) / (float) fade : 1.0f;
    return a * b;
}

juce::String latestLog()
{
    auto logs = FlightRecorder::logFolder().findChildFiles (juce::File::findFiles, false, "vault-*.log");
    juce::File newest;
    for (const auto& f : logs)
        if (newest == juce::File() || f.getLastModificationTime() >= newest.getLastModificationTime())
            newest = f;
    return newest.loadFileAsString();
}

juce::Array<juce::File> vaultFiles()
{
    return getVaultFolder().findChildFiles (juce::File::findFiles, false, "*");
}

class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm > 0.0)
        {
            info.setBpm (bpm);
            info.setTimeSignature (TimeSignature { numerator, denominator });
        }
        info.setIsPlaying (true);
        return info;
    }

    double bpm = 0.0;
    int numerator = 4, denominator = 4;
};

enum class Capture { wet, transparent };

// A processor driven the way a host drives it, with the input it was fed
// kept for comparison. A transparent rig is bypassed and records its full
// output from the start, so a take holds exactly the input.
struct ProcessorRig
{
    explicit ProcessorRig (Capture capture = Capture::wet, double rate = 44100.0, int block = 512)
        : sampleRate (rate), blockSize (block)
    {
        processor = std::make_unique<VellumineProcessor>();
        // The tests collect finished takes themselves (timerCallback).
        stopOwnTimer (*processor);
        if (capture == Capture::transparent)
        {
            set (Param::bypass, 1.0f);
            set (Param::vaultSource, 1.0f);
        }
        processor->setPlayConfigDetails (2, 2, rate, block);
        processor->prepareToPlay (rate, block);
    }

    VellumineProcessor& p() { return *processor; }
    TakeRecorder& recorder() { return processor->getTakeRecorder(); }
    CaptureState state() { return recorder().state.load(); }

    void set (Param param, float value)
    {
        ASSERT_TRUE (test::setParameter (processor->parameters, parameterId (param), value)) << parameterId (param);
    }

    // Sends `numSamples` samples of a two-channel test signal through
    // processBlock, block by block.
    void feed (int numSamples)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (2, n, false, false, true);
            for (int i = 0; i < n; ++i)
            {
                const auto t = (double) (fed + i);
                const auto l = (float) (0.6 * std::sin (t * 0.0123) + 0.05 * std::sin (t * 1.7));
                const auto r = (float) (-0.5 * std::sin (t * 0.0071) + 0.04 * std::cos (t * 2.3));
                buffer.setSample (0, i, l);
                buffer.setSample (1, i, r);
                inputL.push_back (l);
                inputR.push_back (r);
            }
            processor->processBlock (buffer, midi);
            done += n;
            fed += n;
        }
    }

    // Feeds until the take is no longer open; returns the samples fed.
    int feedUntilClosed (int limit)
    {
        int total = 0;
        while (recorder().isOpen() && total < limit)
        {
            feed (blockSize);
            total += blockSize;
        }
        return total;
    }

    double sampleRate;
    int blockSize;
    std::unique_ptr<VellumineProcessor> processor;
    std::vector<float> inputL, inputR;
    int fed = 0;
};

struct TakeRecorderTest : ::testing::Test
{
    void SetUp() override
    {
        freshVault();
        FlightRecorder::logFolder().deleteRecursively();
        setTakeFileMover (nullptr);
    }
};

// A stream that plays a disk with `room` bytes left: it writes what fits
// into the take's own stream, then refuses.
class FillingDiskStream final : public juce::OutputStream
{
public:
    FillingDiskStream (std::unique_ptr<juce::OutputStream> takeStream, juce::int64 roomInBytes)
        : out (std::move (takeStream)), room (roomInBytes)
    {
    }

    bool write (const void* data, size_t numBytes) override
    {
        const auto end = out->getPosition() + (juce::int64) numBytes;
        if (end <= room)
            return out->write (data, numBytes);

        if (out->getPosition() < room)
            out->write (data, (size_t) (room - out->getPosition()));
        return false;
    }

    void flush() override { out->flush(); }
    bool setPosition (juce::int64 pos) override { return out->setPosition (pos); }
    juce::int64 getPosition() override { return out->getPosition(); }

private:
    std::unique_ptr<juce::OutputStream> out;
    juce::int64 room;
};
} // namespace

TEST_F (TakeRecorderTest, FullOutputTakeHoldsTheInputBetweenItsFades)
{
    ProcessorRig rig (Capture::transparent);
    rig.p().startRecording();
    ASSERT_EQ (rig.state(), CaptureState::started) << rig.p().peekStatusMessage();
    rig.p().timerCallback();
    rig.feed (10 * 512);
    EXPECT_EQ (rig.state(), CaptureState::rolling);
    rig.p().stopRecording();
    rig.feed (512);
    EXPECT_EQ (rig.state(), CaptureState::finished);
    rig.p().timerCallback();
    EXPECT_EQ (rig.state(), CaptureState::idle);

    const int fade = 220;  // 5 ms at 44.1 kHz
    const int length = 10 * 512 + fade;
    const auto file = getVaultFolder().getChildFile ("Vellumine_001_OUT.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (vaultFiles().size(), 1);

    const auto wav = readWav (file);
    EXPECT_EQ (wav.numChannels, 2);
    EXPECT_EQ (wav.bitsPerSample, 24);
    EXPECT_EQ (wav.sampleRate, 44100.0);
    ASSERT_EQ (wav.samples.getNumSamples(), length);

    float worst = 0.0f;
    for (int r = 0; r < length; ++r)
    {
        const auto g = fadeGain (r, length, fade);
        if (r >= fade && r < length - fade)
        {
            ASSERT_EQ (g, 1.0f);
        }
        worst = std::max (worst, std::abs (wav.samples.getSample (0, r) - rig.inputL[(size_t) r] * g));
        worst = std::max (worst, std::abs (wav.samples.getSample (1, r) - rig.inputR[(size_t) r] * g));
    }
    EXPECT_LT (worst, tolerance24);

    auto& takes = rig.p().getTakes();
    ASSERT_FALSE (takes.empty());
    EXPECT_EQ (takes[0].name, "Vellumine_001_OUT");
    EXPECT_EQ (takes[0].fullOutput, 1);
    EXPECT_DOUBLE_EQ (takes[0].lengthSeconds, length / 44100.0);
    EXPECT_TRUE (rig.p().peekStatusMessage().isEmpty());

    const auto log = latestLog();
    EXPECT_TRUE (log.contains ("RECORD\r\n")) << log;
    EXPECT_TRUE (log.contains ("rec-state  a=1 b=0")) << log;
    EXPECT_TRUE (log.contains ("STOP\r\n")) << log;
    EXPECT_TRUE (log.contains ("rec-state  a=2 b=0")) << log;
    EXPECT_TRUE (log.contains ("take-final  a=1 b=0")) << log;
}

TEST_F (TakeRecorderTest, StopBeforeTheFirstBlockGivesOneFadeOfSamples)
{
    ProcessorRig rig (Capture::transparent);
    rig.p().startRecording();
    rig.p().stopRecording();
    rig.feed (512);
    EXPECT_EQ (rig.state(), CaptureState::finished);
    EXPECT_EQ (rig.recorder().samplesWritten.load(), 220);

    // The processor's own timer collects it, on the message thread.
    OwnTimerTestAccess::start (rig.p(), 400);
    for (int i = 0; i < 300 && rig.state() != CaptureState::idle; ++i)
        letMessageThreadRun (10);
    EXPECT_EQ (rig.state(), CaptureState::idle);
    onMessageThread ([&] { rig.processor.reset(); });

    const auto wav = readWav (getVaultFolder().getChildFile ("Vellumine_001_OUT.wav"));
    ASSERT_EQ (wav.samples.getNumSamples(), 220);
    for (int r = 0; r < 220; ++r)
        ASSERT_NEAR (wav.samples.getSample (0, r), rig.inputL[(size_t) r] * fadeGain (r, 220, 220), tolerance24);
}

TEST_F (TakeRecorderTest, CancelledTakesLeaveNothingBehind)
{
    ProcessorRig rig;

    // Cancelled while rolling: it fades out, then the timer deletes it.
    rig.p().startRecording();
    rig.feed (4 * 512);
    rig.p().cancelTake();
    EXPECT_EQ (rig.state(), CaptureState::rolling);
    rig.feed (512);
    EXPECT_EQ (rig.state(), CaptureState::cancelled);
    rig.p().timerCallback();
    EXPECT_EQ (rig.state(), CaptureState::idle);
    EXPECT_TRUE (vaultFiles().isEmpty());

    // Cancelled before its first block: straight to cancelled, nothing written.
    rig.p().startRecording();
    rig.p().cancelTake();
    EXPECT_EQ (rig.state(), CaptureState::cancelled);
    rig.p().startRecording();  // refused while the cancelled take waits
    EXPECT_EQ (rig.p().peekStatusMessage(), "A take is already rolling");
    rig.feed (512);
    EXPECT_EQ (rig.recorder().samplesWritten.load(), 0);
    rig.p().timerCallback();
    EXPECT_TRUE (vaultFiles().isEmpty());
    EXPECT_TRUE (rig.p().getTakes().empty());

    // A cancel with no take open changes nothing for the next take.
    rig.p().cancelTake();
    EXPECT_EQ (rig.state(), CaptureState::idle);
    rig.p().startRecording();
    rig.feed (2048);
    rig.p().stopRecording();
    rig.feed (512);
    rig.p().timerCallback();
    EXPECT_TRUE (getVaultFolder().getChildFile ("Vellumine_001_WET.wav").existsAsFile());

    const auto log = latestLog();
    EXPECT_EQ (log.indexOf ("take-final"), log.lastIndexOf ("take-final")) << "one take-final only:\n" << log;
    EXPECT_TRUE (log.contains ("vault-ERROR  a=1 b=0")) << log;
}

TEST_F (TakeRecorderTest, RemovingThePluginKeepsARollingTakeAndDropsAnEmptyOne)
{
    {
        ProcessorRig rig;
        rig.p().startRecording();
        rig.feed (20 * 512);
        rig.processor.reset();
    }

    const auto kept = getVaultFolder().getChildFile ("Vellumine_001_WET.wav");
    ASSERT_TRUE (kept.existsAsFile());
    EXPECT_EQ (readWav (kept).samples.getNumSamples(), 20 * 512);
    EXPECT_TRUE (latestLog().contains ("take-final  a=1 b=0"));

    {
        ProcessorRig rig;
        rig.p().startRecording();
        rig.processor.reset();
    }

    EXPECT_EQ (vaultFiles().size(), 1) << "a take with no samples is deleted";

    // A new preparation ends a take without samples the same way.
    ProcessorRig rig;
    rig.p().startRecording();
    rig.p().prepareToPlay (48000.0, 256);
    EXPECT_EQ (rig.state(), CaptureState::cancelled);
    rig.p().timerCallback();
    EXPECT_EQ (vaultFiles().size(), 1);
}

TEST_F (TakeRecorderTest, ANeverPreparedProcessorRefusesToRecord)
{
    VellumineProcessor processor;
    processor.startRecording();
    EXPECT_EQ (processor.getTakeRecorder().state.load(), CaptureState::idle);
    EXPECT_EQ (processor.peekStatusMessage(), "Audio is not running yet");
}

TEST_F (TakeRecorderTest, AVaultFolderThatCannotBeCreatedStartsNoTake)
{
    const auto vault = getVaultFolder();
    vault.deleteRecursively();
    const auto blocker = vault.getParentDirectory();
    blocker.deleteRecursively();
    blocker.replaceWithText ("a file where the folder should be");

    ProcessorRig rig;
    rig.p().startRecording();
    EXPECT_EQ (rig.state(), CaptureState::idle);
    EXPECT_EQ (rig.p().takeStatusMessage(), "Vault folder could not be created");

    blocker.deleteFile();  // the flight log lives beside the vault
    rig.p().timerCallback();
    EXPECT_TRUE (latestLog().contains ("vault-ERROR  a=1 b=0"));
}

TEST_F (TakeRecorderTest, LengthRules)
{
    struct Case
    {
        const char* what;
        TakeLengthInputs in;
        int expected;
    };

    const auto with = [] (auto change)
    {
        TakeLengthInputs in;
        change (in);
        return in;
    };

    const Case cases[] = {
        { "manual, 44.1 kHz", with ([] (auto&) {}), 26459984 },
        { "manual, 48 kHz", with ([] (auto& i) { i.sampleRate = 48000.0; }), 28799984 },
        { "fixed 1 s", with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 0; }), 44100 },
        { "fixed 8 s", with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 3; }), 352800 },
        { "1 bar of 3/4 at 90", with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 4; i.tempoKnown = true; i.bpm = 90.0; i.beatsPerBar = 3.0; }), 88200 },
        { "2 bars, no tempo: 120 in 4/4", with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 5; i.bpm = 60.0; }), 176400 },
        { "4 bars past the end of the list", with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 9; }), 352800 },
        { "sample time, free", with ([] (auto& i) { i.recordMode = 2; i.sampleTimeMs = 850.0f; }), 37485 },
        { "sample time, 1/4 at 90", with ([] (auto& i) { i.recordMode = 2; i.sampleTimeSynced = true; i.syncDivision = 8; i.tempoKnown = true; i.bpm = 90.0; }), 29400 },
        { "sample time, sync without tempo", with ([] (auto& i) { i.recordMode = 2; i.sampleTimeSynced = true; i.syncDivision = 8; i.sampleTimeMs = 500.0f; }), 22050 },
        { "sample time, 4 bars at 30 is cut to 8 s", with ([] (auto& i) { i.recordMode = 2; i.sampleTimeSynced = true; i.syncDivision = 15; i.tempoKnown = true; i.bpm = 30.0; }), 352800 },
        { "tiny sample time", with ([] (auto& i) { i.recordMode = 2; i.sampleTimeMs = 0.5f; }), 64 },
        { "mode out of range counts as the last", with ([] (auto& i) { i.recordMode = 7; i.sampleTimeMs = 100.0f; }), 4410 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (takeLengthFor (c.in), c.expected) << c.what;

    EXPECT_TRUE (usesFallbackTempo (with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 4; })));
    EXPECT_FALSE (usesFallbackTempo (with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 4; i.tempoKnown = true; })));
    EXPECT_FALSE (usesFallbackTempo (with ([] (auto& i) { i.recordMode = 1; i.fixedLength = 3; })));
    EXPECT_FALSE (usesFallbackTempo (with ([] (auto& i) { i.recordMode = 2; i.fixedLength = 4; })));
}

TEST_F (TakeRecorderTest, FixedLengthTakesEndByThemselves)
{
    struct Case
    {
        const char* what;
        int manualLength;
        double hostBpm;  // 0: the host gives no tempo
        int numerator, denominator;
        int expectedSamples;
        bool fallback;
    };

    const Case cases[] = {
        { "1 s", 0, 0.0, 4, 4, 44100, false },
        { "1 bar of 3/4 at 90 BPM", 4, 90.0, 3, 4, 88200, false },
        { "1 bar of 6/8 at 180 BPM", 4, 180.0, 6, 8, 44100, false },
        { "1 bar without a host tempo", 4, 0.0, 4, 4, 88200, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshVault();
        ProcessorRig rig (Capture::transparent);
        FakePlayHead head;
        head.bpm = c.hostBpm;
        head.numerator = c.numerator;
        head.denominator = c.denominator;
        rig.p().setPlayHead (&head);

        // One block lets the render read the play head, as a host's would.
        rig.feed (rig.blockSize);
        rig.inputL.clear();
        rig.inputR.clear();

        rig.set (Param::vaultRecMode, 1.0f);
        rig.set (Param::vaultManualLen, (float) c.manualLength);
        EXPECT_EQ (rig.p().isUsingFallbackTempo(), c.fallback);
        EXPECT_EQ (rig.p().takeLengthSamples(), c.expectedSamples);

        rig.p().startRecording();
        rig.feedUntilClosed (c.expectedSamples * 2);
        EXPECT_EQ (rig.state(), CaptureState::finished);
        rig.p().timerCallback();

        const auto wav = readWav (getVaultFolder().getChildFile ("Vellumine_001_OUT.wav"));
        ASSERT_EQ (wav.samples.getNumSamples(), c.expectedSamples);
        const auto last = c.expectedSamples - 1;
        EXPECT_NEAR (wav.samples.getSample (0, last), rig.inputL[(size_t) last] / 220.0f, tolerance24);
        rig.p().setPlayHead (nullptr);
    }
}

TEST_F (TakeRecorderTest, TakeLimitsOfStartTake)
{
    juce::TimeSliceThread thread ("test io");
    TakeRecorder recorder;
    recorder.prepare (48000.0, thread);
    EXPECT_EQ (recorder.fadeLength, 240);

    juce::String error;
    ASSERT_TRUE (recorder.startTake (10, 0, error)) << error;
    EXPECT_EQ (recorder.maxSamples.load(), 64);
    EXPECT_FALSE (recorder.startTake (1000, 0, error));
    EXPECT_EQ (error, "A take is already rolling");

    recorder.closeWriter();
    recorder.state = CaptureState::idle;
    ASSERT_TRUE (recorder.startTake (1 << 30, 1, error)) << error;
    EXPECT_EQ (recorder.maxSamples.load(), 48000 * 600);
    EXPECT_EQ (recorder.source.load(), 1);
    EXPECT_TRUE (recorder.tempFile.getFileName().startsWith (".vlmn_take_"));
    EXPECT_TRUE (recorder.tempFile.getFileName().endsWith (".tmp.wav"));
    EXPECT_TRUE (recorder.tempFile.getFileName().endsWith ("_OUT.tmp.wav"));

    // Every take gets a name of its own that nobody can predict.
    const auto first = recorder.tempFile;
    recorder.closeWriter();
    recorder.state = CaptureState::idle;
    ASSERT_TRUE (recorder.startTake (1000, 0, error)) << error;
    EXPECT_NE (recorder.tempFile, first);
    EXPECT_TRUE (recorder.tempFile.getFileName().endsWith ("_WET.tmp.wav"));
    EXPECT_EQ (recorder.tempFile.getFileName().length(), first.getFileName().length());
    EXPECT_TRUE (first.existsAsFile());
}

TEST_F (TakeRecorderTest, AStopInsideTheLimitsFadeOutNeverRaisesTheGain)
{
    juce::TimeSliceThread thread ("test io");
    thread.startThread();
    TakeRecorder recorder;
    recorder.prepare (44100.0, thread);

    juce::String error;
    ASSERT_TRUE (recorder.startTake (1000, 0, error));
    std::vector<float> ones (1000, 0.5f);
    recorder.writeCaptureBlock (ones.data(), nullptr, 900);  // 120 samples into the fade-out
    recorder.stopRequested = true;
    recorder.writeCaptureBlock (ones.data(), nullptr, 512);
    EXPECT_EQ (recorder.state.load(), CaptureState::finished);
    EXPECT_EQ (recorder.samplesWritten.load(), 1000);
    recorder.closeWriter();

    const auto wav = readWav (recorder.tempFile);
    ASSERT_EQ (wav.samples.getNumSamples(), 1000);
    for (int r = 780; r < 1000; ++r)
    {
        ASSERT_NEAR (wav.samples.getSample (0, r), 0.5f * (float) (1000 - r) / 220.0f, tolerance24) << r;
        ASSERT_EQ (wav.samples.getSample (1, r), wav.samples.getSample (0, r)) << "no right channel: left twice";
    }
    thread.stopThread (1000);
}

TEST_F (TakeRecorderTest, PeakOverviewHasOneEntryPer2048Samples)
{
    juce::TimeSliceThread thread ("test io");
    thread.startThread();
    TakeRecorder recorder;
    recorder.prepare (44100.0, thread);

    juce::String error;
    ASSERT_TRUE (recorder.startTake (100000, 0, error));
    std::vector<float> left (5000, 0.1f), right (5000, 0.0f);
    left[100] = -0.7f;   // entry 0
    right[3000] = 0.4f;  // entry 1
    left[4500] = 0.9f;   // entry 2; the fade does not count
    recorder.writeCaptureBlock (left.data(), right.data(), 5000);

    EXPECT_EQ (recorder.peakCount.load(), 3);
    EXPECT_FLOAT_EQ (recorder.peakAt (0), 0.7f);
    EXPECT_FLOAT_EQ (recorder.peakAt (1), 0.4f);
    EXPECT_FLOAT_EQ (recorder.peakAt (2), 0.9f);
    EXPECT_EQ (recorder.peakAt (3), 0.0f);
    recorder.closeWriter();
    thread.stopThread (1000);
}

TEST_F (TakeRecorderTest, AFullQueueDropsBlocksButTheTakeRollsOn)
{
    // The vault thread never runs here, so nothing drains the queue until the
    // writer is closed.
    juce::TimeSliceThread thread ("never started");
    TakeRecorder recorder;
    recorder.prepare (44100.0, thread);

    juce::String error;
    ASSERT_TRUE (recorder.startTake (1 << 30, 1, error));
    std::vector<float> block (4096, 0.25f);
    constexpr int blocks = 520;
    for (int i = 0; i < blocks; ++i)
        recorder.writeCaptureBlock (block.data(), block.data(), 4096);

    const int fit = (TakeRecorder::queueSamples - 1) / 4096;
    EXPECT_EQ (recorder.samplesWritten.load(), blocks * 4096);
    EXPECT_EQ (recorder.droppedBlocks.load(), blocks - fit);
    EXPECT_EQ (recorder.state.load(), CaptureState::rolling);

    recorder.closeWriter();
    EXPECT_EQ (probeWavFile (recorder.tempFile).lengthInSamples, fit * 4096);
}

TEST_F (TakeRecorderTest, ADiskThatFillsKeepsWhatWasWrittenAndSaysSo)
{
    ProcessorRig rig (Capture::transparent);
    const auto room = emptyTakeFileSize() + 22050 * 6 + 1000;
    rig.recorder().wrapTakeStream = [room] (std::unique_ptr<juce::OutputStream> stream)
    {
        return std::make_unique<FillingDiskStream> (std::move (stream), room);
    };

    rig.set (Param::vaultRecMode, 1.0f);
    rig.set (Param::vaultManualLen, 0.0f);  // 1 s
    rig.p().startRecording();
    rig.feedUntilClosed (100000);
    rig.p().timerCallback();

    const auto file = getVaultFolder().getChildFile ("Vellumine_001_OUT.wav");
    ASSERT_TRUE (file.existsAsFile()) << rig.p().peekStatusMessage();
    const auto message = rig.p().takeStatusMessage();
    EXPECT_TRUE (message.startsWith ("Take saved, but the disk dropped ")) << message;
    EXPECT_TRUE (message.endsWith (" blocks")) << message;
    EXPECT_GT (message.fromFirstOccurrenceOf ("dropped ", false, false).getIntValue(), 0);

    const auto facts = probeWavFile (file);
    EXPECT_EQ (facts.fileSize, facts.dataEnd) << "nothing half-written after the samples";
    const auto wav = readWav (file);
    const int kept = wav.samples.getNumSamples();
    EXPECT_GT (kept, 10000);
    EXPECT_LE (kept, 22050);
    for (int r = 220; r < kept; ++r)
        ASSERT_NEAR (wav.samples.getSample (0, r), rig.inputL[(size_t) r], tolerance24) << r;
    EXPECT_TRUE (latestLog().contains ("take-final  a=1 b="));
}

TEST_F (TakeRecorderTest, AScanNeverDeletesTheTakeBeingRecorded)
{
    ProcessorRig rig;
    rig.p().startRecording();
    rig.p().stopRecording();  // no block yet: nothing on disk but the header
    const auto temp = rig.recorder().tempFile;
    setAge (temp, staleTempTakeMs * 3);

    std::vector<TakeRecord> list;
    scanTakes (list, {});
    EXPECT_TRUE (temp.existsAsFile());

    rig.feed (512);
    rig.p().timerCallback();
    EXPECT_TRUE (getVaultFolder().getChildFile ("Vellumine_001_WET.wav").existsAsFile());
}

TEST_F (TakeRecorderTest, StartRecordingWhileATakeWaitsOnlyLogs)
{
    ProcessorRig rig;
    rig.p().startRecording();
    rig.p().stopRecording();
    rig.feed (512);
    ASSERT_EQ (rig.state(), CaptureState::finished);

    rig.p().startRecording();
    EXPECT_EQ (rig.state(), CaptureState::finished);
    EXPECT_TRUE (rig.p().peekStatusMessage().isEmpty());
    rig.p().timerCallback();
    EXPECT_TRUE (latestLog().contains ("RECORD  a=2 b=0"));
}

TEST_F (TakeRecorderTest, EditsNotYetSavedSurviveTheRescanOfAFinishedTake)
{
    ProcessorRig rig (Capture::transparent);
    rig.p().startRecording();
    rig.feed (2048);
    rig.p().stopRecording();
    rig.feedUntilClosed (4096);
    rig.p().timerCallback();
    ASSERT_EQ (rig.p().getTakes().size(), 1u);

    // The editor trims the take; its autosave has not run yet.
    rig.p().getTakes()[0].start = 0.25f;
    rig.p().getTakes()[0].fadeOut = 0.5f;
    rig.p().noteTakeEditsPending();

    rig.p().startRecording();
    rig.feed (2048);
    rig.p().stopRecording();
    rig.feedUntilClosed (4096);
    rig.p().timerCallback();

    const auto& takes = rig.p().getTakes();
    ASSERT_EQ (takes.size(), 2u);
    EXPECT_EQ (takes[0].name, "Vellumine_002_OUT");
    EXPECT_EQ (takes[1].name, "Vellumine_001_OUT");
    EXPECT_EQ (takes[1].start, 0.25f) << "kept in the list";
    EXPECT_EQ (takes[1].fadeOut, 0.5f);
    EXPECT_FALSE (rig.p().areTakeEditsPending());

    const auto saved = readEditsFile (getVaultFolder());
    EXPECT_EQ ((double) saved["Vellumine_001_OUT.wav"]["s"], 0.25) << "and in the edits file";

    // Clearing rescans too: the pending edits are written before it.
    rig.p().getTakes()[0].end = 0.5f;
    rig.p().noteTakeEditsPending();
    juce::String error;
    EXPECT_EQ (rig.p().clearVault (true, error), 2) << error;
    EXPECT_FALSE (rig.p().areTakeEditsPending());
    const auto archives = getVaultFolder().findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    const auto archived = juce::JSON::parse (archives[0].getChildFile ("vlmn_edits.json").loadFileAsString());
    EXPECT_EQ ((double) archived["Vellumine_002_OUT.wav"]["e"], 0.5);
    EXPECT_EQ ((double) archived["Vellumine_001_OUT.wav"]["s"], 0.25);
}

namespace
{
// A state word that the message thread changes at the worst moment: after
// the audio thread has seen the take started, before it writes. What the
// message thread leaves is a cancelled take, or nothing at all once its timer
// has collected that take.
struct ChangedBeforeTheWrite
{
    std::atomic<CaptureState> word { CaptureState::started };
    CaptureState leftByTheMessageThread = CaptureState::cancelled;

    void interfere() { word.store (leftByTheMessageThread); }

    CaptureState load (std::memory_order = std::memory_order_seq_cst) const { return word.load(); }
    void store (CaptureState s, std::memory_order = std::memory_order_seq_cst) { interfere(); word.store (s); }
    CaptureState exchange (CaptureState s, std::memory_order = std::memory_order_seq_cst) { interfere(); return word.exchange (s); }
    bool compare_exchange_strong (CaptureState& expected, CaptureState desired, std::memory_order = std::memory_order_seq_cst)
    {
        interfere();
        return word.compare_exchange_strong (expected, desired);
    }
};
} // namespace

// The audio thread's first step into a started take goes on to rolling (or
// cancelled, when discarding), and never overwrites what the message thread
// did in the meantime.
TEST (TakeRecorderState, TheFirstBlockNeverOverwritesACancel)
{
    for (const bool discard : { false, true })
    {
        std::atomic<CaptureState> state { CaptureState::started };
        const auto next = discard ? CaptureState::cancelled : CaptureState::rolling;
        EXPECT_EQ (enterStartedTake (state, discard), next);
        EXPECT_EQ (state.load(), next);
    }

    for (const auto left : { CaptureState::cancelled, CaptureState::idle })
        for (const bool discard : { false, true })
        {
            SCOPED_TRACE (juce::String ("left ") + juce::String ((int) left) + (discard ? ", discarding" : ""));
            ChangedBeforeTheWrite state;
            state.leftByTheMessageThread = left;
            EXPECT_EQ (enterStartedTake (state, discard), left);
            EXPECT_EQ (state.load(), left);
        }
}

TEST_F (TakeRecorderTest, CancelRacingTheFirstBlockNeverStrandsTheRecorder)
{
    ProcessorRig rig (Capture::wet, 44100.0, 64);
    std::atomic<bool> running { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        while (running)
            rig.processor->processBlock (buffer, midi);
    });

    std::mt19937 random (7);
    for (int i = 0; i < 150; ++i)
    {
        rig.p().startRecording();
        if (! rig.recorder().isOpen())
        {
            ADD_FAILURE() << i << ": " << rig.p().peekStatusMessage();
            break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 200));
        rig.p().cancelTake();

        // Whoever won, the take ends cancelled and the timer collects it.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (rig.state() != CaptureState::idle && juce::Time::getMillisecondCounter() < deadline)
        {
            rig.p().timerCallback();
            std::this_thread::yield();
        }

        if (rig.state() != CaptureState::idle)
        {
            ADD_FAILURE() << "stranded in state " << (int) rig.state() << " at iteration " << i;
            break;
        }
    }

    running = false;
    audio.join();
    EXPECT_TRUE (vaultFiles().isEmpty());
}

// A host whose engine is stopped or suspended sends no blocks: a stop or a
// cancel still ends the take, from the timer, once no block has come for
// 500 ms after the request (or after the last block that came after it).
TEST_F (TakeRecorderTest, AStopThatNoBlockAnswersEndsTheTakeFromTheTimer)
{
    struct Case
    {
        const char* what;
        int samplesBefore;     // fed before the request
        bool cancel;           // CANCEL TAKE instead of STOP
        int samplesAfter;      // one short block 400 ms after the request
        std::uint32_t endsAt;  // clock of the first tick that ends it
        int keptSamples;       // length of the saved take; 0: nothing kept
        const char* status;
    };

    // A block shorter than the fade (220 samples at 44.1 kHz) sees the stop
    // but does not end the take, and restarts the 500 ms.
    const Case cases[] = {
        { "never got a block", 0, false, 0, 1500, 0, "Nothing captured" },
        { "rolled, then the engine stopped", 2048, false, 0, 1500, 2048, "" },
        { "cancelled while rolled", 2048, true, 0, 1500, 0, "" },
        { "one short block after the stop", 2048, false, 16, 1900, 2064, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshVault();
        ProcessorRig rig;
        std::uint32_t now = 1000;
        rig.p().stopClock = [&] { return now; };

        rig.p().startRecording();
        ASSERT_TRUE (rig.recorder().isOpen());
        if (c.samplesBefore > 0)
            rig.feed (c.samplesBefore);

        if (c.cancel)
            rig.p().cancelTake();
        else
            rig.p().stopRecording();

        if (c.samplesAfter > 0)
        {
            now = 1400;
            rig.feed (c.samplesAfter);
            rig.p().timerCallback();
            ASSERT_TRUE (rig.recorder().isOpen());
        }

        // A second STOP does not restart the wait.
        now = c.endsAt - 200;
        if (! c.cancel)
            rig.p().stopRecording();

        now = c.endsAt - 1;
        rig.p().timerCallback();
        EXPECT_TRUE (rig.recorder().isOpen()) << "still waiting for a block";

        now = c.endsAt;
        rig.p().timerCallback();
        EXPECT_EQ (rig.state(), CaptureState::idle);
        EXPECT_EQ (rig.p().peekStatusMessage(), juce::String (c.status));

        // A take that got no audio is an ordinary end in the log, no error.
        const auto log = rig.p().getFlightLogFile().loadFileAsString();
        EXPECT_FALSE (log.contains ("vault-ERROR")) << log;
        EXPECT_EQ (log.contains ("take-empty\r\n"), c.samplesBefore == 0) << log;

        const auto files = vaultFiles();
        if (c.keptSamples == 0)
        {
            EXPECT_TRUE (files.isEmpty()) << files[0].getFullPathName();
            EXPECT_TRUE (rig.p().getTakes().empty());
        }
        else
        {
            ASSERT_EQ (files.size(), 1);
            EXPECT_EQ (files[0].getFileName(), "Vellumine_001_WET.wav");
            EXPECT_EQ (readWav (files[0]).samples.getNumSamples(), c.keptSamples);
            EXPECT_EQ (rig.p().getTakes().size(), 1u);
        }

        // The recorder takes the next take as ever, and blocks end it.
        rig.p().startRecording();
        rig.feed (1024);
        rig.p().stopRecording();
        rig.feed (512);
        EXPECT_EQ (rig.state(), CaptureState::finished);
        rig.p().timerCallback();
        EXPECT_EQ (rig.state(), CaptureState::idle);
    }
}

// The message thread ends stopped takes while the audio thread's blocks come
// and go: whichever side ends a take, it is collected, and its writer is
// never closed under a block that still writes into it (the sanitizers watch).
TEST_F (TakeRecorderTest, StopsEndedByTheTimerRacingTheBlocksNeverStrandTheRecorder)
{
    ProcessorRig rig (Capture::wet, 44100.0, 64);
    std::uint32_t now = 1000;
    rig.p().stopClock = [&] { return now; };
    std::atomic<bool> running { true };

    // Bursts of blocks with pauses between them, so that the timer's end of
    // a take lands both in pauses and next to a block.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        std::mt19937 random (11);
        while (running)
        {
            for (int i = (int) (random() % 8); i > 0 && running; --i)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.getWritePointer (ch)[0] = 0.25f;
                rig.processor->processBlock (buffer, midi);
            }
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
        }
    });

    std::mt19937 random (5);
    int ended = 0;
    for (int i = 0; i < 150; ++i)
    {
        rig.p().startRecording();
        if (! rig.recorder().isOpen())
        {
            ADD_FAILURE() << i << ": " << rig.p().peekStatusMessage();
            break;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (random() % 300));
        if (i % 5 == 4)
            rig.p().cancelTake();
        else
            rig.p().stopRecording();

        // Every tick is 500 ms later: two ticks with no block between them
        // end the take from the message thread.
        const auto deadline = juce::Time::getMillisecondCounter() + 2000;
        while (rig.state() != CaptureState::idle && juce::Time::getMillisecondCounter() < deadline)
        {
            now += 500;
            rig.p().timerCallback();
            std::this_thread::sleep_for (std::chrono::microseconds (random() % 100));
        }

        if (rig.state() != CaptureState::idle)
        {
            ADD_FAILURE() << "stranded in state " << (int) rig.state() << " at iteration " << i;
            break;
        }
        ++ended;
    }

    running = false;
    audio.join();
    EXPECT_EQ (ended, 150);

    // No temporary take is left, and every kept take is a readable file.
    for (const auto& f : vaultFiles())
    {
        EXPECT_FALSE (f.getFileName().contains (".tmp")) << f.getFileName();
        if (f.hasFileExtension ("wav"))
        {
            EXPECT_GT (readWav (f).samples.getNumSamples(), 0) << f.getFileName();
        }
    }
}

// The take file is created, never opened through whatever already lies
// under its name: a link planted where a recorder might write leads nowhere.
TEST_F (TakeRecorderTest, ATakeFileIsNeverOpenedThroughALink)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noSymbolicLinks;
#endif
    juce::TimeSliceThread thread ("test io");
    TakeRecorder recorder;
    recorder.prepare (48000.0, thread);

    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("outside.txt");
    outside.replaceWithText ("precious");

    // Links under every name that the clock and the recorder's address would
    // give during the next two seconds.
    const auto vault = getVaultFolder();
    const auto now = juce::Time::currentTimeMillis();
    for (auto ms = now; ms < now + 2000; ++ms)
        outside.createSymbolicLink (vault.getChildFile (juce::String (tempTakePrefix) + juce::String (ms) + "_"
                                                        + juce::String::toHexString ((juce::pointer_sized_int) &recorder)
                                                        + tempTakeSuffix),
                                    false);

    juce::String error;
    ASSERT_TRUE (recorder.startTake (1000, 0, error)) << error;
    EXPECT_FALSE (recorder.tempFile.isSymbolicLink());
    recorder.closeWriter();
    EXPECT_EQ (outside.loadFileAsString(), "precious");
}

// Creating a file never replaces or follows what is under its name.
TEST_F (TakeRecorderTest, ExclusiveCreationRefusesEveryTakenName)
{
    const auto vault = getVaultFolder();
    const auto target = vault.getChildFile ("target.txt");
    target.replaceWithText ("kept");
    juce::Array<juce::File> takenNames { target };
#if JUCE_WINDOWS
    std::cout << "[   NOTE   ] " << noSymbolicLinks << ": only a file takes the name here\n";
#else
    const auto link = vault.getChildFile ("link");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    const auto dangling = vault.getChildFile ("dangling");
    ASSERT_TRUE (vault.getChildFile ("nothing").createSymbolicLink (dangling, true));
    takenNames.addArray ({ link, dangling });
#endif

    for (const auto& taken : takenNames)
    {
        SCOPED_TRACE (taken.getFileName());
        const auto created = platform::createLockedFileExclusively (taken);
        EXPECT_EQ (created.result, platform::NameResult::nameTaken);
        EXPECT_EQ (created.stream, nullptr);
        EXPECT_FALSE (created.lock.isHeld());
    }
    EXPECT_EQ (target.loadFileAsString(), "kept");
    EXPECT_FALSE (vault.getChildFile ("nothing").exists());

    // A new name is created, locked against every other open, and stays
    // locked after its stream is closed.
    auto created = platform::createLockedFileExclusively (vault.getChildFile ("new.wav"));
    ASSERT_EQ (created.result, platform::NameResult::done);
    ASSERT_NE (created.stream, nullptr);
    EXPECT_TRUE (created.stream->write ("abc", 3));
    created.stream.reset();
    EXPECT_EQ (vault.getChildFile ("new.wav").loadFileAsString(), "abc");
    EXPECT_FALSE (platform::tryLockFile (vault.getChildFile ("new.wav")).isHeld());
    // The lock keeps no writer out: a take is trimmed before its lock goes.
    EXPECT_TRUE (juce::FileOutputStream (vault.getChildFile ("new.wav")).openedOk());
    created.lock.release();
    EXPECT_TRUE (platform::tryLockFile (vault.getChildFile ("new.wav")).isHeld());
}

TEST_F (TakeRecorderTest, PreparationsNeverMoveThePeakOverview)
{
    // A host may prepare on its own thread while the editor's timer reads the
    // live overview of a take that just ended.
    juce::TimeSliceThread thread ("test io");
    thread.startThread();
    TakeRecorder recorder;
    recorder.prepare (44100.0, thread);
    const auto* const storage = recorder.peakEntries();

    juce::String error;
    ASSERT_TRUE (recorder.startTake (1 << 20, 0, error)) << error;
    std::vector<float> half (100000, 0.5f);
    recorder.writeCaptureBlock (half.data(), nullptr, (int) half.size());
    recorder.endActiveTake();
    const int entries = recorder.peakCount.load();
    ASSERT_EQ (entries, 49);

    std::atomic<bool> done { false };
    std::atomic<int> preparations { 0 };
    std::thread host ([&]
    {
        const double rates[] = { 44100.0, 192000.0, 8000.0 };
        for (int k = 0; ! done.load(); ++k, ++preparations)
            recorder.prepare (rates[k % 3], thread);
    });

    const auto until = juce::Time::getMillisecondCounter() + 2000;
    int reads = 0, wrong = 0;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const int m = std::min (recorder.peakCount.load(), TakeRecorder::peakCapacity);
        for (int j = 0; j < m; ++j)
            wrong += recorder.peakAt (j) == 0.5f ? 0 : 1;
        ++reads;
    }
    done = true;
    host.join();

    EXPECT_EQ (wrong, 0);
    EXPECT_GT (reads, 100);
    EXPECT_GT (preparations.load(), 100);
    EXPECT_EQ (recorder.peakEntries(), storage);

    for (const double rate : { 44100.0, 192000.0, 8000.0, 1536000.0 })
    {
        recorder.prepare (rate, thread);
        EXPECT_EQ (recorder.peakEntries(), storage) << rate;
        EXPECT_GE ((double) TakeRecorder::peakCapacity, rate * TakeRecorder::maxTakeSeconds / TakeRecorder::peakBlock)
            << "the longest take at this rate fits";
    }

    recorder.closeWriter();
    thread.stopThread (1000);
}

// The take file's stream is unbuffered: a write the disk refuses is refused
// at once, so the header, rewritten when the take closes, never claims
// samples the file does not hold. Played with the process's file-size limit,
// which refuses writes past it exactly as a full disk does.
TEST_F (TakeRecorderTest, OnARealFullDiskTheHeaderNeverClaimsMoreThanTheFileHolds)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noFileSizeLimit;
#else
    ProcessorRig rig (Capture::transparent);
    rig.set (Param::vaultRecMode, 1.0f);
    rig.set (Param::vaultManualLen, 0.0f);  // 1 s

    rlimit previous {};
    getrlimit (RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    auto limit = previous;
    limit.rlim_cur = (rlim_t) (emptyTakeFileSize() + 22050 * 6 + 1001);
    setrlimit (RLIMIT_FSIZE, &limit);

    rig.p().startRecording();
    rig.feedUntilClosed (100000);
    rig.recorder().closeWriter();  // the header is rewritten here, under the limit
    const auto temp = rig.recorder().tempFile;

    setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    const auto facts = probeWavFile (temp);
    ASSERT_TRUE (facts.readable);
    juce::FileInputStream in (temp);
    ASSERT_TRUE (in.setPosition (facts.dataStart - 4));
    const auto claimed = (juce::int64) (juce::uint32) in.readInt();
    EXPECT_GT (claimed, 0);
    EXPECT_LE (claimed, facts.fileSize - facts.dataStart) << "the header claims samples the disk never took";
    EXPECT_GT (rig.recorder().lostBlocks(), 0);
    rig.p().timerCallback();
#endif
}
