/*
 * Holds the one parameter table and the helpers built on it: specOf finds a row by enum value,
 * parameterId and choiceItems turn a row into the framework's strings, and rangeOf maps a range
 * kind to a normalisable range. limitsOf and the state code read ranges and defaults through
 * these, so a row's kind, range and default decide both what the host shows and what a restore
 * accepts. QuantisedBool and FiniteTextFloat narrow what a host can write into a two-state or
 * float parameter.
 */
#include "Parameters.h"

#include "../engine/MusicalTime.h"

#include <cmath>

namespace vlmn
{

using K = ParamKind;
using R = ParamRange;

// Rows must stay in the order of Param, because specOf reads a row by the enum's integer value and
// never searches by id. A choice default is an item index: advMusicalMode's 1.0 is "Soft Latch"
// and vaultManualLen's 1.0 is "2 s".
const std::array<ParameterSpec, numParameters> parameterTable { {
    { Param::freeze,          "freeze",            "Freeze",                  K::floating, R::percent,       50.0f },
    { Param::speed,           "speed",             "Speed",                   K::floating, R::percent,       50.0f },
    { Param::attack,          "attack",            "Attack",                  K::floating, R::percent,       15.0f },
    { Param::decay,           "decay",             "Decay",                   K::floating, R::percent,       40.0f },
    { Param::sustain,         "sustain",           "Sustain",                 K::floating, R::percent,       70.0f },
    { Param::release,         "release",           "Release",                 K::floating, R::percent,       45.0f },
    { Param::texture,         "texture",           "Texture",                 K::floating, R::percent,        0.0f },
    { Param::drift,           "drift",             "Drift",                   K::floating, R::percent,        0.0f },
    { Param::mix,             "mix",               "Mix",                     K::floating, R::percent,       45.0f },
    { Param::chase,           "chase",             "Chase",                   K::floating, R::percent,        0.0f },
    { Param::arm,             "arm",               "Arm Capture",             K::twoState, R::none,           0.0f },
    { Param::clear,           "clear",             "Clear Evidence",          K::twoState, R::none,           0.0f },
    { Param::macBlend,        "mac_blend",         "Macro Blend",             K::floating, R::macro,         50.0f },
    { Param::macDamage,       "mac_damage",        "Macro Damage",            K::floating, R::macro,          0.0f },
    { Param::macMotion,       "mac_motion",        "Macro Motion",            K::floating, R::macro,          0.0f },
    { Param::macSpace,        "mac_space",         "Macro Space",             K::floating, R::macro,         50.0f },
    { Param::macDust,         "mac_dust",          "Macro Dust",              K::floating, R::macro,          0.0f },
    { Param::macFocus,        "mac_focus",         "Macro Focus",             K::floating, R::macro,         50.0f },
    { Param::macOutput,       "mac_output",        "Macro Output",            K::floating, R::macro,         50.0f },
    { Param::macEra,          "mac_era",           "Macro Era",               K::choice,   R::none,           0.0f },
    { Param::speedBlend,      "speed_blend",       "Speed Blend",             K::floating, R::macro,        100.0f },
    { Param::outTrim,         "out_trim",          "Output Trim",             K::floating, R::trim,           0.0f },
    { Param::bypass,          "bypass",            "Bypass",                  K::twoState, R::none,           0.0f },
    { Param::advSampleMode,   "adv_sample_mode",   "Sample Time Mode",        K::choice,   R::none,           0.0f },
    { Param::advSampleTime,   "adv_sample_time",   "Sample Time",             K::floating, R::sampleTime,   850.0f },
    { Param::advSyncDiv,      "adv_sync_div",      "Sync Length",             K::choice,   R::none,          13.0f },
    { Param::advQuant,        "adv_quant",         "Capture Quantize",        K::choice,   R::none,           0.0f },
    { Param::advMusicalSpeed, "adv_musical_speed", "Musical Speed",           K::twoState, R::none,           0.0f },
    { Param::advMusicalMode,  "adv_musical_mode",  "Musical Speed Behaviour", K::choice,   R::none,           1.0f },
    { Param::advPitchMode,    "adv_pitch_mode",    "Pitch Behaviour",         K::choice,   R::none,           0.0f },
    { Param::advMode,         "adv_mode",          "Freeze Mode",             K::choice,   R::none,           0.0f },
    { Param::advDriftStyle,   "adv_drift_style",   "Drift Style",             K::choice,   R::none,           0.0f },
    { Param::advEngine,       "adv_engine",        "Engine",                  K::choice,   R::none,           0.0f },
    { Param::advStakeoutTrig, "adv_stakeout_trig", "Stakeout Trigger",        K::choice,   R::none,           0.0f },
    { Param::advStakeoutBeat, "adv_stakeout_beat", "Stakeout Beat Shape",     K::choice,   R::none,           0.0f },
    { Param::advLoopXfade,    "adv_loop_xfade",    "Loop Crossfade",          K::floating, R::loopCrossfade,  0.0f },
    { Param::advSafeRandom,   "adv_safe_random",   "Safe Random",             K::twoState, R::none,           1.0f },
    { Param::vaultSource,     "vault_source",      "Vault Source",            K::choice,   R::none,           0.0f },
    { Param::vaultRecMode,    "vault_rec_mode",    "Vault Record Mode",       K::choice,   R::none,           0.0f },
    { Param::vaultLenSource,  "vault_len_source",  "Vault Length Source",     K::choice,   R::none,           0.0f },
    { Param::vaultManualLen,  "vault_manual_len",  "Vault Fixed Length",      K::choice,   R::none,           1.0f },
} };

const ParameterSpec& specOf (Param p) noexcept
{
    // Indexes with no range check, so p must be a declared Param value.
    return parameterTable[(size_t) indexOf (p)];
}

juce::String parameterId (Param p)
{
    // A string_view carries no terminating zero, so the string is built from pointer and length
    // rather than from the pointer alone.
    const auto id = specOf (p).id;
    return juce::String (id.data(), id.size());
}

juce::StringArray choiceItems (Param p)
{
    // limitsOf counts these items to set the highest value a choice may hold, so each item's
    // position is the index that selects it.
    switch (p)
    {
        case Param::macEra:          return { "VLMN Custom", "KV (HQ)" };
        case Param::advSampleMode:   return { "Free", "Sync" };
        case Param::advSyncDiv:
        {
            juce::StringArray items;
            // The sync lengths come from syncDivisions in its own order, so adv_sync_div's default
            // of 13 picks that list's fourteenth entry.
            for (const auto& division : syncDivisions)
                items.add (juce::String (division.name.data(), division.name.size()));
            return items;
        }
        case Param::advQuant:        return { "Off", "Beat", "Bar" };
        case Param::advMusicalMode:  return { "Display Only", "Soft Latch", "Hard Snap" };
        case Param::advPitchMode:    return { "Speed + Pitch", "Just Pitch", "Just Speed" };
        case Param::advMode:         return { "Normal", "Reverse", "Swell", "Stutter", "Ghost" };
        case Param::advDriftStyle:   return { "Scan (KV)", "Breathe" };
        case Param::advEngine:       return { "Freeze", "Stakeout" };
        case Param::advStakeoutTrig: return { "Shaper", "Beat" };
        case Param::advStakeoutBeat: return { "Pump", "Pulse" };
        case Param::vaultSource:     return { "Wet Only", "Full Output" };
        case Param::vaultRecMode:    return { "Manual", "Fixed Length", "Follow Sample Time" };
        case Param::vaultLenSource:  return { "Follow Sample Time", "Manual" };
        case Param::vaultManualLen:  return { "1 s", "2 s", "4 s", "8 s", "1 Bar", "2 Bars", "4 Bars" };
        // Floating and two-state parameters land here with an empty list.
        default:                     return {};
    }
}

juce::NormalisableRange<float> rangeOf (ParamRange r)
{
    switch (r)
    {
        // The four values are start, end, step interval and skew; a skew of 1 makes the travel
        // linear.
        case R::percent:       return { 0.0f, 100.0f, 0.5f, 1.0f };
        case R::macro:         return { 0.0f, 100.0f, 1.0f, 1.0f };
        case R::trim:          return { -24.0f, 24.0f, 0.1f, 1.0f };
        // Skews put 850 ms and 120 ms at the middle of the travel.
        case R::sampleTime:    return { 50.0f, 8000.0f, 1.0f, (float) (std::log (0.5) / std::log (800.0 / 7950.0)) };
        // With the framework's proportion ((v - start) / (end - start)) ^ skew, setting it to 0.5
        // at v gives skew = log 0.5 / log of that fraction: 850 ms is 800 / 7950 ≈ 0.1006 of the
        // span, skew ≈ 0.30; 120 ms is 0.24 of it, skew ≈ 0.49.
        case R::loopCrossfade: return { 0.0f, 500.0f, 1.0f, (float) (std::log (0.5) / std::log (120.0 / 500.0)) };
        // Choice and two-state rows use none; they fall to the plain 0 .. 1 range below.
        case R::none:          break;
    }
    return { 0.0f, 1.0f };
}

void setAsGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    // Begin, set and end together so the host sees the write as one finished gesture rather than a
    // value change with no gesture around it.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

// Version 1 of the parameter ID, as for FiniteTextFloat.
QuantisedBool::QuantisedBool (const juce::String& id, const juce::String& name, bool defaultValue)
    : juce::AudioParameterBool (juce::ParameterID { id, 1 }, name, defaultValue)
{
}

QuantisedBool::~QuantisedBool() = default;

// A host that writes 0.3 reads back 0 and one that writes 0.7 reads back 1, never the raw
// fraction.
float QuantisedBool::getValue() const
{
    // The base's get() applies the 0.5 threshold to the stored value.
    return get() ? 1.0f : 0.0f;
}

bool typedNumberIsFinite (const juce::String& text)
{
    // getDoubleValue reads the leading number, so "1e999" overflows to infinity and fails, while
    // text with no number reads as 0 and passes.
    return std::isfinite (text.getDoubleValue());
}

FiniteTextFloat::FiniteTextFloat (const juce::String& id, const juce::String& parameterName,
                                  juce::NormalisableRange<float> valueRange, float defaultValue)
    : juce::AudioParameterFloat (juce::ParameterID { id, 1 }, parameterName, valueRange, defaultValue)
{
}

FiniteTextFloat::~FiniteTextFloat() = default;

float FiniteTextFloat::getValueForText (const juce::String& text) const
{
    // The fallback is the current value in normalised form, which is what this override must
    // return.
    const auto current = convertTo0to1 (get());
    // Checked on the text's double first, so an infinite typed number never reaches the float
    // conversion or convertTo0to1.
    if (! typedNumberIsFinite (text))
        return current;

    // The framework's own conversion of a float parameter's text.
    const auto normalised = convertTo0to1 (text.getFloatValue());
    // The result is checked again, so a conversion that still yields NaN or infinity returns the
    // current value instead of reaching the host.
    return std::isfinite (normalised) ? normalised : current;
}

} // namespace vlmn
