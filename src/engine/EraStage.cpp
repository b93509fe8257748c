#include "EraStage.h"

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

void EraStage::process (Era era, const DustSettings& dust, float* left, float* right, int n) noexcept
{
    float* channels[2] = { left, right };

    if (era == Era::kv)
    {
        motionModule.listen (left, right, n);

        if (kvDriveActive)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* x = channels[ch];
                auto& blocker = kvDcBlockers[(size_t) ch];
                for (int i = 0; i < n; ++i)
                    x[i] = blocker.process (std::tanh (x[i] * kvDrive) * kvDriveNormaliser);
            }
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
