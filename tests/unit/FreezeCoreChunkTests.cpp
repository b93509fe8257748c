// The freeze core keeps state across chunks in more than one form (some of it
// in registers for the length of a chunk): a held layer rendered in chunks of
// any size gives the same samples, bit for bit, when nothing else changes.

#include "support/FreezeCoreRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace vlmn;

namespace
{
constexpr double coreRate = 48000.0;
constexpr int coreLength = 3 * 48000;

// Two partials for 1.5 s, captured and held, then silence under the held
// layer; both channels, interleaved.
std::vector<float> renderCore (const ParameterSnapshot& params, int chunk)
{
    test::FreezeCoreRig rig (params, coreRate);
    std::vector<float> out;
    out.reserve ((size_t) coreLength * 2);
    std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
    for (int start = 0; start < coreLength; start += chunk)
    {
        const int n = std::min (chunk, coreLength - start);
        for (int i = 0; i < n; ++i)
        {
            const double t = start + i;
            const float level = t < 1.5 * coreRate ? 1.0f : 0.0f;
            left[(size_t) i] = level * (float) (0.4 * std::sin (0.0123 * t) + 0.1 * std::sin (0.173 * t));
            right[(size_t) i] = level * (float) (0.4 * std::sin (0.0123 * t + 1.0) + 0.1 * std::sin (0.231 * t));
        }
        rig.renderChunk (left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
            out.insert (out.end(), { left[(size_t) i], right[(size_t) i] });
    }
    return out;
}
} // namespace

TEST (FreezeCoreChunks, AnyChunkSizeRendersTheSameSamples)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<Param, float>> values;
    };
    const Case cases[] = {
        { "pitched, chased, Stutter", { { Param::advPitchMode, 1 }, { Param::speed, 80 }, { Param::chase, 100 },
                                        { Param::drift, 100 }, { Param::advMode, 3 } } },
        { "Just Speed, Breathe, Swell, texture", { { Param::advPitchMode, 2 }, { Param::speed, 70 }, { Param::drift, 100 },
                                                   { Param::advDriftStyle, 1 }, { Param::advMode, 2 }, { Param::texture, 60 } } },
        { "Ghost, both heads", { { Param::advMode, 4 }, { Param::speedBlend, 40 }, { Param::speed, 30 }, { Param::drift, 60 } } },
        { "Reverse, short loop", { { Param::advMode, 1 }, { Param::advSampleTime, 300 }, { Param::speed, 62 } } },
    };

    for (const auto& c : cases)
    {
        auto values = std::vector<std::pair<Param, float>> { { Param::arm, 1 }, { Param::sustain, 100 }, { Param::mix, 100 },
                                                             { Param::advSampleTime, 2000 } };
        values.insert (values.end(), c.values.begin(), c.values.end());
        const auto params = test::snapshotWith (values);

        const auto whole = renderCore (params, 512);
        // The layer is held through the silence that follows the input.
        double heldLevel = 0.0;
        for (size_t i = (size_t) (2.5 * coreRate) * 2; i < whole.size(); ++i)
            heldLevel = std::max (heldLevel, (double) std::abs (whole[i]));
        EXPECT_GT (heldLevel, 0.05) << c.name;

        for (int chunk : { 32, 77, 1 })
        {
            const auto pieces = renderCore (params, chunk);
            ASSERT_EQ (pieces.size(), whole.size());
            const auto firstDifference = std::mismatch (whole.begin(), whole.end(), pieces.begin()).first - whole.begin();
            EXPECT_EQ (firstDifference, (long) whole.size()) << c.name << ", chunks of " << chunk;
        }
    }
}
