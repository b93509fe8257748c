#pragma once

// The one safe way the audio thread reads a parameter's raw value. A host or
// a damaged state can leave a value that is NaN, infinite or outside the
// parameter's range; such a value must never reach a float-to-int conversion
// or a gain. Non-finite values become the parameter's default, the rest are
// clamped to the range, in floating point, before anything else sees them.

#include "Parameters.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>
#include <limits>

namespace vlmn
{

struct ParameterLimits
{
    float lowest = 0.0f;
    float highest = 1.0f;
    float defaultValue = 0.0f;
};

// Range and default of a parameter in its own units (a choice: 0 .. items - 1).
// Message thread: builds the choice list to count it.
ParameterLimits limitsOf (Param p);

inline float sanitiseParameter (float raw, const ParameterLimits& limits) noexcept
{
    if (! std::isfinite (raw))
        return limits.defaultValue;
    return std::clamp (raw, limits.lowest, limits.highest);
}

// sanitiseParameter over a whole snapshot, four values at a time, with the
// ranges laid out side by side: the audio thread reads every parameter once
// per chunk, so at short blocks this read is a visible share of the chunk's
// fixed cost. The result equals the one-value form bit for bit: max(lowest,
// raw) then min(highest, ...) in this operand order pick the same side as
// std::clamp on ties (a -0 raw at a 0 bound stays -0).
inline void sanitiseParameterLanes (float* values, const float* lowest, const float* highest, const float* defaults,
                                    int count) noexcept
{
    const __m128 signBit = _mm_set1_ps (-0.0f);
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    for (int i = 0; i + 4 <= count; i += 4)
    {
        const __m128 raw = _mm_loadu_ps (values + i);
        const __m128 finite = _mm_cmple_ps (_mm_andnot_ps (signBit, raw), largest);
        const __m128 clamped = _mm_min_ps (_mm_loadu_ps (highest + i), _mm_max_ps (_mm_loadu_ps (lowest + i), raw));
        _mm_storeu_ps (values + i, _mm_or_ps (_mm_and_ps (finite, clamped), _mm_andnot_ps (finite, _mm_loadu_ps (defaults + i))));
    }
    for (int i = count - count % 4; i < count; ++i)
        values[i] = sanitiseParameter (values[i], { lowest[i], highest[i], defaults[i] });
}

} // namespace vlmn
