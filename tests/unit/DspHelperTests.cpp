/*
 * Checks the engine's DSP helpers against references worked out here in double precision. These
 * cover the 32-bit linear congruential generator and its mapping to floats, the mu-law crusher,
 * cubic interpolation with wrap-around, peaking and high-shelf biquad coefficients, one-pole
 * coefficients, the asymmetric tanh drive with its normaliser, and rounding halves away from zero.
 * Local helpers supply the reference coefficients, a pole-stability check and the filter's
 * magnitude at one frequency, and the tests compare these with what the functions under test
 * produce.
 */
#include "engine/Biquad.h"
#include "engine/DspHelpers.h"
#include "engine/EraModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

using namespace vlmn;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Coefficients with a0 already divided out, in the same order as BiquadCoefficients.
struct Coefficients { double b0, b1, b2, a1, a2; };

// RBJ cookbook, straight from the formulas with a0 divided out, in double.
Coefficients rbjPeaking (double fs, double f0, double q, double dB)
{
    // A = 10^(dB/40), so the peak gain A² equals 10^(dB/20); for +12 dB, A ≈ 1.995.
    const double A = std::pow (10.0, dB / 40.0), w0 = 2 * pi * f0 / fs, alpha = std::sin (w0) / (2 * q);
    const double a0 = 1 + alpha / A;
    return { (1 + alpha * A) / a0, -2 * std::cos (w0) / a0, (1 - alpha * A) / a0, -2 * std::cos (w0) / a0, (1 - alpha / A) / a0 };
}

Coefficients rbjHighShelf (double fs, double f0, double dB)
{
    const double A = std::pow (10.0, dB / 40.0), w0 = 2 * pi * f0 / fs;
    // With S = 1 the factor inside the root is (A + 1/A)·0 + 2 = 2, so alpha = sin(w0)/2 · √2 for
    // any gain.
    const double alpha = std::sin (w0) / 2 * std::sqrt ((A + 1 / A) * (1 / 1.0 - 1) + 2); // shelf slope S = 1
    const double c = std::cos (w0), sq = 2 * std::sqrt (A) * alpha;
    const double a0 = (A + 1) - (A - 1) * c + sq;
    return { A * ((A + 1) + (A - 1) * c + sq) / a0, -2 * A * ((A - 1) + (A + 1) * c) / a0,
             A * ((A + 1) + (A - 1) * c - sq) / a0, 2 * ((A - 1) - (A + 1) * c) / a0,
             ((A + 1) - (A - 1) * c - sq) / a0 };
}

void expectCoefficients (const BiquadCoefficients& got, const Coefficients& want, const char* what)
{
    EXPECT_NEAR (got.b0, want.b0, 1e-5) << what;
    EXPECT_NEAR (got.b1, want.b1, 1e-5) << what;
    EXPECT_NEAR (got.b2, want.b2, 1e-5) << what;
    EXPECT_NEAR (got.a1, want.a1, 1e-5) << what;
    EXPECT_NEAR (got.a2, want.a2, 1e-5) << what;
}

// Passes only strictly inside the stability triangle, so a pole on the circle fails; the bounds
// are float literals but compare against the coefficients as given.
bool isStable (const BiquadCoefficients& c)
{
    // Poles of z^2 + a1 z + a2 inside the unit circle.
    return std::abs (c.a2) < 1.0f && std::abs (c.a1) < 1.0f + c.a2;
}

double magnitudeDb (const BiquadCoefficients& c, double f, double fs)
{
    // z here is e^(-jω), i.e. z⁻¹, so the polynomials below read directly as the filter's
    // numerator and denominator.
    const std::complex<double> z = std::polar (1.0, -2 * pi * f / fs);
    const double b0 = c.b0, b1 = c.b1, b2 = c.b2, a1 = c.a1, a2 = c.a2;
    const auto h = (b0 + b1 * z + b2 * z * z) / (1.0 + a1 * z + a2 * z * z);
    return 20 * std::log10 (std::abs (h));
}
} // namespace

TEST (DspHelpers, LcgFollowsTheThirtyTwoBitSequence)
{
    // The reference reduces modulo 2^32 explicitly in 64 bits, while s relies on unsigned 32-bit
    // wrap-around; both must agree for 1000 steps.
    std::uint64_t reference = 2309737967u;
    std::uint32_t s = 2309737967u;
    for (int i = 0; i < 1000; ++i)
    {
        reference = (reference * 1664525u + 1013904223u) % 4294967296u;
        s = lcgNext (s);
        ASSERT_EQ (s, (std::uint32_t) reference) << i;
    }

    // From a zero state a step leaves only the added constant.
    EXPECT_EQ (lcgNext (0u), 1013904223u);
    // The state is read as a signed 32-bit integer over 2^31: 0x80000000 gives -1, 0x40000000
    // gives 0.5, and 0xffffffff, which is -1, gives -1/2^31.
    EXPECT_FLOAT_EQ (randomValue (0x80000000u), -1.0f);
    EXPECT_FLOAT_EQ (randomValue (0x40000000u), 0.5f);
    EXPECT_LE (randomValue (0x7fffffffu), 1.0f); // 2^31 - 1 rounds to 1 in single precision
    EXPECT_FLOAT_EQ (randomValue (0xffffffffu), -1.0f / 2147483648.0f);

    // nextRandom advances the seed in place and returns the value of the new state.
    std::uint32_t seed = 7405u;
    const float v = nextRandom (seed);
    EXPECT_EQ (seed, lcgNext (7405u));
    EXPECT_FLOAT_EQ (v, randomValue (seed));
}

TEST (DspHelpers, MuLawCrusherQuantisesInTheCompandedDomain)
{
    // Compands with mu = 255, so the logarithm has base 256, rounds to levels steps per side, and
    // expands back.
    auto reference = [] (double y, double levels)
    {
        const double sign = y < 0 ? -1.0 : 1.0;
        const double u = sign * std::log (1 + 255 * std::abs (y)) / std::log (256.0);
        const double q = std::round (u * levels) / levels;
        return (q < 0 ? -1.0 : 1.0) * (std::pow (256.0, std::abs (q)) - 1) / 255;
    };

    // The crusher takes the reciprocal of levels as its third argument.
    for (double levels : { 8.0, 16.0, 64.0, 32768.0 })
        for (double y : { -1.0, -0.7, -0.25, -0.01, 0.0, 0.003, 0.1, 0.33, 0.5, 0.9, 1.0 })
            EXPECT_NEAR (muLawCrush ((float) y, (float) levels, (float) (1 / levels)), reference (y, levels), 2e-4)
                << "levels " << levels << " y " << y;

    // 16 levels leave at most 33 distinct outputs; small signals keep finer steps.
    std::vector<float> outputs;
    for (int i = -1000; i <= 1000; ++i)
    {
        const float out = muLawCrush ((float) i / 1000.0f, 16.0f, 1.0f / 16.0f);
        if (std::find (outputs.begin(), outputs.end(), out) == outputs.end())
            outputs.push_back (out);
    }
    // Rounding u·16 gives integers from -16 to 16, which is 2·16 + 1 = 33 values.
    EXPECT_LE (outputs.size(), 33u);
    // At 32768 steps per side the grid is fine enough that 0.2 comes back within 1e-4.
    EXPECT_NEAR (muLawCrush (0.2f, 32768.0f, 1.0f / 32768.0f), 0.2f, 1e-4f);
}

TEST (DspHelpers, CubicInterpolationIsExactOnLinesAndWraps)
{
    const float ramp[] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    // A cubic through points on a line reproduces the line: index 3 plus 0.25 gives 3.25.
    EXPECT_FLOAT_EQ (cubicInterpolate (ramp, 8, 3, 0.0f), 3.0f);
    EXPECT_NEAR (cubicInterpolate (ramp, 8, 3, 0.25f), 3.25f, 1e-6f);
    EXPECT_NEAR (cubicInterpolate (ramp, 8, 2, 0.5f), 2.5f, 1e-6f);

    // Neighbours are taken modulo the size.
    const float bump[] = { 1, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_FLOAT_EQ (cubicInterpolate (bump, 8, 0, 0.0f), 1.0f);
    EXPECT_NEAR (cubicInterpolate (bump, 8, 7, 0.5f), 0.5625f, 1e-6f); // y-1 = 0, y0 = 0, y1 = 1, y2 = 0
    // Index -1 wraps to 7, so it matches the result above.
    EXPECT_NEAR (cubicInterpolate (bump, 8, -1, 0.5f), 0.5625f, 1e-6f);
}

TEST (DspHelpers, PeakingAndShelfMatchTheCookbook)
{
    struct Case { double fs; float f, q, dB; };
    const Case peaks[] = { { 44100, 3000, 0.9f, 4.5f }, { 48000, 300, 1.0f, -2.5f }, { 96000, 1000, 2.0f, 12.0f },
                           { 22050, 3000, 0.9f, 2.0f } };
    for (const auto& c : peaks)
    {
        BiquadCoefficients got;
        peakingCoefficients (got, c.fs, c.f, c.q, c.dB);
        expectCoefficients (got, rbjPeaking (c.fs, c.f, c.q, c.dB), "peaking");
        // At its centre frequency a peaking filter must reach its full gain.
        EXPECT_NEAR (magnitudeDb (got, c.f, c.fs), c.dB, 0.01);
    }

    // Shelves take no Q, so those fields are 0 and unused.
    const Case shelves[] = { { 44100, 8000, 0, 2.2f }, { 48000, 8000, 0, -2.2f }, { 192000, 8000, 0, 1.0f } };
    for (const auto& c : shelves)
    {
        BiquadCoefficients got;
        highShelfCoefficients (got, c.fs, c.f, c.dB);
        expectCoefficients (got, rbjHighShelf (c.fs, c.f, c.dB), "shelf");
        // At 0.499 fs the shelf must reach its full gain, while at 50 Hz it stays flat.
        EXPECT_NEAR (magnitudeDb (got, c.fs * 0.499, c.fs), c.dB, 0.05);
        EXPECT_NEAR (magnitudeDb (got, 50.0, c.fs), 0.0, 0.05);
    }
}

TEST (DspHelpers, CoefficientsAreIdentityBelowAHundredthOfADecibel)
{
    // Starting from nonsense values shows that a pass-through result really overwrites them.
    BiquadCoefficients c { 2, 3, 4, 5, 6 };
    peakingCoefficients (c, 44100, 3000, 0.9f, 0.005f);
    EXPECT_EQ (c.b0, 1.0f);
    EXPECT_EQ (c.b1, 0.0f);
    EXPECT_EQ (c.a2, 0.0f);

    c = { 2, 3, 4, 5, 6 };
    // -0.009 dB is still below the threshold, whatever its sign.
    highShelfCoefficients (c, 44100, 8000, -0.009f);
    EXPECT_EQ (c.b0, 1.0f);
    EXPECT_EQ (c.a1, 0.0f);
}

TEST (DspHelpers, FrequenciesAtOrAboveNyquistAreCappedAndStayStable)
{
    // The focus shelf sits at 8 kHz: at 16 kHz and below that is at or above
    // Nyquist, which the plain cookbook turns into poles on or outside the
    // unit circle.
    for (double fs : { 8000.0, 11025.0, 16000.0, 22050.0 })
    {
        for (float dB : { -2.2f, 2.2f })
        {
            BiquadCoefficients shelf;
            highShelfCoefficients (shelf, fs, 8000.0f, dB);
            EXPECT_TRUE (isStable (shelf)) << fs;
            // The reference caps the frequency at 0.49 fs: 16000 Hz gives 7840 Hz, while at 22050
            // Hz the cap is 10804.5 Hz and 8000 Hz is left alone.
            expectCoefficients (shelf, rbjHighShelf (fs, std::min (8000.0, 0.49 * fs), dB), "capped shelf");
        }

        BiquadCoefficients peak;
        peakingCoefficients (peak, fs, 30000.0f, 0.9f, 4.5f);
        EXPECT_TRUE (isStable (peak)) << fs;
        // 30 kHz is above every rate here, so the peak always sits at 0.49 fs, e.g. 3920 Hz at 8
        // kHz.
        expectCoefficients (peak, rbjPeaking (fs, 0.49 * fs, 0.9, 4.5), "capped peak");
    }
}

TEST (DspHelpers, OnePoleCoefficient)
{
    // usedHz is the cutoff after clamping: at least 10 Hz, so 5 and -3 both give 10, and at most
    // 0.45 fs, so 20000 Hz at 44100 becomes 19845 and 12000 Hz at 8000 becomes 3600.
    struct Case { float cutoff; double fs; double usedHz; };
    const Case cases[] = {
        { 1000, 44100, 1000 }, { 20000, 44100, 19845 }, { 16000, 48000, 16000 }, { 5, 44100, 10 },
        { -3, 48000, 10 }, { 12000, 8000, 3600 }, { 2400, 192000, 2400 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (onePoleCoefficient (c.cutoff, c.fs), 1 - std::exp (-2 * pi * c.usedHz / c.fs), 1e-6) << c.cutoff;
}

TEST (DspHelpers, AsymmetricDriveAndItsNormaliser)
{
    // With no asymmetry the drive is plain tanh(drive·x), and an asymmetry of 0.0005 must still
    // give plain tanh.
    EXPECT_FLOAT_EQ (asymmetricDrive (0.3f, 2.0f, 0.0f), std::tanh (0.6f));
    EXPECT_FLOAT_EQ (asymmetricDrive (-0.3f, 2.0f, 0.0005f), std::tanh (-0.6f));

    // Worked example for x = 0.5, drive 3.6 and asym 0.42: the inner term is tanh(1.8), and the
    // outer factor is 1 + 0.45·0.42 = 1.189, divided by its own tanh. Negative inputs scale the
    // asym by a further 0.35, giving 1.066.
    const float k = 1 + 0.45f * 0.42f;
    EXPECT_NEAR (asymmetricDrive (0.5f, 3.6f, 0.42f), std::tanh (k * std::tanh (1.8f)) / std::tanh (k), 1e-6f);
    const float kn = 1 + 0.45f * 0.35f * 0.42f;
    EXPECT_NEAR (asymmetricDrive (-0.5f, 3.6f, 0.42f), std::tanh (kn * std::tanh (-1.8f)) / std::tanh (kn), 1e-6f);

    // Positive half-waves are pushed harder.
    EXPECT_GT (asymmetricDrive (0.4f, 2.0f, 0.42f), -asymmetricDrive (-0.4f, 2.0f, 0.42f));

    for (float drive : { 1.0f, 1.34f, 2.0f, 3.6f })
        for (float asym : { 0.0f, 0.18f, 0.42f })
        {
            const float norm = asymmetricDriveNormaliser (drive, asym);
            // A central difference over ±1e-4 measures the slope at zero; the normaliser times
            // that slope must be 1 within 0.01.
            const float slope = (asymmetricDrive (1e-4f, drive, asym) - asymmetricDrive (-1e-4f, drive, asym)) / 2e-4f;
            EXPECT_NEAR (slope * norm, 1.0f, 0.01f) << drive << " " << asym;
        }
}

// The library-free rounding gives what std::round is specified to give, signed
// zeros, halves, the edge of the integral range and non-finite values
// included. The reference works in double, where |x| + 0.5 is exact for every
// float below 2^52: the C library itself is no reference, as mingw-w64's
// roundf rounds the float just below one half up to 1.
TEST (DspHelpers, RoundHalfAwayRoundsHalvesAwayFromZero)
{
    const auto reference = [] (float x)
    {
        // floor(|x| + 0.5) with the sign copied back, so -0.3 gives -0 and not +0.
        return (float) std::copysign (std::floor (std::fabs ((double) x) + 0.5), (double) x);
    };

    // The cases include 2.4999998, just under a half; 8388608 = 2^23, from which every float is
    // whole; and the floats just inside ±0.5, which must round to zero.
    const float cases[] = { 0.0f, -0.0f, 0.3f, -0.3f, 0.5f, -0.5f, 1.5f, -2.5f, 2.4999998f, 32767.5f, -32768.5f,
                            8388607.5f, 8388608.0f, -8388609.0f, 1.0e20f, std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::nextafter (0.5f, 0.0f),
                            std::nextafter (-0.5f, 0.0f) };
    for (float x : cases)
    {
        const float got = roundHalfAway (x), want = reference (x);
        EXPECT_EQ (got, want) << x;
        EXPECT_EQ (std::signbit (got), std::signbit (want)) << x;
    }
    EXPECT_TRUE (std::isnan (roundHalfAway (std::numeric_limits<float>::quiet_NaN())));

    std::uint32_t seed = 1;
    // 100000 random values spread over ±40000 cover ordinary fractions beyond the hand-picked
    // cases.
    for (int i = 0; i < 100000; ++i)
    {
        const float x = nextRandom (seed) * 40000.0f;
        ASSERT_EQ (roundHalfAway (x), reference (x)) << x;
    }
}
