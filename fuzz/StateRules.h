#pragma once

// The state readers' checks shared by the state and case-file targets: what
// an accepted state must hold, and that it saves back within what a restore
// reads, to a text that reads back to the same tree and the same bytes.

#include "FuzzSupport.h"
#include "processor/PluginState.h"

#include <cmath>
#include <vector>

namespace vlmn::fuzz
{

// Parameters in the shape of the plug-in's own table (identifier, range,
// default): a float, a choice with the migrated sync length, a two-state, a
// range below zero. The real table needs the audio processor framework,
// which the fuzzing build leaves out to stay small.
inline const std::vector<state::ParameterRule>& parameterRules()
{
    static const std::vector<state::ParameterRule> rules {
        { "freeze", 0.0, 100.0, 50.0 },
        { "mix", 0.0, 100.0, 100.0 },
        { "adv_sync_div", 0.0, 15.0, 13.0 },
        { "bypass", 0.0, 1.0, 0.0 },
        { "out_trim", -24.0, 12.0, 0.0 },
        { "adv_sample_time", 50.0, 4000.0, 850.0 },
    };
    return rules;
}

inline const juce::Identifier stateType ("PARAMS");

// The tree a restore or a load installs, or an invalid one when it refuses.
inline juce::ValueTree installed (juce::ValueTree tree)
{
    juce::String error;
    if (! tree.isValid() || ! tree.getType().toString().equalsIgnoreCase (stateType.toString()))
        return {};
    state::migrateToCurrentVersion (tree, "adv_sync_div");
    return state::keptStateTree (tree, stateType, parameterRules(), error);
}

inline void requireSoundState (const juce::ValueTree& kept)
{
    require (kept.getType() == stateType, "the installed tree has the state's type");
    require (kept.getNumChildren() == (int) parameterRules().size(), "one child per parameter");
    for (const auto& child : kept)
    {
        const auto value = (double) child.getProperty ("value");
        require (std::isfinite (value), "every value is finite");
        require (child.getNumProperties() == 2, "a child holds its id and value only");
    }
    require (kept.getNumProperties() <= 9, "only the state's own properties");
}

// `format` is the host's single line or the case file's default layout.
inline void requireSavesBack (const juce::ValueTree& kept, const juce::XmlElement::TextFormat& format)
{
    const auto xml = kept.createXml();
    require (xml != nullptr, "the installed tree turns into XML");
    const auto saved = xml->toString (format);
    const auto bytes = (size_t) saved.getNumBytesAsUTF8();
    require (bytes <= state::maxXmlBytes, "the next save is within what a restore reads");

    juce::String error;
    const auto again = installed (state::stateTreeOfText ({ saved.toRawUTF8(), bytes }, error));
    require (again.isValid(), "the next save restores");
    require (again.isEquivalentTo (kept), "the next save restores to the same tree");
    require (again.createXml()->toString (format) == saved, "saved, restored and saved again: the same text");
}

} // namespace vlmn::fuzz
