#include "PitchShifter.h"

#include "DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

void PitchShifter::prepare (double newSampleRate)
{
    sampleRate = usableRate (newSampleRate);

    window = std::max ((float) (0.05 * sampleRate), 512.0f);
    minDelay = 4.0f;
    bufferSize = 16 + (int) (2.0f * window);
    dryDelay = (int) (0.5f * window + 4.0f);
    phase = 0.0f;
    alignPhase = (float) (dryDelay - 4) / window;
    resyncThreshold = std::max ((float) (0.0005 * sampleRate), 2.0f);
    resyncLength = std::max (32, (int) (0.005 * sampleRate));
    resyncCount = -1;
    resyncPhase = 0.0f;
    resyncMix = 0.0f;
    nearUnity = false;

    for (auto& buffer : buffers)
        buffer.assign ((size_t) bufferSize, 0.0f);
    writeIndex = {};

    resetRamp (ratio, sampleRate, 0.04, targetRatio);
}

void PitchShifter::setTargetRatio (float newRatio) noexcept
{
    if (! (std::isfinite (newRatio) && newRatio > 0.0f))
        return;

    targetRatio = newRatio;
    ratio.setTargetValue (newRatio);
}

float PitchShifter::wrapUnit (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    while (x >= 1.0f)
        x -= 1.0f;
    while (x < 0.0f)
        x += 1.0f;
    return x;
}

// 1 within 0.0012 of unity, 0 beyond 0.0145, linear between.
float PitchShifter::nearness (float r) noexcept
{
    return 1.0f - clampFinite ((std::abs (r - 1.0f) - 0.0012f) / 0.0133f, 0.0f, 1.0f);
}

float PitchShifter::advance() noexcept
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
    // pair repeats every half window).
    const float d = phase - alignPhase;
    const float e = d - 0.5f * roundHalfAway (2.0f * d);

    bool continueResync = false;

    if (inside && ! nearUnity && (resyncCount >= 0 || std::abs (e) * window > resyncThreshold))
    {
        nearUnity = true;
        if (resyncCount < 0)
        {
            resyncPhase = wrapUnit (phase - e);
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
                phase = wrapUnit (phase - e); // at unity the taps stay aligned
        }
    }

    if (continueResync)
    {
        resyncCount += 1;
        resyncMix = (float) resyncCount / (float) resyncLength;
    }

    return r;
}

PitchShifter::Output PitchShifter::processChannel (int channel, float x, float r) noexcept
{
    const auto c = (size_t) (channel != 0 ? 1 : 0);
    auto& buffer = buffers[c];

    if (buffer.empty())
        return { x, x };

    const int w = writeIndex[c];
    buffer[(size_t) w] = x;
    writeIndex[c] = w + 1 >= bufferSize ? 0 : w + 1;

    // w is inside the ring and dryDelay shorter than it: one wrap at most.
    int dryIndex = w - dryDelay;
    if (dryIndex < 0)
        dryIndex += bufferSize;
    const float dry = buffer[(size_t) dryIndex];
    lastDry[c] = dry;

    float shifted;

    if (resyncMix > 0.0f)
    {
        const float a = readTaps ((int) c, w, phase);
        const float b = readTaps ((int) c, w, resyncPhase);
        shifted = a + (b - a) * resyncMix;
    }
    else
    {
        const float near = nearnessOf (r);
        shifted = near > 0.999f ? dry : readTaps ((int) c, w, phase) * (1.0f - near) + near * dry;
    }

    return { dry, shifted };
}

float PitchShifter::tapGain (float x) const noexcept
{
    if (x != gainPhase)
    {
        gainPhase = x;
        gainOfPhase = (1.0f - std::cos (twoPi * x)) * 0.5f;
    }
    return gainOfPhase;
}

float PitchShifter::nearnessOf (float r) const noexcept
{
    if (r != nearRatio)
    {
        nearRatio = r;
        nearOfRatio = nearness (r);
    }
    return nearOfRatio;
}

float PitchShifter::readTaps (int channel, int index, float x) const noexcept
{
    const float g = tapGain (x);
    float x2 = x + 0.5f;
    if (x2 >= 1.0f)
        x2 -= 1.0f;

    const float tapA = readInterpolated (channel, (float) index - (window * x2 + minDelay));
    const float tapB = readInterpolated (channel, (float) index - (window * x + minDelay));
    return tapB * g + tapA * (1.0f - g);
}

float PitchShifter::readInterpolated (int channel, float p) const noexcept
{
    return readLinear (buffers[(size_t) channel].data(), ringPoint (p, bufferSize));
}

PitchShifter::StereoOutput PitchShifter::processStereo (float left, float right, float r) noexcept
{
    auto& bufferL = buffers[0];
    auto& bufferR = buffers[1];

    // Only channels that have been written in step share the geometry.
    if (bufferL.empty() || bufferR.empty() || writeIndex[0] != writeIndex[1] || resyncMix > 0.0f)
    {
        const auto l = processChannel (0, left, r);
        const auto rr = processChannel (1, right, r);
        return { l, rr };
    }

    const int w = writeIndex[0];
    bufferL[(size_t) w] = left;
    bufferR[(size_t) w] = right;
    const int next = w + 1 >= bufferSize ? 0 : w + 1;
    writeIndex[0] = next;
    writeIndex[1] = next;

    int dryIndex = w - dryDelay;
    if (dryIndex < 0)
        dryIndex += bufferSize;
    const float dryL = bufferL[(size_t) dryIndex];
    const float dryR = bufferR[(size_t) dryIndex];
    lastDry = { dryL, dryR };

    const float near = nearnessOf (r);
    if (near > 0.999f)
        return { { dryL, dryL }, { dryR, dryR } };

    const float g = tapGain (phase);
    float x2 = phase + 0.5f;
    if (x2 >= 1.0f)
        x2 -= 1.0f;
    const auto a = ringPoint ((float) w - (window * x2 + minDelay), bufferSize);
    const auto b = ringPoint ((float) w - (window * phase + minDelay), bufferSize);

    auto shift = [&] (const std::vector<float>& buffer, float dry) noexcept
    {
        const float tapA = readLinear (buffer.data(), a);
        const float tapB = readLinear (buffer.data(), b);
        const float taps = tapB * g + tapA * (1.0f - g);
        return taps * (1.0f - near) + near * dry;
    };

    return { { dryL, shift (bufferL, dryL) }, { dryR, shift (bufferR, dryR) } };
}

} // namespace vlmn
