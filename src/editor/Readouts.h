#pragma once

// The editor's readouts as pure functions of plain values: the speed as an
// interval, the sample time, the sync status and the next take's length. No
// editor or processor here, so the canvas painting, the refresh timer and the
// tests all call the same code.

#include <juce_core/juce_core.h>

namespace vlmn
{

// The speed control (0..100, 50 = normal, 25 units per octave) read as pitch.
struct SemitoneReading
{
    float semitones = 0.0f;   // (speed - 50) * 12 / 25, not clamped
    int wholeSemitones = 0;   // nearest whole semitone, held to -24..24
    float cents = 0.0f;       // (semitones - wholeSemitones) * 100
    float ratio = 1.0f;       // playback-rate ratio 2^(semitones / 12)
};

SemitoneReading speedToSemitones (float speed) noexcept;

// "Unison", "+m3", "-1 Oct-Tri", "+2 Oct +480c": the interval name and,
// when the cents do not round to 0, the cents with their sign.
juce::String intervalText (const SemitoneReading& reading);

// "850 ms" below a second (a value that rounds up to 1000 stays in ms),
// "1.25 s" from a second on.
juce::String sampleTimeText (double milliseconds);

// Nearest integer, halves away from zero, for values the readouts show; a
// value that is not a number gives 0 and a huge one stops at +-10^9, so no
// conversion is ever out of range.
int nearestInt (double x) noexcept;

// A fixed number of decimals, the last one rounded halves away from zero
// ("0.500", "2.00", "1.13" for 1.125).
juce::String fixedDecimals (double value, int places);

// The loop-length readout of the advanced drawer.
struct SyncStatus
{
    juce::String status;
    juce::String detail;   // may be empty
    bool warning = false;
};

// What the sync readout depends on: the parameters in their own units (a
// choice as its index) and the host tempo the audio thread last published.
struct SyncSettings
{
    float sampleMode = 0.0f;      // "adv_sample_mode": above 0.5 = sync
    float sampleTimeMs = 850.0f;  // "adv_sample_time"
    float syncDivision = 8.0f;    // "adv_sync_div"
    bool tempoKnown = false;
    float bpm = 120.0f;
    float beatsPerBar = 4.0f;     // quarter notes per bar
};

SyncStatus syncStatusFor (const SyncSettings& settings);

// The vault's record-mode line: "UNTIL STOP - MAX 10 MIN" for manual takes,
// the fallback-tempo warning, or "NEXT TAKE: 2.00 s".
juce::String recordModeText (float recMode, bool usingFallbackTempo,
                             double takeLengthSamples, double sampleRate);

} // namespace vlmn
