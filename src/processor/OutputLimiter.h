#pragma once

#include "../engine/Approximations.h"

namespace vlmn
{

// Everything that leaves the plug-in passes one soft limiter whose ceiling
// sits just below full scale: tanh(x / 0.977) * 0.977. Nothing quantises the
// output after it, so the fast tanh serves.
inline constexpr float outputCeiling = 0.977f;

inline float limitToCeiling (float x) noexcept
{
    return tanhApprox (x / outputCeiling) * outputCeiling;
}

// limitToCeiling in each lane, bit for bit.
inline __m128 limitToCeilingLanes (__m128 x) noexcept
{
    const __m128 ceiling = _mm_set1_ps (outputCeiling);
    return _mm_mul_ps (tanhApproxLanes (_mm_div_ps (x, ceiling)), ceiling);
}

// The output of the mix stage: out[j] = limitToCeiling (gain[j] * trim[j]
// * (dryMix[j] * dry[j] + wet[j])), four samples at a time.
inline void limitMixToCeiling (const float* gain, const float* trim, const float* dryMix, const float* dry,
                               const float* wet, float* out, int n) noexcept
{
    int j = 0;
    for (; j + 4 <= n; j += 4)
    {
        const __m128 mixed = _mm_add_ps (_mm_mul_ps (_mm_loadu_ps (dryMix + j), _mm_loadu_ps (dry + j)), _mm_loadu_ps (wet + j));
        const __m128 scaled = _mm_mul_ps (_mm_mul_ps (_mm_loadu_ps (gain + j), _mm_loadu_ps (trim + j)), mixed);
        _mm_storeu_ps (out + j, limitToCeilingLanes (scaled));
    }
    for (; j < n; ++j)
        out[j] = limitToCeiling (gain[j] * trim[j] * (dryMix[j] * dry[j] + wet[j]));
}

} // namespace vlmn
