/*
 * Checks the editor's value texts in pairs: formatters that turn a control value into the shown
 * text, parsers that turn typed text back into a value, and finiteTypedValue, which wraps a parser
 * and keeps the current value when the text or its result is not finite. Round-trip loops tie each
 * parser to its formatter.
 */
#include "editor/ValueTexts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vlmn;

TEST (ValueTexts, TextsShownForValues)
{
    struct Case
    {
        std::function<juce::String (double)> text;
        double value;
        const char* shown;
    };
    // Halves round away from zero: 36.5 gives 37 % and -2.5 gives -3. The speed ratio is 2^((v -
    // 50) / 25), so 62.5 shows 2^0.5 as 1.41x. Time picks its unit before rounding, so 999.6 still
    // shows 1000 ms. Division values are indexes rounded and held to 0..15: 15.6 shows 4 Bars, -1
    // shows 1/32.
    const Case cases[] = {
        { oneDecimalText, 37.5, "37.5" },
        { oneDecimalText, 100.0, "100.0" },
        { percentText, 36.5, "37 %" },
        { percentText, 37.5, "38 %" },
        { percentText, 37.4, "37 %" },
        { wholeNumberText, 64.5, "65" },
        { wholeNumberText, 64.0, "64" },
        { wholeNumberText, -2.5, "-3" },
        { wholeNumberText, 2.5, "3" },
        { decibelText, -6.0, "-6.0 dB" },
        { decibelText, 12.34, "12.3 dB" },
        { speedRatioText, 0.0, "0.25x" },
        { speedRatioText, 25.0, "0.50x" },
        { speedRatioText, 50.0, "1.00x" },
        { speedRatioText, 62.5, "1.41x" },
        { speedRatioText, 75.0, "2.00x" },
        { speedRatioText, 100.0, "4.00x" },
        { timeText, 250.0, "250 ms" },
        { timeText, 999.6, "1000 ms" },
        { timeText, 1000.0, "1.00 s" },
        { timeText, 1500.0, "1.50 s" },
        { divisionText, 8.0, "1/4" },
        { divisionText, 13.0, "1 Bar" },
        { divisionText, 15.6, "4 Bars" },
        { divisionText, -1.0, "1/32" },
        { divisionText, 1.4, "1/16T" },
        { millisecondsText, 12.0, "12 ms" },
        { millisecondsText, 119.5, "120 ms" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.shown) << c.value << " -> " << c.shown;
}

TEST (ValueTexts, SpeedRatioParser)
{
    // Parsing inverts the ratio: 1.5 maps to 50 + 25 * log2 (1.5), about 64.624. Ratios beyond
    // 0.25..4 clamp to 0 or 100, while zero, negative or unreadable text gives 50, the ratio 1.
    const std::pair<const char*, double> cases[] = {
        { "2x", 75.0 }, { "2 X", 75.0 }, { "2", 75.0 }, { "2.00x", 75.0 },
        { "1.5", 64.62406 }, { "0.5", 25.0 }, { "0.1", 0.0 }, { "10", 100.0 },
        { "0", 50.0 }, { "-3", 50.0 }, { "abc", 50.0 }, { "", 50.0 },
    };
    for (const auto& [typed, value] : cases)
        EXPECT_NEAR (parseSpeedRatio (typed), value, 1.0e-4) << typed;

    // The parser inverts the text on the shown precision.
    for (double v = 0.0; v <= 100.0; v += 12.5)
        EXPECT_NEAR (parseSpeedRatio (speedRatioText (v)), v, 0.5) << v;
}

TEST (ValueTexts, TimeParser)
{
    // A trailing s or sec, in any case, means seconds and is scaled to milliseconds; ms or no unit
    // reads as milliseconds.
    const std::pair<const char*, double> cases[] = {
        { "2 s", 2000.0 }, { "2S", 2000.0 }, { "2 sec", 2000.0 }, { "1.5s", 1500.0 },
        { "250 ms", 250.0 }, { "250MS", 250.0 }, { "250", 250.0 }, { "abc", 0.0 },
    };
    for (const auto& [typed, value] : cases)
        EXPECT_DOUBLE_EQ (parseTime (typed), value) << typed;
}

TEST (ValueTexts, DivisionParser)
{
    // Text naming no known division, whether empty or carrying extra words, returns the fallback
    // passed in, here 6.
    const std::pair<const char*, double> cases[] = {
        { "1/4", 8.0 }, { " 1 bar ", 13.0 }, { "4 BARS", 15.0 }, { "1/16t", 1.0 }, { "1/32", 0.0 },
        { "1/3", 6.0 }, { "", 6.0 }, { "4 Bars please", 6.0 },
    };
    for (const auto& [typed, value] : cases)
        EXPECT_DOUBLE_EQ (parseDivision (typed, 6.0), value) << typed;

    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ (parseDivision (divisionText (i), -1.0), i) << i;
}

// Texts that are not finite numbers change nothing, through any parser of a
// value box; finite ones pass to the parser untouched, and a parser's own
// result that is not finite changes nothing either.
TEST (ValueTexts, TypedTextsThatAreNoFiniteNumberGiveTheCurrentValue)
{
    const std::pair<const char*, std::function<double (const juce::String&)>> parsers[] = {
        { "speed ratio", parseSpeedRatio },
        { "time", parseTime },
        { "division", [] (const juce::String& t) { return parseDivision (t, 6.0); } },
        { "plain number", [] (const juce::String& t) { return t.getDoubleValue(); } },
    };
    const char* notFinite[] = { "nan", "NaN", "-nan", " nan", "inf", "-inf", "+inf", "Infinity",
                                "1e999", "-1e999", "1e999 s", "nan ms", "infx" };

    for (const auto& [name, parser] : parsers)
        for (const auto* text : notFinite)
            EXPECT_EQ (finiteTypedValue (parser, text, 42.0), 42.0) << name << " \"" << text << "\"";

    // A finite result passes through unchanged, even the 0 that parseTime makes of unreadable
    // text.
    EXPECT_EQ (finiteTypedValue (parseTime, "2 s", 42.0), 2000.0);
    EXPECT_EQ (finiteTypedValue (parseSpeedRatio, "2x", 42.0), 75.0);
    EXPECT_EQ (finiteTypedValue (parseTime, "abc", 42.0), 0.0);
    // The parser reads it to within rounding (MinGW's reader differs in the last bit).
    EXPECT_DOUBLE_EQ (finiteTypedValue (parseTime, "-1e300", 42.0), -1.0e300);
    // 1e308 seconds is more milliseconds than a double holds.
    EXPECT_EQ (finiteTypedValue (parseTime, "1e308 s", 42.0), 42.0);
}
