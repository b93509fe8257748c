// Take previews through the processor: loading and resampling on the vault
// thread, the hand-over to a slot, and playback on the audio thread. The rig
// is bypassed and fed silence, so its output is the preview alone.

#include "PreviewAccess.h"
#include "VaultFixtures.h"

#include "support/TestSupport.h"
#include "support/OwnTimer.h"

#include "engine/DspHelpers.h"
#include "processor/VellumineProcessor.h"
#include "vault/FlightRecorder.h"
#include "vault/Preview.h"
#include "vault/TakeWavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <functional>
#include <limits>
#include <thread>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
float limit (float x) { return std::tanh (x / 0.977f) * 0.977f; }

// A 32-bit float WAV file in the vault folder.
juce::File writeWav (const juce::String& name, double rate, int length, const SampleFunction& sample, int channels = 2)
{
    return writeWavFile (getVaultFolder().getChildFile (name), rate, length, channels, 32, sample);
}

struct PreviewRig
{
    // `channels`: 2 for a stereo processor, 1 for a mono one (whose `right`
    // repeats its one channel).
    explicit PreviewRig (double rate = 48000.0, int block = 256, int channels = 2)
        : sampleRate (rate), blockSize (block), numChannels (channels)
    {
        processor = std::make_unique<VellumineProcessor>();
        // The tests hand loads over and flush the log themselves.
        stopOwnTimer (*processor);
        auto* bypass = processor->parameters.getParameter (parameterId (Param::bypass));
        bypass->setValueNotifyingHost (1.0f);
        processor->setPlayConfigDetails (channels, channels, rate, block);
        processor->prepareToPlay (rate, block);
    }

    VellumineProcessor& p() { return *processor; }

    TakeRecord& addTake (const juce::File& file)
    {
        TakeRecord take;
        take.file = file;
        take.name = file.getFileNameWithoutExtension();
        p().getTakes().push_back (take);
        return p().getTakes().back();
    }

    // Renders `numSamples` samples of a constant input, block by block, and
    // keeps the output.
    void render (int numSamples, float input = 0.0f)
    {
        juce::AudioBuffer<float> buffer (numChannels, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.setSize (numChannels, n, false, false, true);
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), input, n);
            processor->processBlock (buffer, midi);
            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));
                right.push_back (buffer.getSample (numChannels - 1, i));
            }
            done += n;
        }
    }

    // Waits for the loader to finish without handing the result over.
    bool waitForLoader()
    {
        for (int i = 0; i < 10000; ++i)
        {
            if (PreviewTestAccess::loadState (p()) == PreviewLoader::done)
                return true;
            juce::Thread::sleep (1);
        }
        return false;
    }

    // The message thread's side: hands finished loads over until none is in
    // flight (a hand-over may start the next load).
    bool settle()
    {
        for (int i = 0; i < 10000 && p().isPreviewLoading(); ++i)
        {
            juce::Thread::sleep (1);
            p().pollPreviewLoader();
        }
        return ! p().isPreviewLoading();
    }

    juce::String log()
    {
        p().flushFlightRecorder();
        return p().getFlightLogFile().loadFileAsString();
    }

    double sampleRate;
    int blockSize;
    int numChannels;
    std::unique_ptr<VellumineProcessor> processor;
    std::vector<float> left, right;
};

int count (const juce::String& text, const juce::String& what)
{
    int n = 0;
    for (int i = text.indexOf (what); i >= 0; i = text.indexOf (i + 1, what))
        ++n;
    return n;
}

// The preview gain's one-pole step at a rate.
float gainCoefficient (double rate) { return smoothingCoefficient (0.005f, (float) rate); }

struct PreviewTest : ::testing::Test
{
    void SetUp() override
    {
        freshVault();
        FlightRecorder::logFolder().deleteRecursively();
    }

    // For each row of a table: an empty vault, trash and log folder.
    static void startFromNothing()
    {
        freshVault();
        VaultAndTrashTest::emptyTrash();
        FlightRecorder::logFolder().deleteRecursively();
    }
};

SampleFunction dc (float l, float r)
{
    return [l, r] (int ch, int) { return ch == 0 ? l : r; };
}
} // namespace

TEST_F (PreviewTest, DcTakePlaysWithTheGainRampAndTheLimiter)
{
    PreviewRig rig;
    rig.addTake (writeWav ("dc.wav", 48000.0, 48000, dc (1.0f, -0.25f)));

    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (rig.p().isPreviewIdle()) << "the audio thread has not seen it yet";
    rig.render (4096);

    // The gain rises toward 0.9 with a 5 ms time constant, and the sum passes
    // the output limiter.
    const float c = gainCoefficient (48000.0);
    float g = 0.0f, worst = 0.0f;
    for (size_t k = 0; k < rig.left.size(); ++k)
    {
        g += (0.9f - g) * c;
        worst = std::max (worst, std::abs (rig.left[k] - limit (g * 1.0f)));
        worst = std::max (worst, std::abs (rig.right[k] - limit (g * -0.25f)));
    }
    EXPECT_LT (worst, 2.0e-6f);
    EXPECT_NEAR (rig.left.back(), limit (0.9f), 1.0e-3f);
    EXPECT_FALSE (rig.p().isPreviewIdle());
    EXPECT_EQ (rig.p().getPreviewPosition(), 4096);
    EXPECT_EQ (rig.p().getPreviewLength(), 48000);

    // A full-scale take on a full-scale output stays under the ceiling.
    rig.left.clear();
    rig.render (2048, 1.0f);
    for (const auto x : rig.left)
        ASSERT_LE (x, 0.977f);
    EXPECT_NEAR (rig.left.back(), limit (1.0f + 0.9f), 1.0e-3f);

    const auto log = rig.log();
    EXPECT_TRUE (log.contains ("preview  a=0 b=1")) << log;
    EXPECT_TRUE (log.contains ("prev-loaded  a=1 b=48000")) << log;
    EXPECT_TRUE (log.contains ("aud-start  a=1 b=48000")) << log;
}

// A host that paused its audio callback never took the stop asked for then;
// a preview started afterwards is not ended by it.
TEST_F (PreviewTest, AStopTheAudioThreadNeverSawLeavesALaterPreviewPlaying)
{
    PreviewRig rig;
    rig.addTake (writeWav ("dc.wav", 48000.0, 48000, dc (0.5f, 0.5f)));
    rig.p().stopPreview();
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (4096);

    EXPECT_FALSE (rig.p().isPreviewIdle()) << rig.log();
    EXPECT_NEAR (rig.left.back(), limit (0.9f * 0.5f), 1.0e-3f);

    // A stop after the start still ends it.
    rig.p().previewTake (0);
    rig.p().stopPreview();
    rig.render (8192);
    EXPECT_TRUE (rig.p().isPreviewIdle());
}

// A mono output carries the average of the two rendered sides: heard here
// through a preview whose sides differ.
TEST_F (PreviewTest, AMonoOutputCarriesTheAverageOfBothSides)
{
    PreviewRig stereo, mono (48000.0, 256, 1);
    ASSERT_EQ (mono.p().getTotalNumOutputChannels(), 1);
    const auto take = writeWav ("sides.wav", 48000.0, 48000, dc (0.8f, -0.2f));

    for (auto* rig : { &stereo, &mono })
    {
        rig->addTake (take);
        rig->p().previewTake (0);
        ASSERT_TRUE (rig->settle());
        rig->render (2048);
    }

    ASSERT_EQ (mono.left.size(), stereo.left.size());
    EXPECT_GT (stereo.left.back() - stereo.right.back(), 0.5f) << "the sides differ";
    for (size_t k = 0; k < mono.left.size(); ++k)
        ASSERT_FLOAT_EQ (mono.left[k], (stereo.left[k] + stereo.right[k]) * 0.5f) << k;
}

TEST_F (PreviewTest, StopFadesOutAndEndsIdle)
{
    PreviewRig rig;
    rig.addTake (writeWav ("dc.wav", 48000.0, 48000, dc (0.5f, 0.5f)));
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (4096);

    rig.p().stopPreview();
    rig.left.clear();
    rig.render (8192);

    // Falls by the gain's one-pole step, sample by sample, to silence.
    int audible = 0;
    for (size_t k = 1; k < rig.left.size(); ++k)
    {
        ASSERT_LE (rig.left[k], rig.left[k - 1]) << k;
        if (rig.left[k] != 0.0f)
            audible = (int) k;
    }
    const float c = gainCoefficient (48000.0);
    const int expected = (int) std::ceil (std::log (0.9 / 0.0001) / -std::log (1.0 - c));
    EXPECT_NEAR (audible, expected, 20);
    EXPECT_EQ (rig.left.back(), 0.0f);
    EXPECT_TRUE (rig.p().isPreviewIdle());
    EXPECT_EQ (PreviewTestAccess::slotInPlay (rig.p()), -1);

    // A stop while nothing plays is still taken and logged.
    rig.p().stopPreview();
    rig.render (256);

    const auto log = rig.log();
    EXPECT_EQ (count (log, "stop-preview"), 2) << log;
    EXPECT_EQ (count (log, "aud-stop"), 2) << log;
    EXPECT_EQ (count (log, "aud-idle"), 1) << log;
}

TEST_F (PreviewTest, SeekLandsAtTheRequestedFractionInsideTheRegion)
{
    PreviewRig rig;
    const auto ramp = [] (int, int i) { return 0.5f * (float) i / 48000.0f; };
    const auto file = writeWav ("ramp.wav", 48000.0, 48000, ramp);

    // The region comes from the edits file, as a scan reads it.
    auto* edit = new juce::DynamicObject();
    edit->setProperty ("s", 0.25);
    edit->setProperty ("e", 0.75);
    edit->setProperty ("fi", 0.0);
    edit->setProperty ("fo", 0.0);
    auto* root = new juce::DynamicObject();
    root->setProperty ("ramp.wav", juce::var (edit));
    ASSERT_TRUE (writeEditsFile (getVaultFolder(), juce::var (root)));
    scanTakes (rig.p().getTakes(), {});
    ASSERT_EQ (rig.p().getTakes().size(), 1u);
    ASSERT_EQ (rig.p().getTakes()[0].file, file);

    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (256);
    EXPECT_EQ (rig.p().getPreviewPosition(), 12000 + 256) << "plays from the region's start";

    struct Case
    {
        float fraction;
        int cursor;
    };
    const Case cases[] = { { 0.5f, 24000 }, { 0.1f, 12000 }, { 1.0f, 35999 }, { 0.74999f, 35999 }, { 7.0f, 35999 },
                           { 0.3f, 14400 } };

    const float firstGain = 0.9f * gainCoefficient (48000.0);
    for (const auto& c : cases)
    {
        const auto before = rig.log().length();
        rig.p().seekPreview (0, c.fraction);
        rig.left.clear();
        rig.render (256);

        const auto added = rig.log().substring (before);
        EXPECT_TRUE (added.contains ("aud-seek  a=" + juce::String (c.cursor) + " b=0")) << c.fraction << "\n" << added;
        // The gain starts again from 0 at the new position.
        EXPECT_NEAR (rig.left[0], limit (firstGain * ramp (0, c.cursor)), 1.0e-7f) << c.fraction;
        EXPECT_EQ (rig.p().getPreviewPosition(), 12000 + (c.cursor - 12000 + 256) % 24000) << c.fraction;
    }
}

// Region, fades, and the end of the region: looped, it wraps without a gap and
// repeats its fades; not looped, it holds its last sample while it fades out.
TEST_F (PreviewTest, RegionLoopsOrHoldsAndFades)
{
    const auto ramp = [] (int, int i) { return 0.1f + 0.5f * (float) i / 4000.0f; };

    for (const bool loop : { false, true })
    {
        SCOPED_TRACE (loop ? "looped" : "not looped");
        freshVault();
        PreviewRig rig (48000.0, 250);
        auto& take = rig.addTake (writeWav ("ramp.wav", 48000.0, 4000, ramp));
        take.start = 0.25f;   // samples 1000 ..
        take.end = 0.5f;      // .. 1999
        take.fadeIn = 0.1f;   // 100 samples
        take.fadeOut = 0.2f;  // 200 samples

        rig.p().setPreviewLoop (loop);
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());
        rig.render (1000);
        EXPECT_EQ (rig.p().getPreviewPosition(), loop ? 1000 : 1999);
        rig.render (loop ? 2500 : 5000);

        const float c = gainCoefficient (48000.0);
        float g = 0.0f, target = 0.9f, worst = 0.0f;
        bool idle = false;
        for (int k = 0; k < (int) rig.left.size(); ++k)
        {
            float expected = 0.0f;
            if (! idle)
            {
                g += (target - g) * c;
                const int index = loop ? 1000 + k % 1000 : std::min (1000 + k, 1999);
                const int rel = index - 1000;
                float gf = g;
                if (rel < 100)
                    gf = (float) (rel + 1) / 100.0f * gf;
                if (2000 - index <= 200)
                    gf = gf * (float) (2000 - index) / 200.0f;
                expected = limit (gf * ramp (0, index));
                if (! loop && k == 999)
                    target = 0.0f;
                if (target <= 0.0f && g < 0.0001f)
                    idle = true;
            }
            worst = std::max (worst, std::abs (rig.left[(size_t) k] - expected));
        }
        EXPECT_LT (worst, 2.0e-6f);
        EXPECT_EQ (rig.p().isPreviewIdle(), ! loop);
        EXPECT_EQ (rig.log().contains ("aud-idle"), ! loop);
        if (! loop)
        {
            EXPECT_TRUE (idle) << "the model went idle too";
            EXPECT_EQ (rig.p().getPreviewPosition(), 1999);
        }
    }
}

// A take recorded at another rate plays at its own speed: the pitch of a
// 440 Hz sine survives the conversion.
TEST_F (PreviewTest, TakesAtOtherRatesPlayAtTheRightSpeed)
{
    struct Case
    {
        double fileRate, sessionRate;
    };
    for (const auto& c : { Case { 24000.0, 48000.0 }, Case { 96000.0, 48000.0 }, Case { 44100.0, 48000.0 },
                           Case { 48000.0, 44100.0 } })
    {
        SCOPED_TRACE (juce::String (c.fileRate) + " Hz take, " + juce::String (c.sessionRate) + " Hz session");
        freshVault();
        PreviewRig rig (c.sessionRate, 512);
        const auto rate = c.fileRate;
        rig.addTake (writeWav ("sine.wav", rate, (int) rate, [rate] (int, int i)
                               { return 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate); }));
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());
        EXPECT_NEAR (rig.p().getPreviewLength(), c.sessionRate, 1.0);

        rig.render ((int) (c.sessionRate * 0.5));

        // Upward zero crossings, interpolated, from 0.1 s on.
        std::vector<double> crossings;
        for (size_t k = (size_t) (c.sessionRate * 0.1); k < rig.left.size(); ++k)
        {
            const auto a = rig.left[k - 1], b = rig.left[k];
            if (a < 0.0f && b >= 0.0f)
                crossings.push_back ((double) (k - 1) + (double) (a / (a - b)));
        }
        ASSERT_GT (crossings.size(), 100u);
        const auto frequency = (double) (crossings.size() - 1) * c.sessionRate / (crossings.back() - crossings.front());
        EXPECT_NEAR (frequency, 440.0, 0.5);
    }
}

TEST_F (PreviewTest, HeldTakesStartAtOnceAndQuickRequestsEndOnTheLast)
{
    PreviewRig rig;
    const auto x = writeWav ("x.wav", 48000.0, 4800, dc (0.1f, 0.1f));
    const auto y = writeWav ("y.wav", 48000.0, 4800, dc (0.2f, 0.2f));
    const auto z = writeWav ("z.wav", 48000.0, 4800, dc (0.3f, 0.3f));
    rig.addTake (x);
    rig.addTake (y);
    rig.addTake (z);

    // X, then Y and Z while X loads: Y and Z wait, and Z is what plays.
    rig.p().previewTake (0);
    rig.p().previewTake (1);
    rig.p().previewTake (2);
    ASSERT_TRUE (rig.settle());
    rig.render (4096);
    EXPECT_EQ (rig.p().getPreviewTakeIndex(), 2);
    EXPECT_NEAR (rig.left.back(), limit (0.9f * 0.3f), 1.0e-3f);
    auto log = rig.log();
    EXPECT_TRUE (log.contains ("prev-DEFER  a=1 b=-1")) << log;
    EXPECT_TRUE (log.contains ("prev-DEFER  a=2 b=-1")) << log;

    // Going back to one of the last two takes needs no load.
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (1024);
    const auto loads = count (rig.log(), "prev-loaded");
    rig.p().previewTake (2);
    EXPECT_FALSE (rig.p().isPreviewLoading());
    rig.render (4096);
    EXPECT_NEAR (rig.left.back(), limit (0.9f * 0.3f), 1.0e-3f);
    log = rig.log();
    EXPECT_EQ (count (log, "prev-loaded"), loads);

    // A request for the take that is loading does nothing more.
    rig.p().previewTake (1);
    rig.p().previewTake (1);
    ASSERT_TRUE (rig.settle());
    rig.render (4096);
    EXPECT_EQ (count (rig.log(), "prev-DEFER"), 2);
    EXPECT_NEAR (rig.left.back(), limit (0.9f * 0.2f), 1.0e-3f);
}

TEST_F (PreviewTest, LoadsThatArriveAfterAStopOrDuringATakeDoNotPlay)
{
    PreviewRig rig;
    rig.addTake (writeWav ("a.wav", 48000.0, 4800, dc (0.5f, 0.5f)));

    rig.p().previewTake (0);
    rig.p().stopPreview();
    ASSERT_TRUE (rig.settle());
    rig.render (1024);
    auto log = rig.log();
    EXPECT_TRUE (log.contains ("prev-loaded  a=1 b=4800")) << log;
    EXPECT_FALSE (log.contains ("aud-start")) << log;
    EXPECT_TRUE (rig.p().isPreviewIdle());

    // A load that a take's start overtakes is kept but does not start.
    rig.addTake (writeWav ("b.wav", 48000.0, 4800, dc (0.5f, 0.5f)));
    rig.p().previewTake (1);
    rig.p().startRecording();
    ASSERT_TRUE (rig.p().getTakeRecorder().isOpen()) << rig.p().peekStatusMessage();
    ASSERT_TRUE (rig.settle());
    rig.render (1024);
    log = rig.log();
    EXPECT_EQ (count (log, "prev-loaded  a=1 b=4800"), 2) << log;
    EXPECT_FALSE (log.contains ("aud-start")) << log;
    rig.p().cancelTake();
}

TEST_F (PreviewTest, NoPreviewStartsWhileATakeRecords)
{
    PreviewRig rig;
    rig.addTake (writeWav ("a.wav", 48000.0, 4800, dc (0.5f, 0.5f)));
    rig.addTake (writeWav ("b.wav", 48000.0, 4800, dc (0.5f, 0.5f)));

    // Take 0 sits loaded in its slot; take 1 is on disk only.
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (512);
    ASSERT_FALSE (rig.p().isPreviewIdle());

    rig.p().startRecording();
    ASSERT_TRUE (rig.p().getTakeRecorder().isOpen()) << rig.p().peekStatusMessage();
    rig.render (9600);
    ASSERT_TRUE (rig.p().isPreviewIdle()) << "the take's start stopped the preview";
    const auto before = rig.log();

    for (int take : { 0, 1 })
    {
        SCOPED_TRACE (take);
        rig.p().previewTake (take);
        rig.p().seekPreview (take, 0.5f);
        EXPECT_FALSE (rig.p().isPreviewLoading());
        ASSERT_TRUE (rig.settle());
        rig.p().timerCallback();
        rig.render (2048);
        EXPECT_TRUE (rig.p().isPreviewIdle());
    }

    const auto during = rig.log().substring (before.length());
    EXPECT_EQ (count (during, "preview  a="), 2) << during;
    EXPECT_FALSE (during.contains ("aud-start")) << during;
    EXPECT_FALSE (during.contains ("seek")) << during;
    EXPECT_FALSE (during.contains ("prev-loaded")) << during;

    // Once the take is over, PLAY plays again.
    rig.p().cancelTake();
    rig.render (512);
    rig.p().timerCallback();
    ASSERT_FALSE (rig.p().getTakeRecorder().isOpen());
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (512);
    EXPECT_FALSE (rig.p().isPreviewIdle());
}

TEST_F (PreviewTest, RegionEditsFollowTheRules)
{
    PreviewRig rig;
    auto& take = rig.addTake (writeWav ("k.wav", 48000.0, 1000, dc (0.5f, 0.5f)));
    take.start = 0.99f;  // within 64 samples of the end
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (PreviewTestAccess::region (rig.p()), std::make_pair (990, 1054));

    // The audio thread bounds that region by the slot: it loops 990..999.
    for (int i = 0; i < 8; ++i)
    {
        rig.render (256);
        const auto pos = rig.p().getPreviewPosition();
        EXPECT_TRUE (pos >= 990 && pos < 1000) << pos;
    }

    struct Case
    {
        float s, e, fi, fo;
        int start, end, fadeIn, fadeOut;
    };
    const Case cases[] = {
        { 1.0f, 1.0f, 0.0f, 0.0f, 936, 1000, 0, 0 },
        { 0.5f, 0.51f, 0.0f, 0.0f, 500, 564, 0, 0 },
        { 0.2f, 0.8f, 0.25f, 2.0f, 200, 800, 150, 600 },
        { -1.0f, 3.0f, -1.0f, 0.5f, 0, 1000, 0, 500 },
    };
    for (const auto& c : cases)
    {
        rig.p().setPreviewRegion (c.s, c.e, c.fi, c.fo);
        EXPECT_EQ (PreviewTestAccess::region (rig.p()), std::make_pair (c.start, c.end)) << c.s << " " << c.e;
        EXPECT_EQ (PreviewTestAccess::fades (rig.p()), std::make_pair (c.fadeIn, c.fadeOut)) << c.fi << " " << c.fo;
    }

    // Edits that are not numbers give the whole take without fades.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    auto& edited = rig.p().getTakes()[0];
    edited.start = edited.end = edited.fadeIn = edited.fadeOut = nan;
    rig.p().previewTake (0);
    EXPECT_EQ (PreviewTestAccess::region (rig.p()), std::make_pair (0, 1000));
    EXPECT_EQ (PreviewTestAccess::fades (rig.p()), std::make_pair (0, 0));
    rig.p().setPreviewRegion (nan, nan, nan, nan);
    EXPECT_EQ (PreviewTestAccess::region (rig.p()), std::make_pair (0, 64));
}

// A seek on take B while take A plays and B still loads belongs to B: A
// plays on undisturbed, and B starts at the requested place once loaded.
TEST_F (PreviewTest, ASeekOnALoadingTakeWaitsForItAndLeavesThePlayingOneAlone)
{
    PreviewRig rig;
    rig.addTake (writeWav ("a.wav", 48000.0, 48000, dc (0.2f, 0.2f)));
    rig.addTake (writeWav ("b.wav", 48000.0, 24000, dc (0.4f, 0.4f)));

    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (1024);

    rig.p().seekPreview (1, 0.5f);
    EXPECT_TRUE (rig.p().isPreviewLoading());
    ASSERT_TRUE (rig.waitForLoader());
    rig.render (1024);  // B is loaded but not yet handed over
    EXPECT_EQ (rig.p().getPreviewPosition(), 2048) << "A must not move";
    EXPECT_FALSE (rig.log().contains ("aud-seek"));

    ASSERT_TRUE (rig.settle());
    rig.render (256);
    EXPECT_EQ (rig.p().getPreviewPosition(), 12000 + 256) << "B starts where the seek asked";
    const auto log = rig.log();
    EXPECT_TRUE (log.contains ("seek  a=24000 b=0")) << log;  // measured on A's length, as the lane shows it
    EXPECT_TRUE (log.contains ("aud-seek  a=12000 b=0")) << log;
    EXPECT_EQ (count (log, "aud-seek"), 1) << log;

    // A load stopped on its way and asked for again by a seek: the request
    // waits behind the stopped load and still lands where it asked.
    rig.addTake (writeWav ("c.wav", 48000.0, 40000, dc (0.3f, 0.3f)));
    rig.p().previewTake (2);
    rig.p().stopPreview();
    rig.p().seekPreview (2, 0.25f);
    ASSERT_TRUE (rig.settle());
    rig.render (256);
    EXPECT_EQ (rig.p().getPreviewTakeIndex(), 2);
    EXPECT_EQ (rig.p().getPreviewPosition(), 10000 + 256);
}

// A slot converted at one rate and handed over after the session changed
// rate is not current: the take is loaded again instead of playing at the
// wrong speed. And the audio thread never plays past a slot's real samples,
// whatever length word it sees.
TEST_F (PreviewTest, SlotsKeepTheRateTheyWereConvertedToAndTheirRealLength)
{
    PreviewRig rig (44100.0, 256);
    const auto file = writeWav ("a.wav", 44100.0, 44100, dc (0.5f, 0.5f));
    rig.addTake (file);

    rig.p().previewTake (0);
    ASSERT_TRUE (rig.waitForLoader());
    rig.p().prepareToPlay (48000.0, 256);
    ASSERT_TRUE (rig.settle());
    EXPECT_TRUE (rig.p().isPreviewSlotCurrent (1, file));
    rig.render (1024);
    EXPECT_EQ (rig.p().getPreviewLength(), 48000) << "played from a load at the session's new rate";
    auto log = rig.log();
    EXPECT_TRUE (log.contains ("prev-loaded  a=1 b=44100")) << log;
    EXPECT_TRUE (log.contains ("prev-loaded  a=1 b=48000")) << log;
    EXPECT_TRUE (log.contains ("aud-start  a=1 b=48000")) << log;

    // A length word far beyond the slot is bounded by the slot's samples.
    rig.p().setPreviewLoop (false);
    PreviewTestAccess::publishClaiming (rig.p(), 1, 10 * 48000);
    rig.render (48000 + 8192);
    EXPECT_EQ (rig.p().getPreviewPosition(), PreviewTestAccess::slotSize (rig.p(), 1) - 1);
    EXPECT_TRUE (rig.p().isPreviewIdle());
    log = rig.log();
    EXPECT_TRUE (log.contains ("aud-start  a=2 b=48000")) << log;
}

// A seek while the preview fades out (after STOP, or past the end of a
// region that does not loop) plays from the new position.
TEST_F (PreviewTest, ASeekDuringAFadeOutPlaysFromTheNewPosition)
{
    const auto ramp = [] (int, int i) { return 0.1f + 0.4f * (float) i / 4800.0f; };

    for (const bool afterStop : { true, false })
    {
        SCOPED_TRACE (afterStop ? "after stop" : "after the region's end");
        freshVault();
        PreviewRig rig;
        rig.addTake (writeWav ("a.wav", 48000.0, 4800, ramp));
        rig.p().setPreviewLoop (afterStop);
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());

        if (afterStop)
        {
            rig.render (2048);
            rig.p().stopPreview();
            rig.render (256);
        }
        else
        {
            rig.render (4800 + 256);  // past the end, holding the last sample
            EXPECT_EQ (rig.p().getPreviewPosition(), 4799) << rig.log();
        }
        ASSERT_FALSE (rig.p().isPreviewIdle()) << "still fading";

        rig.p().seekPreview (0, 0.25f);
        rig.left.clear();
        rig.render (2048);
        EXPECT_FALSE (rig.p().isPreviewIdle());
        EXPECT_EQ (rig.p().getPreviewPosition(), 1200 + 2048);
        EXPECT_NEAR (rig.left.back(), limit (0.9f * ramp (0, 1200 + 2047)), 2.0e-3f);
        EXPECT_TRUE (rig.log().contains ("aud-seek  a=1200 b=0"));
    }
}

// Take files are outside input: a header with an absurd rate, length or
// sample size fails its load with a sentence, and nothing plays.
TEST_F (PreviewTest, BrokenOrAbsurdTakeFilesFailTheirLoadCleanly)
{
    // A PCM file whose data chunk claims `dataBytes` and holds `realBytes`.
    struct Header
    {
        std::uint32_t rate;
        std::uint16_t channels, bits;
        std::uint32_t dataBytes;
        int realBytes;

        void saveTo (const juce::File& file) const
        {
            RiffBuilder b;
            const auto align = (std::uint16_t) (channels * bits / 8);
            b.tag ("RIFF").u32 (36 + (std::uint32_t) realBytes).tag ("WAVE");
            b.format (1, channels, rate, rate * align, align, bits);
            b.tag ("data").u32 (dataBytes).bytes (realBytes, 0x10);
            b.saveTo (file);
        }
    };
    const auto header = [] (std::uint32_t rate, std::uint16_t channels, std::uint16_t bits, std::uint32_t dataBytes,
                            int realBytes) { return Header { rate, channels, bits, dataBytes, realBytes }; };

    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> make;
        const char* sentence;
    };

    const Case cases[] = {
        { "missing file", [] (const juce::File&) {}, "Capture file is missing on disk" },
        { "not a WAV file", [] (const juce::File& f) { f.replaceWithText ("hello"); }, "Capture file could not be read" },
        { "no samples", [&] (const juce::File& f) { header (48000, 2, 16, 0, 0).saveTo (f); }, "Capture file is empty" },
        { "rate below 8 kHz", [&] (const juce::File& f) { header (7999, 1, 16, 2000, 2000).saveTo (f); },
          "Capture file could not be read" },
        { "rate above 384 kHz", [&] (const juce::File& f) { header (384001, 1, 16, 2000, 2000).saveTo (f); },
          "Capture file could not be read" },
        { "rate of four billion", [&] (const juce::File& f) { header (0xfffffff0u, 1, 16, 2000, 2000).saveTo (f); },
          "Capture file could not be read" },
        { "rate of zero", [&] (const juce::File& f) { header (0, 1, 16, 2000, 2000).saveTo (f); },
          "Capture file could not be read" },
        { "12-bit samples", [&] (const juce::File& f) { header (48000, 2, 12, 3000, 3000).saveTo (f); },
          "Capture file could not be read" },
        { "64-bit integer samples", [&] (const juce::File& f) { header (48000, 1, 64, 800, 800).saveTo (f); },
          "Capture file could not be read" },
        { "longer than any take", [&] (const juce::File& f)
          {
              const std::uint32_t bytes = 8000 * 661;  // 661 s of 8-bit mono at 8 kHz
              header (8000, 1, 8, bytes, (int) bytes).saveTo (f);
          },
          "Capture file could not be read" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshVault();
        PreviewRig rig;
        const auto file = getVaultFolder().getChildFile ("bad.wav");
        c.make (file);
        rig.addTake (file);

        rig.p().seekPreview (0, 0.5f);  // starts the load; the seek waits for it
        ASSERT_TRUE (rig.settle());
        EXPECT_EQ (rig.p().takeStatusMessage(), c.sentence);
        rig.render (2048);
        EXPECT_TRUE (rig.p().isPreviewIdle());
        for (const auto x : rig.left)
            ASSERT_EQ (x, 0.0f);
        const auto log = rig.log();
        EXPECT_TRUE (log.contains ("vault-ERROR  a=4 b=0")) << log;
        EXPECT_FALSE (log.contains ("aud-start")) << log;
    }

    // At the edges of the bounds, and with a data length that lies about the
    // file, a take still plays what it holds.
    struct Good
    {
        const char* what;
        Header file;
        int expectedLength;
    };
    const Good good[] = {
        { "8 kHz", header (8000, 1, 16, 1600, 1600), 800 * 6 },
        { "384 kHz", header (384000, 2, 24, 6 * 3840, 6 * 3840), 480 },
        { "data length beyond the file", header (48000, 2, 16, 0xfffffff0u, 4000), 1000 },
    };
    for (const auto& g : good)
    {
        SCOPED_TRACE (g.what);
        freshVault();
        PreviewRig rig;
        const auto file = getVaultFolder().getChildFile ("edge.wav");
        g.file.saveTo (file);
        rig.addTake (file);
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());
        EXPECT_EQ (rig.p().takeStatusMessage(), juce::String());
        EXPECT_EQ (rig.p().getPreviewLength(), g.expectedLength);
        rig.render (256);
        EXPECT_FALSE (rig.p().isPreviewIdle());
    }
}

// A take whose file is a named pipe fails its load instead of pinning the
// vault thread on an open that waits for a writer.
TEST_F (PreviewTest, ATakeThatIsNotARegularFileFailsItsLoad)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noNamedPipes;
#else
    NamedPipe pipe (getVaultFolder().getChildFile ("pipe.wav"));
    ASSERT_TRUE (pipe.made);
    PreviewRig rig;
    rig.addTake (pipe.file);

    EXPECT_TRUE (pipe.finishesInTime ([&]
    {
        rig.p().previewTake (0);
        rig.settle();
    }));
    EXPECT_EQ (rig.p().takeStatusMessage(), "Capture file could not be read");
#endif
}

namespace
{
struct TransportPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = true;
};
} // namespace

// The host stopping its transport fades a playing preview out; a new
// preparation stops it at once, silently, and leaves its slot ready to play.
TEST_F (PreviewTest, TransportStopFadesAndPreparationStopsAtOnce)
{
    PreviewRig rig;
    TransportPlayHead head;
    rig.p().setPlayHead (&head);
    rig.addTake (writeWav ("dc.wav", 48000.0, 48000, dc (0.5f, 0.5f)));
    rig.p().previewTake (0);
    ASSERT_TRUE (rig.settle());
    rig.render (4096);

    head.playing = false;
    rig.left.clear();
    rig.render (4096);
    EXPECT_LT (rig.left[256], rig.left[0]);
    EXPECT_EQ (rig.left.back(), 0.0f);
    EXPECT_TRUE (rig.p().isPreviewIdle());
    auto log = rig.log();
    EXPECT_TRUE (log.contains ("transport\r\n")) << log;
    EXPECT_EQ (count (log, "aud-idle"), 1) << log;

    head.playing = true;
    rig.p().previewTake (0);
    EXPECT_FALSE (rig.p().isPreviewLoading()) << "the slot is still held";
    rig.render (4096);
    ASSERT_FALSE (rig.p().isPreviewIdle());

    rig.p().prepareToPlay (48000.0, 256);
    EXPECT_TRUE (rig.p().isPreviewIdle());
    rig.left.clear();
    rig.render (256);
    EXPECT_EQ (rig.left[0], 0.0f) << "no fade after a preparation";
    EXPECT_EQ (count (rig.log(), "aud-idle"), 1);

    rig.p().previewTake (0);
    EXPECT_FALSE (rig.p().isPreviewLoading());
    rig.render (4096);
    EXPECT_NEAR (rig.left.back(), limit (0.9f * 0.5f), 1.0e-3f);
    rig.p().setPlayHead (nullptr);
}

// The audio thread renders without pause while the message thread plays,
// seeks, trims, loops and stops three takes at random and hands loads over:
// every sample stays finite and under the ceiling, and a final stop ends in
// silence. (Run under the address sanitizer, this also shows that no slot is
// refilled while it is read.)
TEST_F (PreviewTest, CommandsRacingTheAudioThreadStayConsistent)
{
    PreviewRig rig (48000.0, 128);
    rig.addTake (writeWav ("a.wav", 48000.0, 9000, dc (0.9f, -0.9f)));
    rig.addTake (writeWav ("b.wav", 22050.0, 7000, dc (0.5f, 0.5f)));
    rig.addTake (writeWav ("c.wav", 96000.0, 20000, dc (-0.7f, 0.7f)));

    std::atomic<bool> running { true };
    std::atomic<int> bad { 0 };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        while (running.load())
        {
            buffer.clear();
            rig.p().processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 128; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 0.977f)
                        bad.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    juce::Random random (11);
    const auto until = juce::Time::getMillisecondCounter() + 1500;
    while (juce::Time::getMillisecondCounter() < until)
    {
        const int take = random.nextInt (3);
        switch (random.nextInt (6))
        {
            case 0: rig.p().previewTake (take); break;
            case 1: rig.p().seekPreview (take, random.nextFloat()); break;
            case 2: rig.p().stopPreview(); break;
            case 3: rig.p().setPreviewRegion (random.nextFloat(), random.nextFloat(), random.nextFloat(), random.nextFloat()); break;
            case 4: rig.p().setPreviewLoop (random.nextBool()); break;
            default: break;
        }
        rig.p().pollPreviewLoader();
        rig.p().flushFlightRecorder();
        juce::Thread::sleep (random.nextInt (3));
    }

    ASSERT_TRUE (rig.settle());
    rig.p().stopPreview();
    const auto stoppedAt = blocks.load();
    while (blocks.load() < stoppedAt + 200)
        juce::Thread::sleep (1);
    running = false;
    audio.join();

    EXPECT_EQ (bad.load(), 0);
    EXPECT_TRUE (rig.p().isPreviewIdle());
    const auto log = rig.log();
    EXPECT_GT (count (log, "aud-start"), 10) << log;
    EXPECT_GT (count (log, "aud-seek"), 10) << log;
}

// ---------------------------------------------------------------------------
// A preview stands for the file it was loaded from, not for its name.

namespace
{
// What a preview of a constant take sounds like once its gain has settled
// (0.9, reached to within 1e-6 after 4096 samples at 48 kHz), alone on a
// bypassed, silent output.
float settledPreviewOf (float level) { return limit (0.9f * level); }

// Plays take `row` for 4096 samples and returns the last output sample.
float playAndListen (PreviewRig& rig, int row)
{
    rig.p().previewTake (row);
    EXPECT_TRUE (rig.settle());
    rig.left.clear();
    rig.render (4096);
    return rig.left.back();
}

void stopAndFadeOut (PreviewRig& rig)
{
    rig.p().stopPreview();
    rig.render (48000);
    EXPECT_TRUE (rig.p().isPreviewIdle());
}
} // namespace

// A take whose file was replaced or changed under its name, however that
// happened, is loaded again and plays its own samples, never those of the
// file that had the name before.
TEST_F (PreviewTest, ATakeWhoseFileChangedUnderItsNamePlaysItsNewSamples)
{
    constexpr int length = 4800;
    constexpr float before = 0.5f, after = -0.25f;
    const auto writeNew = [] (const juce::File& f) { writeWav (f.getFileName(), 48000.0, length, dc (after, after)); };

    struct Case
    {
        const char* what;
        // Changes the file of take 0; returns the row the take under the old
        // name has afterwards.
        std::function<int (PreviewRig&, const juce::File&)> change;
        // The change lands between the end of the load and its hand-over.
        bool whileLoading = false;
    };

    const Case cases[] = {
        { "deleted, then a new file under its name", [&] (PreviewRig&, const juce::File& f)
          {
              EXPECT_TRUE (f.deleteFile());
              writeNew (f);
              return 0;
          } },
        { "rewritten in place, same size", [&] (PreviewRig&, const juce::File& f)
          {
              const auto facts = probeWavFile (f);
              juce::FileOutputStream out (f);
              EXPECT_TRUE (out.setPosition (facts.dataStart));
              for (int i = 0; i < 2 * length; ++i)
                  out.writeFloat (after);
              return 0;
          } },
        { "replaced after its load, before the hand-over", [&] (PreviewRig&, const juce::File& f)
          {
              writeNew (f);
              return 0;
          },
          true },
        { "moved to the trash, then a new take with its number", [&] (PreviewRig& rig, const juce::File& f)
          {
              juce::String error;
              EXPECT_TRUE (rig.p().deleteTake (0, error)) << error;
              writeNew (f);
              rig.addTake (f);
              return rig.p().indexOfTake (f);
          } },
        { "archived with the vault, then a new take with its number", [&] (PreviewRig& rig, const juce::File& f)
          {
              juce::String error;
              EXPECT_EQ (rig.p().clearVault (true, error), 1) << error;
              writeNew (f);
              rig.addTake (f);
              return rig.p().indexOfTake (f);
          } },
        { "renamed, then a new take with its old number", [&] (PreviewRig& rig, const juce::File& f)
          {
              juce::String error;
              EXPECT_TRUE (rig.p().renameTakeAt (0, "Kept", error)) << error;
              writeNew (f);
              rig.addTake (f);
              return rig.p().indexOfTake (f);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startFromNothing();
        PreviewRig rig;
        const auto file = writeWav ("Vellumine_001_WET.wav", 48000.0, length, dc (before, before));
        rig.addTake (file);

        int row = 0;
        if (c.whileLoading)
        {
            rig.p().previewTake (0);
            ASSERT_TRUE (rig.waitForLoader());
            row = c.change (rig, file);
        }
        else
        {
            EXPECT_NEAR (playAndListen (rig, 0), settledPreviewOf (before), 1.0e-4f);
            stopAndFadeOut (rig);
            row = c.change (rig, file);
            ASSERT_GE (row, 0);
            rig.p().previewTake (row);
        }

        ASSERT_TRUE (rig.settle());
        rig.left.clear();
        rig.render (4096);
        EXPECT_NEAR (rig.left.back(), settledPreviewOf (after), 1.0e-4f);
        EXPECT_EQ (rig.p().takeStatusMessage(), juce::String());
        EXPECT_EQ (count (rig.log(), "prev-loaded"), 2);
    }
    VaultAndTrashTest::emptyTrash();
}

// A load reads a long take slice by slice; a file changed between its first
// slice and its last (what was read may mix the two files) fails the load
// with a sentence. The loader is driven here slice by slice, so the change
// lands after the first slice whatever the machine's speed.
TEST_F (PreviewTest, ATakeFileChangedDuringItsLoadFailsTheLoad)
{
    constexpr int length = 3 * PreviewLoader::sliceLength;
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;  // none: the file is left alone
    };
    const Case cases[] = {
        { "left alone", nullptr },
        { "deleted, then a new file under its name", [] (const juce::File& f)
          {
              EXPECT_TRUE (f.deleteFile());
              writeWav (f.getFileName(), 48000.0, length, dc (-0.25f, -0.25f));
          } },
        { "rewritten in place at its size, at a later time", [] (const juce::File& f)
          {
              const auto facts = probeWavFile (f);
              const auto time = f.getLastModificationTime();
              {
                  juce::FileOutputStream out (f);
                  EXPECT_TRUE (out.setPosition (facts.dataStart));
                  for (int i = 0; i < 2 * length; ++i)
                      out.writeFloat (-0.25f);
              }
              EXPECT_EQ (f.getSize(), facts.fileSize);
              EXPECT_TRUE (f.setLastModificationTime (time + juce::RelativeTime::seconds (10.0)));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startFromNothing();
        const auto file = writeWav ("Vellumine_001_WET.wav", 48000.0, length, dc (0.5f, 0.5f));

        PreviewLoader loader;
        loader.requestFile = file;
        loader.requestSampleRate = 48000.0;
        loader.maxLoadSamples = length;
        loader.loadState.store (PreviewLoader::requested);

        loader.useTimeSlice();
        ASSERT_EQ (loader.loadState.load(), PreviewLoader::requested) << "one slice of three was read";
        if (c.change != nullptr)
            c.change (file);

        for (int slice = 0; slice < 8 && loader.loadState.load() != PreviewLoader::done; ++slice)
            loader.useTimeSlice();
        ASSERT_EQ (loader.loadState.load(), PreviewLoader::done);

        if (c.change == nullptr)
        {
            EXPECT_TRUE (loader.ok) << loader.error;
            EXPECT_EQ (loader.loadedLength, length);
            EXPECT_EQ (loader.loaded.getSample (1, length - 1), 0.5f);
        }
        else
        {
            EXPECT_FALSE (loader.ok);
            EXPECT_EQ (loader.error, juce::String (PreviewLoader::changedSentence));
        }
    }
}

// Clearing the vault, into an archive or to the trash, stops a preview that
// plays: it fades out like STOP, and the output falls silent.
TEST_F (PreviewTest, ClearingTheVaultStopsAPlayingPreview)
{
    for (const bool archive : { true, false })
    {
        SCOPED_TRACE (archive ? "archive" : "trash");
        startFromNothing();
        PreviewRig rig;
        rig.addTake (writeWav ("Vellumine_001_WET.wav", 48000.0, 48000, dc (0.5f, 0.5f)));
        ASSERT_NEAR (playAndListen (rig, 0), settledPreviewOf (0.5f), 1.0e-4f);
        ASSERT_FALSE (rig.p().isPreviewIdle());

        juce::String error;
        EXPECT_EQ (rig.p().clearVault (archive, error), 1) << error;
        EXPECT_EQ (count (rig.log(), "stop-preview"), 1);

        rig.left.clear();
        rig.render (4096);
        EXPECT_TRUE (rig.p().isPreviewIdle());
        EXPECT_NEAR (rig.left.back(), 0.0f, 1.0e-6f);
        EXPECT_EQ (count (rig.log(), "aud-idle"), 1);
    }
    VaultAndTrashTest::emptyTrash();
}

// Deleting, archiving or renaming a take forgets its preview: samples the
// audio thread cannot be reading are released at once, and a load of it in
// flight is dropped without a word (it would otherwise fill a slot, or report
// the file it can no longer find).
TEST_F (PreviewTest, AForgottenTakeReleasesItsSamplesAndDropsItsLoad)
{
    struct Case
    {
        const char* what;
        std::function<bool (VellumineProcessor&, int row)> forget;
    };
    const Case cases[] = {
        { "delete", [] (VellumineProcessor& p, int row)
          {
              juce::String error;
              return p.deleteTake (row, error) && error.isEmpty();
          } },
        { "clear the vault", [] (VellumineProcessor& p, int)
          {
              juce::String error;
              return p.clearVault (true, error) > 0 && error.isEmpty();
          } },
        { "rename", [] (VellumineProcessor& p, int row)
          {
              juce::String error;
              return p.renameTakeAt (row, "Renamed " + juce::String (row), error) && error.isEmpty();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        startFromNothing();
        PreviewRig rig;
        const auto a = writeWav ("Vellumine_001_WET.wav", 48000.0, 4800, dc (0.5f, 0.5f));
        const auto b = writeWav ("Vellumine_002_WET.wav", 48000.0, 9600, dc (-0.5f, -0.5f));
        rig.addTake (a);
        rig.addTake (b);

        // A plays from one slot, then B from the other; A's slot is neither
        // published nor played any more.
        playAndListen (rig, 0);
        const int slotOfA = PreviewTestAccess::activeSlot (rig.p());
        playAndListen (rig, 1);
        ASSERT_NE (PreviewTestAccess::activeSlot (rig.p()), slotOfA);
        ASSERT_EQ (PreviewTestAccess::slotSize (rig.p(), slotOfA), 4800);

        ASSERT_TRUE (c.forget (rig.p(), rig.p().indexOfTake (a)));
        EXPECT_EQ (PreviewTestAccess::slotSize (rig.p(), slotOfA), 0);
        // The slot the audio thread may still read keeps its samples.
        EXPECT_EQ (PreviewTestAccess::slotSize (rig.p(), 1 - slotOfA), 9600);

        // A take forgotten while it loads.
        const auto late = writeWav ("Vellumine_003_WET.wav", 48000.0, 2400, dc (0.25f, 0.25f));
        rig.addTake (late);
        rig.p().previewTake (rig.p().indexOfTake (late));
        ASSERT_TRUE (rig.p().isPreviewLoading());
        ASSERT_TRUE (rig.waitForLoader());
        ASSERT_TRUE (c.forget (rig.p(), rig.p().indexOfTake (late)));
        ASSERT_TRUE (rig.settle());
        EXPECT_EQ (PreviewTestAccess::slotSize (rig.p(), slotOfA), 0);
        EXPECT_EQ (rig.p().takeStatusMessage(), juce::String());
        EXPECT_EQ (count (rig.log(), "prev-loaded"), 2);
    }
    VaultAndTrashTest::emptyTrash();
}

// Samples a float take holds that are NaN or infinite play as silence, and
// nothing the preview hands the audio thread is anything but finite, even
// when the rate conversion overflows between huge finite samples.
TEST_F (PreviewTest, NonFiniteSamplesOfAFloatTakePlayAsSilence)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // Every fifth sample is 0.5, then NaN, +inf, -inf and -0.5; the right
    // side is the left negated.
    const SampleFunction specials = [=] (int channel, int i)
    {
        const float values[] = { 0.5f, nan, inf, -inf, -0.5f };
        const auto v = values[i % 5];
        return channel == 0 ? v : -v;
    };
    const SampleFunction huge = [] (int, int i) { return i % 2 == 0 ? 3.0e38f : -3.0e38f; };

    struct Case
    {
        const char* what;
        double fileRate;
        const SampleFunction* samples;
        bool exact;  // the file plays sample for sample
    };
    const Case cases[] = {
        { "NaN and infinities at the session rate", 48000.0, &specials, true },
        { "NaN and infinities converted from 44.1 kHz", 44100.0, &specials, false },
        { "huge finite samples converted up from 24 kHz", 24000.0, &huge, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        freshVault();
        PreviewRig rig;
        const auto file = writeWav ("odd.wav", c.fileRate, 9600, *c.samples);
        if (c.samples == &specials)
        {
            const auto written = readWav (file);
            ASSERT_TRUE (std::isnan (written.samples.getSample (0, 1)));
            ASSERT_TRUE (std::isinf (written.samples.getSample (0, 2)));
        }
        rig.addTake (file);
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());
        ASSERT_EQ (rig.p().takeStatusMessage(), juce::String());
        rig.render (4096);

        const auto& slot = PreviewTestAccess::slotSamples (rig.p(), PreviewTestAccess::activeSlot (rig.p()));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < slot.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (slot.getSample (ch, i))) << ch << " " << i;

        for (size_t k = 0; k < rig.left.size(); ++k)
        {
            ASSERT_TRUE (std::isfinite (rig.left[k]) && std::isfinite (rig.right[k])) << k;
            if (! c.exact || k == 0)
                continue;
            // The output at k plays sample k of the take.
            const auto phase = k % 5;
            if (phase == 1 || phase == 2 || phase == 3)
            {
                ASSERT_EQ (rig.left[k], 0.0f) << k;
                ASSERT_EQ (rig.right[k], 0.0f) << k;
            }
            else
            {
                ASSERT_EQ (rig.left[k] > 0.0f, phase == 0) << k;
                ASSERT_EQ (rig.right[k] > 0.0f, phase == 4) << k;
            }
        }
    }
}

// A take that would convert to more than the preview's memory bound (1 GiB,
// 2^27 stereo frames) is refused with a sentence before anything is
// allocated; the same take at a lower session rate plays.
TEST_F (PreviewTest, ATakeBeyondThePreviewMemoryIsRefusedWithASentence)
{
    // 350 s of 8-bit mono at 8 kHz: a 2.8 MB file, and 350 x 384,000 =
    // 134,400,000 frames at 384 kHz, above 2^27 = 134,217,728.
    const auto file = writeWavFile (getVaultFolder().getChildFile ("long.wav"), 8000.0, 350 * 8000, 1, 8,
                                    [] (int, int i) { return i % 2 == 0 ? 0.25f : -0.25f; });
    {
        PreviewRig rig (384000.0);
        rig.addTake (file);
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());
        EXPECT_EQ (rig.p().takeStatusMessage(), "Capture is too long to preview at this sample rate");
        rig.render (1024);
        EXPECT_TRUE (rig.p().isPreviewIdle());
        EXPECT_TRUE (rig.log().contains ("vault-ERROR  a=4 b=0"));
    }
    {
        // 350 x 8,000 = 2,800,000 frames.
        PreviewRig rig (8000.0);
        rig.addTake (file);
        rig.p().previewTake (0);
        ASSERT_TRUE (rig.settle());
        EXPECT_EQ (rig.p().takeStatusMessage(), juce::String());
        EXPECT_EQ (rig.p().getPreviewLength(), 2800000);
    }
}
