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
