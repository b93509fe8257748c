// The fast forms of the transcendental functions against the library's exact
// ones, over tables of inputs that include the ends of their ranges and
// non-finite values: each stays within 2^-20 of full scale. The mu-law
// crusher that uses the fast logarithm gives the exact crusher's results bit
// for bit.

#include "engine/Approximations.h"
#include "engine/DspHelpers.h"
#include "engine/EraModules.h"
#include "processor/OutputLimiter.h"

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

//==============================================================================
// The sine and the four-lane forms.

#include "engine/MuLawLanes.h"

namespace
{
// Runs a four-lane form over a table of inputs, four at a time, and compares
// each lane with the scalar form bit for bit (NaN matching NaN).
template <typename Lanes, typename Scalar>
void expectLanesMatchScalar (const std::vector<float>& inputs, Lanes lanes, Scalar scalar, const char* what)
{
    for (size_t i = 0; i < inputs.size(); i += 4)
    {
        alignas (16) float in[4] = { 0, 0, 0, 0 }, out[4];
        for (size_t k = 0; k < 4 && i + k < inputs.size(); ++k)
            in[k] = inputs[i + k];
        _mm_store_ps (out, lanes (_mm_load_ps (in)));
        for (size_t k = 0; k < 4; ++k)
        {
            const float want = scalar (in[k]);
            ASSERT_TRUE (sameBits (out[k], want) || (std::isnan (out[k]) && std::isnan (want)))
                << what << " lane " << k << " x " << in[k] << ": " << out[k] << " vs " << want;
        }
    }
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

// sin: full scale is 1. Beyond the range the library's own answers.
TEST (Approximations, SinWithinTwoToTheMinus20)
{
    for (float x : inputsOver (-8192.0f, 8192.0f, 2000000, { 0.0f, -0.0f, 1.0e-30f, -1.0e-30f, 1.5707964f, -1.5707964f,
                                                             3.1415927f, -3.1415927f, 4.712389f, 8191.9995f }))
        ASSERT_NEAR (sinApprox (x), std::sin ((double) x), tolerance) << x;
    for (float x : inputsOver (-7.0f, 7.0f, 400000, {}))
        ASSERT_NEAR (sinApprox (x), std::sin ((double) x), 2.4e-7) << x;  // where the fold works, the stated bound

    for (float x : { 8192.001f, -8200.0f, 1.0e30f })
        EXPECT_EQ (sinApprox (x), std::sin (x)) << x;
    for (float x : { inf, -inf, notANumber })
        EXPECT_TRUE (std::isnan (sinApprox (x))) << x;
}

TEST (Approximations, FourLaneFormsMatchTheScalarFormsBitForBit)
{
    auto withEdges = [] (float lo, float hi, std::initializer_list<float> extra)
    {
        auto x = inputsOver (lo, hi, 200000, extra);
        for (float e : { 0.0f, -0.0f, 1.0e-40f, -1.0e-40f, 1.0e30f, -1.0e30f, inf, -inf, notANumber })
            x.push_back (e);
        return x;
    };

    expectLanesMatchScalar (withEdges (-130.0f, 130.0f, { 126.0f, -126.0f, 0.5f, -0.5f }),
                            exp2ApproxLanes, exp2Approx, "exp2");
    expectLanesMatchScalar (withEdges (-12.0f, 12.0f, { 9.0f, -9.0f }), tanhApproxLanes, tanhApprox, "tanh");
    expectLanesMatchScalar (withEdges (-12.0f, 12.0f, { 8.793f, -8.793f, 0.977f }), limitToCeilingLanes,
                            limitToCeiling, "limit");
    expectLanesMatchScalar (withEdges (0.0f, 300.0f, { 1.0f, 1.41421356f, 1.41421368f, 256.0f, -1.0f, 1.0e-37f, 3.0e38f }),
                            logApproxLanes, logApprox, "log");
    expectLanesMatchScalar (withEdges (-9000.0f, 9000.0f, { 8192.0f, -8192.0f, 1.5707964f }),
                            sinApproxLanes, sinApprox, "sin");

    const auto crusherInputs = withEdges (-1.1f, 1.1f, { 1.0f, -1.0f });
    expectLanesMatchScalar (crusherInputs, [] (__m128 x) { return clampFiniteLanes (x, -1.0f, 1.0f); },
                            [] (float x) { return clampFinite (x, -1.0f, 1.0f); }, "clamp");
    for (float levels : { 1.0f, 12.0f, 64.0f, 2048.0f, 32768.0f, 65536.0f })
        for (float tolerance : { 0.0f, 1.0e-6f, 3.0e-5f })
            expectLanesMatchScalar (crusherInputs,
                                    [=] (__m128 y) { return muLawCrushWithinLanes (y, levels, tolerance); },
                                    [=] (float y) { return muLawCrushWithin (y, levels, tolerance); }, "crush");

    for (float asymmetry : { 0.0f, 0.42f })
    {
        AsymmetricDriveShape shape;
        shape.setAsymmetry (asymmetry);
        expectLanesMatchScalar (withEdges (-4.0f, 4.0f, {}),
                                [&] (__m128 x) { return shape.approximateLanes (x, _mm_set1_ps (3.6f)); },
                                [&] (float x) { return shape.approximate (x, 3.6f); }, "drive");
    }
}
