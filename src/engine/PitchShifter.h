#pragma once

// Two-tap delay-line pitch shifter with a smoothed ratio, shared by the
// Freeze engine's pitch behaviours and the Stakeout engine. Two read taps
// half a window apart are crossfaded by a raised cosine. It also yields a
// plainly delayed copy of the input with the same latency; near a ratio of 1
// it fades to that copy and re-aligns its taps to it.

#include "DspHelpers.h"
#include "StereoReads.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace vlmn
{

class PitchShifter
{
public:
    struct Output
    {
        float dry;
        float shifted;
    };

    // Sizes the buffers and restarts the ratio at the current target.
    void prepare (double sampleRate);
    // The ratio to glide to (40 ms); non-finite or non-positive values are ignored.
    void setTargetRatio (float ratio) noexcept;

    // Once per sample, before the channels: this sample's ratio; moves the taps.
    float advance() noexcept;
    // Per channel (0 or 1) and sample, after advance(): writes x and returns
    // the delayed copy and the shifted sample.
    Output processChannel (int channel, float x, float ratio) noexcept;

    struct StereoOutput
    {
        StereoSample dry, shifted;
    };

    // Both channels of one sample (lanes 0 and 1), after advance(): the same
    // as processChannel on channel 0 and then on channel 1, with the tap
    // geometry shared and both channels read in one register.
    StereoOutput processStereo (StereoSample input, float ratio) noexcept;

    float getWindow() const noexcept { return window; }
    int getBufferSize() const noexcept { return bufferSize; }
    int getDryDelay() const noexcept { return dryDelay; }
    int getResyncLength() const noexcept { return resyncLength; }
    float getResyncThreshold() const noexcept { return resyncThreshold; }
    float getTargetRatio() const noexcept { return targetRatio; }
    float getRatio() const noexcept { return ratio.getCurrentValue(); }
    float getLastDry (int channel) const noexcept { return lastDry[(size_t) channel]; }
    bool isResyncing() const noexcept { return resyncCount >= 0; }

private:
    float readTaps (int channel, int index, float tapPhase) const noexcept;

    float readInterpolated (int channel, float position) const noexcept;
    float& at (int channel, int index) noexcept { return frames[(size_t) (2 * index + channel)]; }
    static float wrapUnit (float x) noexcept;
    static float nearness (float ratio) noexcept;

    double sampleRate = 44100.0;
    float window = 2205.0f;
    float minDelay = 4.0f;
    std::array<float, 2> lastDry {};
    int bufferSize = 4416;
    int dryDelay = 1106;
    float phase = 0.0f;
    float targetRatio = 1.0f;
    float alignPhase = 0.49977f;
    float resyncThreshold = 22.0f;
    int resyncLength = 220;
    int resyncCount = -1;
    float resyncPhase = 0.0f, resyncMix = 0.0f;
    bool nearUnity = false;
    // Both channels' rings interleaved, frame by frame: left at 2i, right at 2i + 1.
    std::vector<float> frames;
    std::array<int, 2> writeIndex {};
    juce::SmoothedValue<float> ratio;

    // Both channels of a sample share the tap phase and the ratio: the
    // raised-cosine gain and the nearness to unity are computed once for them.
    mutable float gainPhase = -1.0f, gainOfPhase = 0.0f;
    mutable float nearRatio = -1.0f, nearOfRatio = 0.0f;
    float tapGain (float tapPhase) const noexcept;
    float nearnessOf (float r) const noexcept;
};

// The per-sample path, inline so the engines' sample loops keep their state
// in registers across it.

inline float PitchShifter::wrapUnit (float x) noexcept
{
    if (x >= 0.0f && x < 1.0f)
        return x;  // the common case, in two comparisons
    if (! std::isfinite (x))
        return 0.0f;
    while (x >= 1.0f)
        x -= 1.0f;
    while (x < 0.0f)
        x += 1.0f;
    return x;
}

inline float PitchShifter::advance() noexcept
{
    const float r = ratio.getNextValue();
    const float inc = (1.0f - r) / window;

    if (resyncCount >= resyncLength)
    {
        phase = resyncPhase;
        resyncCount = -1;
    }

    phase = wrapUnit (phase + inc);
    if (resyncCount >= 0)
        resyncPhase = wrapUnit (resyncPhase + inc);

    const float near = nearnessOf (r);
    const bool inside = near > 0.0f;

    // Signed misalignment against the dry copy, modulo half a window (the tap
    // pair repeats every half window); needed only near unity.
    auto misalignment = [this] () noexcept
    {
        const float d = phase - alignPhase;
        return d - 0.5f * roundHalfAway (2.0f * d);
    };

    bool continueResync = false;

    if (inside && ! nearUnity && (resyncCount >= 0 || std::abs (misalignment()) * window > resyncThreshold))
    {
        nearUnity = true;
        if (resyncCount < 0)
        {
            resyncPhase = wrapUnit (phase - misalignment());
            resyncCount = 0;
        }
        continueResync = true;
    }
    else
    {
        nearUnity = inside;
        if (resyncCount >= 0)
        {
            continueResync = true;
        }
        else
        {
            resyncMix = 0.0f;
            if (near > 0.999f)
                phase = wrapUnit (phase - misalignment()); // at unity the taps stay aligned
        }
    }

    if (continueResync)
    {
        resyncCount += 1;
        resyncMix = (float) resyncCount / (float) resyncLength;
    }

    return r;
}

inline float PitchShifter::tapGain (float x) const noexcept
{
    if (x != gainPhase)
    {
        gainPhase = x;
        gainOfPhase = (1.0f - std::cos (twoPi * x)) * 0.5f;
    }
    return gainOfPhase;
}

inline float PitchShifter::nearnessOf (float r) const noexcept
{
    if (r != nearRatio)
    {
        nearRatio = r;
        nearOfRatio = nearness (r);
    }
    return nearOfRatio;
}

inline PitchShifter::StereoOutput PitchShifter::processStereo (StereoSample input, float r) noexcept
{
    // Only channels that have been written in step share the geometry.
    if (frames.empty() || writeIndex[0] != writeIndex[1] || resyncMix > 0.0f)
    {
        const auto left = processChannel (0, leftOf (input), r);
        const auto right = processChannel (1, rightOf (input), r);
        return { stereoSample (left.dry, right.dry), stereoSample (left.shifted, right.shifted) };
    }

    float* const ring = frames.data();
    const int w = writeIndex[0];
    storeFrame (ring, w, input);
    const int next = w + 1 >= bufferSize ? 0 : w + 1;
    writeIndex[0] = next;
    writeIndex[1] = next;

    int dryIndex = w - dryDelay;
    if (dryIndex < 0)
        dryIndex += bufferSize;
    const StereoSample dry = loadFrame (ring, dryIndex);
    storeFrame (lastDry.data(), 0, dry);

    const float near = nearnessOf (r);
    if (near > 0.999f)
        return { dry, dry };

    const float g = tapGain (phase);
    float x2 = phase + 0.5f;
    if (x2 >= 1.0f)
        x2 -= 1.0f;
    const auto tapA = readLinearStereo (ring, ringPoint ((float) w - (window * x2 + minDelay), bufferSize));
    const auto tapB = readLinearStereo (ring, ringPoint ((float) w - (window * phase + minDelay), bufferSize));
    const auto taps = _mm_add_ps (_mm_mul_ps (tapB, splat (g)), _mm_mul_ps (tapA, splat (1.0f - g)));
    return { dry, _mm_add_ps (_mm_mul_ps (taps, splat (1.0f - near)), _mm_mul_ps (splat (near), dry)) };
}

} // namespace vlmn
