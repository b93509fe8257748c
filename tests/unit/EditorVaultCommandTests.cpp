// The vault's commands as the user reaches them: through the editor's
// buttons, boxes, list rows, wave lane and drag chip, on a real processor.

#include "PreviewAccess.h"
#include "VaultEditorRig.h"

#include "support/MessageThread.h"

#include "editor/VaultBrowser.h"
#include "engine/DspHelpers.h"
#include "vault/DesktopFolders.h"
#include "vault/EditsFile.h"
#include "vault/TakeEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Takes "Vellumine_001_WET" .. in the vault, the last one the newest.
std::vector<juce::File> writeTakes (int count, int numSamples = 4800)
{
    std::vector<juce::File> files;
    for (int i = 1; i <= count; ++i)
    {
        const auto name = "Vellumine_" + juce::String (i).paddedLeft ('0', 3) + "_WET.wav";
        files.push_back (writeTake (getVaultFolder().getChildFile (name), numSamples, 48000.0));
        setAge (files.back(), (count - i + 1) * 60000);
    }
    return files;
}

// What return and escape call in a text box (the box itself delivers them
// through a posted message, which no test loop dispatches here).
void pressReturn (juce::TextEditor& box)
{
    ASSERT_TRUE ((bool) box.onReturnKey);
    box.onReturnKey();
}

void pressEscape (juce::TextEditor& box)
{
    ASSERT_TRUE ((bool) box.onEscapeKey);
    box.onEscapeKey();
}

// What a click elsewhere calls in a text box (also a posted message).
void loseFocus (juce::TextEditor& box)
{
    ASSERT_TRUE ((bool) box.onFocusLost);
    box.onFocusLost();
}

std::vector<juce::File> exportedFiles()
{
    auto files = defaultExportFolder().findChildFiles (juce::File::findFiles, false, "*");
    files.sort();
    return { files.begin(), files.end() };
}

juce::MemoryBlock contentsOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block;
}

// The folder shown by "OPEN FOLDER", as the desktop would be asked.
juce::File shownFolder;
int foldersShown = 0;
bool watchFolder (const juce::File& folder)
{
    shownFolder = folder;
    ++foldersShown;
    return true;
}
} // namespace

struct EditorVaultCommands : VaultAndTrashTest
{
    void SetUp() override
    {
        VaultAndTrashTest::SetUp();
        defaultExportFolder().deleteRecursively();
    }

    void TearDown() override
    {
        setFolderShower (nullptr);
        VaultAndTrashTest::TearDown();
    }
};

TEST_F (EditorVaultCommands, PlayWithoutSelectionPreviewsTheNewestTake)
{
    onMessageThread ([&]
    {
        struct Case
        {
            int takes;
            const char* status;
        };

        for (const auto& c : { Case { 3, "" }, Case { 0, "RECORD A TAKE FIRST" } })
        {
            freshVault();
            writeTakes (c.takes);
            VaultEditorRig rig;
            auto& e = rig.openVault();
            ASSERT_EQ (e.getNumRows(), c.takes);
            e.takeList.deselectAllRows();

            ASSERT_TRUE (click (e, e.playButton));
            EXPECT_EQ (e.vaultStatus, c.status) << c.takes;
            if (c.takes == 0)
            {
                EXPECT_EQ (VaultEditorRig::count (rig.log(), "preview"), 0);
                continue;
            }

            EXPECT_EQ (e.selectedTakeRow(), 0);
            EXPECT_EQ (e.nameBox.getText(), "Vellumine_003_WET");
            EXPECT_TRUE (rig.log().contains ("preview  a=0 b=3")) << rig.log();
            ASSERT_TRUE (rig.waitForPreviewLoad());
            rig.render (2);
            EXPECT_FALSE (rig.p().isPreviewIdle());
        }
    });
}

// The first thing a musician tries: record, delete, record again, play. The
// new take has the deleted one's number, so its file's name; what reaches
// the output is the new take's audio.
TEST_F (EditorVaultCommands, PlayAfterADeleteAndANewTakePlaysTheNewTake)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_NO_FATAL_FAILURE (rig.recordTake (20));
        const auto file = rig.p().getTakes()[0].file;
        const auto first = readWav (file).samples;

        ASSERT_TRUE (click (e, e.playButton));
        ASSERT_TRUE (rig.waitForPreviewLoad());
        rig.render (4);
        ASSERT_FALSE (rig.p().isPreviewIdle());

        ASSERT_TRUE (click (e, e.deleteButton));
        ASSERT_EQ (e.getNumRows(), 0);
        ASSERT_NO_FATAL_FAILURE (rig.recordTake (40));
        ASSERT_EQ (rig.p().getTakes()[0].file, file);
        const auto second = readWav (file).samples;
        ASSERT_NE (second.getNumSamples(), first.getNumSamples());

        // Bypassed (and given a second to get there) and fed silence, the
        // output is the preview alone.
        juce::AudioBuffer<float> buffer (2, rig.blockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;
        const auto renderSilence = [&] (int blocks)
        {
            out.clear();
            for (int b = 0; b < blocks; ++b)
            {
                buffer.clear();
                rig.p().processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + rig.blockSize);
            }
        };
        rig.p().parameters.getParameter (parameterId (Param::bypass))->setValueNotifyingHost (1.0f);
        renderSilence (200);
        ASSERT_EQ (out.back(), 0.0f);

        ASSERT_TRUE (click (e, e.playButton));
        ASSERT_TRUE (rig.waitForPreviewLoad());
        EXPECT_EQ (rig.p().getPreviewLength(), second.getNumSamples());
        renderSilence (8);

        // The preview's gain rises toward 0.9 with a 5 ms time constant, and
        // the output limiter shapes the sum.
        const auto c = smoothingCoefficient (0.005f, 48000.0f);
        float g = 0.0f, fromSecond = 0.0f, fromFirst = 0.0f;
        for (size_t k = 0; k < out.size(); ++k)
        {
            g += (0.9f - g) * c;
            const auto expect = [&] (const juce::AudioBuffer<float>& take)
            { return std::tanh (g * take.getSample (0, (int) k) / 0.977f) * 0.977f; };
            fromSecond = std::max (fromSecond, std::abs (out[k] - expect (second)));
            fromFirst = std::max (fromFirst, std::abs (out[k] - expect (first)));
        }
        EXPECT_LT (fromSecond, 1.0e-5f);
        EXPECT_GT (fromFirst, 1.0e-2f);
        EXPECT_EQ (VaultEditorRig::count (rig.log(), "prev-loaded"), 2);
    });
}

TEST_F (EditorVaultCommands, PlayAndSeekWaitForTheRecordingToStop)
{
    onMessageThread ([&]
    {
        writeTakes (1, 48000);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (4);
        ASSERT_TRUE (rig.recorder().isOpen());

        ASSERT_TRUE (click (e, e.playButton));
        EXPECT_EQ (e.vaultStatus, "STOP RECORDING FIRST");
        e.vaultStatus.clear();
        e.waveLane.onSeek (0.5f);
        EXPECT_EQ (e.vaultStatus, "STOP RECORDING FIRST");

        rig.render (40);
        EXPECT_TRUE (rig.p().isPreviewIdle());
        EXPECT_FALSE (rig.p().isPreviewLoading());
    });
}

TEST_F (EditorVaultCommands, RecordStopsAnOpenTakeAndStartsNothingWhileOneWaits)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();

        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (8);
        ASSERT_EQ (rig.recorder().state.load(), CaptureState::rolling);

        // Stop, and once more while the take still fades out.
        ASSERT_TRUE (click (e, e.recordButton));
        ASSERT_TRUE (rig.recorder().isOpen());
        ASSERT_TRUE (click (e, e.recordButton));
        EXPECT_EQ (VaultEditorRig::count (rig.log(), "  STOP\r"), 2) << rig.log();

        rig.renderUntilClosed();
        ASSERT_EQ (rig.recorder().state.load(), CaptureState::finished);
        const auto files = VaultEditorRig::filesInVault();

        // Finished but not yet collected: the press is logged and starts nothing.
        ASSERT_TRUE (click (e, e.recordButton));
        EXPECT_EQ (VaultEditorRig::count (rig.log(), "RECORD  a=2 b=0"), 1) << rig.log();
        EXPECT_EQ (rig.recorder().state.load(), CaptureState::finished);
        EXPECT_EQ (VaultEditorRig::filesInVault(), files);

        rig.tick();
        EXPECT_EQ (e.getNumRows(), 1);
        EXPECT_EQ (rig.recorder().state.load(), CaptureState::idle);
    });
}

// A host that sends no audio (its engine stopped): RECORD opens a take that
// never gets a block, and STOP still ends it, through the refresh ticks.
TEST_F (EditorVaultCommands, StopEndsATakeThatNoAudioReaches)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        std::uint32_t now = 5000;
        rig.p().stopClock = [&] { return now; };

        // An empty take: deleted, and the status line says why.
        ASSERT_TRUE (click (e, e.recordButton));
        rig.tick();
        ASSERT_EQ (e.recordButton.getToggleState(), true);
        ASSERT_TRUE (click (e, e.recordButton));
        now += 300;
        rig.tick();
        ASSERT_TRUE (click (e, e.recordButton));  // a second STOP
        now += 199;
        rig.tick();
        EXPECT_TRUE (rig.recorder().isOpen());
        now += 1;
        rig.tick();
        EXPECT_FALSE (rig.recorder().isOpen());
        EXPECT_EQ (rig.recorder().state.load(), CaptureState::idle);
        EXPECT_EQ (e.vaultStatus, "NOTHING CAPTURED");
        rig.tick();  // the tick reads the state before the timer ends the take
        EXPECT_FALSE (e.recordButton.getToggleState());
        EXPECT_FALSE (e.cancelTakeButton.isEnabled());
        EXPECT_EQ (VaultEditorRig::filesInVault(), 0);
        EXPECT_EQ (e.getNumRows(), 0);

        // A take whose audio stopped before STOP: kept as it was, and listed.
        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (8);
        ASSERT_TRUE (click (e, e.recordButton));
        now += 500;
        rig.tick();
        EXPECT_EQ (rig.recorder().state.load(), CaptureState::idle);
        rig.tick();
        EXPECT_EQ (e.getNumRows(), 1);
        const auto kept = getVaultFolder().getChildFile ("Vellumine_001_WET.wav");
        ASSERT_TRUE (kept.existsAsFile());
        EXPECT_EQ (readWav (kept).samples.getNumSamples(), 8 * 256);
        EXPECT_EQ (e.recordButton.getToggleState(), false);
    });
}

TEST_F (EditorVaultCommands, CancelWithoutATakeStillDiscardsAndClearsTheLane)
{
    onMessageThread ([&]
    {
        writeTakes (1);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_FALSE (e.waveLane.peaks.empty());

        // The button is enabled only while a take records; its callback may
        // still meet a take that ended since the last tick.
        e.cancelTakeButton.onClick();
        EXPECT_EQ (e.vaultStatus, "TAKE DISCARDED");
        EXPECT_TRUE (e.waveLane.peaks.empty());
        EXPECT_FALSE (e.waveLane.live);
        EXPECT_TRUE (rig.log().contains ("CANCEL")) << rig.log();
        EXPECT_EQ (rig.recorder().state.load(), CaptureState::idle);
    });
}

TEST_F (EditorVaultCommands, CancelDiscardsARecordingTake)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE (click (e, e.recordButton));
        rig.render (6);
        rig.tick();
        ASSERT_TRUE (e.cancelTakeButton.isEnabled());
        ASSERT_TRUE (click (e, e.cancelTakeButton));
        rig.renderUntilClosed();
        rig.tick (2);

        EXPECT_EQ (e.vaultStatus, "TAKE DISCARDED");
        EXPECT_EQ (e.getNumRows(), 0);
        EXPECT_EQ (VaultEditorRig::filesInVault(), 0);
        EXPECT_FALSE (e.cancelTakeButton.isEnabled());
    });
}

TEST_F (EditorVaultCommands, LoopIsSavedAndComesBackWithTheNextWindow)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE (e.loopButton.getToggleState());

        ASSERT_TRUE (click (e, e.loopButton));
        EXPECT_FALSE (e.loopButton.getToggleState());
        EXPECT_EQ (stateProperty (rig.p(), "vaultLoop").toString(), "0");
        EXPECT_FALSE (rig.p().isPreviewLooping());

        rig.rig.close();
        auto& again = rig.rig.open();
        EXPECT_FALSE (again.loopButton.getToggleState());
        EXPECT_FALSE (rig.p().isPreviewLooping());
    });
}

TEST_F (EditorVaultCommands, SeekOnThePlayingTakeOnlyMovesIt)
{
    onMessageThread ([&]
    {
        writeTakes (2, 48000);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE (click (e, e.playButton));
        ASSERT_TRUE (rig.waitForPreviewLoad());
        ASSERT_EQ (rig.p().getPreviewLength(), 48000);
        rig.render (2);
        ASSERT_FALSE (rig.p().isPreviewIdle());

        e.waveLane.onSeek (0.25f);
        const auto log = rig.log();
        EXPECT_TRUE (log.contains ("seek  a=12000 b=0")) << log;
        EXPECT_EQ (VaultEditorRig::count (log, "preview  a="), 1) << log;

        // A seek on another take starts that take first.
        e.takeList.selectRow (1);
        e.waveLane.onSeek (0.5f);
        EXPECT_TRUE (rig.log().contains ("preview  a=1 b=2")) << rig.log();
    });
}

// The play line shows where a preview plays, and goes when it stops: by
// STOP, or at the end of a take that does not loop.
TEST_F (EditorVaultCommands, ThePlayLineGoesWhenThePreviewStops)
{
    onMessageThread ([&]
    {
        writeTakes (1, 4800);
        VaultEditorRig rig;
        auto& e = rig.openVault();

        const auto renderUntilIdle = [&]
        {
            for (int i = 0; i < 200 && ! rig.p().isPreviewIdle(); ++i)
                rig.render (1);
            return rig.p().isPreviewIdle();
        };

        for (const bool byStop : { true, false })
        {
            SCOPED_TRACE (byStop ? "STOP" : "the end of the take");
            if (! byStop && e.loopButton.getToggleState())
                ASSERT_TRUE (click (e, e.loopButton));
            ASSERT_TRUE (click (e, e.playButton));
            ASSERT_TRUE (rig.waitForPreviewLoad());
            rig.render (4);
            rig.tick();
            ASSERT_FALSE (rig.p().isPreviewIdle());
            // 4 blocks of 256 into 4800 samples.
            EXPECT_NEAR (e.waveLane.position, 1024.0f / 4800.0f, 2.0f / 4800.0f);

            if (byStop)
                ASSERT_TRUE (click (e, e.stopButton));
            ASSERT_TRUE (renderUntilIdle());
            rig.tick();
            EXPECT_EQ (e.waveLane.position, 0.0f);
        }
    });
}

TEST_F (EditorVaultCommands, TrimsMoveThePreviewRegionInPlace)
{
    onMessageThread ([&]
    {
        struct Case
        {
            float start, end;
            int regionStart, regionEnd;
        };

        writeTakes (1, 1000);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE (click (e, e.playButton));
        ASSERT_TRUE (rig.waitForPreviewLoad());
        ASSERT_EQ (rig.p().getPreviewLength(), 1000);

        for (const auto& c : { Case { 0.99f, 1.0f, 936, 1000 }, Case { 0.5f, 0.52f, 500, 564 }, Case { 0.1f, 0.6f, 100, 600 } })
        {
            e.waveLane.onEditChanged (c.start, c.end, 0.25f, 0.0f);
            EXPECT_EQ (PreviewTestAccess::region (rig.p()), std::make_pair (c.regionStart, c.regionEnd)) << c.start;
            EXPECT_EQ (PreviewTestAccess::fades (rig.p()).first, (c.regionEnd - c.regionStart) / 4) << c.start;
            EXPECT_EQ (rig.p().getTakes()[0].start, c.start);
            EXPECT_EQ (rig.p().getTakes()[0].end, c.end);
            EXPECT_TRUE (e.editsDirty);
            EXPECT_TRUE (rig.p().areTakeEditsPending());
        }

        // Without a selection no take changes and nothing waits to be saved,
        // but the region of the playing preview still moves.
        rig.p().saveTakeEdits();
        e.editsDirty = false;
        e.takeList.deselectAllRows();
        e.waveLane.onEditChanged (0.2f, 0.3f, 0.0f, 0.0f);
        EXPECT_EQ (PreviewTestAccess::region (rig.p()), std::make_pair (200, 300));
        EXPECT_EQ (rig.p().getTakes()[0].start, 0.1f);
        EXPECT_FALSE (e.editsDirty);
        EXPECT_FALSE (rig.p().areTakeEditsPending());
    });
}

TEST_F (EditorVaultCommands, ExportSelectedTwiceKeepsBothCopies)
{
    onMessageThread ([&]
    {
        writeTakes (1);
        VaultEditorRig rig;
        auto& e = rig.openVault();

        ASSERT_TRUE (click (e, e.exportSelButton));
        EXPECT_EQ (e.vaultStatus, "EXPORTED 1 FILE");
        ASSERT_TRUE (click (e, e.exportSelButton));
        EXPECT_EQ (e.vaultStatus, "EXPORTED 1 FILE");

        const auto files = exportedFiles();
        ASSERT_EQ (files.size(), 2u);
        EXPECT_EQ (files[0].getFileName(), "Vellumine_001_WET(2).wav");
        EXPECT_EQ (files[1].getFileName(), "Vellumine_001_WET.wav");
        EXPECT_EQ (contentsOf (files[0]), contentsOf (files[1]));
        EXPECT_EQ (contentsOf (files[1]), contentsOf (rig.p().getTakes()[0].file));

        // With no selection the sentence says so.
        e.takeList.deselectAllRows();
        ASSERT_TRUE (click (e, e.exportSelButton));
        EXPECT_EQ (e.vaultStatus, "NO CAPTURE SELECTED");
        EXPECT_EQ (exportedFiles().size(), 2u);
    });
}

TEST_F (EditorVaultCommands, ExportAllCountsWhatItExported)
{
    onMessageThread ([&]
    {
        struct Case
        {
            int takes;
            const char* status;
        };

        for (const auto& c : { Case { 0, "EXPORTED 0 FILES" }, Case { 1, "EXPORTED 1 FILES" }, Case { 3, "EXPORTED 3 FILES" } })
        {
            freshVault();
            defaultExportFolder().deleteRecursively();
            writeTakes (c.takes);
            VaultEditorRig rig;
            auto& e = rig.openVault();
            ASSERT_TRUE (click (e, e.exportAllButton));
            EXPECT_EQ (e.vaultStatus, c.status);
            EXPECT_EQ ((int) exportedFiles().size(), c.takes);
        }
    });
}

TEST_F (EditorVaultCommands, TheChosenExportFolderIsKeptAndUsed)
{
    onMessageThread ([&]
    {
        writeTakes (1);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        const auto chosen = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("chosen");
        ASSERT_TRUE (chosen.createDirectory());

        // A cancelled chooser and a result that is no folder change nothing.
        e.exportFolderChosen (juce::File());
        e.exportFolderChosen (chosen.getChildFile ("missing"));
        EXPECT_TRUE (e.vaultStatus.isEmpty());
        EXPECT_EQ (rig.p().getExportFolder(), defaultExportFolder());

        e.exportFolderChosen (chosen);
        EXPECT_EQ (e.vaultStatus, "EXPORT FOLDER SET");
        EXPECT_EQ (stateProperty (rig.p(), "vaultExportDir").toString(), chosen.getFullPathName());
        ASSERT_TRUE (click (e, e.exportSelButton));
        EXPECT_TRUE (chosen.getChildFile ("Vellumine_001_WET.wav").existsAsFile());
    });
}

// A folder whose name a saved project could not hold exactly (bytes that
// are not UTF-8) is not taken: the status line says so, and exports go to
// the default folder before and after the project is reopened, never to
// another folder. A name of odd but real characters is kept through the
// reopening. The folders are made and removed by their bytes: the
// framework's listing misreads names that are not UTF-8.
TEST_F (EditorVaultCommands, AFolderWhoseNameTheProjectCannotHoldIsRefused)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows names folders in UTF-16: no folder there is named by bytes that are not UTF-8";
#else
    onMessageThread ([&]
    {
        struct Case
        {
            const char* what;
            std::string name;
            bool kept;
        };
        const Case cases[] = {
            { "Latin-1 and a space", "\xE0 x", false },
            { "Latin-1 at the end", "caf\xE9", false },
            { "an overlong '/'", "a\xC0\xAF" "b", false },
            { "an encoded surrogate", "x\xED\xA0\x80", false },
            { "past U+10FFFF", "\xF4\x90\x80\x80", false },
            { "odd characters", "Gr\xC3\xBC\xC3\x9F" "e \"&<>' \t\x01 \xF0\x9F\x8E\xB5", true },
        };

        writeTakes (1);
        const std::filesystem::path home (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString());
        const auto freeze = parameterId (Param::freeze);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto path = home / c.name;
            ASSERT_TRUE (std::filesystem::create_directory (path));
            const juce::File chosen (juce::String (juce::CharPointer_UTF8 (path.c_str())));
            ASSERT_TRUE (chosen.isDirectory());

            juce::MemoryBlock saved;
            {
                VaultEditorRig rig;
                auto& e = rig.openVault();
                rig.p().parameters.getParameter (freeze)->setValueNotifyingHost (0.81f);
                e.exportFolderChosen (chosen);
                EXPECT_EQ (e.vaultStatus, c.kept ? "EXPORT FOLDER SET" : "EXPORT FOLDER NOT SET: ITS NAME CANNOT BE SAVED");
                rig.p().getStateInformation (saved);
            }

            // The export folder is read at each export, so the project can
            // be reopened into an open window.
            VaultEditorRig reopened;
            auto& e = reopened.openVault();
            ASSERT_TRUE (reopened.p().restoreState (saved.getData(), (int) saved.getSize()).wasOk());
            EXPECT_NEAR (reopened.p().parameters.getRawParameterValue (freeze)->load(), 81.0f, 1.0e-3f);
            ASSERT_TRUE (click (e, e.exportSelButton));

            const auto inChosen = std::filesystem::exists (path / "Vellumine_001_WET.wav");
            const auto inDefault = defaultExportFolder().getChildFile ("Vellumine_001_WET.wav");
            EXPECT_EQ (inChosen, c.kept);
            EXPECT_EQ (inDefault.existsAsFile(), ! c.kept);

            std::filesystem::remove_all (path);
            inDefault.deleteFile();
        }
    });
#endif
}

TEST_F (EditorVaultCommands, NameBoxRenamesTheSelectedTakeOrSaysWhyNot)
{
    onMessageThread ([&]
    {
        const auto files = writeTakes (2);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_EQ (e.nameBox.getText(), "Vellumine_002_WET");

        struct Case
        {
            const char* typed;
            const char* status;
            const char* name;   // what the take is called afterwards
        };

        const Case cases[] {
            { "~x", "NAME CANNOT START WITH ~", "Vellumine_002_WET" },
            { ".x", "NAME CANNOT START WITH A DOT", "Vellumine_002_WET" },
            { "a.tmp", "NAME CANNOT CONTAIN .TMP", "Vellumine_002_WET" },
            { "  Night shift ", "RENAMED", "Night shift" },
            // A name in use gets the next free number, and the box shows it.
            { "Vellumine_001_WET", "RENAMED", "Vellumine_001_WET(2)" },
        };

        for (const auto& c : cases)
        {
            e.nameBox.setText (c.typed, juce::dontSendNotification);
            ASSERT_NO_FATAL_FAILURE (pressReturn (e.nameBox));
            EXPECT_EQ (e.vaultStatus, c.status) << c.typed;
            EXPECT_EQ (rig.p().getTakes()[0].name, c.name) << c.typed;
            EXPECT_TRUE (rig.p().getTakes()[0].file.existsAsFile()) << c.typed;
            if (juce::String (c.status) == "RENAMED")
            {
                EXPECT_EQ (e.nameBox.getText(), c.name) << c.typed;
            }
        }

        // 120 two-byte letters: the name fits a file, its renders and copies
        // would not; the sentence says what is wrong, not the disk.
        e.nameBox.setText (juce::String::repeatedString (juce::CharPointer_UTF8 ("\xd0\x96"), 120), juce::dontSendNotification);
        ASSERT_NO_FATAL_FAILURE (pressReturn (e.nameBox));
        EXPECT_EQ (e.vaultStatus, "NAME IS TOO LONG: AT MOST 215 BYTES (FEWER LETTERS IN MOST SCRIPTS)");
        EXPECT_EQ (rig.p().getTakes()[0].name, "Vellumine_001_WET(2)");

        EXPECT_TRUE (files[0].existsAsFile());
        EXPECT_FALSE (files[1].existsAsFile());
        auto wavs = getVaultFolder().findChildFiles (juce::File::findFiles, false, "*.wav");
        wavs.sort();
        ASSERT_EQ (wavs.size(), 2);
        EXPECT_EQ (wavs[0].getFileName(), "Vellumine_001_WET(2).wav");
        EXPECT_EQ (wavs[1].getFileName(), "Vellumine_001_WET.wav");
    });
}

// A name typed and left without Return renames nothing: the box shows the
// selected take's name again.
TEST_F (EditorVaultCommands, NameBoxShowsTheTakesNameAgainWhenLeftWithoutReturn)
{
    onMessageThread ([&]
    {
        writeTakes (2);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_EQ (e.nameBox.getText(), "Vellumine_002_WET");

        struct Way
        {
            const char* what;
            void (*leave) (juce::TextEditor&);
        };
        const Way ways[] { { "escape", pressEscape }, { "a click elsewhere", loseFocus } };

        for (const auto& way : ways)
        {
            SCOPED_TRACE (way.what);
            for (const int row : { 0, 1 })
            {
                e.takeList.selectRow (row);
                e.nameBox.setText ("Half typed", juce::dontSendNotification);
                ASSERT_NO_FATAL_FAILURE (way.leave (e.nameBox));
                EXPECT_EQ (e.nameBox.getText(), row == 0 ? "Vellumine_002_WET" : "Vellumine_001_WET");
                EXPECT_TRUE (e.vaultStatus.isEmpty()) << e.vaultStatus;
            }

            // A name refused on Return stays to be mended until the box is left.
            e.nameBox.setText ("~x", juce::dontSendNotification);
            ASSERT_NO_FATAL_FAILURE (pressReturn (e.nameBox));
            EXPECT_EQ (e.nameBox.getText(), "~x");
            ASSERT_NO_FATAL_FAILURE (way.leave (e.nameBox));
            EXPECT_EQ (e.nameBox.getText(), "Vellumine_001_WET");
            e.vaultStatus.clear();
        }

        EXPECT_EQ (rig.p().getTakes()[0].name, "Vellumine_002_WET");
        EXPECT_EQ (rig.p().getTakes()[1].name, "Vellumine_001_WET");
    });
}

TEST_F (EditorVaultCommands, InlineRenameCommitsOnceAndEscapeAbandonsIt)
{
    onMessageThread ([&]
    {
        writeTakes (3);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        e.takeList.selectRow (2);

        // What a double-click on a row calls (the list makes row components
        // only on screen).
        const auto openRename = [&] (int row) { e.listBoxItemDoubleClicked (row, mouseEventAt (e.takeList, {})); };

        ASSERT_NO_FATAL_FAILURE (openRename (2));
        EXPECT_TRUE (e.renameBox.isVisible());
        EXPECT_EQ (e.renameRow, 2);
        EXPECT_EQ (e.renameBox.getText(), "Vellumine_001_WET");
        EXPECT_EQ (e.renameBox.getBounds(), renameBoxBounds (renameBoxInputsFor (e.takeList, 2)));

        e.renameBox.setText ("Night shift", juce::dontSendNotification);
        ASSERT_NO_FATAL_FAILURE (pressReturn (e.renameBox));
        EXPECT_EQ (rig.p().getTakes()[2].name, "Night shift");
        EXPECT_EQ (e.nameBox.getText(), "Night shift");
        EXPECT_EQ (e.vaultStatus, "RENAMED");
        EXPECT_FALSE (e.renameBox.isVisible());
        EXPECT_EQ (e.renameRow, -1);

        // The focus loss that follows meets no rename.
        e.renameBox.setText ("Second thoughts", juce::dontSendNotification);
        e.vaultStatus.clear();
        e.renameBox.onFocusLost();
        EXPECT_EQ (rig.p().getTakes()[2].name, "Night shift");
        EXPECT_TRUE (e.vaultStatus.isEmpty());

        // Escape leaves the take as it was.
        ASSERT_NO_FATAL_FAILURE (openRename (0));
        e.renameBox.setText ("Never", juce::dontSendNotification);
        ASSERT_NO_FATAL_FAILURE (pressEscape (e.renameBox));
        EXPECT_FALSE (e.renameBox.isVisible());
        e.renameBox.onFocusLost();
        EXPECT_EQ (rig.p().getTakes()[0].name, "Vellumine_003_WET");

        // A refused name keeps the take and says why.
        ASSERT_NO_FATAL_FAILURE (openRename (1));
        e.renameBox.setText ("../up", juce::dontSendNotification);
        ASSERT_NO_FATAL_FAILURE (pressReturn (e.renameBox));
        EXPECT_EQ (e.vaultStatus, "NAME CANNOT CONTAIN / OR \\");
        EXPECT_EQ (rig.p().getTakes()[1].name, "Vellumine_002_WET");
        EXPECT_FALSE (e.renameBox.isVisible());
    });
}

TEST_F (EditorVaultCommands, InlineRenameFollowsItsTakeAndANewTakeAbandonsIt)
{
    onMessageThread ([&]
    {
        writeTakes (1);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        const auto recordWithoutTick = [&]
        {
            ASSERT_TRUE (click (e, e.recordButton));
            rig.render (10);
            ASSERT_TRUE (click (e, e.recordButton));
            rig.renderUntilClosed();
        };

        // The processor's own timer collects a take before the editor's tick
        // sees it: row 0 now holds the new take, the rename stays with its own.
        e.listBoxItemDoubleClicked (0, mouseEventAt (e.takeList, {}));
        ASSERT_NO_FATAL_FAILURE (recordWithoutTick());
        rig.p().timerCallback();
        ASSERT_EQ (rig.p().getTakes().size(), 2u);
        e.renameBox.setText ("Renamed", juce::dontSendNotification);
        ASSERT_NO_FATAL_FAILURE (pressReturn (e.renameBox));
        EXPECT_EQ (rig.p().getTakes()[0].name, "Vellumine_002_WET");
        EXPECT_EQ (rig.p().getTakes()[1].name, "Renamed");

        // A tick that sees the row count change ends an open rename.
        rig.tick();
        e.listBoxItemDoubleClicked (1, mouseEventAt (e.takeList, {}));
        ASSERT_TRUE (e.renameBox.isVisible());
        ASSERT_NO_FATAL_FAILURE (recordWithoutTick());
        rig.tick();
        EXPECT_FALSE (e.renameBox.isVisible());
        EXPECT_EQ (e.renameRow, -1);
        e.renameBox.setText ("Late", juce::dontSendNotification);
        e.renameBox.onFocusLost();
        for (const auto& take : rig.p().getTakes())
            EXPECT_NE (take.name, "Late");
    });
}

TEST_F (EditorVaultCommands, DeleteMovesToTheTrashOrKeepsTheTake)
{
    onMessageThread ([&]
    {
        enum class Trash { usable, plainFile, fileAlreadyGone };
        struct Case
        {
            Trash trash;
            const char* status;
            int rowsAfter;
        };

        const Case cases[] {
            { Trash::usable, "MOVED TO TRASH", 1 },
            { Trash::plainFile, "THE TAKE COULD NOT BE MOVED TO THE TRASH; IT STAYS IN THE VAULT", 2 },
            { Trash::fileAlreadyGone, "MOVED TO TRASH", 1 },
        };

        for (const auto& c : cases)
        {
            freshVault();
            emptyTrash();
            const auto files = writeTakes (2);
            if (c.trash == Trash::plainFile)
            {
                trashFolder().getParentDirectory().createDirectory();
                ASSERT_TRUE (trashFolder().replaceWithText ("not a folder"));
            }

            VaultEditorRig rig;
            auto& e = rig.openVault();
            ASSERT_EQ (e.selectedTakeRow(), 0);
            if (c.trash == Trash::fileAlreadyGone)
                files[1].deleteFile();

            ASSERT_TRUE (click (e, e.deleteButton));
            EXPECT_EQ (e.vaultStatus, c.status);
            EXPECT_EQ (e.getNumRows(), c.rowsAfter);
            EXPECT_EQ (rig.p().getTakes().size(), (size_t) c.rowsAfter);
            if (c.trash == Trash::plainFile)
            {
                EXPECT_TRUE (files[1].existsAsFile());
                EXPECT_EQ (e.selectedTakeRow(), 0);
                EXPECT_FALSE (e.waveLane.peaks.empty());
            }
            else
            {
                EXPECT_FALSE (files[1].existsAsFile());
                EXPECT_EQ (e.selectedTakeRow(), -1);
                EXPECT_TRUE (e.waveLane.peaks.empty());
            }
            EXPECT_TRUE (files[0].existsAsFile());
            emptyTrash();
        }
    });
}

TEST_F (EditorVaultCommands, DragChipHandsOverTheTakeAsEdited)
{
    onMessageThread ([&]
    {
        const auto files = writeTakes (2);
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_TRUE ((bool) e.dragChip.fileToDragFunction);

        EXPECT_EQ (e.dragChip.fileToDragFunction(), files[1]);

        e.waveLane.onEditChanged (0.25f, 0.75f, 0.0f, 0.0f);
        const auto render = e.dragChip.fileToDragFunction();
        EXPECT_EQ (render, getVaultFolder().getChildFile ("Edits").getChildFile ("Vellumine_002_WET_edit.wav"));
        EXPECT_TRUE (render.existsAsFile());

        e.takeList.deselectAllRows();
        e.vaultStatus.clear();
        EXPECT_EQ (e.dragChip.fileToDragFunction(), juce::File());
        EXPECT_EQ (e.vaultStatus, "NO CAPTURE SELECTED");
    });
}

TEST_F (EditorVaultCommands, OpenFolderShowsTheVaultAndSaysNothing)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        getVaultFolder().deleteRecursively();
        foldersShown = 0;
        setFolderShower (watchFolder);

        ASSERT_TRUE (click (e, e.openFolderButton));
        EXPECT_EQ (foldersShown, 1);
        EXPECT_EQ (shownFolder, getVaultFolder());
        EXPECT_TRUE (getVaultFolder().isDirectory());
        EXPECT_TRUE (e.vaultStatus.isEmpty());
    });
}

TEST_F (EditorVaultCommands, RecordModeRepaintsTheRecordAreaOnlyInTheDrawer)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();

        for (const bool full : { false, true })
        {
            if (full)
                e.setVaultFull (true);
            const auto before = rig.canvasRepaints;
            e.recModeBox.setSelectedId (2, juce::sendNotificationSync);
            e.manualLenBox.setSelectedId (3, juce::sendNotificationSync);
            EXPECT_EQ (rig.canvasRepaints - before, full ? 0 : 2) << full;
            e.recModeBox.setSelectedId (1, juce::sendNotificationSync);
        }
    });
}

TEST_F (EditorVaultCommands, SetFolderOpensAChooserWithoutWaitingForIt)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        auto* modal = juce::ModalComponentManager::getInstance();
        const auto before = modal->getNumModalComponents();

        // The click returns at once: the chooser's answer comes later. With
        // no native dialog here it is the editor's own. Neither runs a modal
        // loop; on Windows the framework's dialog, shown from a thread of its
        // own, holds the modal state with a window of its own while it shows.
        ASSERT_TRUE (click (e, e.setFolderButton));
        const bool native = juce::FileChooser::isPlatformDialogAvailable();
        EXPECT_EQ (e.exportFolderChooser != nullptr, native);
        EXPECT_EQ (e.chooserPanel != nullptr, ! native);
       #if JUCE_WINDOWS
        EXPECT_EQ (modal->getNumModalComponents(), before + 1);
       #else
        EXPECT_EQ (modal->getNumModalComponents(), before);
       #endif
        EXPECT_TRUE (e.vaultStatus.isEmpty());

        // Closing the window takes the chooser with it.
        juce::Component::SafePointer<juce::Component> panel (e.chooserPanel.get());
        rig.rig.close();
        EXPECT_EQ (modal->getNumModalComponents(), before);
        EXPECT_EQ (panel.getComponent(), nullptr);
    });
    letMessageThreadRun (50);
}
