#pragma once

// The freeze engine's state record. Filled in by the engine code; for now it
// holds only what the processor needs to exist and be prepared.

namespace vlmn
{

struct EngineState
{
    double sampleRate = 44100.0;
    int maxBlockSize = 0;
};

} // namespace vlmn
