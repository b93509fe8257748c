#include "EraStage.h"

#include "TanhLanes.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

void EraStage::prepare (double sampleRate, int maxBlockSize)
{
    fixedFilters.prepare (sampleRate, maxBlockSize);
    fixedFilters.setHighPassCutoff (20.0f);
    fixedFilters.setLowPassCutoff (20000.0f);

    // The focus cutoffs follow "mac_focus" from the next chunk on.
    focusFilters.prepare (sampleRate, maxBlockSize);

    dustModule.prepare (sampleRate, maxBlockSize);
    damageModule.prepare (sampleRate, maxBlockSize);
    motionModule.prepare (sampleRate, maxBlockSize);
    focusModule.prepare (sampleRate, maxBlockSize);

    for (auto& blocker : kvDcBlockers)
        blocker.prepare (sampleRate);

    kvDrive = -1.0f;
}

void EraStage::applySettings (const EraSettings& s) noexcept
{
    damageModule.setAmount (s.damageAmount);
    motionModule.setAmount (s.motionAmount);
    focusModule.setFocus (s.focus);

    focusFilters.setHighPassCutoff (s.highPassHz);
    focusFilters.setLowPassCutoff (s.lowPassHz);

    // The normaliser costs two drive evaluations: only when the drive moved.
    if (std::abs (s.drive - kvDrive) > 0.0001f)
    {
        kvDrive = s.drive;
        kvDriveActive = kvDrive > driveActiveThreshold;
        kvDriveNormaliser = kvDriveActive ? asymmetricDriveNormaliser (kvDrive, 0.0f) : 1.0f;
    }
}

void EraStage::driveKv (float* left, float* right, int n) noexcept
{
    // The drive takes four samples of a channel at a time (tanhLanes gives
    // the library's tanh bit for bit); the DC blockers then run both
    // channels side by side on states held in registers, in
    // DcBlocker::process's order.
    __m128 in = stereoSample (kvDcBlockers[0].x1, kvDcBlockers[1].x1);
    __m128 out = stereoSample (kvDcBlockers[0].y1, kvDcBlockers[1].y1);
    const __m128 pole = stereoSample (kvDcBlockers[0].R, kvDcBlockers[1].R);
    const __m128 drive = _mm_set1_ps (kvDrive), normaliser = _mm_set1_ps (kvDriveNormaliser);
    const float* channels[2] = { left, right };
    alignas (16) float driven[2][subBlock];

    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);
        for (int ch = 0; ch < 2; ++ch)
        {
            std::copy (channels[ch] + start, channels[ch] + start + count, driven[ch]);
            std::fill (driven[ch] + count, driven[ch] + (count + 3) / 4 * 4, 0.0f);
            for (int i = 0; i < count; i += 4)
                _mm_store_ps (driven[ch] + i, _mm_mul_ps (tanhLanes (_mm_mul_ps (_mm_load_ps (driven[ch] + i), drive)), normaliser));
        }

        for (int i = 0; i < count; ++i)
        {
            const __m128 x = stereoSample (driven[0][i], driven[1][i]);
            out = _mm_add_ps (_mm_sub_ps (x, in), _mm_mul_ps (out, pole));
            in = x;
            left[start + i] = leftOf (out);
            right[start + i] = rightOf (out);
        }
    }

    for (size_t ch = 0; ch < 2; ++ch)
    {
        kvDcBlockers[ch].x1 = ch == 0 ? leftOf (in) : rightOf (in);
        kvDcBlockers[ch].y1 = ch == 0 ? leftOf (out) : rightOf (out);
    }
}

void EraStage::process (Era era, const DustSettings& dust, float* left, float* right, int n) noexcept
{
    if (era == Era::kv)
    {
        motionModule.listen (left, right, n);

        if (kvDriveActive)
            driveKv (left, right, n);
        fixedFilters.process (left, right, n);

        dustModule.configure (dust);
        dustModule.process (left, right, n);
        return;
    }

    motionModule.process (left, right, n);
    damageModule.process (left, right, n);

    fixedFilters.process (left, right, n);

    dustModule.configure (dust);
    dustModule.process (left, right, n);
    focusModule.process (left, right, n);
}

} // namespace vlmn
