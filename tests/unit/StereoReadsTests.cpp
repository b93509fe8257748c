// The reads of both channels in one register against their one-channel forms:
// each lane must be that form's result bit for bit, in the middle of a buffer
// and at its ends, where the reads wrap.

#include "engine/StereoReads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vlmn;

namespace
{
std::vector<float> wobble (int size, double rate, double phase)
{
    std::vector<float> x ((size_t) size);
    for (int i = 0; i < size; ++i)
        x[(size_t) i] = (float) (0.7 * std::sin (rate * i + phase) + 0.2 * std::sin (3.1 * rate * i));
    return x;
}
} // namespace

TEST (StereoReads, CubicLanesAreTheOneChannelReads)
{
    const int size = 37;
    const auto left = wobble (size, 0.41, 0.0), right = wobble (size, 0.29, 1.3);
    for (int index : { 0, 1, 2, 17, size - 4, size - 3, size - 2, size - 1 })
        for (float t : { 0.0f, 1.0e-7f, 0.25f, 0.5f, 0.618034f, 0.999999f })
        {
            const auto both = cubicInterpolateStereo (left.data(), right.data(), size, index, t);
            EXPECT_EQ (leftOf (both), cubicInterpolate (left.data(), size, index, t)) << index << " " << t;
            EXPECT_EQ (rightOf (both), cubicInterpolate (right.data(), size, index, t)) << index << " " << t;
        }
}

TEST (StereoReads, LinearLanesAreTheOneChannelReads)
{
    const int size = 29;
    const auto left = wobble (size, 0.37, 0.2), right = wobble (size, 0.53, 2.1);
    std::vector<float> frames;
    for (int i = 0; i < size; ++i)
        frames.insert (frames.end(), { left[(size_t) i], right[(size_t) i] });

    for (float p : { 0.0f, 0.3f, 5.75f, 17.0f, 27.9f, 28.5f, 28.999f, -0.25f, 31.2f })
    {
        const auto t = ringPoint (p, size);
        const auto both = readLinearStereo (frames.data(), t);
        EXPECT_EQ (leftOf (both), readLinear (left.data(), t)) << p;
        EXPECT_EQ (rightOf (both), readLinear (right.data(), t)) << p;
    }
}
