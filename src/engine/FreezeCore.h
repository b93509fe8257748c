#pragma once

// The freeze core's entry points for the chunk render: the chunk events that
// the render applies before the engine's parameter update, and the chunk
// processing itself. Audio thread only.

#include "DspHelpers.h"
#include "EngineState.h"
#include "MuLawLanes.h"
#include "StereoSvf.h"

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
//
// The analysis works on copies of its state: its ring stores could otherwise
// alias the followers and force them through memory on every sample.
class InputAnalysis
{
public:
    InputAnalysis (EngineState& stateToUse, int historySpanToUse) noexcept
        : s (stateToUse), historySpan (historySpanToUse),
          ringL (s.inputRing[0].data()), ringR (s.inputRing[1].data()),
          fastCoef (s.fastCoef), slowReleaseCoef (s.slowReleaseCoef),
          fastLevel (s.fastLevel), peakLevel (s.peakLevel), historyPeak (s.historyPeak),
          writePos (s.ringWritePos), ringLength (s.ringLength), historyCount (s.historyCount)
    {
    }

    ~InputAnalysis()
    {
        s.fastLevel = fastLevel;
        s.peakLevel = peakLevel;
        s.historyPeak = historyPeak;
        s.ringWritePos = writePos;
        s.historyCount = historyCount;
    }

    InputAnalysis (const InputAnalysis&) = delete;
    InputAnalysis& operator= (const InputAnalysis&) = delete;

    // One sample; returns its mid level.
    float step (float inL, float inR) noexcept
    {
        const float mid = std::abs (0.5f * (inL + inR));
        fastLevel += (mid - fastLevel) * fastCoef;
        peakLevel += (mid - peakLevel) * (mid > peakLevel ? fastCoef : slowReleaseCoef);

        ringL[(size_t) writePos] = inL;
        ringR[(size_t) writePos] = inR;
        if (++writePos >= ringLength)
            writePos = 0;

        historyPeak = std::max ({ historyPeak, std::abs (inL), std::abs (inR) });
        if (++historyCount >= historySpan)
        {
            const int w = s.inputHistoryWriteIndex.load (std::memory_order_relaxed);
            s.inputHistory[(size_t) w].store (historyPeak, std::memory_order_relaxed);
            s.inputHistoryWriteIndex.store ((w + 1) % displayBins, std::memory_order_relaxed);
            historyPeak = 0.0f;
            historyCount = 0;
        }
        return mid;
    }

private:
    EngineState& s;
    const int historySpan;
    float* const ringL;
    float* const ringR;
    const float fastCoef, slowReleaseCoef;
    float fastLevel, peakLevel, historyPeak;
    int writePos;
    const int ringLength;
    int historyCount;
};

inline float analyseInputSample (EngineState& s, float inL, float inR, int historySpan) noexcept
{
    return InputAnalysis (s, historySpan).step (inL, inR);
}

// The same for n samples in a pass of its own; mids[i] is sample i's mid level.
inline void analyseInputPass (EngineState& s, const float* inL, const float* inR, int n, int historySpan,
                              float* mids) noexcept
{
    InputAnalysis analysis (s, historySpan);
    for (int i = 0; i < n; ++i)
        mids[i] = analysis.step (inL[i], inR[i]);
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
// drive, mixed in by the texture amount. One sample here; the engines run
// TextureLanes (below), which gives this form's results in every lane.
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

// textureSample on four samples or channels at once, lane for lane its
// result: the crusher decides from the fast tanh wherever every input within
// that tanh's error rounds to one step, else from the exact drive. Made once
// for a pass, from the texture setting of the chunk.
class TextureLanes
{
public:
    explicit TextureLanes (const EngineState& stateToUse) noexcept
        : s (stateToUse), crusher (s.crushLevels, scaledTolerance (tanhApproxMaxError, s.textureNorm))
    {
    }

    // The texture of `floats` values in place (a multiple of four, at most
    // maxFloats), in three passes: the tanh's exponential, then its quotient
    // and the crusher's logarithm, then the steps and the blend. Passes, not
    // one loop over the values: each chain of dependent steps stays short,
    // so the processor overlaps many samples.
    static constexpr int maxFloats = 2 * subBlock;

    void applyInPlace (float* values, int floats) const noexcept
    {
        jassert (floats % 4 == 0 && floats <= maxFloats);
        alignas (16) float shaped[maxFloats], logarithms[maxFloats];
        const __m128 drive = _mm_set1_ps (s.textureDrive), norm = _mm_set1_ps (s.textureNorm);

        for (int k = 0; k < floats; k += 4)
            _mm_store_ps (shaped + k, tanhApproxExpLanes (_mm_mul_ps (_mm_load_ps (values + k), drive)));

        for (int k = 0; k < floats; k += 4)
        {
            const __m128 fast = clampFiniteLanes (_mm_mul_ps (tanhFromExpLanes (_mm_load_ps (shaped + k)), norm), -1.0f, 1.0f);
            _mm_store_ps (shaped + k, fast);
            _mm_store_ps (logarithms + k, MuLawLaneCrusher::logOfEncoded (fast));
        }

        for (int k = 0; k < floats; k += 4)
        {
            const __m128 x = _mm_load_ps (values + k);
            __m128 crushed = crusher.crushFromLog (_mm_load_ps (shaped + k), _mm_load_ps (logarithms + k));
            if (const int uncertain = nanLanes (crushed); uncertain != 0)
                crushed = exactLanes (x, crushed, uncertain);
            _mm_store_ps (values + k, onePoleLanes (x, crushed, _mm_set1_ps (s.texture)));
        }
    }

private:
    // The exact form in the lanes the fast one could not promise.
    __m128 exactLanes (__m128 x, __m128 crushed, int uncertain) const noexcept
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, x);
        _mm_store_ps (out, crushed);
        for (int k = 0; k < 4; ++k)
            if ((uncertain & (1 << k)) != 0)
            {
                const float y = clampFinite (std::tanh (in[k] * s.textureDrive) * s.textureNorm, -1.0f, 1.0f);
                out[k] = muLawCrush (y, s.crushLevels, s.crushStep);
            }
        return _mm_load_ps (out);
    }

    const EngineState& s;
    const MuLawLaneCrusher crusher;
};

} // namespace vlmn
