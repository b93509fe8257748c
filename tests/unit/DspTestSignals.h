#pragma once

// Signals and measurements for the signal-processing tests.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vlmn::test
{

inline constexpr double pi = 3.14159265358979323846;

inline std::vector<float> sine (double frequency, double sampleRate, int n, float amplitude = 0.5f)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * (float) std::sin (2.0 * pi * frequency * i / sampleRate);
    return v;
}

// Deterministic white noise in [-amplitude, amplitude).
struct WhiteNoise
{
    std::uint32_t state = 12345u;
    float amplitude = 1.0f;

    float next() noexcept
    {
        state = state * 1103515245u + 12345u;
        return amplitude * ((float) (state >> 8) / 8388608.0f - 1.0f);
    }
};

// Frequency from the rising zero crossings (interpolated) of x[from, to).
inline double zeroCrossingFrequency (const std::vector<float>& x, size_t from, size_t to, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0) first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * sampleRate / (last - first);
}

// Amplitude of the component at `frequency` in x[from, to) (a single-bin DFT).
inline double amplitudeAt (const std::vector<float>& x, size_t from, size_t to, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double w = 2.0 * pi * frequency * (double) i / sampleRate;
        re += x[i] * std::cos (w);
        im += x[i] * std::sin (w);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (to - from));
}

// Share of the signal's energy outside its fundamental (total harmonic
// distortion plus noise, as an amplitude ratio).
inline double distortion (const std::vector<float>& x, size_t from, size_t to, double frequency, double sampleRate)
{
    const double fundamental = amplitudeAt (x, from, to, frequency, sampleRate) / std::sqrt (2.0);
    const double total = rms (x, from, to);
    return std::sqrt (std::max (0.0, total * total - fundamental * fundamental)) / std::max (1e-12, fundamental);
}

} // namespace vlmn::test
