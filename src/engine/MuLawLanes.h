#pragma once

// The mu-law crusher's certain-step decision (muLawCrushWithin) and the clamp
// ahead of it, for several lanes of an SSE register at once: lane for lane
// the scalar forms' results, bit for bit.

#include "DspHelpers.h"

#include <emmintrin.h>
#include <limits>

namespace vlmn
{

// clampFinite in each lane: NaN goes to the lower bound.
inline __m128 clampFiniteLanes (__m128 x, float lo, float hi) noexcept
{
    // _mm_max_ps returns its second operand when the first is NaN.
    return _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (lo)), _mm_set1_ps (hi));
}

inline __m128 absLanes (__m128 x) noexcept
{
    return _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
}

// Bit mask of the lanes (bit k for lane k) that hold NaN.
inline int nanLanes (__m128 x) noexcept
{
    return _mm_movemask_ps (_mm_cmpunord_ps (x, x));
}

// muLawCrushWithin (y, levels, tolerance) in each lane, for one crusher
// setting: the checks of the level count, the step table and its stride are
// worked out once, not for every four samples of a pass.
class MuLawLaneCrusher
{
public:
    MuLawLaneCrusher (float levelsToUse, float toleranceToUse) noexcept
        : levels (levelsToUse), tolerance (toleranceToUse)
    {
        const int whole = (int) levels;
        usable = (float) whole == levels && whole >= 1 && whole <= detail::muLawFinestLevels && (whole & (whole - 1)) == 0;
        if (usable)
        {
            decodedSteps = detail::muLawDecodedSteps();
            stride = detail::muLawFinestLevels / whole;
        }
    }

    __m128 crush (__m128 y) const noexcept
    {
        return crushFromLog (y, logOfEncoded (y));
    }

    // crush() in two halves a loop over many samples may run as passes of
    // their own (each is a chain of dependent steps, and the processor
    // overlaps more samples of a shorter one): the logarithm the encoder
    // takes of y, then the step from y and that logarithm.
    static __m128 logOfEncoded (__m128 y) noexcept
    {
        return logApproxLanes (_mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (255.0f), absLanes (y))));
    }

    __m128 crushFromLog (__m128 y, __m128 logarithm) const noexcept
    {
        const __m128 uncertainAll = _mm_set1_ps (std::numeric_limits<float>::quiet_NaN());
        if (! usable)
            return uncertainAll;

        const __m128 a = absLanes (y);
        const __m128 arg = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (255.0f), a));
        const __m128 inRange = _mm_cmple_ps (arg, _mm_set1_ps (256.0f));  // false for NaN

        const __m128 v = _mm_mul_ps (_mm_mul_ps (logarithm, _mm_set1_ps (0.18033688f)), _mm_set1_ps (levels));
        const __m128i belowWhole = _mm_cvttps_epi32 (v);
        const __m128 fraction = _mm_sub_ps (v, _mm_cvtepi32_ps (belowWhole));

        // The scalar form's margin, term by term in its order.
        const __m128 nearest = _mm_max_ps (_mm_sub_ps (a, _mm_set1_ps (tolerance)), _mm_setzero_ps());
        const __m128 spread = _mm_div_ps (_mm_set1_ps (46.0f * tolerance),
                                          _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_set1_ps (255.0f), nearest)));
        const __m128 margin = _mm_mul_ps (_mm_set1_ps (levels), _mm_add_ps (_mm_set1_ps (4.0e-7f), spread));
        const __m128 certain = _mm_andnot_ps (_mm_cmple_ps (absLanes (_mm_sub_ps (fraction, _mm_set1_ps (0.5f))), margin),
                                              inRange);

        // Nearest step; lanes that are not certain look up step 0.
        const __m128 up = _mm_cmpgt_ps (fraction, _mm_set1_ps (0.5f));
        const __m128i k = _mm_and_si128 (_mm_sub_epi32 (belowWhole, _mm_castps_si128 (up)), _mm_castps_si128 (certain));

        alignas (16) std::int32_t steps[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (steps), k);
        const __m128 decoded = _mm_setr_ps (decodedSteps[steps[0] * stride], decodedSteps[steps[1] * stride],
                                            decodedSteps[steps[2] * stride], decodedSteps[steps[3] * stride]);

        const __m128 negative = _mm_and_ps (_mm_cmplt_ps (y, _mm_setzero_ps()),
                                            _mm_castsi128_ps (_mm_cmpgt_epi32 (k, _mm_setzero_si128())));
        const __m128 signed_ = _mm_xor_ps (decoded, _mm_and_ps (negative, _mm_set1_ps (-0.0f)));
        return _mm_or_ps (_mm_and_ps (certain, signed_), _mm_andnot_ps (certain, uncertainAll));
    }

private:
    float levels, tolerance;
    bool usable = false;
    const float* decodedSteps = nullptr;
    int stride = 1;
};

// The same for a single group of four, where the setting is not shared.
inline __m128 muLawCrushWithinLanes (__m128 y, float levels, float tolerance) noexcept
{
    return MuLawLaneCrusher (levels, tolerance).crush (y);
}

} // namespace vlmn
