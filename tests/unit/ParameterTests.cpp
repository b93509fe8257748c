/*
 * Checks the processor's host parameter list against a table written apart from the processor:
 * order, IDs, names, defaults, kinds, choice items, ranges with their snapping, two-state
 * thresholds, the raw-value cache and text parsing. Each test builds its own VellumineProcessor,
 * so values written in one test never reach another. Lookups by ID go through param, which reports
 * the ID of any lookup that fails.
 */
#include "processor/VellumineProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlmn;

namespace
{
// One row per host parameter, in the order getParameters() returns them, so a row's position is
// part of what is checked.
struct Expected
{
    const char* id;
    const char* name;
    float defaultValue;  // in the parameter's own units (index for choices)
};

// The host's parameter list, in order, written out independently of the table.
const Expected expectedParameters[] = {
    { "freeze", "Freeze", 50 },          { "speed", "Speed", 50 },
    { "attack", "Attack", 15 },          { "decay", "Decay", 40 },
    { "sustain", "Sustain", 70 },        { "release", "Release", 45 },
    { "texture", "Texture", 0 },         { "drift", "Drift", 0 },
    { "mix", "Mix", 45 },                { "chase", "Chase", 0 },
    { "arm", "Arm Capture", 0 },         { "clear", "Clear Evidence", 0 },
    { "mac_blend", "Macro Blend", 50 },  { "mac_damage", "Macro Damage", 0 },
    { "mac_motion", "Macro Motion", 0 }, { "mac_space", "Macro Space", 50 },
    { "mac_dust", "Macro Dust", 0 },     { "mac_focus", "Macro Focus", 50 },
    { "mac_output", "Macro Output", 50 },{ "mac_era", "Macro Era", 0 },
    { "speed_blend", "Speed Blend", 100 },{ "out_trim", "Output Trim", 0 },
    { "bypass", "Bypass", 0 },
    { "adv_sample_mode", "Sample Time Mode", 0 },
    { "adv_sample_time", "Sample Time", 850 },
    { "adv_sync_div", "Sync Length", 13 },
    { "adv_quant", "Capture Quantize", 0 },
    { "adv_musical_speed", "Musical Speed", 0 },
    { "adv_musical_mode", "Musical Speed Behaviour", 1 },
    { "adv_pitch_mode", "Pitch Behaviour", 0 },
    { "adv_mode", "Freeze Mode", 0 },
    { "adv_drift_style", "Drift Style", 0 },
    { "adv_engine", "Engine", 0 },
    { "adv_stakeout_trig", "Stakeout Trigger", 0 },
    { "adv_stakeout_beat", "Stakeout Beat Shape", 0 },
    { "adv_loop_xfade", "Loop Crossfade", 0 },
    { "adv_safe_random", "Safe Random", 1 },
    { "vault_source", "Vault Source", 0 },
    { "vault_rec_mode", "Vault Record Mode", 0 },
    { "vault_len_source", "Vault Length Source", 0 },
    { "vault_manual_len", "Vault Fixed Length", 1 },
};

// Looks a parameter up by ID in the processor's tree; the EXPECT_NE tags a failed lookup with its
// ID so a misspelt case is easy to find.
juce::RangedAudioParameter& param (VellumineProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}
} // namespace

TEST (ParameterTree, ListsAllParametersInOrderWithNamesDefaultsAndNoLabels)
{
    VellumineProcessor processor;
    const auto& list = processor.getParameters();
    // Both counts are checked before the loop so expectedParameters[i] stays in bounds for every
    // i.
    ASSERT_EQ (list.size(), 41);
    ASSERT_EQ (std::size (expectedParameters), 41u);

    for (int i = 0; i < list.size(); ++i)
    {
        const auto& expected = expectedParameters[i];
        // Every host parameter must be ranged, because the checks below rely on range conversion.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
        ASSERT_NE (ranged, nullptr);
        SCOPED_TRACE (expected.id);
        EXPECT_EQ (ranged->getParameterID(), expected.id);
        // 100 is the maximum length passed to getName, so full names are compared rather than
        // shortened ones.
        EXPECT_EQ (ranged->getName (100), expected.name);
        EXPECT_TRUE (ranged->getLabel().isEmpty());
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_EQ (ranged->getVersionHint(), 1);
        // The default is held normalised; converting it back gives the parameter's own units, e.g.
        // 850 for adv_sample_time and index 13 for adv_sync_div.
        EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (ranged->getDefaultValue()), expected.defaultValue);
        // The raw value the tree exposes must start at the same default, already in the
        // parameter's own units.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (expected.id)->load(), expected.defaultValue);
    }
}

TEST (ParameterTree, KindsAndChoiceItems)
{
    VellumineProcessor processor;
    int floats = 0, choices = 0, bools = 0;
    for (auto* p : processor.getParameters())
    {
        // Each parameter is tried against all three kinds; the expected totals 21 + 15 + 5 add up
        // to the 41 parameters of the list.
        floats += dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr;
        choices += dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr;
        bools += dynamic_cast<QuantisedBool*> (p) != nullptr;
    }
    EXPECT_EQ (floats, 21);
    EXPECT_EQ (choices, 15);
    EXPECT_EQ (bools, 5);

    auto* sync = dynamic_cast<juce::AudioParameterChoice*> (&param (processor, "adv_sync_div"));
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync->choices.joinIntoString (","),
               "1/32,1/16T,1/16,1/16D,1/8T,1/8,1/8D,1/4T,1/4,1/4D,1/2T,1/2,1/2D,1 Bar,2 Bars,4 Bars");
    // Index 13 in the list above is "1 Bar", matching the default in expectedParameters.
    EXPECT_EQ (sync->getCurrentChoiceName(), "1 Bar");

    const std::pair<const char*, const char*> items[] = {
        { "mac_era", "VLMN Custom,KV (HQ)" },
        { "adv_sample_mode", "Free,Sync" },
        { "adv_quant", "Off,Beat,Bar" },
        { "adv_musical_mode", "Display Only,Soft Latch,Hard Snap" },
        { "adv_pitch_mode", "Speed + Pitch,Just Pitch,Just Speed" },
        { "adv_mode", "Normal,Reverse,Swell,Stutter,Ghost" },
        { "adv_drift_style", "Scan (KV),Breathe" },
        { "adv_engine", "Freeze,Stakeout" },
        { "adv_stakeout_trig", "Shaper,Beat" },
        { "adv_stakeout_beat", "Pump,Pulse" },
        { "vault_source", "Wet Only,Full Output" },
        { "vault_rec_mode", "Manual,Fixed Length,Follow Sample Time" },
        { "vault_len_source", "Follow Sample Time,Manual" },
        { "vault_manual_len", "1 s,2 s,4 s,8 s,1 Bar,2 Bars,4 Bars" },
    };
    // Joining each choice list with commas checks item order and spelling in one comparison.
    for (const auto& [id, joined] : items)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param (processor, id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices.joinIntoString (","), joined) << id;
    }
}

TEST (ParameterTree, RangesStepsAndSkews)
{
    VellumineProcessor processor;
    struct Case { const char* id; float normalised; float expected; };
    // Each case maps a normalised value to the parameter's own units. For adv_sample_time the
    // normalised midpoint gives 850, far below 4025, the arithmetic middle of 50 and 8000, so that
    // range is skewed; out_trim maps linearly from -24 to 24.
    const Case cases[] = {
        { "adv_sample_time", 0.5f, 850.0f },
        { "adv_sample_time", 0.0f, 50.0f },
        { "adv_sample_time", 1.0f, 8000.0f },
        { "adv_loop_xfade", 0.5f, 120.0f },
        { "adv_loop_xfade", 1.0f, 500.0f },
        { "out_trim", 0.0f, -24.0f },
        { "out_trim", 0.5f, 0.0f },
        { "out_trim", 1.0f, 24.0f },
        // Half steps: to the nearest half, not the nearest whole, nor unsnapped.
        { "freeze", 0.503f, 50.5f },
        { "freeze", 0.507f, 50.5f },
        { "freeze", 0.502f, 50.0f },
        { "sustain", 0.2574f, 25.5f },
        // Whole steps.
        { "mac_blend", 0.503f, 50.0f },
        { "mac_blend", 0.507f, 51.0f },
    };
    for (const auto& c : cases)
    {
        auto& p = param (processor, c.id);
        // For freeze, 0.503 is 50.3 and snaps to 50.5, while 0.502 (50.2) snaps to 50.0; sustain's
        // 0.2574 is 25.74 and snaps to 25.5; mac_blend's whole steps turn 50.3 into 50 and 50.7
        // into 51.
        EXPECT_NEAR (p.convertFrom0to1 (c.normalised), c.expected, 1.0e-4f) << c.id << " at " << c.normalised;
    }

    auto& trim = param (processor, "out_trim");
    // The step sizes are read straight from each range: 0.1 for out_trim, 0.5 for freeze, 1 for
    // mac_dust.
    EXPECT_FLOAT_EQ (trim.getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (param (processor, "freeze").getNormalisableRange().interval, 0.5f);
    EXPECT_FLOAT_EQ (param (processor, "mac_dust").getNormalisableRange().interval, 1.0f);
}

TEST (ParameterTree, TwoStateParametersReadBackZeroOrOneAroundHalf)
{
    VellumineProcessor processor;
    // These are the five parameters counted as QuantisedBool in the kinds test.
    for (const char* id : { "arm", "clear", "bypass", "adv_musical_speed", "adv_safe_random" })
    {
        auto& p = param (processor, id);
        // Writes below 0.5 read back as 0 and writes of 0.5 or more as 1, so exactly half rounds
        // up; 0.49 pins the threshold from below.
        const std::pair<float, float> writes[] = { { 0.3f, 0.0f }, { 0.7f, 1.0f }, { 0.5f, 1.0f },
                                                   { 0.49f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };
        for (const auto& [written, readBack] : writes)
        {
            p.setValueNotifyingHost (written);
            EXPECT_EQ (p.getValue(), readBack) << id << " written " << written;
            // The tree's raw value must follow the quantised value, not the value written.
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), readBack) << id;
        }
    }
}

TEST (ParameterTree, CachedRawValuesFollowTheFirst36Parameters)
{
    VellumineProcessor processor;
    // Walks the Param enum from 0, which relies on its order matching the host order up to
    // numCachedParameters.
    for (int i = 0; i < numCachedParameters; ++i)
    {
        const auto p = static_cast<Param> (i);
        auto& parameter = param (processor, parameterId (p).toRawUTF8());
        // 0.25 moves each parameter off its default, so a stale cache entry would show.
        parameter.setValueNotifyingHost (0.25f);
        // rawValue is compared in the parameter's own units, against the normalised value
        // converted back.
        EXPECT_FLOAT_EQ (processor.rawValue (p), parameter.convertFrom0to1 (parameter.getValue())) << parameterId (p);
    }
    // The last cached index is adv_loop_xfade, the 36th row of expectedParameters, and the next is
    // adv_safe_random, so the five parameters from adv_safe_random on lie outside the cache.
    EXPECT_EQ (parameterId (static_cast<Param> (numCachedParameters - 1)), "adv_loop_xfade");
    EXPECT_EQ (parameterId (static_cast<Param> (numCachedParameters)), "adv_safe_random");
}

// Every parameter's text-to-value conversion (what a host's value box and the
// editor's attachments call) gives a finite value for every text. A float
// parameter given a text that is no finite number keeps its current value;
// finite numbers convert as the framework converts them, ends of the range
// included.
TEST (ParameterTree, TextsThatAreNoFiniteNumberChangeNoParameter)
{
    VellumineProcessor processor;
    // "1e999" and "-1e999" overflow a double to infinity; " nan dB" checks that a leading space
    // and a trailing unit do not hide a NaN.
    const char* notFinite[] = { "nan", "NaN", "-nan", "inf", "-inf", "+inf", "Infinity", "1e999", "-1e999", " nan dB" };

    int floats = 0;
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        const bool isFloat = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        floats += isFloat ? 1 : 0;

        // Setting 0.25 first gives a known non-default current value, so a rejected text can be
        // told apart from a fall back to the default.
        parameter->setValueNotifyingHost (0.25f);
        const auto current = parameter->getValue();
        for (const auto* text : notFinite)
        {
            const auto value = parameter->getValueForText (text);
            EXPECT_TRUE (std::isfinite (value)) << id << " \"" << text << "\"";
            if (isFloat)
            {
                // Float parameters must return the current normalised value unchanged; other kinds
                // need only a finite result.
                EXPECT_EQ (value, current) << id << " \"" << text << "\"";
            }
        }

        if (isFloat)
        {
            const auto& range = ranged->getNormalisableRange();
            const auto middle = (range.start + range.end) / 2.0f;
            // The middle of the range, written as text, must convert exactly as the range itself
            // converts that number.
            EXPECT_EQ (parameter->getValueForText (juce::String (middle)), range.convertTo0to1 (middle)) << id;
            // 1e39 is a finite double but above the largest float, so it must clamp to the top end
            // instead of being treated like the non-finite texts.
            EXPECT_EQ (parameter->getValueForText ("1e39"), 1.0f) << id;
            EXPECT_EQ (parameter->getValueForText ("-1e39"), 0.0f) << id;
        }
    }
    // Confirms the float branch ran once for each of the 21 float parameters.
    EXPECT_EQ (floats, 21);
}
