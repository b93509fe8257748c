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

// The chunk loop stops stepping a smoother once a step leaves it where it
// stands; a capture that moves the chase reference mid-chunk must set it
// going again. The reference starts relaxed all the way (settled), a phrase
// is captured, and the reference relaxes from the new level the same way
// whatever the chunk size.
TEST (FreezeCoreChunks, ASettledChaseReferenceRelaxesAgainAfterACapture)
{
    const auto params = test::snapshotWith ({ { Param::arm, 1 }, { Param::chase, 100 }, { Param::sustain, 100 } });

    auto referenceAfterCapture = [&params] (int chunk)
    {
        test::FreezeCoreRig rig (params, coreRate);
        std::vector<float> left ((size_t) chunk), right ((size_t) chunk);
        auto render = [&] (int samples, float level)
        {
            for (int start = 0; start < samples; start += chunk)
            {
                const int n = std::min (chunk, samples - start);
                for (int i = 0; i < n; ++i)
                {
                    const double t = start + i;
                    left[(size_t) i] = level * (float) std::sin (0.0123 * t);
                    right[(size_t) i] = level * (float) std::sin (0.0123 * t + 1.0);
                }
                rig.renderChunk (left.data(), right.data(), n);
            }
        };
        render (512, 0.0f);  // sets the threshold
        rig.state.referenceLevel = rig.state.captureThreshold;
        render ((int) (0.28 * coreRate), 0.8f);  // a capture, and no longer one yet
        EXPECT_TRUE (rig.state.layerAvailable.load()) << "chunks of " << chunk;
        return rig.state.referenceLevel;
    };

    const float whole = referenceAfterCapture (512);
    const float single = referenceAfterCapture (1);
    EXPECT_EQ (whole, single);
}

// The same for the sustaining envelope: it decays to the sustain level and
// stays; the input falls and rises again, the chase captures anew mid-chunk,
// and the envelope attacks and decays again, whatever the chunk size. The
// rise comes at a few places, so that some capture lands early in a chunk.
TEST (FreezeCoreChunks, ASettledSustainDecaysAgainAfterAChasedCapture)
{
    const auto params = test::snapshotWith ({ { Param::arm, 1 }, { Param::chase, 100 }, { Param::attack, 0 },
                                              { Param::decay, 0 }, { Param::sustain, 40 }, { Param::mix, 100 } });
    const int length = (int) (2.5 * coreRate);

    auto render = [&params, length] (int chunk, int riseAt)
    {
        test::FreezeCoreRig rig (params, coreRate);
        std::vector<float> out, left ((size_t) chunk), right ((size_t) chunk);
        for (int start = 0; start < length; start += chunk)
        {
            const int n = std::min (chunk, length - start);
            for (int i = 0; i < n; ++i)
            {
                // loud, then quiet (the chase falls), then loud again (it rises)
                const int t = start + i;
                const float level = t < (int) coreRate ? 0.8f : (t < riseAt ? 0.02f : 0.8f);
                left[(size_t) i] = level * (float) std::sin (0.0123 * t);
                right[(size_t) i] = level * (float) std::sin (0.0123 * t + 1.0);
            }
            rig.renderChunk (left.data(), right.data(), n);
            out.insert (out.end(), left.begin(), left.begin() + n);
        }
        EXPECT_LT (rig.state.samplesSinceCapture, length - riseAt) << "the chase captures again, chunks of " << chunk;
        return out;
    };

    for (int riseAt = 72000; riseAt < 72000 + 512; riseAt += 128)
    {
        const auto whole = render (512, riseAt);
        const auto single = render (1, riseAt);
        ASSERT_EQ (whole.size(), single.size());
        const auto firstDifference = std::mismatch (whole.begin(), whole.end(), single.begin()).first - whole.begin();
        EXPECT_EQ (firstDifference, (long) whole.size()) << "rise at " << riseAt;
    }
}

// A capture cuts the most recent stretch of input, the sample of the capture
// included: the loop's samples are the input's last `length` samples up to
// where the crossfade of its tail begins, and the tail's last sample is the
// input sample just before the loop's head (the seam ends where the head
// starts, so the loop point is continuous). Checked at the first capture and
// at a growing capture, sample by sample, with an input whose every sample is
// distinct.
TEST (FreezeCoreChunks, ACaptureHoldsTheInputUpToItsOwnSample)
{
    const auto params = test::snapshotWith ({ { Param::arm, 1 }, { Param::sustain, 100 }, { Param::advSampleTime, 2000 } });
    test::FreezeCoreRig rig (params, coreRate);
    auto input = [] (int channel, int t)
    {
        // A steady level over every threshold, a different value every sample.
        return (channel == 0 ? 0.3f : 0.25f) + 0.2f * (float) std::sin (0.0123 * t + channel) + 1.0e-6f * (float) (t % 1000);
    };

    std::vector<float> heard[2];
    int captures = 0;
    for (int t = 0; t < coreRate && captures < 2; ++t)
    {
        float left = input (0, t), right = input (1, t);
        heard[0].push_back (left);
        heard[1].push_back (right);
        const int activeBefore = rig.state.activeLayer;
        rig.renderChunk (&left, &right, 1);
        if (rig.state.activeLayer == activeBefore)
            continue;

        ++captures;
        SCOPED_TRACE (captures == 1 ? "first capture" : "growing capture");
        const auto& layer = rig.state.layers[(size_t) rig.state.activeLayer];
        const int length = layer.length, seam = rig.state.seamSamples;
        ASSERT_GT (length, seam);
        ASSERT_GE (t - length, 0);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float* loop = layer.samples[ch].data();
            int wrong = 0;
            for (int j = 0; j < length - seam; ++j)
                wrong += loop[j] != heard[ch][(size_t) (t - length + 1 + j)] ? 1 : 0;
            EXPECT_EQ (wrong, 0) << "channel " << ch;
            EXPECT_EQ (loop[length - 1], heard[ch][(size_t) (t - length)]) << "channel " << ch;
        }
    }
    EXPECT_EQ (captures, 2);
}
