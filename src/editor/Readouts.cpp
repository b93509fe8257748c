/*
 * Turns raw control values into the editor's readout texts. speedToSemitones reads the speed
 * control as semitones, and intervalText names them. nearestInt and decimalUnitsText round halves
 * away from zero and limit their input, so no float-to-integer conversion goes out of range;
 * fixedDecimals and sampleTimeText build on them. syncStatusFor and recordModeText choose between
 * free time, sync division and take-length lines from their settings.
 */
#include "Readouts.h"

#include "engine/DspHelpers.h"
#include "engine/MusicalTime.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vlmn
{
namespace
{
// Indexed by semitones within one octave, 0..12.
const std::array<const char*, 13> intervalNames { "Unison", "m2", "M2", "m3", "M3", "4th", "Tri",
                                                  "5th", "m6", "M6", "m7", "M7", "1 Oct" };

juce::String fromStringView (std::string_view s)
{
    // Built from a pointer and a byte count, since a string_view need not end in a null.
    return juce::String (juce::CharPointer_UTF8 (s.data()), s.size());
}
} // namespace

SemitoneReading speedToSemitones (float speed) noexcept
{
    SemitoneReading r;
    // Speed 75 gives 12 semitones and ratio 2; speed 62.5 gives 6 semitones.
    r.semitones = ((speed - 50.0f) * 12.0f) / 25.0f;
    r.ratio = std::pow (2.0f, r.semitones / 12.0f);

    const float whole = roundHalfAway (r.semitones);
    // The value is limited to -24..24 before the int conversion. whole == whole is false only for
    // NaN, which reads as 0. Cents stay relative to the limited value: speed 110 gives 28.8
    // semitones, whole 24 and cents 480.
    r.wholeSemitones = whole >= 24.0f ? 24 : (whole <= -24.0f ? -24 : (whole == whole ? (int) whole : 0));
    r.cents = (r.semitones - (float) r.wholeSemitones) * 100.0f;
    return r;
}

juce::String intervalText (const SemitoneReading& reading)
{
    const int w = reading.wholeSemitones;
    const int a = std::abs (w);
    const juce::String s = w < 0 ? "-" : "+";

    juce::String name;
    if (w == 0)
        name = intervalNames[0];
    else if (a >= 24)
        name = s + "2 Oct";
    else if (a == 12)
        name = s + "1 Oct";
    else if (a > 12)
        name = s + "1 Oct" + s + intervalNames[(size_t) (a - 12)];
    else
        name = s + intervalNames[(size_t) a];

    // Cents are rounded to whole numbers. Speed 63.125 gives 6.3 semitones, so whole 6 and 30
    // cents, and the text reads "+Tri +30c".
    const int k = nearestInt (reading.cents);
    if (k == 0)
        return name;

    return name + (k > 0 ? " +" : " -") + juce::String (std::abs (k)) + "c";
}

int nearestInt (double x) noexcept
{
    // The comparison fails only for NaN. The clamp keeps the int cast in range.
    if (! (x == x))
        return 0;
    return (int) std::round (std::clamp (x, -1.0e9, 1.0e9));
}

namespace
{
// A number given in units of its last decimal place, rounded to whole units
// halves away from zero and written with that many decimals. The unit count
// is held far below the int64 range, so huge values stop there.
juce::String decimalUnitsText (double units, int places)
{
    places = std::clamp (places, 0, 6);
    // The magnitude is held to 10^15 units, and NaN gives a count of 0.
    const double rounded = std::round (std::clamp (std::abs (units), 0.0, 1.0e15));
    const auto count = rounded == rounded ? (juce::int64) rounded : (juce::int64) 0;

    juce::int64 scale = 1;
    for (int i = 0; i < places; ++i)
        scale *= 10;

    // The minus sign appears only when the rounded count is non-zero, so -0.004 at two places
    // shows "0.00", not "-0.00".
    juce::String text = (units < 0.0 && count != 0) ? "-" : "";
    // Units 112.5 at two places round to a count of 113; with scale 100 that gives "1" and "13". A
    // fraction of 5 is padded to "05".
    text << juce::String (count / scale);
    if (places > 0)
        text << "." << juce::String (count % scale).paddedLeft ('0', places);
    return text;
}
} // namespace

juce::String fixedDecimals (double value, int places)
{
    // Scales by 10^places using the same 0..6 clamp as decimalUnitsText, so the scale and the
    // number of digits always match.
    return decimalUnitsText (value * std::pow (10.0, std::clamp (places, 0, 6)), places);
}

juce::String sampleTimeText (double milliseconds)
{
    // A NaN fails this test and reaches decimalUnitsText, which writes it as "0.00 s".
    if (milliseconds < 1000.0)
        return juce::String (nearestInt (milliseconds)) + " ms";

    // Hundredths of a second straight from the milliseconds: one rounding,
    // so 1005 ms reads 1.01 s.
    return decimalUnitsText (milliseconds / 10.0, 2) + " s";
}

SyncStatus syncStatusFor (const SyncSettings& settings)
{
    SyncStatus result;

    // The negated comparison makes a NaN mode count as free time.
    if (! (settings.sampleMode > 0.5f))
    {
        result.status = sampleTimeText (settings.sampleTimeMs);
        return result;
    }

    if (! settings.tempoKnown)
    {
        result.status = "TEMPO UNAVAILABLE";
        result.detail = "USING FREE: " + sampleTimeText (settings.sampleTimeMs);
        result.warning = true;
        return result;
    }

    // The division value is truncated, then limited to the table, so any index into syncDivisions
    // is valid.
    const int division = std::clamp (nearestInt (std::trunc (settings.syncDivision)), 0, numSyncDivisions - 1);
    const double e = syncDivisionSeconds (division, settings.bpm, settings.beatsPerBar);
    // When the clamp changes the length, the detail gets " MAX" and the warning is set.
    const double f = std::clamp (e, syncLoopMinSeconds, syncLoopMaxSeconds);
    const bool limited = f != e;

    result.status = fromStringView (syncDivisions[(size_t) division].name)
                    + " @ " + juce::String (nearestInt (settings.bpm)) + " BPM";
    result.detail = sampleTimeText (f * 1000.0) + (limited ? " MAX" : "");
    result.warning = limited;
    return result;
}

juce::String recordModeText (float recMode, bool usingFallbackTempo,
                             double takeLengthSamples, double sampleRate)
{
    // Truncation makes any mode below 1 count as index 0, the manual mode.
    if (nearestInt (std::trunc (recMode)) == 0)
        return "UNTIL STOP - MAX 10 MIN";

    if (usingFallbackTempo)
        return "TEMPO UNAVAILABLE - USING 120 BPM";

    // The rate is held to at least 1, so a rate of 0 cannot divide by zero. 96000 samples at 48000
    // Hz gives "NEXT TAKE: 2.00 s".
    const double seconds = takeLengthSamples / std::max (sampleRate, 1.0);
    return "NEXT TAKE: " + sampleTimeText (seconds * 1000.0);
}

} // namespace vlmn
