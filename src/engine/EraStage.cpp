#include "EraStage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    fixedLeft.assign ((size_t) maxBlockSize, 0.0f);
    fixedRight.assign ((size_t) maxBlockSize, 0.0f);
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

void EraStage::colourBeforeFixedFilters (Era era, float* left, float* right, int n) noexcept
{
    if (era == Era::kv)
    {
        motionModule.listen (left, right, n);

        float* channels[2] = { left, right };
        if (kvDriveActive)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto* x = channels[ch];
                auto& blocker = kvDcBlockers[(size_t) ch];
                for (int i = 0; i < n; ++i)
                    x[i] = blocker.process (std::tanh (x[i] * kvDrive) * kvDriveNormaliser);
            }
        return;
    }

    motionModule.process (left, right, n);
    damageModule.process (left, right, n);
}

void EraStage::colourAfterFixedFilters (Era era, const DustSettings& dust, float* left, float* right, int n) noexcept
{
    dustModule.configure (dust);
    dustModule.process (left, right, n);
    if (era != Era::kv)
        focusModule.process (left, right, n);
}

void EraStage::process (Era era, const DustSettings& dust, float* left, float* right, int n) noexcept
{
    colourBeforeFixedFilters (era, left, right, n);
    fixedFilters.process (left, right, n);
    colourAfterFixedFilters (era, dust, left, right, n);
}

void EraStage::processAndFocus (Era era, const DustSettings& dust, float* left, float* right, const float* wetMix,
                                float* focusedLeft, float* focusedRight, int n) noexcept
{
    colourBeforeFixedFilters (era, left, right, n);

    // Both filter pairs sit at their recursions' latency; where the focus
    // module lets the chunk through, they run side by side in one loop.
    //
    // With dust off nothing changes the signal between them, except dust
    // still fading out: the colouring's output is checked against the fixed
    // filters', and where they differ the focus filters start over from
    // where they stood.
    const bool focusModuleRests = era == Era::kv || focusModule.passesThrough();
    if (focusModuleRests && ! dust.enabled && n <= (int) fixedLeft.size())
    {
        const auto focusBefore = focusFilters;
        fixedFilters.processThrough (focusFilters, left, right, wetMix, focusedLeft, focusedRight, n);
        std::copy (left, left + n, fixedLeft.begin());
        std::copy (right, right + n, fixedRight.begin());

        colourAfterFixedFilters (era, dust, left, right, n);

        const auto bytes = sizeof (float) * (size_t) n;
        if (std::memcmp (left, fixedLeft.data(), bytes) == 0 && std::memcmp (right, fixedRight.data(), bytes) == 0)
            return;
        focusFilters = focusBefore;
    }
    else if (dust.enabled && (focusModuleRests || focusModule.restsAwayFromNeutral()))
    {
        // With dust on, it does not rest within the chunk, and the focus
        // module either lets the chunk through or stays on its settled form:
        // both give a chunk in pieces what they give it whole (dust works in
        // sub-blocks of that size anyway). The chunk goes through the fixed
        // filters, the colouring after them and the focus filters a
        // sub-block at a time, the fixed filters of each sub-block side by
        // side with the focus filters of the one before.
        dustModule.configure (dust);
        auto colourAfter = [&] (int start, int count) noexcept
        {
            dustModule.process (left + start, right + start, count);
            if (era != Era::kv)
                focusModule.process (left + start, right + start, count);
        };

        const int first = std::min (subBlock, n);
        fixedFilters.process (left, right, first);
        colourAfter (0, first);
        for (int start = 0; start < n; start += subBlock)
        {
            const int count = std::min (subBlock, n - start);
            const int next = start + count;
            const int nextCount = std::min (subBlock, n - next);
            fixedFilters.processAlongside (left + next, right + next, nextCount, focusFilters,
                                           { left + start, right + start, wetMix + start, focusedLeft + start,
                                             focusedRight + start, count });
            if (nextCount > 0)
                colourAfter (next, nextCount);
        }
        return;
    }
    else
    {
        fixedFilters.process (left, right, n);
        colourAfterFixedFilters (era, dust, left, right, n);
    }

    for (int i = 0; i < n; ++i)
    {
        focusedLeft[i] = wetMix[i] * left[i];
        focusedRight[i] = wetMix[i] * right[i];
    }
    focusFilters.process (focusedLeft, focusedRight, n);
}

} // namespace vlmn
