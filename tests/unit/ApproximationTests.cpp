// The fast forms of the transcendental functions against the library's exact
// ones, over tables of inputs that include the ends of their ranges and
// non-finite values: each stays within 2^-20 of full scale. The mu-law
// crusher that uses the fast logarithm gives the exact crusher's results bit
// for bit.

#include "engine/Approximations.h"
#include "engine/DspHelpers.h"
#include "engine/EraModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vlmn;

namespace
{
constexpr double tolerance = 1.0 / 1048576.0;  // 2^-20
constexpr float inf = std::numeric_limits<float>::infinity();

// n inputs evenly over [lo, hi], both ends included, plus the extra ones.
std::vector<float> inputsOver (float lo, float hi, int n, std::initializer_list<float> extra)
{
    std::vector<float> x (extra);
    for (int i = 0; i <= n; ++i)
        x.push_back (lo + (hi - lo) * (float) i / (float) n);
    return x;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

// tanh: full scale is 1.
TEST (Approximations, TanhWithinTwoToTheMinus20)
{
    for (float x : inputsOver (-20.0f, 20.0f, 400000, { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.0e-7f, 8.99f, 9.0f, 9.01f,
                                                        -9.0f, 88.0f, 1.0e30f, -1.0e30f }))
        ASSERT_NEAR (tanhApprox (x), std::tanh ((double) x), tolerance) << x;

    EXPECT_EQ (tanhApprox (inf), 1.0f);
    EXPECT_EQ (tanhApprox (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (tanhApprox (std::numeric_limits<float>::quiet_NaN())));
}

// 2^x: relative, since its scale follows its value.
TEST (Approximations, Exp2WithinTwoToTheMinus20)
{
    for (float x : inputsOver (-126.0f, 126.0f, 400000, { 0.0f, -0.0f, 0.5f, -0.5f, 0.49999997f, 1.0e-8f }))
    {
        const double exact = std::exp2 ((double) x);
        ASSERT_NEAR (exp2Approx (x) / exact, 1.0, tolerance) << x;
    }
    EXPECT_EQ (exp2Approx (200.0f), exp2Approx (126.0f));   // clamped to the range
    EXPECT_EQ (exp2Approx (-200.0f), exp2Approx (-126.0f));
    EXPECT_TRUE (std::isnan (exp2Approx (std::numeric_limits<float>::quiet_NaN())));
}

// ln: over the crusher's inputs 1..256 full scale is ln 256; beyond them the
// error stays within 2^-20 of the value's own size.
TEST (Approximations, LogWithinTwoToTheMinus20)
{
    const double fullScale = std::log (256.0);
    for (float x : inputsOver (1.0f, 256.0f, 400000, { 1.0f, 1.41421356f, 1.41421368f, 2.0f, 255.99998f, 256.0f }))
        ASSERT_NEAR (logApprox (x), std::log ((double) x), tolerance * fullScale) << x;

    for (float x : { 1.0e-37f, 1.0e-20f, 0.001f, 0.5f, 0.99999994f, 1000.0f, 1.0e20f, 3.0e38f })
        ASSERT_NEAR (logApprox (x), std::log ((double) x), tolerance * std::max (1.0, std::abs (std::log ((double) x)))) << x;

    // Outside the normal positive numbers: the library's own answers.
    for (float x : { 0.0f, -0.0f, -1.0f, 1.0e-40f, inf, -inf })
    {
        const float want = std::log (x);
        const float got = logApprox (x);
        EXPECT_TRUE (sameBits (got, want) || (std::isnan (got) && std::isnan (want))) << x;
    }
    EXPECT_TRUE (std::isnan (logApprox (std::numeric_limits<float>::quiet_NaN())));
}

// Every crusher the engine can set (2 to 2^15 levels), over a dense table of
// inputs in [-1, 1] with the ends, zeros and non-finite values: bit for bit
// the exact form, also for a level count that is not a power of two.
TEST (Approximations, MuLawCrushMatchesTheExactFormBitForBit)
{
    const auto inputs = inputsOver (-1.0f, 1.0f, 200000, { 0.0f, -0.0f, 1.0f, -1.0f, 1.0e-30f, -1.0e-30f, 1.5f, -2.0f,
                                                           inf, -inf, std::numeric_limits<float>::quiet_NaN() });
    for (float levels = 1.0f; levels <= 32768.0f; levels *= 2.0f)
        for (float levelsToTry : { levels, levels == 4.0f ? 12.0f : levels })
        {
            const float step = 1.0f / levelsToTry;
            for (float y : inputs)
            {
                const float exact = muLawCrushExact (y, levelsToTry, step);
                const float fast = muLawCrush (y, levelsToTry, step);
                ASSERT_TRUE (sameBits (fast, exact) || (std::isnan (fast) && std::isnan (exact)))
                    << "levels " << levelsToTry << " y " << y << ": " << fast << " vs " << exact;
            }
        }
}

// The bound callers rely on, against the library's single-precision tanh
// that the exact forms call.
TEST (Approximations, TanhWithinItsStatedBoundOfTheFloatTanh)
{
    for (float x : inputsOver (-10.0f, 10.0f, 2000000, { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 0.84321898f, -0.84321898f }))
        ASSERT_LE (std::abs ((double) tanhApprox (x) - (double) std::tanh (x)), (double) tanhApproxMaxError) << x;
}

// The drive shapes the modules use, fast against exact, within the bound the
// crushers after them are given.
TEST (Approximations, DriveShapeWithinItsStatedBound)
{
    for (float asymmetry : { 0.0f, 0.18f, 0.21f, 0.42f })
    {
        AsymmetricDriveShape shape;
        shape.setAsymmetry (asymmetry);
        for (float drive : { 1.0f, 1.34f, 2.3f, 3.6f })
            for (float x : inputsOver (-4.0f, 4.0f, 200000, { 0.0f, -0.0f, 1.0e-20f, -1.0e-20f }))
                ASSERT_LE (std::abs ((double) shape.approximate (x, drive) - (double) shape (x, drive)),
                           (double) shape.approximationError())
                    << asymmetry << " " << drive << " " << x;
    }
}

// Where the fast crusher answers for an input and a tolerance, every input
// that far away crushes to that answer in the exact form; where it cannot, it
// says so.
TEST (Approximations, MuLawCrushWithinATolerancePromisesOnlyCertainSteps)
{
    juce::Random random (11);
    for (float levels : { 16.0f, 64.0f, 2048.0f, 32768.0f })
        for (float tolerance : { 0.0f, 1.0e-6f, 3.0e-5f })
        {
            int answered = 0;
            for (float y : inputsOver (-1.0f, 1.0f, 100000, { 0.0f, -0.0f }))
            {
                const float fast = muLawCrushWithin (y, levels, tolerance);
                if (fast != fast)
                    continue;
                ++answered;
                for (float offset : { -tolerance, tolerance, tolerance * (2.0f * random.nextFloat() - 1.0f) })
                {
                    const float other = std::clamp (y + offset, -1.0f, 1.0f);
                    const float exact = muLawCrushExact (other, levels, 1.0f / levels);
                    ASSERT_TRUE (sameBits (fast, exact)) << levels << " " << tolerance << " " << y << " + " << offset;
                }
            }
            EXPECT_GT (answered, 20000) << levels << " " << tolerance;  // the fast path does serve
        }
}
