/*
 * Formats control values as text and parses typed text back, on the readouts' rounding helpers, so
 * text boxes and readouts agree. The speed ratio pair maps 0..100 exponentially onto 0.25x..4x and
 * back. Time and division texts reuse sampleTimeText and the sync division table. finiteTypedValue
 * wraps any parser, so non-finite input keeps the current value.
 */
#include "ValueTexts.h"

#include "Readouts.h"

#include "../engine/MusicalTime.h"
#include "../processor/Parameters.h"

#include <cmath>

namespace vlmn
{

juce::String oneDecimalText (double value) { return fixedDecimals (value, 1); }

juce::String percentText (double value) { return juce::String (nearestInt (value)) + " %"; }

juce::String speedRatioText (double value)
{
    // Value 0 gives 0.25x, 50 gives 1.00x and 100 gives 4.00x.
    return fixedDecimals (0.25 * std::pow (16.0, value / 100.0), 2) + "x";
}

juce::String wholeNumberText (double value) { return juce::String (nearestInt (value)); }

juce::String decibelText (double value) { return fixedDecimals (value, 1) + " dB"; }

juce::String timeText (double value) { return sampleTimeText (value); }

juce::String divisionText (double value)
{
    // Rounded, then limited to the table's indices.
    const auto index = juce::jlimit (0, numSyncDivisions - 1, nearestInt (value));
    const auto name = syncDivisions[(size_t) index].name;
    return juce::String (name.data(), name.size());
}

juce::String millisecondsText (double value) { return juce::String (nearestInt (value)) + " ms"; }

double parseSpeedRatio (const juce::String& text)
{
    // Trailing x, X and spaces are trimmed before reading the number.
    const auto ratio = text.trimCharactersAtEnd ("xX ").getDoubleValue();
    if (! (ratio > 0.0))
        return 50.0;

    const auto limited = juce::jlimit (0.25, 4.0, ratio);
    // 100 * log16 (4 * ratio): ratio 2 gives 100 * log16 (8) = 75, and ratio 0.25 gives 0.
    return 100.0 * std::log (4.0 * limited) / std::log (16.0);
}

double parseTime (const juce::String& text)
{
    const auto number = text.getDoubleValue();
    // "ms" is checked before "s" because "ms" contains an s. "2 sec" reaches the seconds branch.
    if (text.containsIgnoreCase ("ms"))
        return number;
    if (text.containsIgnoreCase ("s"))
        return number * 1000.0;
    return number;
}

double parseDivision (const juce::String& text, double current)
{
    const auto trimmed = text.trim();
    for (int i = 0; i < numSyncDivisions; ++i)
    {
        const auto name = syncDivisions[(size_t) i].name;
        if (trimmed.equalsIgnoreCase (juce::String (name.data(), name.size())))
            return (double) i;
    }
    return current;
}

double finiteTypedValue (const std::function<double (const juce::String&)>& parser, const juce::String& text,
                         double current)
{
    // The text is screened before parsing, and the result is checked as well, since a parser can
    // make an infinity from finite text.
    if (parser == nullptr || ! typedNumberIsFinite (text))
        return current;

    const auto value = parser (text);
    return std::isfinite (value) ? value : current;
}

} // namespace vlmn
