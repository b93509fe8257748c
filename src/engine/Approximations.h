#pragma once

// Fast forms of the transcendental functions the render calls on every
// sample, one per function, each within 2^-20 of full scale of the library's
// exact form over the inputs it can see. They are written without branches on
// the common path, so loops over arrays of samples vectorise.
//
// Only outputs that no quantiser reads afterwards may use them directly: a
// crusher rounds its input to a few levels, and a difference of one unit in
// the last place near a rounding boundary would move a whole level.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace vlmn
{

namespace detail
{
inline float floatFromBits (std::uint32_t bits) noexcept
{
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

inline std::uint32_t bitsOfFloat (float f) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits;
}
} // namespace detail

// 2^x for x in [-126, 126]: the nearest integer power of two times a
// degree-7 Taylor polynomial of 2^f on f in [-0.5, 0.5] (truncation below
// 6e-9 relative). Inputs outside the range are clamped to it; NaN gives an
// NaN.
inline float exp2Approx (float x) noexcept
{
    x = std::min (std::max (x, -126.0f), 126.0f);  // NaN stays NaN
    // Nearest integer: adding and taking away 1.5 * 2^23 leaves no fraction.
    const float n = (x + 12582912.0f) - 12582912.0f;
    const float f = (x - n) * 0.6931471805599453f;  // ln 2 * fraction

    // e^f, Horner.
    float p = 1.0f / 5040.0f;
    p = p * f + 1.0f / 720.0f;
    p = p * f + 1.0f / 120.0f;
    p = p * f + 1.0f / 24.0f;
    p = p * f + 1.0f / 6.0f;
    p = p * f + 0.5f;
    p = p * f + 1.0f;
    p = p * f + 1.0f;

    const auto exponent = (std::uint32_t) ((std::int32_t) n + 127) << 23;
    return p * detail::floatFromBits (exponent);
}

// Hyperbolic tangent: (e^2x - 1) / (e^2x + 1) through exp2Approx, exactly +-1
// from |x| = 9 on (where the float tanh is 1 already); NaN stays NaN.
inline float tanhApprox (float x) noexcept
{
    const float clamped = std::min (std::max (x, -9.0f), 9.0f);  // NaN stays NaN
    const float e = exp2Approx (clamped * 2.8853900817779268f);  // 2 / ln 2
    return (e - 1.0f) / (e + 1.0f);
}

// The largest difference between tanhApprox and the library's single
// precision tanh over all float inputs is 1.8e-7; this bound (2^-22) is what
// a caller may rely on, and the tests hold tanhApprox to it.
inline constexpr float tanhApproxMaxError = 2.384185791015625e-7f;

// Natural logarithm of a positive, finite, normal x: the exponent times ln 2
// plus ln m for the mantissa m in [sqrt 1/2, sqrt 2), from the series of
// atanh in s = (m - 1) / (m + 1) up to s^9 (|s| <= 0.172, truncation below
// 1e-9). Other inputs (0, negative, denormal, infinite, NaN) go to std::log.
inline float logApprox (float x) noexcept
{
    if (! (x >= 1.17549435e-38f && x <= 3.40282347e+38f))
        return std::log (x);

    const std::uint32_t bits = detail::bitsOfFloat (x);
    int exponent = (int) (bits >> 23) - 127;
    float m = detail::floatFromBits ((bits & 0x007fffffu) | 0x3f800000u);  // [1, 2)
    if (m > 1.41421356f)
    {
        m *= 0.5f;
        exponent += 1;
    }

    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    float p = 1.0f / 9.0f;
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    p = p * s2 + 1.0f;
    return (float) exponent * 0.6931471805599453f + 2.0f * s * p;
}

} // namespace vlmn

//==============================================================================
// Four-lane forms of the approximations above, for code that runs several
// channels or samples in one SSE register. Each performs the scalar form's
// operations in the same order, so every lane gives the scalar result bit for
// bit (the tests hold them to that); there is still one approximation per
// function, written out twice.

#include <emmintrin.h>

namespace vlmn
{

namespace detail
{
// result with every lane whose bit in `kept` is clear replaced by `exact` of
// that lane of x: the inputs a four-lane form leaves to the library.
template <typename Exact>
inline __m128 exactInLanesNotKept (__m128 result, __m128 x, int kept, Exact exact) noexcept
{
    if (kept == 0xf)
        return result;
    alignas (16) float in[4], out[4];
    _mm_store_ps (in, x);
    _mm_store_ps (out, result);
    for (int k = 0; k < 4; ++k)
        if ((kept & (1 << k)) == 0)
            out[k] = exact (in[k]);
    return _mm_load_ps (out);
}
} // namespace detail

// exp2Approx in each lane.
inline __m128 exp2ApproxLanes (__m128 x) noexcept
{
    // _mm_max_ps (lo, x) and _mm_min_ps (hi, x) keep a NaN in x, as std::max
    // and std::min do in the scalar form.
    x = _mm_min_ps (_mm_set1_ps (126.0f), _mm_max_ps (_mm_set1_ps (-126.0f), x));
    const __m128 shift = _mm_set1_ps (12582912.0f);
    const __m128 n = _mm_sub_ps (_mm_add_ps (x, shift), shift);
    const __m128 f = _mm_mul_ps (_mm_sub_ps (x, n), _mm_set1_ps (0.6931471805599453f));

    __m128 p = _mm_set1_ps (1.0f / 5040.0f);
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 720.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 120.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 24.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f / 6.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (0.5f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f));
    p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (1.0f));

    const __m128i exponent = _mm_slli_epi32 (_mm_add_epi32 (_mm_cvttps_epi32 (n), _mm_set1_epi32 (127)), 23);
    return _mm_mul_ps (p, _mm_castsi128_ps (exponent));
}

// tanhApprox in each lane, in two halves a loop over many samples may run as
// passes of their own (each is a chain of dependent steps, and the processor
// overlaps more samples of a shorter one): e^2x, then the quotient from it.
inline __m128 tanhApproxExpLanes (__m128 x) noexcept
{
    const __m128 clamped = _mm_min_ps (_mm_set1_ps (9.0f), _mm_max_ps (_mm_set1_ps (-9.0f), x));
    return exp2ApproxLanes (_mm_mul_ps (clamped, _mm_set1_ps (2.8853900817779268f)));
}

inline __m128 tanhFromExpLanes (__m128 e) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f);
    return _mm_div_ps (_mm_sub_ps (e, one), _mm_add_ps (e, one));
}

inline __m128 tanhApproxLanes (__m128 x) noexcept
{
    return tanhFromExpLanes (tanhApproxExpLanes (x));
}

// logApprox in each lane; lanes outside the positive normal numbers go to
// std::log, as in the scalar form.
inline __m128 logApproxLanes (__m128 x) noexcept
{
    const __m128 normal = _mm_and_ps (_mm_cmpge_ps (x, _mm_set1_ps (1.17549435e-38f)),
                                      _mm_cmple_ps (x, _mm_set1_ps (3.40282347e+38f)));

    const __m128i bits = _mm_castps_si128 (x);
    __m128i exponent = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
    __m128 m = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)),
                                               _mm_set1_epi32 (0x3f800000)));
    const __m128 above = _mm_cmpgt_ps (m, _mm_set1_ps (1.41421356f));
    m = _mm_or_ps (_mm_and_ps (above, _mm_mul_ps (m, _mm_set1_ps (0.5f))), _mm_andnot_ps (above, m));
    exponent = _mm_sub_epi32 (exponent, _mm_castps_si128 (above));  // the mask is -1: one more

    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 s = _mm_div_ps (_mm_sub_ps (m, one), _mm_add_ps (m, one));
    const __m128 s2 = _mm_mul_ps (s, s);
    __m128 p = _mm_set1_ps (1.0f / 9.0f);
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 7.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 5.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), _mm_set1_ps (1.0f / 3.0f));
    p = _mm_add_ps (_mm_mul_ps (p, s2), one);
    const __m128 result = _mm_add_ps (_mm_mul_ps (_mm_cvtepi32_ps (exponent), _mm_set1_ps (0.6931471805599453f)),
                                      _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (2.0f), s), p));
    return detail::exactInLanesNotKept (result, x, _mm_movemask_ps (normal), [] (float v) { return std::log (v); });
}

//==============================================================================
// Sine of a finite x with |x| <= sinApproxRange: x less the nearest multiple
// k of pi (pi in two parts, so the remainder keeps its precision), then the
// odd Taylor polynomial of sin up to r^11 on r in [-pi/2, pi/2] (truncation
// below 6e-8), negated for odd k. Within 2.4e-7 of sin over that range; other
// inputs (larger ones, infinities, NaN) go to std::sin.
inline constexpr float sinApproxRange = 8192.0f;

namespace detail
{
inline constexpr float piHigh = 3.140625f;                 // eight bits of pi: k * piHigh is exact
inline constexpr float piLow = 9.67653589793e-4f;          // pi - piHigh
inline constexpr float inversePi = 0.31830988618379067f;

// Taylor coefficients of sin r / r in r^2, highest first (1/11! down to -1/3!).
inline constexpr float sinCoefficients[] = { -2.5052108385441718e-8f, 2.7557319223985893e-6f, -1.9841269841269841e-4f,
                                              8.3333333333333333e-3f, -1.6666666666666667e-1f };
} // namespace detail

inline float sinApprox (float x) noexcept
{
    if (! (std::abs (x) <= sinApproxRange))
        return std::sin (x);

    const float k = ((x * detail::inversePi) + 12582912.0f) - 12582912.0f;  // nearest integer
    const float r = (x - k * detail::piHigh) - k * detail::piLow;
    const float r2 = r * r;
    float p = detail::sinCoefficients[0];
    for (size_t j = 1; j < std::size (detail::sinCoefficients); ++j)
        p = p * r2 + detail::sinCoefficients[j];
    const float s = p * r2 * r + r;
    return ((int) k & 1) != 0 ? -s : s;
}

// sinApprox in each lane.
inline __m128 sinApproxLanes (__m128 x) noexcept
{
    const __m128 within = _mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), x), _mm_set1_ps (sinApproxRange));

    const __m128 shift = _mm_set1_ps (12582912.0f);
    const __m128 k = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (detail::inversePi)), shift), shift);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (k, _mm_set1_ps (detail::piHigh))),
                                 _mm_mul_ps (k, _mm_set1_ps (detail::piLow)));
    const __m128 r2 = _mm_mul_ps (r, r);
    __m128 p = _mm_set1_ps (detail::sinCoefficients[0]);
    for (size_t j = 1; j < std::size (detail::sinCoefficients); ++j)
        p = _mm_add_ps (_mm_mul_ps (p, r2), _mm_set1_ps (detail::sinCoefficients[j]));
    const __m128 s = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, r2), r), r);
    const __m128i odd = _mm_slli_epi32 (_mm_cvttps_epi32 (k), 31);
    const __m128 result = _mm_xor_ps (s, _mm_castsi128_ps (odd));
    return detail::exactInLanesNotKept (result, x, _mm_movemask_ps (within), [] (float v) { return std::sin (v); });
}

} // namespace vlmn
