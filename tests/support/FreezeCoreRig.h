#pragma once

// The freeze engine alone, driven chunk by chunk as the chunk render drives
// it: the parameter mapping and update, the arm and clear edges and
// processFreezeCore, under a host playing at 128 BPM. Shared by the tests and
// the benchmarks of the core.

#include "engine/EngineMapping.h"
#include "engine/FreezeCore.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>
#include <vector>

namespace vlmn::test
{

// Every cached parameter at its default, then the given values.
inline ParameterSnapshot snapshotWith (const std::vector<std::pair<Param, float>>& values)
{
    ParameterSnapshot p;
    for (const auto& entry : parameterTable)
        if (indexOf (entry.param) < numCachedParameters)
            p.values[(size_t) indexOf (entry.param)] = entry.defaultValue;
    for (const auto& [param, value] : values)
        p.values[(size_t) indexOf (param)] = value;
    return p;
}

struct FreezeCoreRig
{
    EngineState state;
    ParameterSnapshot params;
    HostPosition host;
    double rate;

    FreezeCoreRig (const ParameterSnapshot& p, double sampleRate) : params (p), rate (sampleRate)
    {
        state.prepare (rate);
        host.bpm = 128.0;
        host.tempoKnown = true;
        host.hasPpq = true;
    }

    // Processes n samples of both channels in place as one chunk.
    void renderChunk (float* left, float* right, int n)
    {
        juce::ScopedNoDenormals noDenormals;  // as the chunk render does
        auto inputs = mapDirectInputs (params, host, rate, 0);
        const auto speed = mapParameterBlock (params, inputs);
        static_cast<EngineDirectInputs&> (state) = inputs;
        applyArmEdge (state, params.on (Param::arm));
        applyClearEdge (state, false);
        updateEngineParameters (state, speed.block);
        processFreezeCore (state, left, right, n);
        host.ppq += (double) n / rate * host.bpm / 60.0;
    }
};

} // namespace vlmn::test
