// The fast forms of the transcendental functions against the library's exact
// ones, over tables of inputs that include the ends of their ranges and
// non-finite values: each stays within 2^-20 of full scale. The mu-law
// crusher that uses the fast logarithm gives the exact crusher's results bit
// for bit.

#include "engine/Approximations.h"
#include "engine/DspHelpers.h"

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
