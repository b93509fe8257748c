#pragma once

// Named whole-plug-in settings that the render benchmarks and the reference
// render comparison share: the defaults, a held freeze layer (with and
// without dust) and every macro up in both engines and both eras. Each is a
// list of parameter writes in the parameters' own units, made to a freshly
// constructed processor before preparation; `hostPlaying` says whether the
// setting runs with a host transport (128 BPM, 4/4) behind it.

#include "TestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace vlmn::test
{

struct RenderSetting
{
    std::string name;
    std::vector<std::pair<const char*, float>> writes;
    bool hostPlaying = false;
    bool needsHeldLayer = false;
};

inline std::vector<std::pair<const char*, float>> heldLayerWrites (float dust)
{
    return { { "arm", 1 }, { "chase", 100 }, { "adv_pitch_mode", 1 }, { "speed", 80 }, { "drift", 100 },
             { "adv_mode", 3 }, { "sustain", 100 }, { "adv_sample_time", 2000 }, { "mac_dust", dust } };
}

// Every macro up, musical speed, sync, quantise and pitch shifting, in one
// engine (0 "Freeze", 1 "Stakeout") and one era (0 "VLMN Custom", 1 "KV (HQ)").
inline std::vector<std::pair<const char*, float>> everyMacroUpWrites (int engine, int era)
{
    return { { "adv_engine", (float) engine }, { "mac_era", (float) era }, { "mac_damage", 100 },
             { "mac_motion", 100 }, { "mac_dust", 100 }, { "mac_focus", 80 }, { "mac_space", 100 },
             { "mac_blend", 70 }, { "texture", 100 }, { "drift", 100 }, { "chase", 100 }, { "arm", 1 },
             { "adv_musical_speed", 1 }, { "adv_musical_mode", 2 }, { "adv_sample_mode", 1 }, { "adv_quant", 2 },
             { "adv_pitch_mode", 2 }, { "speed", 70 } };
}

inline const std::vector<RenderSetting>& renderSettings()
{
    static const std::vector<RenderSetting> settings {
        { "Defaults", {}, false, false },
        { "HeldLayer", heldLayerWrites (0.0f), true, true },
        { "HeldLayerDust", heldLayerWrites (100.0f), true, true },
        { "MacrosFreezeCustom", everyMacroUpWrites (0, 0), true, false },
        { "MacrosFreezeKv", everyMacroUpWrites (0, 1), true, false },
        { "MacrosStakeoutCustom", everyMacroUpWrites (1, 0), true, false },
        { "MacrosStakeoutKv", everyMacroUpWrites (1, 1), true, false },
    };
    return settings;
}

// A host playing at 128 BPM in 4/4, a little into the song.
struct SteadyHostPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setPpqPosition (17.25);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

// Writes a setting's parameters; the name of the first unknown one, or empty.
inline std::string applyRenderSetting (juce::AudioProcessorValueTreeState& state, const RenderSetting& setting)
{
    for (const auto& [id, value] : setting.writes)
        if (! setParameter (state, id, value))
            return id;
    return {};
}

// The source both the benchmarks and the reference renders feed: a slow sine
// with a little noise, the same on every run.
inline juce::AudioBuffer<float> makeRenderSource (int numSamples)
{
    juce::AudioBuffer<float> source (2, numSamples);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            source.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
    return source;
}

} // namespace vlmn::test
