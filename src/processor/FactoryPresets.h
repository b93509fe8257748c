#pragma once

// The fifteen factory presets. A preset's position in the table is its index
// everywhere: in `applyFactoryPreset`, `factoryPresetIndex` and the editor's
// preset box.

#include <juce_core/juce_core.h>

#include <vector>

namespace vlmn
{

struct PresetValue
{
    juce::String parameterId;
    float value;  // in the parameter's own units: range value, item index, 0 or 1
};

struct FactoryPreset
{
    juce::String name;
    std::vector<PresetValue> values;  // applied in this order, after all defaults
};

// Built on first use (any thread), never changed afterwards.
const std::vector<FactoryPreset>& getFactoryPresets();

} // namespace vlmn
