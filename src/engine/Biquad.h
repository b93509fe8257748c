#pragma once

// Second-order sections for the era modules: coefficients (a0 normalised to
// 1) and a transposed direct form II state.

namespace vlmn
{

struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    static constexpr BiquadCoefficients identity() noexcept { return {}; }
};

struct Biquad
{
    BiquadCoefficients c;
    float s1 = 0.0f, s2 = 0.0f;

    // Back to the identity with cleared state.
    void clear() noexcept
    {
        c = BiquadCoefficients::identity();
        s1 = s2 = 0.0f;
    }

    float process (float x) noexcept
    {
        const float y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }
};

// RBJ peaking equaliser; the identity when |gainDb| < 0.01. The frequency is
// kept below Nyquist (0.49 of the sample rate).
void peakingCoefficients (BiquadCoefficients& out, double sampleRate, float frequency, float q, float gainDb) noexcept;

// RBJ high shelf with a slope of 1; the identity when |gainDb| < 0.01. The
// frequency is kept below Nyquist (0.49 of the sample rate).
void highShelfCoefficients (BiquadCoefficients& out, double sampleRate, float frequency, float gainDb) noexcept;

} // namespace vlmn
