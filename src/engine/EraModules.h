#pragma once

// Tone, texture and era modules of the wet path. Each module prepares itself
// for a sample rate and block size and processes stereo audio in place.
// (Interface in place; the signal processing arrives with the modules' own work.)

namespace vlmn
{

// 1 - exp(-2*pi*min(max(f, 10), 0.45*sr) / sr)
float onePoleCoefficient (float cutoff, double sampleRate) noexcept;

float asymmetricDrive (float x, float drive, float asymmetry) noexcept;

class ToneFilterPair
{
public:
    // Sets the maximum cutoff, prepares both filters for one channel and
    // forgets the last cutoffs, so the next setters apply.
    void prepare (double sampleRate, int maxBlockSize);
    void setLowPassCutoff (float hz);
    void setHighPassCutoff (float hz);
    // One sample through the low-pass, then the high-pass.
    float process (float x) noexcept;
};

class DamageModule
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void setAmount (float amount01) noexcept;
    void process (float* left, float* right, int n) noexcept;
};

class MotionModule
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void setAmount (float amount01) noexcept;
    void process (float* left, float* right, int n) noexcept;
};

class FocusModule
{
public:
    void prepare (double sampleRate, int maxBlockSize);
    void setFocus (float focus0to100) noexcept;
    void process (float* left, float* right, int n) noexcept;
};

} // namespace vlmn
