/*
 * Reads typed values out of component property vars. finiteNumber accepts only numeric vars whose
 * value is finite, and artBoxRectangle builds on it to read a four-element array as an integer
 * rectangle.
 */
#include "look/StyleProperties.h"

#include <cmath>
#include <limits>

namespace vlmn::style
{

std::optional<double> finiteNumber (const juce::var& value)
{
    // Strings and booleans are turned away even when they would convert to a number, so a capW
    // stored as text reads as absent.
    if (! (value.isInt() || value.isInt64() || value.isDouble()))
        return std::nullopt;

    const auto number = (double) value;
    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}

std::optional<juce::Rectangle<int>> artBoxRectangle (const juce::var& value)
{
    const auto* entries = value.getArray();
    if (entries == nullptr || entries->size() != 4)
        return std::nullopt;

    int xywh[4] {};
    for (int i = 0; i < 4; ++i)
    {
        const auto number = finiteNumber (entries->getReference (i));
        // A number beyond int's range has no integer reading; casting it would be undefined.
        if (! number || *number < (double) std::numeric_limits<int>::min()
                     || *number > (double) std::numeric_limits<int>::max())
            return std::nullopt;
        // The cast drops the fraction toward zero, so 3.7 becomes 3 and -2.5 becomes -2.
        xywh[i] = (int) *number;
    }
    return juce::Rectangle<int> (xywh[0], xywh[1], xywh[2], xywh[3]);
}

} // namespace vlmn::style
