#pragma once

// The freeze core's entry points for the chunk render: the chunk events that
// the render applies before the engine's parameter update, and the chunk
// processing itself. Audio thread only.

#include "EngineState.h"

namespace vlmn
{

// The host stopped its transport: a held layer goes into a fast release and
// the trigger detector starts over; a pending capture is dropped.
void applyTransportStop (EngineState& state) noexcept;

// "arm" as read this chunk; acts on its rising edge.
void applyArmEdge (EngineState& state, bool armOn) noexcept;

// "clear" as read this chunk; acts on its rising edge.
void applyClearEdge (EngineState& state, bool clearOn) noexcept;

// Processes n samples of the wet channels in place.
void processFreezeCore (EngineState& state, float* left, float* right, int n) noexcept;

} // namespace vlmn
