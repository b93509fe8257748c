#include "ValueTexts.h"

#include "../engine/MusicalTime.h"

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace vlmn
{

int nearestInteger (double value) noexcept
{
    if (std::isnan (value))
        return 0;

    // std::round takes halves away from zero; the limits keep the conversion
    // defined for values no control can hold.
    const auto rounded = std::round (value);
    if (rounded >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (rounded <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return (int) rounded;
}

juce::String fixedText (double value, int decimals)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    out.setf (std::ios::fixed, std::ios::floatfield);
    out.precision (decimals);
    out << value;
    return out.str();
}

juce::String oneDecimalText (double value) { return fixedText (value, 1); }

juce::String percentText (double value) { return juce::String (nearestInteger (value)) + " %"; }

juce::String speedRatioText (double value)
{
    return fixedText (0.25 * std::pow (16.0, value / 100.0), 2) + "x";
}

juce::String wholeNumberText (double value) { return juce::String (nearestInteger (value)); }

juce::String decibelText (double value) { return fixedText (value, 1) + " dB"; }

juce::String timeText (double value)
{
    // The comparison comes first: 999.6 shows "1000 ms", not "1.00 s".
    if (value < 1000.0)
        return millisecondsText (value);

    return fixedText (value / 1000.0, 2) + " s";
}

juce::String divisionText (double value)
{
    const auto index = juce::jlimit (0, numSyncDivisions - 1, nearestInteger (value));
    const auto name = syncDivisions[(size_t) index].name;
    return juce::String (name.data(), name.size());
}

juce::String millisecondsText (double value) { return juce::String (nearestInteger (value)) + " ms"; }

double parseSpeedRatio (const juce::String& text)
{
    const auto ratio = text.trimCharactersAtEnd ("xX ").getDoubleValue();
    if (! (ratio > 0.0))
        return 50.0;

    const auto limited = juce::jlimit (0.25, 4.0, ratio);
    return 100.0 * std::log (4.0 * limited) / std::log (16.0);
}

double parseTime (const juce::String& text)
{
    const auto number = text.getDoubleValue();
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

} // namespace vlmn
