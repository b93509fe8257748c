/*
 * Computes normalised second-order coefficients for the two shapes the header declares, each term
 * multiplied by n = 1/a0. Frequencies go through safeFrequency first, and settings that would give
 * no usable filter yield the identity.
 */
#include "Biquad.h"

#include "DspHelpers.h"

#include <cmath>

namespace vlmn
{

namespace
{
float safeFrequency (double sampleRate, float frequency) noexcept
{
    // A NaN frequency becomes 1 Hz; anything above 0.49 of the rate is capped there.
    return clampFinite (frequency, 1.0f, maxFilterFrequency (sampleRate));
}
} // namespace

void peakingCoefficients (BiquadCoefficients& out, double sampleRate, float frequency, float q, float gainDb) noexcept
{
    // The negated comparisons also catch NaN gain, rate or q, which fail every comparison.
    if (! (std::abs (gainDb) >= 0.01f) || ! (sampleRate > 0.0) || ! (q > 0.0f))
    {
        out = BiquadCoefficients::identity();
        return;
    }

    // Amplitude root: gainDb 6 gives 10^0.15, about 1.41.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w = twoPi * safeFrequency (sampleRate, frequency) / (float) sampleRate;
    const float alpha = std::sin (w) / (2.0f * q);
    const float n = 1.0f / (1.0f + alpha / A);
    const float cosW = std::cos (w);

    out.b0 = (1.0f + alpha * A) * n;
    out.b1 = -2.0f * cosW * n;
    out.b2 = (1.0f - alpha * A) * n;
    // In this shape b1 and a1 are both -2 cos w / a0.
    out.a1 = out.b1;
    out.a2 = (1.0f - alpha / A) * n;
}

void highShelfCoefficients (BiquadCoefficients& out, double sampleRate, float frequency, float gainDb) noexcept
{
    if (! (std::abs (gainDb) >= 0.01f) || ! (sampleRate > 0.0))
    {
        out = BiquadCoefficients::identity();
        return;
    }

    const float A = std::pow (10.0f, gainDb / 40.0f);
    const float w = twoPi * safeFrequency (sampleRate, frequency) / (float) sampleRate;
    const float cosW = std::cos (w);
    // With slope 1, alpha is sin w / sqrt 2, so this is 2 sqrt(A) alpha.
    const float beta = 2.0f * std::sqrt (A) * std::sin (w) * 0.70710677f;
    const float n = 1.0f / ((A + 1.0f) - (A - 1.0f) * cosW + beta);

    out.b0 = A * ((A + 1.0f) + (A - 1.0f) * cosW + beta) * n;
    out.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cosW) * n;
    out.b2 = A * ((A + 1.0f) + (A - 1.0f) * cosW - beta) * n;
    out.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cosW) * n;
    out.a2 = ((A + 1.0f) - (A - 1.0f) * cosW - beta) * n;
}

} // namespace vlmn
