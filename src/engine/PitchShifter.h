#pragma once

// Two-tap delay-line pitch shifter with a smoothed ratio, shared by the
// Freeze engine's pitch behaviours and the Stakeout engine. Two read taps
// half a window apart are crossfaded by a raised cosine. It also yields a
// plainly delayed copy of the input with the same latency; near a ratio of 1
// it fades to that copy and re-aligns its taps to it.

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
        Output left, right;
    };

    // Both channels of one sample, after advance(): the same as processChannel
    // on channel 0 and then on channel 1, with the tap geometry shared.
    StereoOutput processStereo (float left, float right, float ratio) noexcept;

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
    std::array<std::vector<float>, 2> buffers;
    std::array<int, 2> writeIndex {};
    juce::SmoothedValue<float> ratio;

    // Both channels of a sample share the tap phase and the ratio: the
    // raised-cosine gain and the nearness to unity are computed once for them.
    mutable float gainPhase = -1.0f, gainOfPhase = 0.0f;
    mutable float nearRatio = -1.0f, nearOfRatio = 0.0f;
    float tapGain (float tapPhase) const noexcept;
    float nearnessOf (float r) const noexcept;
};

} // namespace vlmn
