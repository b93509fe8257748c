#include "StakeoutEngine.h"

#include "FreezeCore.h"
#include "MuLawLanes.h"
#include "StakeoutShaper.h"
#include "StereoReads.h"
#include "StereoSvf.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
constexpr int shaperTrigger = 0;
constexpr int beatTrigger = 1;
constexpr int pumpShape = 0;
constexpr int pulseShape = 1;

// The level each beat shape rests at between beats: "Pump" is a gain that
// dips from 1, "Pulse" an accent that rises from 0.
constexpr float restingLevel (int shape) noexcept { return shape == pulseShape ? 0.0f : 1.0f; }

// Whether the chorus read at this delay takes a slot past its own sample's:
// one sample back or less, the interpolation's last tap is the next
// sample's slot, which must still hold what it held before this sample.
constexpr bool readsSlotAhead (float delay) noexcept { return delay > 0.5f && delay <= 1.0f; }

// Both beat shapes for one sample; returns the gain.
float beatGain (EngineState& s) noexcept
{
    if (s.beatLengthSamples > 0)
    {
        // ">=": the division can shrink under a running counter (tempo or
        // division change while the host is stopped); it must still restart.
        if (++s.beatCounter >= s.beatLengthSamples)
        {
            s.beatCounter = 0;
            if (s.armed)
                s.beatState = 1;
        }
    }

    float& level = s.stakeoutLevel;

    if (s.beatShape == pulseShape)
    {
        if (s.beatState == 1)
        {
            level = onePole (level, 1.05f, s.attackCoef);
            if (level >= 1.0f)
            {
                level = 1.0f;
                s.beatState = 0;
            }
        }
        else
        {
            level = onePole (level, 0.0f, s.decayCoef);
        }
        return std::min (1.0f + level * s.sustainLevel * 3.0f, 4.0f);
    }

    switch (s.beatState)
    {
        case 1:
            level = onePole (level, s.sustainLevel - 0.05f, s.attackCoef);
            if (level <= s.sustainLevel + 0.01f)
            {
                s.beatState = 2;
                s.beatHoldCount = s.beatHoldSamples;
                level = std::max (s.sustainLevel, 0.0f);
            }
            break;
        case 2:
            if (--s.beatHoldCount <= 0)
                s.beatState = 3;
            break;
        case 3:
            level = onePole (level, 1.02f, s.releaseCoef);
            if (level >= 1.0f)
            {
                level = 1.0f;
                s.beatState = 0;
            }
            break;
        default:
            level = onePole (level, 1.0f, s.releaseCoef);
            break;
    }
    return std::clamp (level, 0.0f, 1.0f);
}

} // namespace

void updateStakeoutParameters (EngineState& s, const EngineParameterBlock& b) noexcept
{
    s.shaperWeights = { b.attack / 100.0f, b.decay / 100.0f, b.sustain / 100.0f, b.release / 100.0f };

    // "Pump" holds the duck for the decay time.
    s.beatHoldSamples = (int) ((double) s.curves.decaySeconds (b.decay) * s.sampleRate);
}

void processStakeout (EngineState& s, float* left, float* right, int n) noexcept
{
    // A change of beat shape starts the new shape from its own resting level:
    // the other shape's level would read as an unasked-for accent of up to
    // four times ("Pump" at rest under "Pulse") or as a drop-out ("Pulse" at
    // rest under "Pump").
    if (s.stakeoutTrigger == beatTrigger && s.beatShape != s.beatShapeInUse)
    {
        s.beatShapeInUse = s.beatShape;
        s.stakeoutLevel = restingLevel (s.beatShape);
        s.beatState = 0;
        s.beatHoldCount = 0;
    }

    // Align to the host: the counter reaches the division length exactly on
    // the next division boundary.
    if (s.stakeoutTrigger == beatTrigger && s.beatLengthSamples > 0 && s.beatPosition >= 0)
        s.beatCounter = (std::int64_t) (s.beatPosition != 0 ? s.beatPosition : s.beatLengthSamples) - 1;

    const float srf = (float) s.sampleRate;
    const int historySpan = std::max (64, (int) (0.85 * s.sampleRate) / displayBins);
    const float wobbleStep = s.wobbleRate / srf;
    const float breatheTargetMix = s.driftStyle == 1 ? 1.0f : 0.0f;
    const bool pitchWanted = std::abs (s.speedSemitones) > 0.01f;
    const bool textureOn = s.texture > 0.01f;
    float* ringL = s.inputRing[0].data();
    float* ringR = s.inputRing[1].data();

    // In sub-blocks on the stack: the drift delays, the input analysis and
    // the chorus read with the pitch shifter each run sample by sample as a
    // pass of their own, the texture (which keeps no state) then takes four
    // samples of a channel at once, the gain follows sample by sample, and
    // the mix runs over whole arrays. (Not cleared: each pass writes what
    // the next reads.)
    alignas (16) float shapedL[subBlock], shapedR[subBlock], mids[subBlock], gains[subBlock], delays[subBlock];

    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);
        float* outL = left + start;
        float* outR = right + start;

        // Drift: a chorus delay of 30 ms +- 22 ms at full drift, swept by
        // the wobble or by the Breathe walk. Nothing here reads the input,
        // so the whole pass runs ahead of it.
        bool readsAhead = false;
        for (int i = 0; i < count; ++i)
        {
            advanceDriftSources (s, breatheTargetMix, srf);
            advancePhase (s.stakeoutWobblePhase, wobbleStep);

            // Without drift the delay is 0 whatever the sweep: the sine is
            // spared.
            delays[i] = s.driftSmoothed == 0.0f
                          ? 0.0f
                          : ((std::sin (twoPi * s.stakeoutWobblePhase) * (1.0f - s.breatheMix)
                              + s.breatheMix * s.breatheWalk) * 0.022f + 0.03f)
                                * s.driftSmoothed * srf;
            readsAhead = readsAhead || readsSlotAhead (delays[i]);
        }

        // Input analysis, shared with the freeze engine; it writes the ring
        // the chorus reads. Unless a read reaches past its own sample, the
        // whole pass is written first.
        int slot = s.ringWritePos;  // where this pass's first sample goes
        if (! readsAhead)
            analyseInputPass (s, outL, outR, count, historySpan, mids);

        for (int i = 0; i < count; ++i)
        {
            if (readsAhead)
                mids[i] = analyseInputSample (s, outL[i], outR[i], historySpan);
            const int written = slot;  // the ring slot of this sample
            if (++slot >= s.ringLength)
                slot = 0;

            // Both channels travel in one register from here: the chorus
            // read and the shifter take them together.
            StereoSample x = stereoSample (outL[i], outR[i]);
            if (const float delay = delays[i]; delay > 0.5f)
            {
                // In double, as the layer reads: a float position near the top
                // of the eight-second ring keeps only 1/32 of a sample.
                double p = (double) written - (double) delay;
                while (p < 0.0)
                    p += (double) s.ringLength;
                const int index = (int) p;
                const float fraction = (float) (p - (double) index);
                x = cubicInterpolateStereo (ringL, ringR, s.ringLength, index, fraction);
            }

            // Pitch: a linear crossfade into the shifter, which fades out
            // and is skipped once the speed control is back at its centre.
            s.stakeoutPitchMix = onePole (s.stakeoutPitchMix, pitchWanted ? 1.0f : 0.0f, s.pitchMixCoef);
            if (s.stakeoutPitchMix > 1.0e-4f)
            {
                const float ratio = s.pitchShifter.advance();
                const auto shifted = s.pitchShifter.processStereo (x, ratio);
                const StereoSample m = splat (s.stakeoutPitchMix);
                x = onePoleLanes (onePoleLanes (x, shifted.dry, m), shifted.shifted, m);
            }

            shapedL[i] = leftOf (x);
            shapedR[i] = rightOf (x);
        }

        // Texture, as in the freeze engine; four samples at a time, the
        // lanes past the end of a short pass at silence.
        if (textureOn)
        {
            for (int i = count; i < (count + 3) / 4 * 4; ++i)
                shapedL[i] = shapedR[i] = 0.0f;
            const TextureLanes texture (s);
            for (float* channel : { shapedL, shapedR })
                texture.applyInPlace (channel, (count + 3) / 4 * 4);
        }

        // The gain of the chosen trigger, smoothed and faded in by "arm";
        // into an array of its own, the two smoothers in locals (between
        // stores to the channels they would go through memory every sample).
        const float armedTarget = s.armed ? 1.0f : 0.0f;
        float gain = s.shaperGain, armed = s.shaperArmed;
        auto smoothInto = [&] (int i, float g) noexcept
        {
            gain = onePole (gain, g, s.shaperGainCoef);
            armed = onePole (armed, armedTarget, s.shaperArmedCoef);
            gains[i] = (gain - 1.0f) * armed + 1.0f;
        };
        if (s.stakeoutTrigger == beatTrigger)
        {
            for (int i = 0; i < count; ++i)
                smoothInto (i, beatGain (s));
        }
        else
        {
            ShaperPass shaper (s);
            for (int i = 0; i < count; ++i)
                smoothInto (i, shaper.gainFor (mids[i]));
            shaper.storeTo (s);
        }
        s.shaperGain = gain;
        s.shaperArmed = armed;

        // Mixed with the dry input.
        const float mix = s.mix;
        for (int i = 0; i < count; ++i)
        {
            outL[i] = outL[i] + (gains[i] * shapedL[i] - outL[i]) * mix;
            outR[i] = outR[i] + (gains[i] * shapedR[i] - outR[i]) * mix;
        }
    }

    s.heldLevel.store (s.armed ? s.stakeoutLevel : 0.0f, std::memory_order_relaxed);
    s.layerAvailable.store (false, std::memory_order_relaxed);
    s.needsRearm.store (false, std::memory_order_relaxed);
    s.layerPosition.store (0.0f, std::memory_order_relaxed);
}

} // namespace vlmn
