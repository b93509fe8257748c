#pragma once

// The Stakeout engine: holds nothing, reshapes the live input. The input runs
// through the drift delay, the pitch shifter (transposed by the speed
// control) and the texture crusher; then either the four-phase transient
// shaper ("Shaper") or a tempo-synchronised duck ("Pump") or accent ("Pulse")
// sets its gain while "arm" is on, and "mix" blends the result with the dry
// input. Audio thread only.

#include "EngineMapping.h"
#include "EngineState.h"

namespace vlmn
{

// The engine's own per-chunk settings from the parameter block: the shaper's
// phase weights and the "Pump" hold. Part of the engine's parameter update,
// which also sets the pitch shifter's target.
void updateStakeoutParameters (EngineState& state, const EngineParameterBlock& block) noexcept;

// Processes n samples of the two channels in place.
void processStakeout (EngineState& state, float* left, float* right, int n) noexcept;

} // namespace vlmn
