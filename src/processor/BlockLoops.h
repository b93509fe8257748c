#pragma once

// Loops of the render over whole blocks: the clip ahead of the era stage and
// the meters' peaks, each the same as its one-sample form.

#include "../engine/MuLawLanes.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vlmn
{

// Leaves the full-scale range alone and bends what lies beyond it smoothly
// toward 2, so the era stage never sees a runaway engine output.
inline float softClip (float x) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;
    const float a = std::abs (x);
    if (a <= 1.0f)
        return x;
    return (x > 0.0f ? 1.0f : -1.0f) * (1.0f + std::tanh (a - 1.0f));
}

// softClip over a block, in place. Nearly every sample lies within full
// scale, where the clip leaves it as it is: four at a time are only looked
// at, and a group is clipped one by one when one of them lies outside (or is
// not finite).
inline void softClipBlock (float* x, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (x + i);
        if (_mm_movemask_ps (_mm_cmple_ps (absLanes (v), _mm_set1_ps (1.0f))) == 0xf)
            continue;
        for (int k = i; k < i + 4; ++k)
            x[k] = softClip (x[k]);
    }
    for (; i < n; ++i)
        x[i] = softClip (x[i]);
}

// The largest of start and the magnitudes of x[0..n), four running maxima at
// a time (the largest is the same whichever order it is taken in). The
// samples are finite.
inline float peakOf (const float* x, int n, float start) noexcept
{
    __m128 peaks = _mm_set1_ps (start);
    int i = 0;
    for (; i + 4 <= n; i += 4)
        peaks = _mm_max_ps (peaks, absLanes (_mm_loadu_ps (x + i)));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, peaks);
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
    for (; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

} // namespace vlmn
