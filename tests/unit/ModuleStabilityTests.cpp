// Every module stays finite and bounded for a minute of full-scale noise with
// every amount at its maximum, at sample rates from 8 kHz to 192 kHz. Filters
// set at or above Nyquist would blow up here (and a NaN would silence the
// instance until the next preparation).

#include "DspTestSignals.h"

#include "engine/DustModule.h"
#include "engine/EraModules.h"
#include "engine/PitchShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Used both as the prepared block size and as the largest block fed. At 44100 Hz a minute is 2 646
// 000 samples: 322 full blocks plus a last one of 8 176.
constexpr int hugeBlock = 8192;

// Each test runs once per sample rate given to INSTANTIATE_TEST_SUITE_P.
class ModuleStability : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
    // Truncated to int; the largest rate, 192 kHz, gives 11 520 000 samples.
    int minuteOfSamples() const { return (int) (60.0 * fs()); }

    // Feeds a minute of noise in big blocks through `process`, calling
    // `perBlock` (block index) before each block; checks every output sample.
    void runMinute (const std::function<void (int)>& perBlock,
                    const std::function<void (float*, float*, int)>& process,
                    float bound)
    {
        // Each channel has its own generator, so left and right are fed separately.
        WhiteNoise noiseL { 1u, 1.0f }, noiseR { 99u, 1.0f };
        std::vector<float> left (hugeBlock), right (hugeBlock);
        float peak = 0.0f;
        const int total = minuteOfSamples();

        // The block index starts at 0 and goes to perBlock, which lets tests switch settings by
        // block parity.
        for (int start = 0, block = 0; start < total; start += hugeBlock, ++block)
        {
            // Only the last block can be shorter than hugeBlock.
            const int n = std::min (hugeBlock, total - start);
            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = noiseL.next();
                right[(size_t) i] = noiseR.next();
            }
            // Settings change before the block is processed, so each block runs wholly with its
            // own settings.
            perBlock (block);
            process (left.data(), right.data(), n);

            for (int i = 0; i < n; ++i)
            {
                // FAIL returns from runMinute at the first non-finite sample, so neither peak
                // check runs after it.
                if (! std::isfinite (left[(size_t) i]) || ! std::isfinite (right[(size_t) i]))
                    FAIL() << "non-finite output at " << fs() << " Hz, sample " << start + i;
                peak = std::max ({ peak, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
            }
        }
        // The peak is the largest absolute sample of either channel over the whole minute, tested
        // against the bound each test passes.
        EXPECT_LT (peak, bound) << fs();
        EXPECT_GT (peak, 0.01f) << fs(); // still sounding at the end, not silenced
    }
};
} // namespace

TEST_P (ModuleStability, ToneFilterPairsAtTheirExtremes)
{
    // The fixed pairs hold 20 Hz to 20 kHz; at 8 kHz the 20 kHz low-pass cutoff lies far above the
    // 4 kHz Nyquist limit, and the output must still stay finite.
    ToneFilterPair fixedL, fixedR, focusL, focusR;
    for (auto* pair : { &fixedL, &fixedR, &focusL, &focusR })
        pair->prepare (fs(), hugeBlock);
    for (auto* pair : { &fixedL, &fixedR })
    {
        pair->setHighPassCutoff (20.0f);
        pair->setLowPassCutoff (20000.0f);
    }

    // Even blocks set the focus pairs to 90 Hz to 20 kHz, odd blocks to 280 Hz to 3.5 kHz.
    runMinute ([&] (int block)
               {
                   // The focus pairs swing between their widest settings.
                   const bool top = block % 2 == 0;
                   for (auto* pair : { &focusL, &focusR })
                   {
                       pair->setHighPassCutoff (top ? 90.0f : 280.0f);
                       pair->setLowPassCutoff (top ? 20000.0f : 3500.0f);
                   }
               },
               [&] (float* l, float* r, int n)
               {
                   for (int i = 0; i < n; ++i)
                   {
                       // Each channel runs through its fixed pair and then its focus pair, in
                       // series.
                       l[i] = focusL.process (fixedL.process (l[i]));
                       r[i] = focusR.process (fixedR.process (r[i]));
                   }
               },
               8.0f); // cutoffs jumping between extremes each block overshoot a little
}

TEST_P (ModuleStability, DamageAtFullAmount)
{
    DamageModule damage;
    damage.prepare (fs(), hugeBlock);
    runMinute ([&] (int) { damage.setAmount (1.0f); },
               [&] (float* l, float* r, int n) { damage.process (l, r, n); },
               4.0f);
}

TEST_P (ModuleStability, MotionAtFullAmount)
{
    MotionModule motion;
    motion.prepare (fs(), hugeBlock);
    runMinute ([&] (int) { motion.setAmount (1.0f); },
               [&] (float* l, float* r, int n) { motion.process (l, r, n); },
               2.0f);
}

TEST_P (ModuleStability, FocusAtBothEnds)
{
    FocusModule focus;
    focus.prepare (fs(), hugeBlock);
    // Focus is 0 on blocks 2, 5, 8 and so on and 100 on the rest, so it jumps both ways during the
    // minute.
    runMinute ([&] (int block) { focus.setFocus (block % 3 == 2 ? 0.0f : 100.0f); },
               [&] (float* l, float* r, int n) { focus.process (l, r, n); },
               6.0f);
}

TEST_P (ModuleStability, DustAtFullMacroInBothEras)
{
    // A fresh module per era, so the second minute starts without state from the first.
    for (int era : { 0, 1 })
    {
        DustModule dust;
        dust.prepare (fs(), hugeBlock);
        runMinute ([&] (int) { dust.configure (dustSettingsForEra (era, 100.0f)); },
                   [&] (float* l, float* r, int n) { dust.process (l, r, n); },
                   4.0f);
    }
}

TEST_P (ModuleStability, PitchShifterAtTheExtremeRatios)
{
    PitchShifter shifter;
    shifter.prepare (fs());
    // The target ratio alternates between 4 and 0.25 each block.
    runMinute ([&] (int block) { shifter.setTargetRatio (block % 2 == 0 ? 4.0f : 0.25f); },
               [&] (float* l, float* r, int n)
               {
                   for (int i = 0; i < n; ++i)
                   {
                       // One advance per sample frame, and the same ratio for both channels, keeps
                       // left and right in step.
                       const float ratio = shifter.advance();
                       l[i] = shifter.processChannel (0, l[i], ratio).shifted;
                       r[i] = shifter.processChannel (1, r[i], ratio).shifted;
                   }
               },
               2.0f);
}

// Test names end in the truncated rate, e.g. "11025Hz" or "192000Hz".
INSTANTIATE_TEST_SUITE_P (SampleRates, ModuleStability,
                          ::testing::Values (8000.0, 11025.0, 16000.0, 22050.0, 44100.0, 48000.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& rate) { return std::to_string ((int) rate.param) + "Hz"; });

namespace
{
// Feeds one chunk holding a NaN and an infinity, then clean audio; returns
// whether the last chunk is finite again.
template <typename Module, typename Setup>
bool recoversFromBadSamples (Setup&& setup)
{
    Module module;
    module.prepare (48000, 512);
    setup (module);

    auto left = sine (440, 48000, 512), right = sine (550, 48000, 512);
    // One NaN on the left and one infinity on the right, only in the first chunk.
    left[100] = std::numeric_limits<float>::quiet_NaN();
    right[200] = std::numeric_limits<float>::infinity();
    module.process (left.data(), right.data(), 512);

    bool finite = true;
    // 20 chunks of 512 samples at 48 kHz are 10 240 samples, about 213 ms.
    for (int chunk = 0; chunk < 20; ++chunk) // 200 ms
    {
        left = sine (440, 48000, 512);
        right = sine (550, 48000, 512);
        module.process (left.data(), right.data(), 512);
        // Reset on every chunk, so only the last clean chunk decides the result; earlier chunks
        // may still be non-finite.
        finite = true;
        for (int i = 0; i < 512; ++i)
            finite = finite && std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]);
    }
    return finite;
}
} // namespace

TEST (ModuleRecovery, ANonFiniteSampleDoesNotSilenceAModule)
{
    // Each module is set to a middle amount rather than its maximum.
    EXPECT_TRUE (recoversFromBadSamples<DamageModule> ([] (auto& m) { m.setAmount (0.7f); }));
    EXPECT_TRUE (recoversFromBadSamples<MotionModule> ([] (auto& m) { m.setAmount (0.7f); }));
    EXPECT_TRUE (recoversFromBadSamples<FocusModule> ([] (auto& m) { m.setFocus (90.0f); }));
    EXPECT_TRUE (recoversFromBadSamples<DustModule> ([] (auto& m) { m.configure (dustSettingsForEra (0, 70.0f)); }));
}
