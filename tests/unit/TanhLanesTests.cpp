#include "engine/TanhLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

using namespace vlmn;

namespace
{
// tanhLanes on each value (four at a time) against std::tanh: the same bits,
// or NaN for NaN.
void expectSameAsLibraryTanh (const std::vector<float>& values)
{
    for (size_t start = 0; start < values.size(); start += 4)
    {
        alignas (16) float in[4] {}, out[4];
        for (size_t k = 0; k < 4 && start + k < values.size(); ++k)
            in[k] = values[start + k];
        _mm_store_ps (out, tanhLanes (_mm_load_ps (in)));
        for (int k = 0; k < 4; ++k)
        {
            const float want = std::tanh (in[k]);
            if (std::isnan (want))
                ASSERT_TRUE (std::isnan (out[k])) << in[k];
            else
                ASSERT_EQ (std::memcmp (&out[k], &want, sizeof (float)), 0)
                    << std::hexfloat << in[k] << ": " << out[k] << " vs " << want;
        }
    }
}
} // namespace

// The edges of every branch (the range the lanes cover, the library's own
// thresholds in 2|x|, |x| = 1, each step of k) and their neighbours, with
// both signs, and the inputs that go to the library.
TEST (TanhLanes, MatchesTheLibraryTanhBitForBitAtTheEdges)
{
    const float ln2 = 0.69314718f;
    std::vector<float> edges { 0.0f, 0x1p-24f, 0x1p-25f, 1.0e-40f, 0.34657359f / 2, 1.03972077f / 2, 1.0f,
                               7.5f, 22.0f, 1.0e30f, std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };
    for (int k = 1; k <= 24; ++k)
        edges.push_back (((float) k + 0.5f) * ln2 / 2);

    std::vector<float> values;
    for (const float edge : edges)
        for (const float x : { edge, std::nextafter (edge, 0.0f), std::nextafter (edge, 100.0f) })
        {
            values.push_back (x);
            values.push_back (-x);
        }
    expectSameAsLibraryTanh (values);
}

// A sweep over the whole float line (every 4099th bit pattern, both signs).
TEST (TanhLanes, MatchesTheLibraryTanhBitForBitAcrossTheFloats)
{
    std::vector<float> values;
    for (std::uint64_t bits = 0; bits <= 0x7f800000u; bits += 4099)
    {
        float x;
        const auto b = (std::uint32_t) bits;
        std::memcpy (&x, &b, sizeof (float));
        values.push_back (x);
        values.push_back (-x);
    }
    expectSameAsLibraryTanh (values);
}
