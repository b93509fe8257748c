#pragma once

// The plug-in's 41 host parameters. One table drives the layout, the cached
// raw-value pointers, the state code and every consumer that needs an
// identifier: each identifier is spelled once, in `parameterTable`.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <initializer_list>
#include <string_view>

namespace vlmn
{

// Parameter order is the host's order and the order of `parameterTable`.
enum class Param : int
{
    freeze, speed, attack, decay, sustain, release, texture, drift, mix, chase,
    arm, clear,
    macBlend, macDamage, macMotion, macSpace, macDust, macFocus, macOutput, macEra,
    speedBlend, outTrim, bypass,
    advSampleMode, advSampleTime, advSyncDiv, advQuant, advMusicalSpeed, advMusicalMode,
    advPitchMode, advMode, advDriftStyle, advEngine, advStakeoutTrig, advStakeoutBeat,
    advLoopXfade,
    // Not cached for the audio thread: read by identifier on the message thread.
    advSafeRandom, vaultSource, vaultRecMode, vaultLenSource, vaultManualLen,
};

inline constexpr int numParameters = 41;
inline constexpr int numCachedParameters = 36;  // freeze .. adv_loop_xfade

enum class ParamKind { floating, choice, twoState };

enum class ParamRange { none, percent, macro, trim, sampleTime, loopCrossfade };

struct ParameterSpec
{
    Param param;
    std::string_view id;
    std::string_view name;
    ParamKind kind;
    ParamRange range;
    float defaultValue;  // float: value in its range; choice/two-state: index
};

extern const std::array<ParameterSpec, numParameters> parameterTable;

constexpr int indexOf (Param p) noexcept { return static_cast<int> (p); }

const ParameterSpec& specOf (Param p) noexcept;

// The identifier as the host, the state and the editor's attachments know it.
juce::String parameterId (Param p);

// Items of a choice parameter, in order (empty for other kinds).
juce::StringArray choiceItems (Param p);

juce::NormalisableRange<float> rangeOf (ParamRange r);

// A write of the plug-in's own (a preset, a shuffle): one complete host
// gesture around one normalised value. Message thread.
void setAsGesture (juce::RangedAudioParameter& parameter, float normalised);

// Two-state parameter that reads back exactly 0 or 1, with the switch at 0.5,
// whatever normalised value a host writes into it.
class QuantisedBool final : public juce::AudioParameterBool
{
public:
    QuantisedBool (const juce::String& id, const juce::String& name, bool defaultValue);
    ~QuantisedBool() override;

private:
    float getValue() const override;
};

// True when the number a typed text starts with is finite. "nan", "inf",
// "-inf" and "1e999" are not; a text without a number counts as 0.
bool typedNumberIsFinite (const juce::String& text);

// Float parameter whose text-to-value conversion is the framework's for
// every finite number, and changes nothing for one that is not: such a text
// gives the parameter's current value (never NaN for a host to be told or a
// state to save, and never an end of the range).
class FiniteTextFloat final : public juce::AudioParameterFloat
{
public:
    FiniteTextFloat (const juce::String& id, const juce::String& parameterName,
                     juce::NormalisableRange<float> valueRange, float defaultValue);
    ~FiniteTextFloat() override;

    float getValueForText (const juce::String& text) const override;
};

} // namespace vlmn
