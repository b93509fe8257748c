#pragma once

// Reads of both channels of a stereo signal at one fractional position, in
// lanes 0 (left) and 1 (right) of one SSE register. Each does the arithmetic
// of its one-channel form in DspHelpers.h, operation for operation and in
// the same order, so each lane is that form's result bit for bit.

#include "DspHelpers.h"
#include "StereoSvf.h"

#include <emmintrin.h>

namespace vlmn
{

// The left and right samples of frame i of an interleaved ring (left at 2i,
// right at 2i + 1).
inline StereoSample loadFrame (const float* frames, int i) noexcept
{
    return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (frames + 2 * i)));
}

inline void storeFrame (float* frames, int i, StereoSample v) noexcept
{
    _mm_store_sd (reinterpret_cast<double*> (frames + 2 * i), _mm_castps_pd (v));
}

// readLinear on both channels of an interleaved ring.
inline StereoSample readLinearStereo (const float* frames, RingPoint t) noexcept
{
    return _mm_add_ps (_mm_mul_ps (splat (1.0f - t.f), loadFrame (frames, t.i)),
                       _mm_mul_ps (splat (t.f), loadFrame (frames, t.j)));
}

// catmullRom in every lane, operation for operation.
inline __m128 catmullRomLanes (__m128 ym1, __m128 y0, __m128 y1, __m128 y2, __m128 t) noexcept
{
    const __m128 a = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (y0, y1), splat (1.5f)),
                                 _mm_mul_ps (_mm_sub_ps (y2, ym1), splat (0.5f)));
    const __m128 b = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (ym1, _mm_mul_ps (splat (2.5f), y0)), _mm_mul_ps (splat (2.0f), y1)),
                                 _mm_mul_ps (splat (0.5f), y2));
    const __m128 c = _mm_mul_ps (_mm_sub_ps (y1, ym1), splat (0.5f));
    return _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (a, t), b), t), c), t), y0);
}

// cubicInterpolate on two buffers of the same size at one index and fraction.
[[gnu::always_inline]] inline StereoSample cubicInterpolateStereo (const float* left, const float* right, int size, int index, float t) noexcept
{
    if (! (index >= 1 && index + 2 < size))
        return stereoSample (cubicInterpolate (left, size, index, t), cubicInterpolate (right, size, index, t));

    // ym1 y0 y1 y2 of each channel, regrouped into one register per tap.
    const __m128 l = _mm_loadu_ps (left + index - 1);
    const __m128 r = _mm_loadu_ps (right + index - 1);
    const __m128 lo = _mm_unpacklo_ps (l, r);
    const __m128 hi = _mm_unpackhi_ps (l, r);
    const __m128 ym1 = lo, y0 = _mm_movehl_ps (lo, lo), y1 = hi, y2 = _mm_movehl_ps (hi, hi);
    return catmullRomLanes (ym1, y0, y1, y2, splat (t));
}

} // namespace vlmn
