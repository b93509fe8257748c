/*
 * Builds the factory preset table once and applies a chosen entry to the processor's parameters.
 * Each preset is a name plus a short list of parameter values in their own units, naming only what
 * differs from the defaults. getFactoryPresets keeps the table in a function-local static, so it
 * is built on its first call. applyFactoryPreset first moves every ranged parameter back to its
 * default and then sets the preset's listed values, each as a gesture, so any parameter a preset
 * does not name ends up at its default. "INIT" lists nothing, so applying it gives the defaults
 * alone.
 */
#include "FactoryPresets.h"
#include "VellumineProcessor.h"

namespace vlmn
{

namespace
{
// Keeps the value in the parameter's own units; it becomes a 0..1 value only when
// applyFactoryPreset converts it through that parameter's range.
PresetValue set (Param p, float value) { return { parameterId (p), value }; }

// Each entry lists only the parameters it changes: "On Ice" sets freeze to 60 and mix to 50, and
// everything else stays at its default once the reset has run.
std::vector<FactoryPreset> buildFactoryPresets()
{
    using P = Param;

    // Index values: engine 1 "Stakeout", trigger 1 "Beat", beat shape 0 "Pump"
    // and 1 "Pulse", sync length 8 "1/4" and 5 "1/8", arm 1 on.
    return {
        { "INIT", {} },
        { "On Ice", { set (P::freeze, 60), set (P::mix, 50) } },
        { "Noir Organ Bed", { set (P::freeze, 65), set (P::attack, 35), set (P::decay, 55), set (P::sustain, 85),
                              set (P::release, 60), set (P::texture, 10), set (P::drift, 8), set (P::mix, 55) } },
        { "Slow Motion Suspect", { set (P::speed, 25), set (P::release, 70), set (P::texture, 22),
                                   set (P::drift, 15), set (P::mix, 60) } },
        { "Hot Pursuit", { set (P::freeze, 70), set (P::attack, 5), set (P::chase, 55), set (P::mix, 55),
                           set (P::sustain, 80) } },
        { "Dust Bloom Pad", { set (P::freeze, 75), set (P::attack, 45), set (P::sustain, 90), set (P::release, 75),
                              set (P::texture, 40), set (P::drift, 25), set (P::mix, 65), set (P::macDust, 35) } },
        { "Stakeout Shimmer", { set (P::speed, 75), set (P::attack, 40), set (P::sustain, 75), set (P::release, 65),
                                set (P::drift, 12), set (P::mix, 40) } },
        { "Deep Freeze", { set (P::freeze, 100), set (P::sustain, 100), set (P::release, 80), set (P::mix, 70),
                           set (P::attack, 30) } },
        { "Stakeout - Flat Wire", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100), set (P::freeze, 0),
                                    set (P::attack, 50), set (P::decay, 50), set (P::sustain, 50),
                                    set (P::release, 50) } },
        { "Stakeout - Drum Smack", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100), set (P::freeze, 40),
                                     set (P::attack, 78), set (P::decay, 66), set (P::sustain, 42),
                                     set (P::release, 40) } },
        { "Stakeout - Room Killer", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100),
                                      set (P::freeze, 25), set (P::attack, 55), set (P::decay, 55),
                                      set (P::sustain, 28), set (P::release, 12) } },
        { "Stakeout - Body Builder", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100),
                                       set (P::freeze, 20), set (P::attack, 36), set (P::decay, 48),
                                       set (P::sustain, 74), set (P::release, 62) } },
        { "Stakeout - Vocal Forward", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100),
                                        set (P::freeze, 15), set (P::attack, 62), set (P::decay, 60),
                                        set (P::sustain, 47), set (P::release, 40) } },
        { "Stakeout - Pump 1/4", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100),
                                   set (P::advStakeoutTrig, 1), set (P::advStakeoutBeat, 0),
                                   set (P::advSyncDiv, 8), set (P::attack, 0), set (P::decay, 20),
                                   set (P::sustain, 10), set (P::release, 30) } },
        { "Stakeout - Pulse 1/8", { set (P::advEngine, 1), set (P::arm, 1), set (P::mix, 100),
                                    set (P::advStakeoutTrig, 1), set (P::advStakeoutBeat, 1),
                                    set (P::advSyncDiv, 5), set (P::attack, 0), set (P::decay, 25),
                                    set (P::sustain, 60) } },
    };
}
} // namespace

const std::vector<FactoryPreset>& getFactoryPresets()
{
    // The language makes concurrent first calls wait for a single construction, so every caller
    // gets the same table, which lives until the program ends.
    static const std::vector<FactoryPreset> presets = buildFactoryPresets();
    return presets;
}

void VellumineProcessor::applyFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();
    // An index outside the table, such as -1 or 15 with fifteen entries, returns before the stored
    // index or any parameter changes.
    if (index < 0 || index >= (int) presets.size())
        return;

    // The index is recorded before any parameter moves; the value returned by the exchange is not
    // used.
    factoryPresetIndex.exchange (index);

    // Everything back to its default first, so nothing of the previous sound
    // carries over into the preset.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            setAsGesture (*ranged, ranged->getDefaultValue());

    // An ID that the parameter tree does not know is skipped without effect. If one preset listed
    // the same ID twice, the later entry would win, because the values are applied in their listed
    // order.
    for (const auto& entry : presets[(size_t) index].values)
        if (auto* parameter = parameters.getParameter (entry.parameterId))
            setAsGesture (*parameter, parameter->getNormalisableRange().convertTo0to1 (entry.value));
}

} // namespace vlmn
