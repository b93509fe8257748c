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

// The drift sources both engines advance on every sample: the "Breathe" walk
// (a new random target every breatheInterval samples, approached by at most
// 0.0004 a sample), the glide between the drift styles and the smoothed drift.
inline void advanceDriftSources (EngineState& s, float styleTarget, float srf) noexcept
{
    if (++s.breatheCounter >= s.breatheInterval)
    {
        s.breatheCounter = 0;
        s.breatheInterval = std::max (1, (int) ((0.35f - 0.27f * s.drift) * srf));
        s.breatheTarget = nextRandom (s.breatheSeed);
    }
    s.breatheWalk = stepToward (s.breatheWalk, s.breatheTarget, 0.0004f);

    if (s.breatheMix != styleTarget)
    {
        s.breatheMix = stepToward (s.breatheMix, styleTarget, 0.0005f);
        if (std::abs (s.breatheMix - styleTarget) < 1.0e-4f)
            s.breatheMix = styleTarget;
    }
    if (s.driftSmoothed != s.drift)
    {
        s.driftSmoothed = onePole (s.driftSmoothed, s.drift, s.driftCoef);
        if (std::abs (s.driftSmoothed - s.drift) < 1.0e-5f)
            s.driftSmoothed = s.drift;
    }
}

// The texture both engines share: a mu-law crusher on a normalised tanh
// drive, mixed in by the texture amount.
// Only the crusher reads the drive: it decides from the fast tanh wherever
// every input within that tanh's error rounds to one step, so the result is
// the exact form's bit for bit.
inline float textureSample (const EngineState& s, float x) noexcept
{
    const float fast = clampFinite (tanhApprox (x * s.textureDrive) * s.textureNorm, -1.0f, 1.0f);
    float crushed = muLawCrushWithin (fast, s.crushLevels, scaledTolerance (tanhApproxMaxError, s.textureNorm));
    if (crushed != crushed)
    {
        const float y = clampFinite (std::tanh (x * s.textureDrive) * s.textureNorm, -1.0f, 1.0f);
        crushed = muLawCrush (y, s.crushLevels, s.crushStep);
    }
    return x + (crushed - x) * s.texture;
}

} // namespace vlmn
