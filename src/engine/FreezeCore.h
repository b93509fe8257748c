#pragma once

// The freeze core's entry points for the chunk render: the chunk events that
// the render applies before the engine's parameter update, and the chunk
// processing itself. Audio thread only.

#include "DspHelpers.h"
#include "EngineState.h"

#include <algorithm>
#include <cmath>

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

// The input analysis both engines run on every sample: the followers of the
// mid level, the input ring, and the input history the editor draws (one peak
// per `historySpan` samples). Returns the mid level of the sample.
inline float analyseInputSample (EngineState& s, float inL, float inR, int historySpan) noexcept
{
    const float mid = std::abs (0.5f * (inL + inR));
    s.fastLevel += (mid - s.fastLevel) * s.fastCoef;
    s.peakLevel += (mid - s.peakLevel) * (mid > s.peakLevel ? s.fastCoef : s.slowReleaseCoef);

    s.inputRing[0][(size_t) s.ringWritePos] = inL;
    s.inputRing[1][(size_t) s.ringWritePos] = inR;
    if (++s.ringWritePos >= s.ringLength)
        s.ringWritePos = 0;

    s.historyPeak = std::max ({ s.historyPeak, std::abs (inL), std::abs (inR) });
    if (++s.historyCount >= historySpan)
    {
        const int w = s.inputHistoryWriteIndex.load (std::memory_order_relaxed);
        s.inputHistory[(size_t) w].store (s.historyPeak, std::memory_order_relaxed);
        s.inputHistoryWriteIndex.store ((w + 1) % displayBins, std::memory_order_relaxed);
        s.historyPeak = 0.0f;
        s.historyCount = 0;
    }
    return mid;
}

// The texture both engines share: a mu-law crusher on a normalised tanh
// drive, mixed in by the texture amount.
inline float textureSample (const EngineState& s, float x) noexcept
{
    const float y = clampFinite (std::tanh (x * s.textureDrive) * s.textureNorm, -1.0f, 1.0f);
    return x + (muLawCrush (y, s.crushLevels, s.crushStep) - x) * s.texture;
}

} // namespace vlmn
