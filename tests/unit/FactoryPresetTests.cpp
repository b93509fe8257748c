/*
 * Checks the factory preset table and how the processor applies a preset. It covers the table's
 * names and order, and the values each preset writes. Applying a preset first puts every parameter
 * back to its default, then writes the preset's own values, with one host gesture per write.
 * Out-of-range indices change nothing. Restoring saved state keeps the preset index that is shown.
 * Each test scrambles a fresh processor before applying, so a preset that skips the reset to
 * defaults shows up as a wrong value.
 */
#include "StateTestSupport.h"
#include "processor/FactoryPresets.h"

#include <climits>
#include <map>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Moves every parameter away from its default, so a preset has to reset it.
void scramble (VellumineProcessor& p)
{
    // getParameters holds every host-visible parameter, so none of them can keep its default by
    // chance.
    for (auto* parameter : p.getParameters())
    {
        // Going to the far side of 0.5 moves every parameter by at least 0.4 in normalised terms,
        // two-state ones included. For example, a default of 0.0 goes to 0.9 and a default of 1.0
        // goes to 0.1.
        const auto away = parameter->getDefaultValue() < 0.5f ? 0.9f : 0.1f;
        parameter->setValueNotifyingHost (away);
    }
}
} // namespace

TEST (FactoryPresets, TableNames)
{
    const char* names[] = {
        "INIT", "On Ice", "Noir Organ Bed", "Slow Motion Suspect", "Hot Pursuit", "Dust Bloom Pad",
        "Stakeout Shimmer", "Deep Freeze", "Stakeout - Flat Wire", "Stakeout - Drum Smack",
        "Stakeout - Room Killer", "Stakeout - Body Builder", "Stakeout - Vocal Forward",
        "Stakeout - Pump 1/4", "Stakeout - Pulse 1/8",
    };

    const auto& presets = getFactoryPresets();
    // ASSERT stops the test before names[i] could be read past its end if the counts differ.
    ASSERT_EQ (presets.size(), std::size (names));
    for (size_t i = 0; i < presets.size(); ++i)
        EXPECT_EQ (presets[i].name, names[i]) << i;

    // INIT lists no values, so its whole effect comes from the reset to defaults.
    EXPECT_TRUE (presets[0].values.empty());
    // Both calls give the same address, so the table is one shared object and not rebuilt on each
    // call.
    EXPECT_EQ (&presets, &getFactoryPresets());
}

// Each preset sets exactly its own values; everything else is at its default,
// whatever was there before; the host sees one gesture per write.
TEST (FactoryPresets, PresetSetsItsValuesOverDefaultsAsOneGesturePerWrite)
{
    const auto& presets = getFactoryPresets();

    for (int index = 0; index < (int) presets.size(); ++index)
    {
        VellumineProcessor processor;
        scramble (processor);
        // The mirror preset is applied first (index 0 gets preset 14, index 14 gets INIT), so the
        // preset under test must also undo another preset's writes.
        processor.applyFactoryPreset (((int) presets.size() - 1) - index);  // another preset first

        // The log is attached only after setup, so it records just the gestures of the apply under
        // test.
        HostLog log (processor);
        processor.applyFactoryPreset (index);
        EXPECT_EQ (processor.getFactoryPresetIndex(), index);

        std::map<juce::String, float> named;
        for (const auto& entry : presets[(size_t) index].values)
            named[entry.parameterId] = entry.value;

        for (const auto& spec : parameterTable)
        {
            const auto id = parameterId (spec.param);
            // The preset's plain value if it names the parameter, otherwise the table default;
            // both are in plain units, not normalised.
            const auto expected = named.count (id) != 0 ? named[id] : spec.defaultValue;
            EXPECT_FLOAT_EQ (valueOf (processor, spec.param), expected) << presets[(size_t) index].name << " " << id;
        }

        // Every parameter, in index order, first gets begin, value and end with its normalised
        // default; then each preset entry, in listed order, gets its own gesture. A parameter the
        // preset names is therefore written twice.
        std::vector<HostLog::Event> expectedEvents;
        const auto& all = processor.getParameters();
        for (int i = 0; i < all.size(); ++i)
            for (const auto& e : { HostLog::Event { 'b', i, 0 }, { 'v', i, all[i]->getDefaultValue() }, { 'e', i, 0 } })
                expectedEvents.push_back (e);
        for (const auto& entry : presets[(size_t) index].values)
        {
            auto* parameter = processor.parameters.getParameter (entry.parameterId);
            ASSERT_NE (parameter, nullptr) << entry.parameterId;
            const auto i = parameter->getParameterIndex();
            // The host sees 0..1 values while presets store plain ones, so the expected value goes
            // through the parameter's own range.
            const auto normalised = parameter->getNormalisableRange().convertTo0to1 (entry.value);
            for (const auto& e : { HostLog::Event { 'b', i, 0 }, { 'v', i, normalised }, { 'e', i, 0 } })
                expectedEvents.push_back (e);
        }

        EXPECT_EQ (log.events, expectedEvents) << presets[(size_t) index].name;
    }
}

TEST (FactoryPresets, NamedExamples)
{
    VellumineProcessor p;

    p.applyFactoryPreset (7);  // "Deep Freeze"
    // Deep Freeze sets sustain 100 and release 80, but On Ice names only freeze and mix, so
    // sustain 70 and release 45 can only come from the reset to defaults.
    p.applyFactoryPreset (1);  // "On Ice"
    EXPECT_EQ (valueOf (p, Param::sustain), 70.0f);
    EXPECT_EQ (valueOf (p, Param::release), 45.0f);
    EXPECT_EQ (valueOf (p, Param::freeze), 60.0f);

    // Preset 1 before it names no engine either; 0 here is the engine's default.
    p.applyFactoryPreset (6);  // "Stakeout Shimmer" names no engine
    EXPECT_EQ (valueOf (p, Param::advEngine), 0.0f);

    p.applyFactoryPreset (13);  // "Stakeout - Pump 1/4"
    // The reference is kept so the check after preset 14 reads the same parameter object.
    auto& syncDiv = parameterOf (p, Param::advSyncDiv);
    // The listed sync value 8 shows as "1/4"; preset 14's value 5 shows as "1/8" below.
    EXPECT_EQ (syncDiv.getCurrentValueAsText(), "1/4");
    EXPECT_EQ (parameterOf (p, Param::advEngine).getCurrentValueAsText(), "Stakeout");
    EXPECT_EQ (parameterOf (p, Param::advStakeoutTrig).getCurrentValueAsText(), "Beat");
    EXPECT_EQ (parameterOf (p, Param::advStakeoutBeat).getCurrentValueAsText(), "Pump");
    EXPECT_EQ (valueOf (p, Param::arm), 1.0f);

    p.applyFactoryPreset (14);  // "Stakeout - Pulse 1/8"
    EXPECT_EQ (syncDiv.getCurrentValueAsText(), "1/8");
    EXPECT_EQ (parameterOf (p, Param::advStakeoutBeat).getCurrentValueAsText(), "Pulse");

    // "INIT" is every default, the two-state and vault parameters included.
    scramble (p);
    p.applyFactoryPreset (0);
    EXPECT_EQ (allValues (p), defaultValues());
    // advSafeRandom defaults to 1, so scramble moved it to 0.1, and INIT has to bring it back.
    EXPECT_EQ (valueOf (p, Param::advSafeRandom), 1.0f);
    EXPECT_EQ (parameterOf (p, Param::vaultManualLen).getCurrentValueAsText(), "2 s");
}

// Every preset's values, in the order applied, as the preset list states
// them; applied over scrambled values, each lands as written.
TEST (FactoryPresets, EveryPresetHoldsItsListedValuesInOrder)
{
    using Values = std::vector<std::pair<const char*, float>>;
    // Values are in plain units and in the order the preset stores them, since entries are
    // compared position by position.
    const Values listed[] = {
        {},
        { { "freeze", 60 }, { "mix", 50 } },
        { { "freeze", 65 }, { "attack", 35 }, { "decay", 55 }, { "sustain", 85 }, { "release", 60 }, { "texture", 10 },
          { "drift", 8 }, { "mix", 55 } },
        { { "speed", 25 }, { "release", 70 }, { "texture", 22 }, { "drift", 15 }, { "mix", 60 } },
        { { "freeze", 70 }, { "attack", 5 }, { "chase", 55 }, { "mix", 55 }, { "sustain", 80 } },
        { { "freeze", 75 }, { "attack", 45 }, { "sustain", 90 }, { "release", 75 }, { "texture", 40 }, { "drift", 25 },
          { "mix", 65 }, { "mac_dust", 35 } },
        { { "speed", 75 }, { "attack", 40 }, { "sustain", 75 }, { "release", 65 }, { "drift", 12 }, { "mix", 40 } },
        { { "freeze", 100 }, { "sustain", 100 }, { "release", 80 }, { "mix", 70 }, { "attack", 30 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "freeze", 0 }, { "attack", 50 }, { "decay", 50 },
          { "sustain", 50 }, { "release", 50 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "freeze", 40 }, { "attack", 78 }, { "decay", 66 },
          { "sustain", 42 }, { "release", 40 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "freeze", 25 }, { "attack", 55 }, { "decay", 55 },
          { "sustain", 28 }, { "release", 12 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "freeze", 20 }, { "attack", 36 }, { "decay", 48 },
          { "sustain", 74 }, { "release", 62 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "freeze", 15 }, { "attack", 62 }, { "decay", 60 },
          { "sustain", 47 }, { "release", 40 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "adv_stakeout_trig", 1 }, { "adv_stakeout_beat", 0 },
          { "adv_sync_div", 8 }, { "attack", 0 }, { "decay", 20 }, { "sustain", 10 }, { "release", 30 } },
        { { "adv_engine", 1 }, { "arm", 1 }, { "mix", 100 }, { "adv_stakeout_trig", 1 }, { "adv_stakeout_beat", 1 },
          { "adv_sync_div", 5 }, { "attack", 0 }, { "decay", 25 }, { "sustain", 60 } },
    };

    const auto& presets = getFactoryPresets();
    ASSERT_EQ (presets.size(), std::size (listed));

    for (size_t index = 0; index < presets.size(); ++index)
    {
        SCOPED_TRACE (presets[index].name);
        const auto& values = presets[index].values;
        ASSERT_EQ (values.size(), listed[index].size());
        for (size_t k = 0; k < values.size(); ++k)
        {
            // The id is wrapped in juce::String so the comparison is by text, not by pointer.
            EXPECT_EQ (juce::String (values[k].parameterId), listed[index][k].first) << k;
            EXPECT_EQ (values[k].value, listed[index][k].second) << listed[index][k].first;
        }

        VellumineProcessor processor;
        scramble (processor);
        processor.applyFactoryPreset ((int) index);
        // getRawParameterValue gives plain values, so the listed numbers are compared exactly,
        // with no range conversion.
        for (const auto& [id, value] : listed[index])
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), value) << id;
    }
}

TEST (FactoryPresets, IndicesOutsideTheTableChangeNothing)
{
    VellumineProcessor p;
    scramble (p);
    // Editing mix after preset 4 leaves the values matching no preset, yet the index stays 4;
    // rejected indices must not disturb either.
    p.applyFactoryPreset (4);
    setValue (p, Param::mix, 12.0f);
    const auto before = allValues (p);

    HostLog log (p);
    // 15 is one past the last of the fifteen presets; INT_MIN and INT_MAX test the bounds at the
    // extremes of int.
    for (int index : { -1, 15, 16, INT_MIN, INT_MAX })
    {
        p.applyFactoryPreset (index);
        EXPECT_EQ (p.getFactoryPresetIndex(), 4) << index;
        EXPECT_EQ (allValues (p), before) << index;
    }
    // An empty log shows a rejected index is turned away before any gesture begins.
    EXPECT_TRUE (log.events.empty());
}

TEST (FactoryPresets, NewProcessorShowsInitAndRestoringStateKeepsTheIndex)
{
    VellumineProcessor p;
    EXPECT_EQ (p.getFactoryPresetIndex(), 0);

    p.applyFactoryPreset (9);
    // The block is saved while preset 9 is applied; its attack of 78 is what the restore must
    // bring back.
    const auto block = savedBlock (p);
    p.applyFactoryPreset (2);
    ASSERT_TRUE (restore (p, block).wasOk());
    // Restoring brings back values but not the index: the index stays at 2, the last preset
    // applied.
    EXPECT_EQ (p.getFactoryPresetIndex(), 2);
    EXPECT_EQ (valueOf (p, Param::attack), 78.0f);  // the values of preset 9 came back
}
