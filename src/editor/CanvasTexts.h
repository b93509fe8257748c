#pragma once

// The texts the canvas paints behind the controls, each chosen by a pure
// function of plain values: its string, box, colour, font and justification.
// The canvas painting draws what these return; the tests read them without
// looking at glyph pixels.

#include "Readouts.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vlmn
{

enum class Typeface
{
    sans,     // the default sans-serif face
    georgia,  // "Georgia" bold, or its substitute
};

struct TextFont
{
    Typeface face = Typeface::sans;
    float height = 12.0f;
    bool bold = true;
    float kerning = 0.0f;  // extra kerning factor

    bool operator== (const TextFont&) const = default;
};

inline TextFont sansSpec (float height, float kerning = 0.0f, bool bold = true) noexcept
{
    return { Typeface::sans, height, bold, kerning };
}

inline TextFont georgiaSpec (float height, float kerning = 0.0f) noexcept
{
    return { Typeface::georgia, height, true, kerning };
}

// A box in design units.
inline juce::Rectangle<float> designBox (int x, int y, int w, int h) noexcept
{
    return juce::Rectangle<int> (x, y, w, h).toFloat();
}

// Text in a box, on one line (or, when the box is tall enough, up to
// `maxLines`, broken between words), drawn with an ellipsis when it does not
// fit.
struct CanvasText
{
    juce::String text;
    juce::Rectangle<float> box;
    juce::Colour colour;
    TextFont font;
    juce::Justification justification = juce::Justification::centred;
    int maxLines = 1;
};

namespace canvasColours
{
inline const juce::Colour amber { 0xffe0a040 };      // warnings
inline const juce::Colour ice { 0xff7fb9df };        // live values
inline const juce::Colour steel { 0xff7fa2bd };      // quiet status
inline const juce::Colour dim { 0xff3d5a76 };        // hints at rest
inline const juce::Colour frost { 0xffc9e4f8 };
inline const juce::Colour paper { 0xffeaf4fc };
inline const juce::Colour recordRed { 0xffff4633 };
inline const juce::Colour drawerGold { 0xffc8b789 };
inline const juce::Colour engineGold { 0xffe6c979 };
} // namespace canvasColours

// Outside text (the host's track name, vault sentences, take names) made safe
// to draw on one line: control characters and line or paragraph breaks become
// spaces, and the text is cut to a length no box can show in full (the
// ellipsis of the drawing marks the cut). Never used as a format string.
juce::String oneLine (const juce::String& untrusted);

// " · " between two parts of a line (U+00B7 from its UTF-8 bytes).
juce::String middleDotSeparator();

// --- Vault ---------------------------------------------------------------

// "EVIDENCE VAULT", or "EVIDENCE VAULT · " and the track name in upper case.
juce::String vaultRecordTitle (const juce::String& hostTrackName);

// Seconds a take has recorded; 0 when the rate is not a positive number.
double secondsRecorded (juce::int64 samplesWritten, double sampleRate) noexcept;

// "REC 01:01.25" for 61.257 s.
juce::String recordClockText (double seconds);

// A take longer than this is about to reach the 10-minute limit.
inline constexpr double takeLimitWarningSeconds = 585.0;

// The record display while recording: the clock and the status line below it.
// recordArea is the vault's record area, cancelBottom the bottom of
// "CANCEL TAKE".
CanvasText recordClock (juce::Rectangle<int> recordArea, int cancelBottom, double seconds);
CanvasText recordStatusLine (juce::Rectangle<int> recordArea, int cancelBottom, double seconds,
                             bool fullOutput, const juce::String& hostTrackName);

// The record display while not recording: the record-mode text.
CanvasText recordModeLine (juce::Rectangle<int> recordArea, int cancelBottom,
                           const juce::String& modeText, bool usingFallbackTempo);

// A vault status that reports a failure or something missing (the words are
// upper case, as the status is).
bool isWarningStatus (const juce::String& status);
// In the zoomed drawer the line sits below the row of buttons under the wave.
// A sentence too long for one line goes on to a second below it.
CanvasText vaultStatusLine (const juce::String& status, juce::Rectangle<int> browserArea, bool fullView,
                            bool zoomed = false);

// --- Advanced drawer -----------------------------------------------------

// "adv_pitch_mode" as 0 (speed and pitch), 1 (pitch only) or 2 (speed only).
int pitchModeOf (float parameterValue) noexcept;

// The sync readout under the sample-time knob: the status and, when it is not
// empty, the detail. captureOrigin is the origin of the capture section.
struct SyncStatusLines
{
    CanvasText status;
    CanvasText detail;  // empty text: not drawn
};

SyncStatusLines syncStatusLines (const SyncStatus& sync, juce::Point<int> captureOrigin, int knobBottom);

// The Stakeout engine's line in place of the sync readout.
CanvasText stakeoutLine (juce::Point<int> captureOrigin, int knobBottom, bool armOn, bool beatTrigger);

// The hint at the top of the speed section.
CanvasText speedHint (int pitchMode, bool musical, juce::Rectangle<int> speedSection);

// "0.500x SPEED", "2.00x PITCH", "1.00x TIME".
juce::String ratioText (float ratio, int pitchMode);

// The interval and ratio under the pitch-behaviour box.
struct DrawerSpeedReadout
{
    CanvasText interval;
    CanvasText ratio;
};

DrawerSpeedReadout drawerSpeedReadout (const SemitoneReading& reading, int pitchMode,
                                       juce::Rectangle<int> speedSection, int pitchModeBoxBottom);

// "QUEUED" under the capture-queue lamp.
CanvasText captureQueueLabel (juce::Rectangle<int> lamp, bool pending);

// Shown while "SYNC" is selected and the host gives no tempo.
CanvasText noHostTempoLine (juce::Point<int> captureOrigin, int syncDivBoxBottom);

// --- Main area -----------------------------------------------------------

// The meter scale of the drawn header: -66, -48, -36, -24, -18, -12, -6, 0 dB.
inline constexpr std::array<int, 8> meterScaleDecibels { -66, -48, -36, -24, -18, -12, -6, 0 };
std::array<CanvasText, 8> meterScaleTexts();

// The readout box over the speed slider, shown with musical speed or a pitch
// mode: the box, the interval and, in a pitch mode, what the slider moves.
struct SpeedReadoutBox
{
    juce::Rectangle<float> box;
    CanvasText interval;
    CanvasText mode;  // empty text: not drawn
};

bool showsSpeedReadout (bool musical, int pitchMode) noexcept;
SpeedReadoutBox speedReadoutBox (juce::Rectangle<int> speedSlider, bool art, int pitchMode,
                                 const SemitoneReading& reading);

} // namespace vlmn
