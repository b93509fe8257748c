#pragma once

// std::tanh (float) in the four lanes of an SSE register, bit for bit, for
// the inputs a drive sees. The C library's tanhf works out
//     1 - 2 / (expm1 (2|x|) + 2)   for |x| >= 1,
//     -t / (t + 2), t = expm1 (-2|x|)   below,
// with its single-precision expm1: an argument reduction by k ln 2, a
// polynomial, and a reconstruction that depends on k. The lanes here take
// the same operations in the same order (each branch worked out in every
// lane and the right one picked), so they give its results exactly; inputs
// outside the range covered go to the library one lane at a time.

#include <cmath>
#include <emmintrin.h>

namespace vlmn
{

namespace detail
{
inline __m128 pickLanes (__m128 mask, __m128 whenSet, __m128 otherwise) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, whenSet), _mm_andnot_ps (mask, otherwise));
}

// Multiplies each lane by 2^k (k per lane) by adding k to its exponent, as
// the library does; the results stay normal for the k seen here.
inline __m128 addToExponent (__m128 y, __m128i k) noexcept
{
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (y), _mm_slli_epi32 (k, 23)));
}

// The library's expm1f for -16 < u < 16 with |u| >= 2^-25 (k from -23 to 23).
inline __m128 expm1Lanes (__m128 u) noexcept
{
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 ln2Hi = _mm_set1_ps (6.9313812256e-01f), ln2Lo = _mm_set1_ps (9.0580006145e-06f);
    const __m128 negative = _mm_cmplt_ps (u, _mm_setzero_ps());
    const __m128 au = _mm_andnot_ps (_mm_set1_ps (-0.0f), u);

    // k: 0 up to half ln 2, +-1 up to 1.5 ln 2, else round (u / ln 2).
    const __m128 reduced = _mm_cmpgt_ps (au, _mm_set1_ps (0.34657359f));       // 0x3eb17218
    const __m128 nearOne = _mm_cmplt_ps (au, _mm_set1_ps (1.03972077f));       // 0x3f851592
    const __m128 signedOne = pickLanes (negative, _mm_set1_ps (-1.0f), one);
    const __m128 rounded = _mm_cvtepi32_ps (_mm_cvttps_epi32 (
        _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.4426950216e+00f), u), pickLanes (negative, _mm_set1_ps (-0.5f), half))));
    const __m128 kf = _mm_and_ps (reduced, pickLanes (nearOne, signedOne, rounded));
    const __m128i k = _mm_cvttps_epi32 (kf);

    // With k = 0 the reduction leaves u as it is and c = 0.
    const __m128 hi = _mm_sub_ps (u, _mm_mul_ps (kf, ln2Hi));
    const __m128 lo = _mm_mul_ps (kf, ln2Lo);
    const __m128 x = _mm_sub_ps (hi, lo);
    const __m128 c = _mm_sub_ps (_mm_sub_ps (hi, x), lo);

    const __m128 hfx = _mm_mul_ps (half, x);
    const __m128 hxs = _mm_mul_ps (x, hfx);
    __m128 r1 = _mm_mul_ps (hxs, _mm_set1_ps (-2.0109921195e-07f));
    r1 = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (4.0082177293e-06f), r1));
    r1 = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (-7.9365076090e-05f), r1));
    r1 = _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (1.5873016091e-03f), r1));
    r1 = _mm_add_ps (one, _mm_mul_ps (hxs, _mm_add_ps (_mm_set1_ps (-3.3333335072e-02f), r1)));
    const __m128 t = _mm_sub_ps (_mm_set1_ps (3.0f), _mm_mul_ps (r1, hfx));
    const __m128 e = _mm_mul_ps (hxs, _mm_div_ps (_mm_sub_ps (r1, t), _mm_sub_ps (_mm_set1_ps (6.0f), _mm_mul_ps (x, t))));

    // k = 0.
    const __m128 whenZero = _mm_sub_ps (x, _mm_sub_ps (_mm_mul_ps (x, e), hxs));

    const __m128 ek = _mm_sub_ps (_mm_sub_ps (_mm_mul_ps (x, _mm_sub_ps (e, c)), c), hxs);
    const __m128 eMinusX = _mm_sub_ps (ek, x);
    // k = -1.
    const __m128 whenMinusOne = _mm_sub_ps (_mm_mul_ps (half, _mm_sub_ps (x, ek)), half);
    // k <= -2.
    const __m128 whenBelow = _mm_sub_ps (addToExponent (_mm_sub_ps (one, eMinusX), k), one);
    // 2 <= k <= 22: (1 - 2^-k) - (e - x), times 2^k.
    const __m128 twoToMinusK = _mm_castsi128_ps (_mm_slli_epi32 (_mm_sub_epi32 (_mm_set1_epi32 (127), k), 23));
    const __m128 whenAbove = addToExponent (_mm_sub_ps (_mm_sub_ps (one, twoToMinusK), eMinusX), k);

    const __m128i zero = _mm_setzero_si128();
    const __m128 isZero = _mm_castsi128_ps (_mm_cmpeq_epi32 (k, zero));
    const __m128 isMinusOne = _mm_castsi128_ps (_mm_cmpeq_epi32 (k, _mm_set1_epi32 (-1)));
    const __m128 isAbove = _mm_castsi128_ps (_mm_cmpgt_epi32 (k, zero));
    return pickLanes (isZero, whenZero, pickLanes (isMinusOne, whenMinusOne, pickLanes (isAbove, whenAbove, whenBelow)));
}
} // namespace detail

// Lanes with 2^-24 <= |x| < 7.5 take the register path; the others (zero,
// tiny, large, non-finite) the library.
inline __m128 tanhLanes (__m128 x) noexcept
{
    const __m128 ax = _mm_andnot_ps (_mm_set1_ps (-0.0f), x);
    const __m128 big = _mm_cmpge_ps (ax, _mm_set1_ps (1.0f));
    const __m128 u = _mm_mul_ps (detail::pickLanes (big, _mm_set1_ps (2.0f), _mm_set1_ps (-2.0f)), ax);
    const __m128 t = detail::expm1Lanes (u);
    const __m128 two = _mm_set1_ps (2.0f);
    const __m128 whenBig = _mm_sub_ps (_mm_set1_ps (1.0f), _mm_div_ps (two, _mm_add_ps (t, two)));
    const __m128 whenSmall = _mm_div_ps (_mm_xor_ps (t, _mm_set1_ps (-0.0f)), _mm_add_ps (t, two));
    const __m128 z = detail::pickLanes (big, whenBig, whenSmall);
    __m128 y = _mm_or_ps (z, _mm_and_ps (x, _mm_set1_ps (-0.0f)));

    const __m128 covered = _mm_and_ps (_mm_cmpge_ps (ax, _mm_set1_ps (0x1p-24f)), _mm_cmplt_ps (ax, _mm_set1_ps (7.5f)));
    if (const int others = ~_mm_movemask_ps (covered) & 15; others != 0)
    {
        alignas (16) float in[4], out[4];
        _mm_store_ps (in, x);
        _mm_store_ps (out, y);
        for (int lane = 0; lane < 4; ++lane)
            if ((others & (1 << lane)) != 0)
                out[lane] = std::tanh (in[lane]);
        y = _mm_load_ps (out);
    }
    return y;
}

} // namespace vlmn
