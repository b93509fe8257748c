#pragma once

// Helpers for the state, preset and randomiser tests: reading and writing
// parameters in their own units, snapshots of the whole state, crafted blocks
// and a listener that records what a host would be told.

#include "processor/VellumineProcessor.h"
#include "support/HostileStates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vlmn::test
{

inline juce::RangedAudioParameter& parameterOf (VellumineProcessor& processor, Param p)
{
    auto* parameter = processor.parameters.getParameter (parameterId (p));
    EXPECT_NE (parameter, nullptr) << parameterId (p);
    return *parameter;
}

// The parameter's raw value in its own units (range value, index, 0 or 1).
inline float valueOf (VellumineProcessor& processor, Param p)
{
    return processor.parameters.getRawParameterValue (parameterId (p))->load();
}

inline void setValue (VellumineProcessor& processor, Param p, float value)
{
    auto& parameter = parameterOf (processor, p);
    parameter.setValueNotifyingHost (parameter.getNormalisableRange().convertTo0to1 (value));
}

// The value a parameter really takes when `value` is written: snapped to its step.
inline float snapped (VellumineProcessor& processor, Param p, float value)
{
    const auto& range = parameterOf (processor, p).getNormalisableRange();
    return range.snapToLegalValue (juce::jlimit (range.start, range.end, value));
}

inline std::vector<float> allValues (VellumineProcessor& processor)
{
    std::vector<float> values;
    for (const auto& spec : parameterTable)
        values.push_back (valueOf (processor, spec.param));
    return values;
}

// A processor whose state differs from the defaults in every way a restore
// could touch: parameters of all three kinds and editor properties.
inline void makeDistinct (VellumineProcessor& p)
{
    setValue (p, Param::freeze, 83.5f);
    setValue (p, Param::mix, 12.0f);
    setValue (p, Param::advSyncDiv, 4.0f);
    setValue (p, Param::bypass, 1.0f);
    setValue (p, Param::advSafeRandom, 0.0f);
    setValue (p, Param::advSampleTime, 2300.0f);
    setValue (p, Param::vaultManualLen, 6.0f);
    p.parameters.state.setProperty ("guiScale2", 1.25, nullptr);
    p.parameters.state.setProperty ("advOpen", true, nullptr);
}

inline std::vector<float> defaultValues()
{
    std::vector<float> values;
    for (const auto& spec : parameterTable)
        values.push_back (spec.defaultValue);
    return values;
}

// Everything a restore could change: the whole tree with its properties and
// the current parameter values.
inline juce::String snapshot (VellumineProcessor& processor)
{
    return processor.parameters.copyState().toXmlString();
}

inline juce::MemoryBlock savedBlock (VellumineProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline juce::Result restore (VellumineProcessor& processor, const juce::MemoryBlock& block)
{
    return processor.restoreState (block.getData(), (int) block.getSize());
}

// The XML of a state whose PARAM children are given as id/value text pairs.
inline std::string stateText (const std::vector<std::pair<std::string, std::string>>& params,
                              const std::string& rootAttributes = "vlmn_version=\"2\"",
                              const std::string& root = "PARAMS")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + root + " " + rootAttributes + ">";
    for (const auto& [id, value] : params)
        text += "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
    return text + "</" + root + ">";
}

// Records what the processor tells its listeners (and so a host): gesture
// begin, value change and gesture end, with the parameter's index.
struct HostLog final : juce::AudioProcessorListener
{
    struct Event
    {
        char kind;  // 'b', 'v', 'e'
        int index;
        float value;
        bool operator== (const Event& other) const
        {
            return kind == other.kind && index == other.index && std::abs (value - other.value) < 1.0e-6f;
        }
    };

    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        events.push_back ({ 'v', index, value });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'b', index, 0.0f });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ 'e', index, 0.0f });
    }

    // The values written to one parameter, in order.
    std::vector<float> valuesOf (int index) const
    {
        std::vector<float> values;
        for (const auto& e : events)
            if (e.kind == 'v' && e.index == index)
                values.push_back (e.value);
        return values;
    }
    int count (char kind) const
    {
        return (int) std::count_if (events.begin(), events.end(), [kind] (const Event& e) { return e.kind == kind; });
    }
    int gestures() const { return count ('b'); }
    int changes() const { return count ('v'); }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};

inline void PrintTo (const HostLog::Event& e, std::ostream* os)
{
    *os << e.kind << e.index << "=" << e.value;
}

} // namespace vlmn::test
