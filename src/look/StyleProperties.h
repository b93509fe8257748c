#pragma once

// The component properties that switch the look's drawing styles. A style
// counts as set when the component's properties hold its name, whatever the
// value; only "capW" and "artBox" carry a value that is read.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vlmn::style
{

inline constexpr const char* nanoMain = "nanoMain";
inline constexpr const char* nanoMacro = "nanoMacro";
inline constexpr const char* nanoDrawer = "nanoDrawer";
inline constexpr const char* artRest = "artRest";
inline constexpr const char* hideTicks = "hideTicks";
inline constexpr const char* bigCap = "bigCap";
inline constexpr const char* capW = "capW";
inline constexpr const char* artBox = "artBox";

inline bool has (const juce::Component& c, const char* name)
{
    return c.getProperties().contains (juce::Identifier (name));
}

// A property value that is a finite number (integer, 64-bit integer or
// double). Anything else, NaN and the infinities included, reads as absent.
std::optional<double> finiteNumber (const juce::var& value);

// The rectangle of an "artBox" value: an array of exactly four finite numbers
// that fit an int, each taken as an integer. Any other value is ignored.
std::optional<juce::Rectangle<int>> artBoxRectangle (const juce::var& value);

} // namespace vlmn::style
