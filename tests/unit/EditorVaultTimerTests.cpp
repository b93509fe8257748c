// The editor's refresh timer with the vault: new takes, the recording
// display, the host-stall watch, vault sentences, the edits autosave and the
// repaints the ticks ask for. Ticks are called directly.

#include "PreviewAccess.h"
#include "VaultEditorRig.h"

#include "support/MessageThread.h"

#include "editor/VaultBrowser.h"
#include "vault/EditsFile.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Drags the lane's trim start to `fraction`, as a user does.
void dragTrimStart (VaultWaveLane& lane, float fraction)
{
    const int y = lane.getHeight() / 2;
    const auto xOf = [&lane] (float f) { return 3 + juce::roundToInt (f * (float) (lane.getWidth() - 6)); };
    lane.mouseDown (mouseEventAt (lane, { xOf (lane.start), y }));
    ASSERT_EQ (lane.dragHandle, VaultWaveLane::startHandle);
    lane.mouseDrag (mouseEventAt (lane, { xOf (fraction), y }));
}

// Keeps the processor's vault thread inside a slice of its own from
// construction to destruction, so that nothing else queued there (a preview
// load) can run meanwhile.
class VaultThreadHold final : juce::TimeSliceClient
{
public:
    explicit VaultThreadHold (VellumineProcessor& p) : thread (PreviewTestAccess::vaultThread (p))
    {
        thread.addTimeSliceClient (this);
        const bool holding = entered.wait (5000);
        EXPECT_TRUE (holding) << "the vault thread never came to the hold";
    }

    ~VaultThreadHold() override
    {
        release.signal();
        thread.removeTimeSliceClient (this);
    }

private:
    int useTimeSlice() override
    {
        entered.signal();
        release.wait (10000);
        return -1;
    }

    juce::TimeSliceThread& thread;
    juce::WaitableEvent entered, release;
};

float savedStart (const juce::String& fileName)
{
    const auto edits = readEditsFile (getVaultFolder());
    const auto member = edits[juce::Identifier (fileName)];
    return member.isVoid() ? 0.0f : (float) member["s"];
}

// RECORD reads STOP / RECORDING and CANCEL is there to press.
void expectTheButtonsOfARollingTake (const VellumineEditor& e)
{
    EXPECT_TRUE (e.recordButton.getToggleState());
    EXPECT_EQ (e.recordButton.topLine, "STOP");
    EXPECT_EQ (e.recordButton.bottomLine, "RECORDING");
    EXPECT_TRUE (e.cancelTakeButton.isEnabled());
    EXPECT_EQ (e.cancelTakeButton.getAlpha(), 1.0f);
}
} // namespace

struct EditorVaultTimer : ::testing::Test
{
    void SetUp() override { freshVault(); }
};

TEST_F (EditorVaultTimer, ANewTakeIsShownEvenWhenRowZeroWasSelected)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_NO_FATAL_FAILURE (rig.recordTake());
        ASSERT_EQ (e.getNumRows(), 1);
        ASSERT_EQ (e.selectedTakeRow(), 0);
        EXPECT_EQ (e.nameBox.getText(), "Vellumine_001_WET");
        ASSERT_FALSE (e.waveLane.peaks.empty());
        EXPECT_FALSE (e.waveLane.live);

        ASSERT_NO_FATAL_FAILURE (dragTrimStart (e.waveLane, 0.3f));
        const auto trimmed = rig.p().getTakes()[0].start;
        EXPECT_NEAR (trimmed, 0.3f, 0.01f);

        ASSERT_NO_FATAL_FAILURE (rig.recordTake());
        ASSERT_EQ (e.getNumRows(), 2);
        EXPECT_EQ (e.selectedTakeRow(), 0);
        EXPECT_EQ (e.nameBox.getText(), "Vellumine_002_WET");
        EXPECT_EQ (e.waveLane.start, 0.0f);
        EXPECT_EQ (e.waveLane.end, 1.0f);
        EXPECT_EQ (e.waveLane.fadeIn, 0.0f);
        EXPECT_EQ (e.waveLane.fadeOut, 0.0f);
        EXPECT_FALSE (e.waveLane.peaks.empty());
        EXPECT_FALSE (e.waveLane.live);

        // The trim belongs to the first take still, in the list and on disk.
        EXPECT_EQ (rig.p().getTakes()[1].start, trimmed);
        EXPECT_EQ (savedStart ("Vellumine_001_WET.wav"), trimmed);
    });
}

// The audio thread may end a take at any point of a tick. One that ends
// after the tick first looked at the recorder, but before the processor's
// duties collect it, is selected by that same tick: the name box, the wave
// lane and the trims then belong to the new take, not the one before it.
TEST_F (EditorVaultTimer, ATakeEndingJustBeforeTheProcessorsDutiesIsSelected)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_NO_FATAL_FAILURE (rig.recordTake());
        ASSERT_EQ (e.nameBox.getText(), "Vellumine_001_WET");
        ASSERT_NO_FATAL_FAILURE (dragTrimStart (e.waveLane, 0.3f));

        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (20);
        rig.tick();
        ASSERT_TRUE (e.waveLane.live);
        ASSERT_TRUE (click (e, e.recordButton));  // the take ends after its fade-out

        // The fade-out ends right after the tick's first look.
        e.processorDutiesOverride = [&]
        {
            rig.renderUntilClosed();
            rig.p().timerCallback();
        };
        rig.tick();
        e.processorDutiesOverride = nullptr;

        ASSERT_EQ (e.getNumRows(), 2);
        const auto shown = [&]
        {
            EXPECT_EQ (e.selectedTakeRow(), 0);
            EXPECT_EQ (e.nameBox.getText(), "Vellumine_002_WET");
            EXPECT_FALSE (e.waveLane.live);
            EXPECT_FALSE (e.waveLane.peaks.empty());
            EXPECT_EQ (e.waveLane.start, 0.0f);
        };
        shown();
        rig.tick (3);
        shown();

        // A trim now goes to the new take; the first keeps its own.
        const auto firstTrim = rig.p().getTakes()[1].start;
        ASSERT_NO_FATAL_FAILURE (dragTrimStart (e.waveLane, 0.5f));
        EXPECT_NEAR (rig.p().getTakes()[0].start, 0.5f, 0.01f);
        EXPECT_EQ (rig.p().getTakes()[1].start, firstTrim);
        EXPECT_NEAR (firstTrim, 0.3f, 0.01f);
    });
}

TEST_F (EditorVaultTimer, EditsAreWrittenOnTheThirtyFirstTick)
{
    onMessageThread ([&]
    {
        writeTake (getVaultFolder().getChildFile ("Vellumine_001_WET.wav"), 4800, 48000.0);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_NO_FATAL_FAILURE (dragTrimStart (e.waveLane, 0.5f));
        const auto trimmed = rig.p().getTakes()[0].start;

        // Later drags do not postpone the write.
        for (int tick = 1; tick <= 30; ++tick)
        {
            rig.tick();
            if (tick == 20)
            {
                ASSERT_NO_FATAL_FAILURE (dragTrimStart (e.waveLane, 0.4f));
            }
            ASSERT_EQ (savedStart ("Vellumine_001_WET.wav"), 0.0f) << tick;
        }

        rig.tick();
        EXPECT_EQ (savedStart ("Vellumine_001_WET.wav"), rig.p().getTakes()[0].start);
        EXPECT_NE (rig.p().getTakes()[0].start, trimmed);
        EXPECT_FALSE (e.editsDirty);
        EXPECT_FALSE (rig.p().areTakeEditsPending());

        // The autosave waits while the vault is hidden, and hiding saves.
        ASSERT_NO_FATAL_FAILURE (dragTrimStart (e.waveLane, 0.6f));
        ASSERT_TRUE (click (e, e.vaultButton));
        EXPECT_NEAR (savedStart ("Vellumine_001_WET.wav"), 0.6f, 0.01f);
    });
}

TEST_F (EditorVaultTimer, RecordingShowsTheClockTheLiveOverviewAndTheButtons)
{
    onMessageThread ([&]
    {
        writeTake (getVaultFolder().getChildFile ("Vellumine_001_WET.wav"), 4800, 8000.0);
        VaultEditorRig rig (8000.0, 512);
        auto& e = rig.openVault();
        ASSERT_EQ (e.vaultButton.getButtonText(), "HIDE VAULT");
        const auto firstLane = e.waveLane.peaks;

        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (1);
        rig.tick();
        expectTheButtonsOfARollingTake (e);
        EXPECT_TRUE (e.waveLane.live);
        EXPECT_EQ (e.waveLane.peaks.size(), (size_t) liveOverviewEntries);

        // Choosing a take meanwhile shows its name and handles, not its file.
        rig.p().getTakes()[0].start = 0.125f;
        e.takeList.deselectAllRows();
        e.takeList.selectRow (0);
        EXPECT_EQ (e.waveLane.start, 0.125f);
        EXPECT_TRUE (e.waveLane.live);

        rig.render (75 * 8000 / 512 - 2);
        rig.tick();
        EXPECT_EQ (e.vaultButton.getButtonText(), "REC 01:14");
        rig.render (2);
        rig.tick();
        EXPECT_EQ (e.vaultButton.getButtonText(), "REC 01:15");
        EXPECT_EQ (e.waveLane.peaks, liveTakePeaks (rig.recorder()));
        const auto& recorder = rig.recorder();
        EXPECT_FLOAT_EQ (e.waveLane.position, (float) recorder.samplesWritten.load() / (float) recorder.maxSamples.load());
        EXPECT_GT (e.recordGlow, 0.0f);
        EXPECT_EQ (e.wantedCard.recordGlow, e.recordGlow);

        ASSERT_TRUE (click (e, e.recordButton));
        rig.renderUntilClosed();
        rig.tick();
        EXPECT_EQ (e.vaultButton.getButtonText(), "HIDE VAULT");
        EXPECT_FALSE (e.recordButton.getToggleState());
        EXPECT_EQ (e.recordButton.topLine, "RECORD");
        EXPECT_FALSE (e.cancelTakeButton.isEnabled());
        EXPECT_NEAR (e.cancelTakeButton.getAlpha(), 0.45f, 0.005f);
        ASSERT_EQ (e.getNumRows(), 2);
        EXPECT_EQ (e.nameBox.getText(), "Vellumine_002_WET");
        EXPECT_FALSE (e.waveLane.live);
        EXPECT_EQ (e.waveLane.peaks.size(), (size_t) takeOverviewEntries);
        EXPECT_NE (e.waveLane.peaks, firstLane);
    });
}

TEST_F (EditorVaultTimer, ATakeStartedButNotYetRenderedShowsAsRecording)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_FALSE (e.cancelTakeButton.isEnabled());

        // RECORD pressed; the audio thread has not run since.
        ASSERT_TRUE (click (e, e.recordButton));
        ASSERT_EQ (rig.recorder().state.load(), CaptureState::started);
        rig.tick();
        expectTheButtonsOfARollingTake (e);
        EXPECT_EQ (e.vaultButton.getButtonText(), "REC 00:00");
        EXPECT_TRUE (e.waveLane.live);
        EXPECT_GT (e.recordGlow, 0.0f);

        // CANCEL works from there.
        ASSERT_TRUE (click (e, e.cancelTakeButton));
        rig.render (2);
        rig.tick (2);
        EXPECT_FALSE (e.recordButton.getToggleState());
        EXPECT_FALSE (e.cancelTakeButton.isEnabled());
        EXPECT_EQ (rig.p().getTakes().size(), 0u);
    });
}

TEST_F (EditorVaultTimer, TheVaultButtonStaysInSightAfterATakeOverTheArt)
{
    onMessageThread ([&]
    {
        // The art ends above the bottom strip, which the canvas paints itself:
        // nothing of the picture stands in for the button there, so the
        // button keeps drawing itself at rest after a take as before it.
        VaultEditorRig rig (48000.0, 256, true);
        auto& e = rig.openVault();
        ASSERT_TRUE (e.wantedCard.artFlag);
        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (20);
        rig.tick (2);
        ASSERT_EQ (e.vaultButton.getButtonText(), "REC 00:00");
        ASSERT_TRUE (click (e, e.recordButton));
        rig.renderUntilClosed();
        rig.tick (3);
        e.setVaultOpen (false, true);
        rig.tick();
        ASSERT_EQ (e.vaultButton.getButtonText(), "VAULT");
        ASSERT_FALSE (e.vaultButton.getToggleState());
        ASSERT_FALSE (e.vaultButton.isOver());

        juce::Image image (juce::Image::ARGB, e.vaultButton.getWidth(), e.vaultButton.getHeight(), true);
        {
            juce::Graphics g (image);
            e.vaultButton.paintEntireComponent (g, false);
        }
        // The middle of its body, left of the caption: 0xff16293d at the top
        // to 0xff0a1422 at the bottom.
        const auto body = image.getPixelAt (8, e.vaultButton.getHeight() / 2);
        EXPECT_EQ (body.getAlpha(), 0xff) << body.toString();
        EXPECT_NEAR (body.getBlue(), (0x3d + 0x22) / 2, 12) << body.toString();
    });
}

TEST_F (EditorVaultTimer, ATakeFinishedWhileTheVaultWasClosedIsShownWhenItOpens)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (10);
        ASSERT_TRUE (click (e, e.vaultButton));
        rig.p().stopRecording();
        rig.renderUntilClosed();
        rig.tick (3);
        ASSERT_EQ (rig.p().getTakes().size(), 1u);
        EXPECT_EQ (e.selectedTakeRow(), -1);

        ASSERT_TRUE (click (e, e.vaultButton));
        rig.tick();
        EXPECT_EQ (e.selectedTakeRow(), 0);
        EXPECT_EQ (e.nameBox.getText(), "Vellumine_001_WET");
        EXPECT_FALSE (e.waveLane.peaks.empty());
    });
}

TEST_F (EditorVaultTimer, HostStallIsShownOnceAndEndsWithTheAudio)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        std::uint32_t now = 0;
        e.stallClock = [&] { return now; };

        // No audio callback yet: no stall, however long.
        now = 10'000'000;
        rig.tick();
        EXPECT_FALSE (e.hostStallShown);

        rig.render (1);
        const auto stamp = (std::uint32_t) rig.p().getLastAudioCallbackMs();
        now = stamp + 1499;
        rig.tick();
        EXPECT_FALSE (e.hostStallShown);
        EXPECT_EQ (VaultEditorRig::count (rig.log(), "HOST-STALL"), 0);

        now = stamp + 1600;
        rig.tick (3);
        EXPECT_TRUE (e.hostStallShown);
        EXPECT_EQ (e.vaultStatus, hostStallText());
        EXPECT_EQ (VaultEditorRig::count (rig.log(), "HOST-STALL  a=1 b=0"), 1) << rig.log();

        // A sentence that replaced the warning stays when the audio returns.
        ASSERT_TRUE (click (e, e.exportAllButton));
        rig.render (1);
        now = (std::uint32_t) rig.p().getLastAudioCallbackMs() + 5;
        rig.tick();
        EXPECT_FALSE (e.hostStallShown);
        EXPECT_EQ (e.vaultStatus, "EXPORTED 0 FILES");
        EXPECT_EQ (VaultEditorRig::count (rig.log(), "HOST-STALL"), 2) << rig.log();

        // A warning nothing replaced goes with the stall.
        now += 2000;
        rig.tick();
        EXPECT_EQ (e.vaultStatus, hostStallText());
        rig.render (1);
        now = (std::uint32_t) rig.p().getLastAudioCallbackMs();
        rig.tick();
        EXPECT_TRUE (e.vaultStatus.isEmpty());
    });
}

TEST_F (EditorVaultTimer, ProcessorSentencesAreTakenInUpperCase)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();

        // A vault folder that cannot be: the take cannot start.
        getVaultFolder().deleteRecursively();
        ASSERT_TRUE (getVaultFolder().replaceWithText ("in the way"));
        ASSERT_TRUE (click (e, e.recordButton));
        const auto sentence = rig.p().peekStatusMessage();
        ASSERT_TRUE (sentence.isNotEmpty());
        ASSERT_NE (sentence, sentence.toUpperCase());

        // Also with the vault hidden.
        ASSERT_TRUE (click (e, e.vaultButton));
        rig.tick();
        EXPECT_EQ (e.vaultStatus, sentence.toUpperCase());
        EXPECT_TRUE (rig.p().peekStatusMessage().isEmpty());
        getVaultFolder().deleteFile();
    });
}

TEST_F (EditorVaultTimer, LoadingAndPlayingPreviewsShowInTheVault)
{
    onMessageThread ([&]
    {
        writeTake (getVaultFolder().getChildFile ("Vellumine_001_WET.wav"), 48000, 48000.0);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        EXPECT_FALSE (e.stopButton.isEnabled());

        // The vault's thread is kept busy, so the load cannot end before the
        // ticks below have seen it under way.
        {
            VaultThreadHold hold (rig.p());
            ASSERT_TRUE (click (e, e.playButton));
            rig.tick (3);
            ASSERT_TRUE (rig.p().isPreviewLoading());
            EXPECT_EQ (e.vaultStatus, "LOADING TAKE...");
            EXPECT_TRUE (e.stopButton.isEnabled());
        }
        ASSERT_TRUE (rig.waitForPreviewLoad());
        rig.tick();
        EXPECT_TRUE (e.vaultStatus.isEmpty());

        rig.render (48);
        rig.tick();
        EXPECT_TRUE (e.stopButton.isEnabled()) << rig.log();
        EXPECT_GT (e.waveLane.position, 0.0f);
        EXPECT_FLOAT_EQ (e.waveLane.position, (float) rig.p().getPreviewPosition() / 48000.0f);

        ASSERT_TRUE (click (e, e.stopButton));
        rig.render (40);
        rig.tick();
        EXPECT_FALSE (e.stopButton.isEnabled());
    });
}

TEST_F (EditorVaultTimer, IdleTicksAskForNoRepaint)
{
    onMessageThread ([&]
    {
        writeTake (getVaultFolder().getChildFile ("Vellumine_001_WET.wav"), 4800, 48000.0);

        for (const bool withArt : { false, true })
        {
            VaultEditorRig rig (48000.0, 256, withArt);
            auto& e = rig.openVault();
            e.setAdvancedOpen (true, false);
            rig.render (1);
            e.stallClock = [&] { return (std::uint32_t) rig.p().getLastAudioCallbackMs(); };

            // The first ticks draw what they find.
            rig.tick (2);
            const auto before = rig.canvasRepaints;
            rig.tick (30);
            EXPECT_EQ (rig.canvasRepaints, before) << withArt;

            // A change asks for its area.
            rig.p().captureTriggerPending = true;
            rig.tick();
            EXPECT_GT (rig.canvasRepaints, before) << withArt;
        }
    });
}
