#pragma once

// The era stage of the wet path: the "VLMN Custom" colouring (motion, damage,
// fixed filters, dust, focus) or the "KV (HQ)" one (drive with a DC blocker,
// fixed filters, dust), plus the focus filters the output stage runs the wet
// signal through.

#include "DustModule.h"
#include "EngineMapping.h"
#include "EraModules.h"

#include <array>
#include <vector>

namespace vlmn
{

struct EraStage
{
    // Both channels each.
    ToneFilterPair fixedFilters;
    ToneFilterPair focusFilters;
    DustModule dustModule;
    DamageModule damageModule;
    MotionModule motionModule;
    FocusModule focusModule;
    std::array<DcBlocker, 2> kvDcBlockers;
    bool kvDriveActive = false;
    float kvDrive = -1.0f;  // -1: recompute at the next chunk
    float kvDriveNormaliser = 1.0f;

    // sampleRate > 0, maxBlockSize the prepared block size. Allocates.
    void prepare (double sampleRate, int maxBlockSize);

    // Once per chunk: module amounts, focus cutoffs and the era drive.
    void applySettings (const EraSettings& settings) noexcept;

    // The era colouring, in place on the soft-clipped wet signal.
    void process (Era era, const DustSettings& dust, float* left, float* right, int n) noexcept;

    // process(), then the coloured signal scaled by wetMix[i] through the
    // focus filters into focusedLeft and focusedRight (n at most the
    // prepared block size).
    void processAndFocus (Era era, const DustSettings& dust, float* left, float* right, const float* wetMix,
                          float* focusedLeft, float* focusedRight, int n) noexcept;

private:
    // The colouring ahead of the fixed filters, and after them.
    void colourBeforeFixedFilters (Era era, float* left, float* right, int n) noexcept;
    void colourAfterFixedFilters (Era era, const DustSettings& dust, float* left, float* right, int n) noexcept;

    // The fixed filters' output of the chunk, to tell whether the colouring
    // after them changed it.
    std::vector<float> fixedLeft, fixedRight;
};

} // namespace vlmn
