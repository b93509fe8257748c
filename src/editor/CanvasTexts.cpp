/*
 * Builds the CanvasText records (text, design box, colour, font spec, justification and sometimes
 * a line count) for the canvas's record clock and status, vault status, sync and Stakeout lines,
 * speed hints and readouts, capture label and meter scale. Every position is worked out from the
 * areas and bounds the caller passes, so the texts follow the current layout. Text from outside,
 * such as the host track name or the vault status, goes through oneLine, which caps its length and
 * turns line-breaking characters into spaces. The functions keep no state.
 */
#include "CanvasTexts.h"

#include <cmath>

namespace vlmn
{
namespace
{
// No box on the canvas shows more than about a hundred characters; beyond
// this the text would only cost layout time.
constexpr int maxOutsideTextLength = 256;

// C0 controls below space (tab, newline and carriage return among them), DEL and the C1 controls
// up to 0x9f, plus the Unicode line and paragraph separators.
bool breaksTheLine (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

// Pads to at least two digits: 5 gives "05", while 123 stays "123".
juce::String twoDigits (juce::int64 n)
{
    return juce::String (n).paddedLeft ('0', 2);
}
} // namespace

// Keeps at most maxOutsideTextLength characters and turns each line-breaking one into a space:
// "A\nB" gives "A B". Empty input gives an empty string.
juce::String oneLine (const juce::String& untrusted)
{
    juce::String line;
    // Four bytes is the most one UTF-8 character takes, so the reserve covers the longest result.
    line.preallocateBytes ((size_t) std::min (untrusted.getNumBytesAsUTF8(), (size_t) maxOutsideTextLength * 4));

    int count = 0;
    for (auto p = untrusted.getCharPointer(); ! p.isEmpty() && count < maxOutsideTextLength; ++count)
    {
        const auto c = p.getAndAdvance();
        line += breaksTheLine (c) ? (juce::juce_wchar) ' ' : c;
    }
    return line;
}

juce::String middleDotSeparator()
{
    // juce::String (const char*) takes only ASCII: the dot comes from UTF-8.
    return juce::String::fromUTF8 (" \xc2\xb7 ");
}

juce::String vaultRecordTitle (const juce::String& hostTrackName)
{
    // A name made only of line-breaking characters becomes spaces, which is not empty and so takes
    // the separator.
    const auto track = oneLine (hostTrackName.toUpperCase());
    if (track.isEmpty())
        return "EVIDENCE VAULT";
    return "EVIDENCE VAULT" + middleDotSeparator() + track;
}

double secondsRecorded (juce::int64 samplesWritten, double sampleRate) noexcept
{
    // A zero, negative or NaN rate gives 0 rather than a division.
    if (! (sampleRate > 0.0))
        return 0.0;
    return (double) samplesWritten / sampleRate;
}

// Minutes are not wrapped into hours: 125.456 s gives n 125 and hundredths 45, so "REC 02:05.45";
// 3600 s gives "REC 60:00.00".
juce::String recordClockText (double seconds)
{
    // A day of recording is far beyond any take; the clamp only keeps the
    // conversions below in range.
    const double s = seconds > 0.0 ? std::min (seconds, 86400.0) : 0.0;
    const auto n = (juce::int64) s;
    const auto hundredths = (juce::int64) (100.0 * s) % 100;
    return "REC " + twoDigits (n / 60) + ":" + twoDigits (n % 60) + "." + twoDigits (hundredths);
}

CanvasText recordClock (juce::Rectangle<int> recordArea, int cancelBottom, double seconds)
{
    return { recordClockText (seconds), designBox (recordArea.getX() + 50, cancelBottom + 10, 150, 20),
             canvasColours::recordRed, georgiaSpec (15.0f), juce::Justification::centredLeft };
}

CanvasText recordStatusLine (juce::Rectangle<int> recordArea, int cancelBottom, double seconds,
                             bool fullOutput, const juce::String& hostTrackName)
{
    CanvasText line { {}, designBox (recordArea.getX() + 20, cancelBottom + 34, 184, 12),
                      canvasColours::steel, sansSpec (9.0f, 0.1f), juce::Justification::centred };

    // Past the warning time, the amber warning replaces the usual text entirely.
    if (seconds > takeLimitWarningSeconds)
    {
        line.text = "NEAR THE 10 MIN LIMIT - STOPPING SOON";
        line.colour = canvasColours::amber;
        return line;
    }

    const auto track = oneLine (hostTrackName.toUpperCase());
    line.text = juce::String ("RECORDING ") + (fullOutput ? "FULL OUTPUT" : "WET ONLY");
    // Without a track name the line ends in " - TWEAK AWAY"; with one it ends in the separator and
    // the name.
    line.text += track.isEmpty() ? juce::String (" - TWEAK AWAY") : middleDotSeparator() + track;
    return line;
}

CanvasText recordModeLine (juce::Rectangle<int> recordArea, int cancelBottom,
                           const juce::String& modeText, bool usingFallbackTempo)
{
    return { modeText, designBox (recordArea.getX() + 20, cancelBottom + 16, 184, 16),
             usingFallbackTempo ? canvasColours::amber : canvasColours::ice, georgiaSpec (13.0f),
             juce::Justification::centred };
}

bool isWarningStatus (const juce::String& status)
{
    // Case-sensitive substring tests; the space after "NOT" keeps a word such as "NOTHING" from
    // matching.
    for (const char* word : { "FAIL", "MISSING", "NOT ", "EMPTY" })
        if (status.contains (word))
            return true;
    return false;
}

CanvasText vaultStatusLine (const juce::String& status, juce::Rectangle<int> browserArea, bool fullView, bool zoomed)
{
    const auto bx = browserArea.getX();
    const auto by = browserArea.getY();
    // Two lines of 12 units: the room below the buttons down to the card's
    // bottom edge.
    return { oneLine (status),
             fullView ? designBox (bx + 748, by + 484, 380, 24)
                      : designBox (bx + 474, by + (zoomed ? 200 : 190), 262, 24),
             isWarningStatus (status) ? canvasColours::amber : canvasColours::steel,
             sansSpec (9.5f, 0.1f), juce::Justification::topLeft, 2 };
}

int pitchModeOf (float parameterValue) noexcept
{
    // Below 1, and NaN, give 0; values from 1 up to 2 give 1, so 1.5 gives 1; 2 and above give 2.
    if (! (parameterValue >= 1.0f))
        return 0;
    return parameterValue >= 2.0f ? 2 : 1;
}

SyncStatusLines syncStatusLines (const SyncStatus& sync, juce::Point<int> captureOrigin, int knobBottom)
{
    const auto ax = captureOrigin.x;
    SyncStatusLines lines;
    // A status longer than 14 characters is set at 13 instead of 15 to fit the 204-unit box.
    lines.status = { sync.status, designBox (ax + 12, knobBottom + 16, 204, 18),
                     sync.warning ? canvasColours::amber : canvasColours::engineGold,
                     georgiaSpec (sync.status.length() <= 14 ? 15.0f : 13.0f), juce::Justification::centred };
    lines.detail = { sync.detail, designBox (ax + 12, knobBottom + 36, 204, 12), canvasColours::drawerGold,
                     sansSpec (10.0f, 0.08f), juce::Justification::centred };
    return lines;
}

CanvasText stakeoutLine (juce::Point<int> captureOrigin, int knobBottom, bool armOn, bool beatTrigger)
{
    // The text depends on whether ARM is on and, if it is, on the BEAT trigger.
    juce::String text = "ON THE WIRE - PRESS ARM TO SHAPE";
    if (armOn)
        text = beatTrigger ? "ON THE WIRE - BEAT PUMP" : "ON THE WIRE - SHAPER (SLIDERS: 50 = FLAT)";

    return { text, designBox (captureOrigin.x + 12, knobBottom + 16, 260, 18), canvasColours::engineGold,
             georgiaSpec (13.0f), juce::Justification::centredLeft };
}

CanvasText speedHint (int pitchMode, bool musical, juce::Rectangle<int> speedSection)
{
    juce::String text = musical ? "SPEED LANDS ON MUSICAL INTERVALS" : "SNAP SPEED TO MUSICAL INTERVALS";
    // A pitch mode's text replaces the musical one; the colour is brighter whenever the speed
    // readout shows.
    if (pitchMode == 1)
        text = "SLIDER SHIFTS PITCH - TIME LOCKED";
    else if (pitchMode == 2)
        text = "SLIDER SHIFTS TIME - PITCH LOCKED";

    return { text,
             designBox (speedSection.getX() + 12, speedSection.getY() + 24, speedSection.getWidth() - 24, 12),
             showsSpeedReadout (musical, pitchMode) ? canvasColours::ice : canvasColours::dim,
             sansSpec (9.0f, 0.1f), juce::Justification::centred };
}

juce::String ratioText (float ratio, int pitchMode)
{
    const char* what = pitchMode == 1 ? "x PITCH" : (pitchMode == 2 ? "x TIME" : "x SPEED");
    // Ratios below 1 ask fixedDecimals for 3 places, the others for 2.
    return fixedDecimals (ratio, ratio < 1.0f ? 3 : 2) + what;
}

DrawerSpeedReadout drawerSpeedReadout (const SemitoneReading& reading, int pitchMode,
                                       juce::Rectangle<int> speedSection, int pitchModeBoxBottom)
{
    const auto x = speedSection.getX() + 12;
    const auto w = speedSection.getWidth() - 24;
    // Interval and ratio are stacked 8 and 28 units below the pitch-mode box, across the section
    // less 12 units each side.
    return { { intervalText (reading), designBox (x, pitchModeBoxBottom + 8, w, 19), canvasColours::frost,
               georgiaSpec (16.0f), juce::Justification::centred },
             { ratioText (reading.ratio, pitchMode), designBox (x, pitchModeBoxBottom + 28, w, 13),
               canvasColours::ice, sansSpec (10.5f), juce::Justification::centred } };
}

CanvasText captureQueueLabel (juce::Rectangle<int> lamp, bool pending)
{
    // Always drawn; red while a trigger is pending, dim otherwise.
    return { "QUEUED", designBox (lamp.getX() - 24, lamp.getBottom() + 5, 60, 11),
             pending ? canvasColours::recordRed.withAlpha (0.9f) : canvasColours::dim,
             sansSpec (9.0f, 0.12f), juce::Justification::centred };
}

CanvasText noHostTempoLine (juce::Point<int> captureOrigin, int syncDivBoxBottom)
{
    return { "NO HOST TEMPO - USING FREE", designBox (captureOrigin.x + 118, syncDivBoxBottom + 8, 210, 12),
             canvasColours::amber, sansSpec (9.5f, 0.1f), juce::Justification::centredLeft };
}

std::array<CanvasText, 8> meterScaleTexts()
{
    std::array<CanvasText, 8> texts;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const int d = meterScaleDecibels[i];
        // The value is truncated toward zero: -66 dB gives x 842, -33 gives 915, 0 gives 988.
        const int x = 842 + (int) (((double) d / 66.0 + 1.0) * 146.0);
        texts[i] = { juce::String (d), designBox (x, 12, 20, 10), canvasColours::dim.brighter (0.15f),
                     sansSpec (7.5f, 0.0f, false), juce::Justification::centred };
    }
    return texts;
}

bool showsSpeedReadout (bool musical, int pitchMode) noexcept
{
    // The readout shows in musical mode or in either pitch mode.
    return musical || pitchMode >= 1;
}

SpeedReadoutBox speedReadoutBox (juce::Rectangle<int> speedSlider, bool art, int pitchMode,
                                 const SemitoneReading& reading)
{
    const bool pitch = pitchMode >= 1;
    // Centres the 112-unit box on the slider: a slider at x 100, 80 wide, gives x 84.
    const int x = speedSlider.getX() + speedSlider.getWidth() / 2 - 56;
    // Over the picture the box takes the place of the speed slider's
    // pictogram, between its caption and the slider's top, 25 high in every
    // mode: the slider's plate starts at its top and would hide a box reaching
    // lower, and the picture's clock would show round a box sitting higher.
    const auto box = art ? designBox (x, speedSlider.getY() - 26, 112, 25)
                         : designBox (x, speedSlider.getY() - (pitch ? 38 : 36), 112, pitch ? 34 : 24);
    // In a pitch mode the interval takes the box less its bottom, the mode
    // the box less its top.
    const float intervalCut = art ? 10.0f : 13.0f, modeCut = art ? 15.0f : 20.0f;

    SpeedReadoutBox readout;
    readout.box = box;
    readout.interval = { intervalText (reading), pitch ? box.withTrimmedBottom (intervalCut) : box,
                         canvasColours::paper, sansSpec (12.5f, 0.04f), juce::Justification::centred };
    // Outside a pitch mode, mode keeps its default value.
    if (pitch)
        readout.mode = { pitchMode == 1 ? "PITCH ONLY" : "SPEED ONLY", box.withTrimmedTop (modeCut),
                         canvasColours::ice, sansSpec (7.5f, 0.16f), juce::Justification::centred };
    return readout;
}

} // namespace vlmn
