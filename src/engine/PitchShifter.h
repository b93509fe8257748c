#pragma once

// Two-tap delay-line pitch shifter with a smoothed ratio, shared by the
// Freeze engine's pitch behaviours and the Stakeout engine.
// (Interface in place; the processing arrives with its own work.)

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

    void prepare (double sampleRate);
    void setTargetRatio (float ratio) noexcept { targetRatio = ratio; }

    // Once per sample, before the channels: this sample's ratio.
    float advance() noexcept { return targetRatio; }
    // Per channel and sample, after advance().
    Output processChannel (int, float x, float) noexcept { return { x, x }; }

private:
    float targetRatio = 1.0f;
};

} // namespace vlmn
