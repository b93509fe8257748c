/*
 * Implements the buffer side of the pitch shifter. prepare sizes the window, the interleaved ring
 * and the dry delay from the sample rate, and setTargetRatio feeds the smoothed ratio.
 * processChannel writes one channel's sample, then reads the fixed-delay dry copy and the
 * crossfaded taps at the phase that advance() left.
 */
#include "PitchShifter.h"

#include "DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

void PitchShifter::prepare (double newSampleRate)
{
    sampleRate = usableRate (newSampleRate);

    // The window is 50 ms and at least 512 samples. At 48 kHz it is 2400, which gives bufferSize
    // 4816 and dryDelay 1204.
    window = std::max ((float) (0.05 * sampleRate), 512.0f);
    minDelay = 4.0f;
    bufferSize = 16 + (int) (2.0f * window);
    dryDelay = (int) (0.5f * window + 4.0f);
    phase = 0.0f;
    // The tap phase whose delay, window * phase + minDelay, equals dryDelay.
    alignPhase = (float) (dryDelay - 4) / window;
    resyncThreshold = std::max ((float) (0.0005 * sampleRate), 2.0f);
    resyncLength = std::max (32, (int) (0.005 * sampleRate));
    resyncCount = -1;
    resyncPhase = 0.0f;
    resyncMix = 0.0f;
    nearUnity = false;

    // Two floats per frame, one for each interleaved channel.
    frames.assign ((size_t) (2 * bufferSize), 0.0f);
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

// 1 within 0.0012 of unity, 0 beyond 0.0145, linear between.
float PitchShifter::nearness (float r) noexcept
{
    return 1.0f - clampFinite ((std::abs (r - 1.0f) - 0.0012f) / 0.0133f, 0.0f, 1.0f);
}

PitchShifter::Output PitchShifter::processChannel (int channel, float x, float r) noexcept
{
    const int c = channel != 0 ? 1 : 0;

    if (frames.empty())
        return { x, x };

    const int w = writeIndex[(size_t) c];
    at (c, w) = x;
    writeIndex[(size_t) c] = w + 1 >= bufferSize ? 0 : w + 1;

    // w is inside the ring and dryDelay shorter than it: one wrap at most.
    int dryIndex = w - dryDelay;
    if (dryIndex < 0)
        dryIndex += bufferSize;
    const float dry = at (c, dryIndex);
    lastDry[(size_t) c] = dry;

    float shifted;

    // During a resync the output crossfades from the old tap phase to the realigned one, and
    // nearness is ignored.
    if (resyncMix > 0.0f)
    {
        const float a = readTaps (c, w, phase);
        const float b = readTaps (c, w, resyncPhase);
        shifted = a + (b - a) * resyncMix;
    }
    else
    {
        const float near = nearnessOf (r);
        // Above 0.999 the taps are not read; below it the shifted sample fades toward dry as the
        // ratio nears 1.
        shifted = near > 0.999f ? dry : readTaps (c, w, phase) * (1.0f - near) + near * dry;
    }

    return { dry, shifted };
}

float PitchShifter::readTaps (int channel, int index, float x) const noexcept
{
    const float g = tapGain (x);
    // The second tap runs half a window behind in phase. g is 0 at phase 0, so tapB is silent when
    // its delay wraps from window + minDelay back to minDelay.
    float x2 = x + 0.5f;
    if (x2 >= 1.0f)
        x2 -= 1.0f;

    const float tapA = readInterpolated (channel, (float) index - (window * x2 + minDelay));
    const float tapB = readInterpolated (channel, (float) index - (window * x + minDelay));
    return tapB * g + tapA * (1.0f - g);
}

float PitchShifter::readInterpolated (int channel, float p) const noexcept
{
    // readLinear on one channel of the interleaved ring.
    const auto t = ringPoint (p, bufferSize);
    const float* ring = frames.data() + channel;
    return (1.0f - t.f) * ring[2 * t.i] + t.f * ring[2 * t.j];
}

} // namespace vlmn
