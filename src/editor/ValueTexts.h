#pragma once

// What the editor's sliders and knobs show for a value, and how they read what
// the user types. Pure functions: the editor installs them into its controls.
// A parser's result is limited to the control's range by the slider itself.

#include <juce_core/juce_core.h>

#include <functional>

namespace vlmn
{

// Nearest integers take halves away from zero and fixed decimals round the
// last one the same way (nearestInt and fixedDecimals of the readouts), so a
// knob's text box and the readouts never disagree on a value.

// "37.5", "100.0": envelope, texture, drift, mix and chase.
juce::String oneDecimalText (double value);
// "38 %": freeze.
juce::String percentText (double value);
// "1.00x" at 50: 0.25 x 16^(value / 100).
juce::String speedRatioText (double value);
// "64": speed blend and the macros.
juce::String wholeNumberText (double value);
// "-6.0 dB": output trim.
juce::String decibelText (double value);
// "250 ms" below 1000 (999.6 shows "1000 ms"), "1.50 s" from 1000 on:
// sample time, as its readout shows it.
juce::String timeText (double value);
// The name of the nearest sync division, "1/32" .. "4 Bars".
juce::String divisionText (double value);
// "12 ms": loop crossfade.
juce::String millisecondsText (double value);

// Inverse of speedRatioText: "2x", "2 X" and "2" give 75; no number, zero or
// a negative ratio give 50 (1.00x); ratios are limited to 0.25 .. 4.
double parseSpeedRatio (const juce::String& text);
// "250", "250 ms" give 250; "2 s", "2 sec" give 2000 (any letter case).
double parseTime (const juce::String& text);
// A division name, ignoring case and surrounding space, gives its index;
// anything else gives `current` (the typed text changes nothing).
double parseDivision (const juce::String& text, double current);

// The value a typed text gives through `parser`, or `current` when the
// number the text starts with, or what the parser makes of it, is not
// finite: "nan", "inf", "-inf" and "1e999" typed into a value box change
// nothing (the slider would pass NaN on to its parameter, and would turn an
// infinity into an end of its range).
double finiteTypedValue (const std::function<double (const juce::String&)>& parser, const juce::String& text,
                         double current);

} // namespace vlmn
