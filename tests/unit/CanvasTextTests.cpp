/*
 * Checks the layout helpers that turn editor state into drawable text records: recording time,
 * sync status, speed ratio, vault status sentences and meter marks each become a text, box,
 * colour, font and justification. Each test feeds fixed rectangles, chiefly the drawer's record
 * card and the cancel control's bottom edge, into one helper and compares every field with
 * expected numbers, so a layout change shows up as a precise mismatch. Other tests pin how outside
 * names are cleaned into one bounded line and the warning-word rule that picks the status colour.
 * One test sweeps the vault status sentences across three views and sixteen scales through
 * showsWhole.
 */
#include "editor/CanvasPainting.h"
#include "editor/CanvasTexts.h"
#include "editor/VaultTick.h"

#include <gtest/gtest.h>

using namespace vlmn;

namespace
{
// Turns the escaped byte strings in the case tables into text read as UTF-8, so multibyte
// sequences become single characters.
juce::String utf8 (const char* bytes)
{
    return juce::String::fromUTF8 (bytes);
}

// Builds the float rectangle the helpers' boxes are compared with, so expected x, y, width and
// height stay readable in each assertion.
juce::Rectangle<float> box (float x, float y, float w, float h)
{
    return { x, y, w, h };
}

// The drawer's record card: x 12, y 725, 400 wide and 228 high; the record helpers lay out against
// it.
const juce::Rectangle<int> drawerRecordArea { 12, 725, 400, 228 };
// Bottom edge of the cancel control, 725 + 94 + 24 = 843; the record texts below are placed
// relative to it.
const int cancelBottom = 725 + 94 + 24;
} // namespace

TEST (CanvasTexts, RecordClock)
{
    // The cases show that hundredths are truncated, not rounded (9.999 gives .99, 599.995 gives
    // 09:59.99), that minutes grow past two digits (6000.5 gives 100:00.50) and that negative time
    // clamps to zero.
    struct Case { double seconds; const char* text; };
    const Case cases[] = {
        { 61.257, "REC 01:01.25" },
        { 0.0, "REC 00:00.00" },
        { 9.999, "REC 00:09.99" },
        { 599.995, "REC 09:59.99" },
        { 600.0, "REC 10:00.00" },
        { 6000.5, "REC 100:00.50" },
        { -3.0, "REC 00:00.00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (recordClockText (c.seconds), juce::String (c.text)) << c.seconds;

    // With the card at x 12 and cancelBottom 843, the clock is expected 50 right of the card's
    // left edge and 10 below cancelBottom, in a 150 by 20 box.
    const auto clock = recordClock (drawerRecordArea, cancelBottom, 61.257);
    EXPECT_EQ (clock.box, box (62, 853, 150, 20));
    EXPECT_EQ (clock.colour, juce::Colour (0xffff4633));
    EXPECT_EQ (clock.font, (TextFont { Typeface::georgia, 15.0f, true, 0.0f }));
    EXPECT_EQ (clock.justification, juce::Justification::centredLeft);

    // 2940336 samples at 48000 Hz is 61.257 seconds; a zero or negative sample rate must give 0
    // rather than infinity or a negative time.
    EXPECT_DOUBLE_EQ (secondsRecorded (2940336, 48000.0), 61.257);
    EXPECT_EQ (secondsRecorded (48000, 0.0), 0.0);
    EXPECT_EQ (secondsRecorded (48000, -1.0), 0.0);
}

TEST (CanvasTexts, RecordStatusLine)
{
    // The cases pin three rules: the full flag picks FULL OUTPUT or WET ONLY, an empty track name
    // replaces the upper-cased name with a fixed tail, and any time strictly above 585 seconds
    // (585.0 stays normal, 585.001 warns) replaces the whole line with the limit warning in the
    // warning colour.
    struct Case { double seconds; bool full; const char* track; const char* text; juce::uint32 colour; };
    const Case cases[] = {
        { 10.0, true, "Bass", "RECORDING FULL OUTPUT \xc2\xb7 BASS", 0xff7fa2bd },
        { 10.0, false, "Bass", "RECORDING WET ONLY \xc2\xb7 BASS", 0xff7fa2bd },
        { 10.0, false, "", "RECORDING WET ONLY - TWEAK AWAY", 0xff7fa2bd },
        { 10.0, true, "", "RECORDING FULL OUTPUT - TWEAK AWAY", 0xff7fa2bd },
        { 585.0, true, "Bass", "RECORDING FULL OUTPUT \xc2\xb7 BASS", 0xff7fa2bd },
        { 585.001, true, "Bass", "NEAR THE 10 MIN LIMIT - STOPPING SOON", 0xffe0a040 },
        { 599.0, false, "", "NEAR THE 10 MIN LIMIT - STOPPING SOON", 0xffe0a040 },
        // Outside names are drawn, never interpreted, and stay on one line.
        { 1.0, true, "%s %n %d", "RECORDING FULL OUTPUT \xc2\xb7 %S %N %D", 0xff7fa2bd },
        { 1.0, true, "Lead\nVox\r\t2", "RECORDING FULL OUTPUT \xc2\xb7 LEAD VOX  2", 0xff7fa2bd },
        { 1.0, false, "\xe2\x99\xaa bass \xc2\xb7 2", "RECORDING WET ONLY \xc2\xb7 \xe2\x99\xaa BASS \xc2\xb7 2", 0xff7fa2bd },
    };
    for (const auto& c : cases)
    {
        // The box and font must not depend on the text: every case expects the same 184 by 12 box
        // at x 32, y 877, which is 34 below cancelBottom.
        const auto line = recordStatusLine (drawerRecordArea, cancelBottom, c.seconds, c.full, utf8 (c.track));
        EXPECT_EQ (line.text, utf8 (c.text)) << c.text;
        EXPECT_EQ (line.colour, juce::Colour (c.colour)) << c.text;
        EXPECT_EQ (line.box, box (32, 877, 184, 12));
        EXPECT_EQ (line.font, (TextFont { Typeface::sans, 9.0f, true, 0.1f }));
    }
}

TEST (CanvasTexts, OutsideTextStaysOnOneBoundedLine)
{
    // Line feed, carriage return, tab and DEL each become one space; the literal is split after
    // the hex escape so the following e is not read as part of it.
    EXPECT_EQ (oneLine ("a\nb\rc\td\x7f" "e"), "a b c d e");
    // The multibyte sequences between the letters are each replaced by one space as well, so the
    // rule is not limited to ASCII controls.
    EXPECT_EQ (oneLine (utf8 ("x\xe2\x80\xa8y\xe2\x80\xa9z\xc2\x85!")), "x y z !");
    // Other non-ASCII text, including a four-byte sequence, must pass through unchanged, so the
    // cleaning is not a plain ASCII filter.
    EXPECT_EQ (oneLine (utf8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb8")), utf8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb8"));
    EXPECT_EQ (oneLine ({}), juce::String());

    // 100000 two-byte characters: the result must be 256 characters, counted as characters rather
    // than bytes, and a prefix of the input, so the cut keeps each character whole and the text in
    // order.
    const auto huge = juce::String::repeatedString (utf8 ("\xc3\xa9"), 100000);
    const auto cut = oneLine (huge);
    EXPECT_EQ (cut.length(), 256);
    EXPECT_TRUE (huge.startsWith (cut));

    // An empty name leaves the bare title; any other name is appended after a separator,
    // upper-cased and cleaned by the same one-line rule.
    EXPECT_EQ (vaultRecordTitle (""), "EVIDENCE VAULT");
    EXPECT_EQ (vaultRecordTitle ("Bass"), utf8 ("EVIDENCE VAULT \xc2\xb7 BASS"));
    EXPECT_EQ (vaultRecordTitle ("drum\nbus"), utf8 ("EVIDENCE VAULT \xc2\xb7 DRUM BUS"));
    // The bound applies to the name alone: the title's length is the 15-character prefix, 2 for
    // the separator and its space, plus the 256-character cut.
    EXPECT_EQ (vaultRecordTitle (huge).length(), juce::String ("EVIDENCE VAULT ").length() + 2 + 256);
}

TEST (CanvasTexts, RecordModeLine)
{
    // The mode text is passed through unchanged; the box is 16 below cancelBottom (859) at x 32,
    // and the last flag only switches the colour to the warning colour the status line also uses.
    const auto fixed = recordModeLine (drawerRecordArea, cancelBottom, "NEXT TAKE: 2.40 s", false);
    EXPECT_EQ (fixed.text, "NEXT TAKE: 2.40 s");
    EXPECT_EQ (fixed.colour, juce::Colour (0xff7fb9df));
    EXPECT_EQ (fixed.box, box (32, 859, 184, 16));
    EXPECT_EQ (fixed.font, (TextFont { Typeface::georgia, 13.0f, true, 0.0f }));

    EXPECT_EQ (recordModeLine (drawerRecordArea, cancelBottom, "x", true).colour, juce::Colour (0xffe0a040));
}

TEST (CanvasTexts, VaultStatusColourAndPlace)
{
    // The warning rule is a case-sensitive substring match on upper-case words: a match inside a
    // longer word still counts, lower case does not, "NOT" needs its trailing space so NOTHING is
    // no warning, and an empty status is no warning.
    struct Case { const char* status; bool warning; };
    const Case cases[] = {
        { "EXPORT FAILED", true },
        { "RENDERFAILURE", true },      // inside a longer word too
        { "TAKE FILE MISSING", true },
        { "NOT A WAV", true },
        { "VAULT EMPTY", true },
        { "export failed", false },     // the words count in upper case only
        { "NOTHING TO PLAY", false },   // "NOT" without the space
        { "SAVED 3 TAKES", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (isWarningStatus (c.status), c.warning) << c.status;
        // The drawn colour follows isWarningStatus in every case, so the check and the line agree.
        const auto line = vaultStatusLine (c.status, { 420, 725, 748, 228 }, false);
        EXPECT_EQ (line.colour, juce::Colour (c.warning ? 0xffe0a040 : 0xff7fa2bd)) << c.status;
    }

    // Two lines of 12 below the buttons, inside the card (drawer: to y + 228;
    // full view: to 786).
    const auto drawer = vaultStatusLine ("SAVED", { 420, 725, 748, 228 }, false);
    // The card runs from y 725 to 953; the two 12-high lines take y 915 to 939, inside it, and the
    // box's right edge 1156 is 12 inside the card's right edge 1168.
    EXPECT_EQ (drawer.box, box (894, 915, 262, 24));
    EXPECT_EQ (drawer.justification, juce::Justification::topLeft);
    EXPECT_EQ (drawer.maxLines, 2);
    EXPECT_EQ (drawer.font, (TextFont { Typeface::sans, 9.5f, true, 0.1f }));
    // Full view: the box ends at y 772, below the buttons and inside the view's bottom at 786.
    EXPECT_EQ (vaultStatusLine ("SAVED", { 12, 264, 1156, 522 }, true).box, box (760, 748, 380, 24));
    // Below the zoomed drawer's buttons (y + 170 to y + 194).
    EXPECT_EQ (vaultStatusLine ("SAVED", { 420, 725, 748, 228 }, false, true).box, box (894, 925, 262, 24));

    // A long sentence is cut for drawing, but a failure at its end still counts.
    const auto longFailure = juce::String::repeatedString ("X", 1000) + " FAILED";
    // The text is cut to 256 characters for drawing, yet the colour is the warning one, so the
    // warning check must read the whole sentence, whose failure word lies past character 1000.
    const auto cut = vaultStatusLine (longFailure, { 420, 725, 748, 228 }, false);
    EXPECT_EQ (cut.text.length(), 256);
    EXPECT_EQ (cut.colour, juce::Colour (0xffe0a040));
}

// Every sentence the vault status line can show, at its longest (counts of
// four digits), shows whole in the drawer, the zoomed drawer and the full
// view, at every scale the window takes. Sentences that carry a name from
// outside (a case file's reason, a recovered file) may be cut.
TEST (CanvasTexts, EveryStatusSentenceShowsWholeAtEveryScale)
{
    // Editor texts already in capitals; counts use 9999, the four-digit longest the comment above
    // names.
    const juce::String editorTexts[] = {
        hostStallText(), "LOADING TAKE...", "RENAMED", "MOVED TO TRASH", "EXPORTED 1 FILE", "EXPORTED 9999 FILES",
        "EXPORT FOLDER SET", "RECORD A TAKE FIRST", "TAKE DISCARDED", "STOP RECORDING FIRST", "VAULT IS ALREADY EMPTY",
        "ARCHIVED 9999 TAKES", "MOVED TO TRASH: 9999",
    };
    // Vault sentences as stored in mixed case; they are upper-cased below to match how the status
    // line shows them.
    const char* vaultSentences[] = {
        "Audio is not running yet", "A take is already rolling", "Capture file could not be read",
        "Capture file is missing on disk", "Could not create the archive folder", "Could not finalize the take file",
        "Could not open the render file", "Could not open the take file", "Export folder is missing or not writable",
        "No capture selected", "Nothing captured", "Rename failed on disk", "Render write failed (disk full?)",
        "Some files could not be moved to the trash; they stay in the vault", "Some files could not be moved",
        "The edits could not be copied to the archive", "The trash is not available; the takes stay in the vault",
        "The vault is read-only; the takes stay in the vault", "Vault folder could not be created",
        "WAV writer could not be created", "Name cannot contain / or \\", "Name cannot contain ..",
        "Name cannot start with ~", "Name cannot start with a dot", "Name cannot contain .tmp",
        "Name cannot contain control characters", "Name is empty",
        "Name is too long: at most 215 bytes (fewer letters in most scripts)",
        "Take name is too long for its renders and copies; rename the take first",
        "Take saved, but the disk dropped 9999 blocks",
    };
    // Both lists are merged so each view and scale runs through one loop.
    std::vector<juce::String> sentences (std::begin (editorTexts), std::end (editorTexts));
    for (const auto* s : vaultSentences)
        sentences.push_back (juce::String (s).toUpperCase());

    struct View
    {
        const char* what;
        juce::Rectangle<int> browserArea;
        // fullView and zoomed choose which placement vaultStatusLine uses, the same three
        // placements whose boxes the previous test pins.
        bool fullView, zoomed;
    };
    const View views[] = {
        { "drawer", { 420, 725, 748, 228 }, false, false },
        { "zoomed drawer", { 420, 725, 748, 228 }, false, true },
        { "full view", { 12, 264, 1156, 522 }, true, false },
    };

    for (const auto& view : views)
        for (const auto& sentence : sentences)
            for (int step = 0; step <= 15; ++step)
            {
                // Steps 0 to 15 give sixteen scales from 0.5 to 2.0 in tenths.
                const float scale = 0.5f + 0.1f * (float) step;  // 0.5 .. 2
                const auto line = vaultStatusLine (sentence, view.browserArea, view.fullView, view.zoomed);
                // Each failure names the view, the scale and the sentence, so one sentence that
                // overflows can be found among the many checks.
                EXPECT_TRUE (showsWhole (line, scale)) << view.what << " at " << scale << ": " << sentence;
            }

    // The check itself: a sentence longer than two lines is cut.
    const auto tooLong = vaultStatusLine (juce::String::repeatedString ("EVIDENCE ", 12), views[0].browserArea, false);
    // Twelve repeats of a nine-character word make 108 characters, which must not fit two lines of
    // the 262-wide drawer box at scale 1; this proves showsWhole can report false.
    EXPECT_FALSE (showsWhole (tooLong, 1.0f));
}

TEST (CanvasTexts, SyncStatusLines)
{
    // The cases show the status font dropping from 15 to 13 once the text reaches 15 characters;
    // the warning flag alone switches the colour, and the detail line never changes style.
    struct Case { const char* status; const char* detail; bool warning; float height; juce::uint32 colour; };
    const Case cases[] = {
        { "1/4 @ 120 BPM", "500 ms", false, 15.0f, 0xffe6c979 },     // 13 characters
        { "1/16T @ 90 BPM", "", false, 15.0f, 0xffe6c979 },          // 14
        { "1/16T @ 120 BPM", "", false, 13.0f, 0xffe6c979 },         // 15
        { "2 Bars @ 120 BPM", "4.00 s", false, 13.0f, 0xffe6c979 },  // 16
        { "TEMPO UNAVAILABLE", "USING FREE: 1.20 s", true, 13.0f, 0xffe0a040 },
        { "4 Bars @ 60 BPM", "8.00 s MAX", true, 13.0f, 0xffe0a040 },
    };
    for (const auto& c : cases)
    {
        // With the card's corner at 12, 725 and y 895, the status box is expected 16 below that y
        // at x 24, and the detail 20 below the status box's top; neither moves with the text.
        const auto lines = syncStatusLines ({ c.status, c.detail, c.warning }, { 12, 725 }, 895);
        EXPECT_EQ (lines.status.text, c.status);
        EXPECT_EQ (lines.status.font, (TextFont { Typeface::georgia, c.height, true, 0.0f })) << c.status;
        EXPECT_EQ (lines.status.colour, juce::Colour (c.colour)) << c.status;
        EXPECT_EQ (lines.status.box, box (24, 911, 204, 18));
        EXPECT_EQ (lines.detail.text, c.detail);
        EXPECT_EQ (lines.detail.box, box (24, 931, 204, 12));
        EXPECT_EQ (lines.detail.colour, juce::Colour (0xffc8b789));
        EXPECT_EQ (lines.detail.font, (TextFont { Typeface::sans, 10.0f, true, 0.08f }));
    }
}

TEST (CanvasTexts, StakeoutLine)
{
    // With the first flag set, the second picks the beat-pump or shaper wording; with it clear,
    // the arm prompt shows (checked here with the second flag set).
    EXPECT_EQ (stakeoutLine ({ 12, 725 }, 895, true, true).text, "ON THE WIRE - BEAT PUMP");
    EXPECT_EQ (stakeoutLine ({ 12, 725 }, 895, true, false).text, "ON THE WIRE - SHAPER (SLIDERS: 50 = FLAT)");
    EXPECT_EQ (stakeoutLine ({ 12, 725 }, 895, false, true).text, "ON THE WIRE - PRESS ARM TO SHAPE");
    // The box is 260 wide at the same x and y as the sync status line, which is 204 wide.
    EXPECT_EQ (stakeoutLine ({ 12, 725 }, 895, false, false).box, box (24, 911, 260, 18));
}

TEST (CanvasTexts, SpeedHints)
{
    // Only pitch mode 0 reads the musical flag, switching between a dim invitation and a
    // confirmation colour; modes 1 and 2 give one text and colour whatever the flag.
    struct Case { int pitchMode; bool musical; const char* text; juce::uint32 colour; };
    const Case cases[] = {
        { 0, false, "SNAP SPEED TO MUSICAL INTERVALS", 0xff3d5a76 },
        { 0, true, "SPEED LANDS ON MUSICAL INTERVALS", 0xff7fb9df },
        { 1, false, "SLIDER SHIFTS PITCH - TIME LOCKED", 0xff7fb9df },
        { 1, true, "SLIDER SHIFTS PITCH - TIME LOCKED", 0xff7fb9df },
        { 2, false, "SLIDER SHIFTS TIME - PITCH LOCKED", 0xff7fb9df },
        { 2, true, "SLIDER SHIFTS TIME - PITCH LOCKED", 0xff7fb9df },
    };
    for (const auto& c : cases)
    {
        // The hint box is 12 in from the speed card's left and 24 below its top (466, 749), and 24
        // narrower than the card.
        const auto hint = speedHint (c.pitchMode, c.musical, { 454, 725, 224, 228 });
        EXPECT_EQ (hint.text, c.text);
        EXPECT_EQ (hint.colour, juce::Colour (c.colour)) << c.text;
        EXPECT_EQ (hint.box, box (466, 749, 200, 12));
    }

    // The cases map values below 1 to mode 0, values from 1 to below 2 to mode 1, and 2 and above
    // to mode 2; negatives give 0.
    struct ModeCase { float value; int mode; };
    const ModeCase modes[] = { { 0.0f, 0 }, { 0.99f, 0 }, { 1.0f, 1 }, { 1.9f, 1 }, { 2.0f, 2 },
                               { 7.0f, 2 }, { -1.5f, 0 } };
    for (const auto& m : modes)
        EXPECT_EQ (pitchModeOf (m.value), m.mode) << m.value;
}

TEST (CanvasTexts, RatioLines)
{
    // Ratios below 1 get three decimals and the rest two (0.500x against 2.00x); 1.0281138 rounds
    // to 1.03 and 0.97265494 to 0.973, and the mode picks the SPEED, PITCH or TIME word.
    struct Case { float ratio; int pitchMode; const char* text; };
    const Case cases[] = {
        { 0.5f, 0, "0.500x SPEED" },
        { 2.0f, 0, "2.00x SPEED" },
        { 1.0f, 0, "1.00x SPEED" },
        { 0.25f, 1, "0.250x PITCH" },
        { 4.0f, 2, "4.00x TIME" },
        { 1.0281138f, 0, "1.03x SPEED" },
        { 0.97265494f, 2, "0.973x TIME" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ratioText (c.ratio, c.pitchMode), juce::String (c.text)) << c.text;

    // A slider value of 75 is expected to read as +1 Oct with ratio 2.00 in pitch mode 1; the
    // interval box starts 8 below the given y 885 and the ratio box 1 below the interval's bottom.
    const auto readout = drawerSpeedReadout (speedToSemitones (75.0f), 1, { 454, 725, 224, 228 }, 885);
    EXPECT_EQ (readout.interval.text, "+1 Oct");
    EXPECT_EQ (readout.interval.box, box (466, 893, 200, 19));
    EXPECT_EQ (readout.interval.font, (TextFont { Typeface::georgia, 16.0f, true, 0.0f }));
    EXPECT_EQ (readout.ratio.text, "2.00x PITCH");
    EXPECT_EQ (readout.ratio.box, box (466, 913, 200, 13));
    EXPECT_EQ (readout.ratio.colour, juce::Colour (0xff7fb9df));
}

TEST (CanvasTexts, MeterScaleBoxes)
{
    // Expected left x of each label, about 2.2 pixels per dB between marks: 146 pixels span -66 to
    // 0.
    const int xs[] = { 842, 881, 908, 934, 948, 961, 974, 988 };
    const char* labels[] = { "-66", "-48", "-36", "-24", "-18", "-12", "-6", "0" };
    const auto texts = meterScaleTexts();
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ (texts[i].box, box ((float) xs[i], 12, 20, 10)) << i;
        EXPECT_EQ (texts[i].text, labels[i]);
        EXPECT_EQ (texts[i].font, (TextFont { Typeface::sans, 7.5f, false, 0.0f }));
        // The colour is the dim hint colour brightened by 0.15 through the same JUCE call, so the
        // expected value rounds the same way.
        EXPECT_EQ (texts[i].colour, juce::Colour (0xff3d5a76).brighter (0.15f));
    }
}

TEST (CanvasTexts, SpeedReadoutBox)
{
    // Over the picture the box lies between the speed slider's caption and
    // its top (y 140 to 165, the slider from 166); in a pitch mode the
    // interval takes all but its bottom 10, the mode all but its top 15.
    struct Case { bool art; int pitchMode; juce::Rectangle<float> box; const char* mode; float intervalCut, modeCut; };
    // Slider rectangles for the picture layout and the fallback layout; the readout box is placed
    // from the slider's position alone.
    const juce::Rectangle<int> artSlider { 202, 166, 98, 270 };
    const juce::Rectangle<int> fallbackSlider { 136, 188, 96, 340 };
    // The readout is 112 wide and centred on the slider (centre 251 over the picture, 184 in the
    // fallback); over the picture it fills y 140 to 165 in every mode, while the fallback box
    // grows from 24 to 34 high when a pitch mode adds its label.
    const Case cases[] = {
        { true, 0, box (195, 140, 112, 25), "", 0, 0 },
        { true, 1, box (195, 140, 112, 25), "PITCH ONLY", 10, 15 },
        { true, 2, box (195, 140, 112, 25), "SPEED ONLY", 10, 15 },
        { false, 0, box (128, 152, 112, 24), "", 0, 0 },
        { false, 1, box (128, 150, 112, 34), "PITCH ONLY", 13, 20 },
        { false, 2, box (128, 150, 112, 34), "SPEED ONLY", 13, 20 },
    };
    for (const auto& c : cases)
    {
        // A slider value of 51 is expected to read as unison plus 48 cents in every case.
        const auto r = speedReadoutBox (c.art ? artSlider : fallbackSlider, c.art, c.pitchMode,
                                        speedToSemitones (51.0f));
        EXPECT_EQ (r.box, c.box) << c.art << c.pitchMode;
        EXPECT_EQ (r.interval.text, "Unison +48c");
        EXPECT_EQ (r.interval.box, c.box.withTrimmedBottom (c.intervalCut));
        EXPECT_EQ (r.mode.text, c.mode);
        if (c.pitchMode >= 1)
        {
            EXPECT_EQ (r.mode.box, c.box.withTrimmedTop (c.modeCut));
        }
        // The box lies wholly above the slider, whose plate starts at its top.
        EXPECT_LE (r.box.expanded (0.6f).getBottom(), (float) (c.art ? artSlider : fallbackSlider).getY());
    }

    // The readout shows over the picture in any mode, and elsewhere only in pitch modes 1 and 2.
    EXPECT_FALSE (showsSpeedReadout (false, 0));
    EXPECT_TRUE (showsSpeedReadout (true, 0));
    EXPECT_TRUE (showsSpeedReadout (false, 1));
    EXPECT_TRUE (showsSpeedReadout (false, 2));
}

TEST (CanvasTexts, CaptureQueueAndTempoLines)
{
    const juce::Rectangle<int> lamp { 354, 797, 13, 13 };
    // The label is 60 wide, near the 13-pixel lamp's centre (360 against 360.5) and 5 below its
    // bottom at 810; the flag switches between the clock's colour at 0.9 alpha and the dim colour.
    const auto pending = captureQueueLabel (lamp, true);
    EXPECT_EQ (pending.text, "QUEUED");
    EXPECT_EQ (pending.box, box (330, 815, 60, 11));
    EXPECT_EQ (pending.colour, juce::Colour (0xffff4633).withAlpha (0.9f));
    EXPECT_EQ (captureQueueLabel (lamp, false).colour, juce::Colour (0xff3d5a76));

    // The line starts 118 right of the card's x and 8 below the given y 875.
    const auto tempo = noHostTempoLine ({ 12, 725 }, 875);
    EXPECT_EQ (tempo.text, "NO HOST TEMPO - USING FREE");
    EXPECT_EQ (tempo.box, box (130, 883, 210, 12));
    EXPECT_EQ (tempo.colour, juce::Colour (0xffe0a040));
}
