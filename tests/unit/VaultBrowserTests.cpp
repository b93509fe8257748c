/*
 * Exercises the take browser's pieces one at a time: the detail line and painted row of a take
 * record, the 880-entry overview readTakePeaks builds from a WAV file, the lane showTakeWaveform
 * fills from a list row, the rename box renameBoxBounds places over a row, and the 440-entry live
 * overview read from a recording TakeRecorder. RiffBuilder writes a header whose lengths lie, and
 * RowModel feeds take records into a real ListBox so the geometry comes from the framework's own
 * viewport and scroll bar.
 */
#include "LookTestSupport.h"
#include "VaultFixtures.h"

#include "editor/VaultBrowser.h"
#include "look/VLMNLook.h"
#include "look/VaultWaveLane.h"

#include <cmath>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Local time of day, so the row's "%H:%M" reads it whatever the zone.
juce::int64 localMs (int hours, int minutes)
{
    // Built from local fields, so formatting the instant back in local time gives the same hours
    // and minutes in any zone.
    return juce::Time (2026, 11, 14, hours, minutes, 0, 0, true).toMilliseconds();
}

// Only the fields the detail line reads are set; the name is fixed and the file stays empty.
TakeRecord take (double seconds, int fullOutput, double rate, juce::int64 modifiedMs)
{
    TakeRecord t;
    t.name = "Vellumine_001_WET";
    t.lengthSeconds = seconds;
    t.fullOutput = fullOutput;
    t.sampleRate = rate;
    t.modifiedMs = modifiedMs;
    return t;
}

// Decodes the bytes as UTF-8, so a multi-byte sequence becomes one character instead of one per
// byte.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (VaultBrowser, DetailLineOfATake)
{
    const juce::String dot = utf8 ("  \xc2\xb7  ");
    const auto at1405 = localMs (14, 5);

    struct Case
    {
        double seconds;
        int fullOutput;
        double takeRate, sessionRate;
        juce::String expected;
    };

    // Under one second the length shows whole milliseconds, so 0.42 gives 420 ms and 0.9996 rounds
    // to 1000 ms without changing unit; from one second on it shows two decimals, 1.125 giving
    // 1.13 s. fullOutput 1 shows OUT, 0 shows WET. The rate in kHz appears only for a nonzero rate
    // more than 1 Hz from the session's: 44102 against 44100 shows 44.1K, 44099 does not.
    const Case cases[] = {
        { 2.5, 0, 44100.0, 44100.0, "2.50 s" + dot + "WET" + dot + "14:05" },
        { 12.0, 1, 48000.0, 44100.0, "12.00 s" + dot + "OUT" + dot + "48.0K" + dot + "14:05" },
        { 0.42, 0, 44100.0, 44100.0, "420 ms" + dot + "WET" + dot + "14:05" },
        { 0.9996, 0, 44100.0, 44100.0, "1000 ms" + dot + "WET" + dot + "14:05" },
        { 1.0, 0, 44100.0, 44100.0, "1.00 s" + dot + "WET" + dot + "14:05" },
        // Halves away from zero: 20 samples at 8 kHz are 2.5 ms.
        { 20.0 / 8000.0, 0, 8000.0, 8000.0, "3 ms" + dot + "WET" + dot + "14:05" },
        { 1.125, 0, 44100.0, 44100.0, "1.13 s" + dot + "WET" + dot + "14:05" },
        // The rate mark: only beyond 1 Hz of the session's rate, never for 0.
        { 2.5, 0, 44100.9, 44100.0, "2.50 s" + dot + "WET" + dot + "14:05" },
        { 2.5, 0, 44099.0, 44100.0, "2.50 s" + dot + "WET" + dot + "14:05" },
        { 2.5, 0, 44102.0, 44100.0, "2.50 s" + dot + "WET" + dot + "44.1K" + dot + "14:05" },
        { 2.5, 0, 0.0, 44100.0, "2.50 s" + dot + "WET" + dot + "14:05" },
        { 2.5, 0, 96000.0, 48000.0, "2.50 s" + dot + "WET" + dot + "96.0K" + dot + "14:05" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (takeDetailText (take (c.seconds, c.fullOutput, c.takeRate, at1405), c.sessionRate), c.expected)
            << c.seconds << " s at " << c.takeRate;

    // The separator is the middle dot U+00B7 between two spaces on each side.
    const auto text = takeDetailText (take (2.5, 0, 44100.0, at1405), 44100.0);
    // "2.50 s" fills indices 0 to 5, so the five separator characters are indices 6 to 10.
    EXPECT_EQ (text.substring (6, 11), juce::String ("  ") + juce::String::charToString ((juce::juce_wchar) 0xb7) + "  ");
    // Hours below ten keep their leading zero.
    EXPECT_EQ (takeDetailText (take (2.5, 0, 44100.0, localMs (9, 7)), 44100.0).getLastCharacters (5), "09:07");
}

namespace
{
// Each call gives a file inside a fresh vault from the fixtures.
juce::File vaultFile (const juce::String& name)
{
    return freshVault().getChildFile (name);
}
} // namespace

TEST (VaultBrowser, OverviewOfAShortTakeOverlapsItsWindows)
{
    // 100 frames: entry i is the peak from frame 100 * i / 880 to the end.
    const auto file = writeWavFile (vaultFile ("short.wav"), 44100.0, 100, 2, 32,
                                    [] (int c, int k) { return c == 0 ? (float) (100 - k) / 200.0f : 0.0f; });

    // With 100 frames every window runs past the file's end, so windows overlap and, on the
    // falling ramp, each entry equals its first frame: entry 440 starts at 100 * 440 / 880 = 50
    // and reads (100 - 50) / 200 = 0.25.
    const auto peaks = readTakePeaks (file);
    ASSERT_EQ (peaks.size(), (size_t) 880);
    EXPECT_FLOAT_EQ (peaks[0], 0.5f);
    EXPECT_FLOAT_EQ (peaks[440], 0.25f);
    EXPECT_FLOAT_EQ (peaks[879], 0.005f);
    for (size_t i = 0; i < peaks.size(); ++i)
        ASSERT_FLOAT_EQ (peaks[i], (float) (100 - (int) (100 * i / 880)) / 200.0f) << i;
}

TEST (VaultBrowser, OverviewEntriesAreTheirWindowsPeaksHeldToFullScale)
{
    // 880 windows of exactly 512 frames: one loud sample lights one entry.
    const int frames = 880 * 512;
    const auto file = writeWavFile (vaultFile ("long.wav"), 48000.0, frames, 2, 32, [] (int c, int k)
    {
        if (c == 1 && k == 512 * 300 + 7)
            return -0.8f;
        if (c == 0 && k == 512 * 600)
            return 1.5f;  // above full scale
        return 0.0f;
    });

    // Entries take the largest magnitude over both channels: the -0.8 on the second channel in
    // window 300 gives 0.8, and the 1.5 opening window 600 is held to 1.0.
    const auto peaks = readTakePeaks (file);
    ASSERT_EQ (peaks.size(), (size_t) 880);
    for (size_t i = 0; i < peaks.size(); ++i)
    {
        const float expected = i == 300 ? 0.8f : (i == 600 ? 1.0f : 0.0f);
        ASSERT_FLOAT_EQ (peaks[i], expected) << i;
    }
}

TEST (VaultBrowser, OverviewReadsOnlyTheSamplesTheFileHolds)
{
    // A 16-bit mono WAV of 1000 frames whose data chunk claims 2^30 frames
    // (and the bare framework reader would believe it).
    const int frames = 1000;
    // The RIFF and data lengths are far beyond the 1000 frames that follow, so the overview must
    // size its windows from the bytes actually present.
    RiffBuilder riff;
    riff.tag ("RIFF").u32 (0xfffffff0u).tag ("WAVE")
        .format (1, 1, 48000, 48000 * 2, 2, 16)
        .tag ("data").u32 (0x80000000u);
    for (int k = 0; k < frames; ++k)
        riff.out.writeShort ((short) (k == frames - 1 ? 24576 : -8192));  // 0.75, -0.25
    const auto file = vaultFile ("claims.wav");
    riff.saveTo (file);

    // Window i starts at frame 1000 * i / 880 and spans 512 frames, reaching the last frame when
    // start + 512 >= 1000: entry 430 starts at 488 and covers frame 999, entry 429 starts at 487
    // and stops at 998.
    const auto peaks = readTakePeaks (file);
    ASSERT_EQ (peaks.size(), (size_t) 880);
    // Every window lies inside the 1000 frames; those that reach the last
    // one see its 0.75.
    for (size_t i = 0; i < peaks.size(); ++i)
        ASSERT_FLOAT_EQ (peaks[i], (int) (1000 * i / 880) + 512 >= 1000 ? 0.75f : 0.25f) << i;
}

TEST (VaultBrowser, FilesWithoutAnOverviewClearTheLane)
{
    const auto folder = freshVault();
    folder.getChildFile ("x.wav").replaceWithText ("not a wave file at all");
    writeWavFile (folder.getChildFile ("empty.wav"), 44100.0, 0, 2, 24, [] (int, int) { return 0.0f; });

    // An unreadable file, a file of zero frames and a file that does not exist all give an empty
    // overview.
    for (const auto* name : { "x.wav", "empty.wav", "missing.wav" })
        EXPECT_TRUE (readTakePeaks (folder.getChildFile (name)).empty()) << name;

    std::vector<TakeRecord> takes (2);
    takes[0].file = folder.getChildFile ("x.wav");
    // Row 0 points at the unreadable file; row 1 holds a 4410-frame take written by the fixtures.
    takes[1].file = writeTake (folder.getChildFile ("Vellumine_001_WET.wav"), 4410);

    VaultWaveLane lane;
    // Fills the lane as live with nonzero values and moves the start handle, so each check sees
    // showTakeWaveform itself clear the overview and keep the handles.
    const auto reset = [&]
    {
        lane.setPeaks (std::vector<float> (440, 0.5f), true, 0.4f);
        lane.start = 0.2f;
    };

    // Row 0 fails to read, while -1 and 2 lie outside the two-row list; all three leave the same
    // cleared lane.
    for (const int row : { 0, -1, 2 })
    {
        reset();
        showTakeWaveform (lane, takes, row);
        EXPECT_TRUE (lane.peaks.empty()) << row;
        EXPECT_FALSE (lane.live) << row;
        EXPECT_EQ (lane.position, 0.0f) << row;
        EXPECT_EQ (lane.start, 0.2f) << "the handles stay";
    }

    reset();
    // A readable row loads the full 880-entry overview as a still picture, not a live one, with
    // the position back at 0.
    showTakeWaveform (lane, takes, 1);
    EXPECT_EQ (lane.peaks.size(), (size_t) 880);
    EXPECT_FALSE (lane.live);
    EXPECT_EQ (lane.position, 0.0f);
    EXPECT_NEAR (lane.peaks[0], 0.099f, 1.0e-4f);
    EXPECT_NEAR (lane.peaks[879], 0.009f, 1.0e-4f);
}

TEST (VaultBrowser, RenameBoxCoversItsRow)
{
    struct Case
    {
        int row, scroll, rowAreaWidth;
        juce::Rectangle<int> expected;
    };

    // The box sits at the list's x plus the viewport offset, and at its y plus the offset plus row
    // * rowHeight less the scroll; its width is the row area less 186, held at 0. First case: y =
    // 500 + 1 + 48 - 30 = 519, width = 440 - 186 = 254; a row area of 187 leaves 1, and 186 or 20
    // leave 0.
    const juce::Rectangle<int> list (432, 500, 450, 100);
    const Case cases[] = {
        { 2, 30, 440, { 433, 500 + 1 + 48 - 30, 254, 24 } },
        { 0, 0, 448, { 433, 501, 262, 24 } },
        { 3, 0, 187, { 433, 501 + 72, 1, 24 } },
        { 1, 0, 186, { 433, 525, 0, 24 } },
        { 1, 0, 20, { 433, 525, 0, 24 } },
    };

    for (const auto& c : cases)
    {
        RenameBoxInputs in;
        in.listBounds = list;
        in.viewportOffset = { 1, 1 };
        in.row = c.row;
        in.rowHeight = 24;
        in.scrollY = c.scroll;
        in.rowAreaWidth = c.rowAreaWidth;
        EXPECT_EQ (renameBoxBounds (in), c.expected) << c.row << " scrolled " << c.scroll;
    }
}

namespace
{
// Paints each in-range row as the browser does, against a session rate of 44100; other rows draw
// nothing.
struct RowModel final : juce::ListBoxModel
{
    std::vector<TakeRecord> takes;
    int getNumRows() override { return (int) takes.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (row >= 0 && row < getNumRows())
            paintTakeRow (g, takes[(size_t) row], width, height, selected, 44100.0);
    }
};
} // namespace

// Twenty rows of 24 pixels overflow the 100-pixel list, so a scroll bar shows. The list less a
// 1-pixel outline each side is 448 wide, and the expected 254 = 440 - 186 leaves 8 pixels for the
// bar.
TEST (VaultBrowser, RenameBoxOverAScrolledListWithItsScrollBar)
{
    VLMNLook look;
    RowModel model;
    model.takes.resize (20);

    juce::Component parent;
    parent.setSize (1180, 965);
    juce::ListBox list ("evidence", &model);
    list.setLookAndFeel (&look);
    styleTakeList (list);
    parent.addAndMakeVisible (list);
    list.setBounds (432, 795, 450, 100);
    list.updateContent();
    list.getViewport()->setViewPosition (0, 30);

    const auto box = renameBoxBounds (renameBoxInputsFor (list, 2));
    EXPECT_EQ (box, juce::Rectangle<int> (433, 795 + 1 + 48 - 30, 254, 24))
        << "the row area is the list less its outline and the scroll bar";

    // Without rows beyond the view there is no scroll bar and no scroll.
    model.takes.resize (3);
    list.updateContent();
    // Three rows (72 pixels) fit the view, so the bar goes and the scroll of 30 no longer counts:
    // row 1 sits at 795 + 1 + 24 and the width is 448 - 186 = 262.
    EXPECT_EQ (renameBoxBounds (renameBoxInputsFor (list, 1)), juce::Rectangle<int> (433, 795 + 1 + 24, 262, 24));

    // A 150-pixel list leaves a row area of 148, below 186, so the box has no width.
    list.setBounds (432, 795, 150, 100);
    EXPECT_EQ (renameBoxBounds (renameBoxInputsFor (list, 1)).getWidth(), 0);
    list.setLookAndFeel (nullptr);
}

TEST (VaultBrowser, RowDrawing)
{
    TakeRecord t = take (2.5, 0, 44100.0, localMs (14, 5));
    t.name = "Vellumine_001_WET";

    const auto paint = [&] (bool selected, int width)
    {
        // Starts fully transparent, so any alpha comes from what paintTakeRow draws.
        juce::Image image (juce::Image::ARGB, width, 24, true);
        juce::Graphics g (image);
        paintTakeRow (g, t, width, 24, selected, 44100.0);
        return image;
    };

    // Unselected: no background, the list's own shows through.
    const auto plain = paint (false, 450);
    EXPECT_TRUE (pixelNear (plain, 2, 12, 0x00000000, 0));
    EXPECT_TRUE (pixelNear (plain, 449, 0, 0x00000000, 0));

    // Selected: the fill at alpha 140 and the outline at alpha 230.
    const auto selected = paint (true, 450);
    EXPECT_TRUE (pixelNear (selected, 3, 3, 0x8c2a4a68));
    // Alpha 230 composited over 140 is about 244 (0xf4): 1 - (1 - 230/255) * (1 - 140/255) is
    // about 0.956.
    EXPECT_TRUE (pixelNear (selected, 0, 12, 0xf479b1d6)) << "the outline over the fill";
    EXPECT_TRUE (pixelNear (selected, 449, 23, 0xf479b1d6));

    // The name stays left of the detail column; the detail line right-aligned
    // ending 8 from the right edge.
    const auto inkColumns = [] (const juce::Image& image, int x0, int x1)
    {
        // Counts columns from x0 to x1 that hold any pixel with alpha, leaving each column at its
        // first such pixel.
        int ink = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++ink;
                    break;
                }
        return ink;
    };

    // The name's ink starts at x = 8 and the detail line's ends by 442, 8 pixels inside the
    // 450-pixel row.
    EXPECT_GT (inkColumns (plain, 8, 60), 20) << "the name";
    EXPECT_EQ (inkColumns (plain, 0, 8), 0);
    EXPECT_GT (inkColumns (plain, 380, 442), 20) << "the detail line";
    EXPECT_EQ (inkColumns (plain, 443, 450), 0);

    // A long name ends in an ellipsis inside its column (8 .. 268). Where
    // the detail line begins depends on the installed font's widths, so the
    // name's ink is told apart from it by what the long name changed against
    // the short one: nothing at 268 or right of it.
    t.name = juce::String::repeatedString ("LONGNAME", 20);
    const auto longName = paint (false, 450);
    // The 160-character name fills its column up to the ellipsis.
    EXPECT_GT (inkColumns (longName, 200, 268), 40);

    const auto changedColumns = [&] (int x0, int x1)
    {
        // Counts columns where the long-name picture differs from the short-name one; none from
        // 268 rightwards shows the truncated name never reaches the detail column.
        int changed = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < longName.getHeight(); ++y)
                if (longName.getPixelAt (x, y) != plain.getPixelAt (x, y))
                {
                    ++changed;
                    break;
                }
        return changed;
    };
    EXPECT_GT (changedColumns (200, 268), 40);
    EXPECT_EQ (changedColumns (268, 450), 0);
}

namespace
{
// A recorder whose take has written `entries` overview entries, entry k
// holding (k + 1) / 1024.
struct RecordedOverview
{
    // The recorder writes on this thread, so it starts before prepare and stops only after the
    // writer closes.
    juce::TimeSliceThread thread { "test io" };
    TakeRecorder recorder;

    // Each block of peakBlock frames, silent but for the sample at index 100, adds one overview
    // entry holding that sample, which peakCount confirms.
    explicit RecordedOverview (int entries)
    {
        // Called for the fresh vault the recorder writes into; the returned folder is not kept.
        freshVault();
        thread.startThread();
        recorder.prepare (48000.0, thread);
        juce::String error;
        EXPECT_TRUE (recorder.startTake (1 << 24, 0, error)) << error;

        std::vector<float> block ((size_t) TakeRecorder::peakBlock, 0.0f);
        for (int k = 0; k < entries; ++k)
        {
            block[100] = (float) (k + 1) / 1024.0f;
            recorder.writeCaptureBlock (block.data(), nullptr, (int) block.size());
        }
        EXPECT_EQ (recorder.peakCount.load(), entries);
    }

    // Ends the take and closes the writer before stopping the thread, waiting up to 1000 ms for
    // it.
    ~RecordedOverview()
    {
        recorder.endActiveTake();
        recorder.closeWriter();
        thread.stopThread (1000);
    }
};
} // namespace

TEST (VaultBrowser, LiveOverviewOfATakeBeingRecorded)
{
    const auto entry = [] (int k) { return (float) (k + 1) / 1024.0f; };

    {
        RecordedOverview taken (880);
        const auto live = liveTakePeaks (taken.recorder);
        // 880 entries fold two to one: value i is the larger of entries 2i and 2i + 1.
        ASSERT_EQ (live.size(), (size_t) 440);
        for (int i = 0; i < 440; ++i)
            ASSERT_EQ (live[(size_t) i], std::max (entry (2 * i), entry (2 * i + 1))) << i;

        // The next take starts from an empty overview.
        juce::String error;
        taken.recorder.endActiveTake();
        taken.recorder.closeWriter();
        taken.recorder.state = CaptureState::idle;
        // The second take on the same recorder must show none of the first take's 880 entries, in
        // the live view or at any stored index up to peakCapacity - 1.
        ASSERT_TRUE (taken.recorder.startTake (1 << 20, 0, error)) << error;
        for (const auto value : liveTakePeaks (taken.recorder))
            ASSERT_EQ (value, 0.0f);
        for (const int k : { 0, 500, 879, TakeRecorder::peakCapacity - 1 })
            EXPECT_EQ (taken.recorder.peakAt (k), 0.0f) << k;
    }

    {
        RecordedOverview taken (100);
        // Fewer than 440 entries are stretched: value i reads entry 100 * i / 440, so value 439
        // reads entry 99 and each entry repeats four or five times.
        const auto live = liveTakePeaks (taken.recorder);
        ASSERT_EQ (live.size(), (size_t) 440);
        for (int i = 0; i < 440; ++i)
            ASSERT_EQ (live[(size_t) i], entry (100 * i / 440)) << i;
    }

    {
        // With no entries yet the live view is still 440 values, all zero.
        RecordedOverview taken (0);
        const auto live = liveTakePeaks (taken.recorder);
        ASSERT_EQ (live.size(), (size_t) 440);
        for (const auto value : live)
            ASSERT_EQ (value, 0.0f);
    }
}

// A picture of the browser's list with three takes (the second selected),
// the lane of an edited take and the rename box open over the third row, for
// looking at: run with --gtest_also_run_disabled_tests
// --gtest_filter='*VaultBrowser*Picture*'; the PNG goes to
// $VELLUMINE_GALLERY_DIR or ./look-gallery.
TEST (VaultBrowser, DISABLED_WritesPicture)
{
    // Renders the list, an edited lane and the open rename box into one image; the only assertion
    // is that the PNG is written.
    VLMNLook look;
    RowModel model;
    model.takes = { take (12.0, 1, 48000.0, localMs (14, 5)), take (2.5, 0, 44100.0, localMs (13, 52)),
                    take (0.42, 0, 44100.0, localMs (9, 7)) };
    model.takes[0].name = "Vellumine_003_OUT";
    model.takes[1].name = "Vellumine_002_WET";
    model.takes[2].name = "Vellumine_001_WET";

    juce::Component canvas;
    canvas.setSize (480, 200);
    juce::ListBox list ("evidence", &model);
    list.setLookAndFeel (&look);
    styleTakeList (list);
    canvas.addAndMakeVisible (list);
    list.setBounds (15, 10, 450, 100);
    list.updateContent();
    list.selectRow (1);

    VaultWaveLane lane;
    // A rectified sine decaying over the entries, scaled to 0.8 above a 0.02 floor, so the lane
    // shows shape across all 880.
    std::vector<float> peaks (880);
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = (float) std::abs (std::sin ((double) i * 0.03) * std::exp (-(double) i / 600.0)) * 0.8f + 0.02f;
    lane.setPeaks (peaks, false, 0.3f);
    lane.start = 0.1f, lane.end = 0.8f, lane.fadeIn = 0.2f, lane.fadeOut = 0.25f;
    canvas.addAndMakeVisible (lane);
    lane.setBounds (15, 120, 450, 46);

    juce::TextEditor renameBox;
    renameBox.setLookAndFeel (&look);
    renameBox.setText ("Vellumine_001_WET", juce::dontSendNotification);
    canvas.addAndMakeVisible (renameBox);
    // Placed by the same calculation the rename-box tests check, over row 2.
    renameBox.setBounds (renameBoxBounds (renameBoxInputsFor (list, 2)));

    // Twice the canvas size under a 2x transform, so the picture renders at double resolution.
    juce::Image image (juce::Image::ARGB, canvas.getWidth() * 2, canvas.getHeight() * 2, true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.fillAll (juce::Colour (0xff0a1422));
        canvas.paintEntireComponent (g, false);
    }

    const auto env = juce::SystemStats::getEnvironmentVariable ("VELLUMINE_GALLERY_DIR", {});
    auto folder = env.isNotEmpty() ? juce::File (env) : juce::File::getCurrentWorkingDirectory().getChildFile ("look-gallery");
    folder.createDirectory();
    const auto file = folder.getChildFile ("vault-browser.png");
    // Deleted first because a FileOutputStream on an existing file writes after its old content.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));

    renameBox.setLookAndFeel (nullptr);
    list.setLookAndFeel (nullptr);
}
