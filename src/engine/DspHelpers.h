#pragma once

// Small signal helpers shared by the engine and the era modules: the random
// source, the mu-law crusher, Catmull-Rom interpolation, one-pole steps and
// coefficients, the DC blocker and the safe clamps every filter setter goes
// through.

#include "Approximations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vlmn
{

inline constexpr float twoPi = 6.283185307179586f;

// One step of the engine's 32-bit linear congruential generator. The state is
// unsigned so the wrap-around is defined; read it as a signed value with
// randomValue() for a number in [-1, 1).
inline constexpr std::uint32_t lcgNext (std::uint32_t s) noexcept
{
    return s * 1664525u + 1013904223u;
}

inline constexpr float randomValue (std::uint32_t s) noexcept
{
    return (float) static_cast<std::int32_t> (s) * (1.0f / 2147483648.0f);
}

// Steps the generator in place and returns the new random value.
inline float nextRandom (std::uint32_t& s) noexcept
{
    s = lcgNext (s);
    return randomValue (s);
}

// Clamp that also maps NaN to the lower bound, so a bad setting can never
// reach a coefficient.
inline float clampFinite (float x, float lo, float hi) noexcept
{
    if (! (x >= lo)) return lo;
    if (x > hi) return hi;
    return x;
}

// Highest frequency any filter of ours is ever set to: just below Nyquist.
// A cutoff or shelf at or above half the sample rate turns the recursive
// filters unstable, and the resulting NaN would silence the instance.
inline float maxFilterFrequency (double sampleRate) noexcept
{
    return (float) (0.49 * sampleRate);
}

// The rate a module sizes itself for when a host hands it none.
inline double usableRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 ? sampleRate : 44100.0;
}

// One-pole coefficient of a smoothing time constant t seconds, in single
// precision: 1 - exp(-1 / (sampleRate * t)).
inline float smoothingCoefficient (float seconds, float sampleRate) noexcept
{
    return 1.0f - std::exp (-1.0f / (sampleRate * seconds));
}

// One-pole low-pass coefficient of a cutoff: 1 - exp(-2*pi*f / sr) with f
// raised to 10 Hz (NaN included) and kept at or below 0.45 * sr.
inline float onePoleCoefficient (float cutoff, double sampleRate) noexcept
{
    const float f = cutoff < 10.0f || ! (cutoff == cutoff) ? 10.0f : std::min ((float) (0.45 * sampleRate), cutoff);
    return (float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 * (double) f / sampleRate));
}

// One step of a one-pole smoother: v moves the fraction coef of the way to target.
inline float onePole (float v, float target, float coef) noexcept
{
    return v + (target - v) * coef;
}

// Moves v toward target by at most step (a linear glide).
inline float stepToward (float v, float target, float step) noexcept
{
    if (v < target)
        return std::min (v + step, target);
    return std::max (v - step, target);
}

// Advances a phase by step and wraps it once at period.
inline void advancePhase (float& phase, float step, float period = 1.0f) noexcept
{
    phase += step;
    if (phase >= period)
        phase -= period;
}

// First-order DC blocker with its pole at 10 Hz.
struct DcBlocker
{
    float R = 0.9975f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    // Pole for the rate (kept when the rate is not positive) and cleared state.
    void prepare (double sampleRate) noexcept
    {
        if (sampleRate > 0.0)
            R = (float) (1.0 - 2.0 * 3.14159265358979323846 * 10.0 / sampleRate);
        x1 = y1 = 0.0f;
    }

    float process (float x) noexcept
    {
        const float out = x - x1 + y1 * R;
        x1 = x;
        y1 = out;
        return out;
    }
};

// std::round in single precision (halves away from zero), without the
// library call: values of 2^23 and more (and NaN and infinities) are integral
// already and come back unchanged.
inline float roundHalfAway (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f))
        return x;
    const float t = (float) (std::int32_t) x;  // toward zero
    const float r = x - t;                     // exact
    const float rounded = r >= 0.5f ? t + 1.0f : (r <= -0.5f ? t - 1.0f : t);
    return std::copysign (rounded, x);
}

// Mu-law (255) crusher on y in [-1, 1], the exact form: encodes, quantises to
// `levels` steps (halves away from zero) and decodes again.
inline float muLawCrushExact (float y, float levels, float step) noexcept
{
    const float u = (y < 0.0f ? -1.0f : 1.0f) * std::log (1.0f + 255.0f * std::abs (y)) * 0.18033688f;
    const float q = roundHalfAway (u * levels) * step;
    return (q < 0.0f ? -1.0f : 1.0f) * (std::exp (std::abs (q) * 5.5451775f) - 1.0f) / 255.0f;
}

namespace detail
{
// The decoded value of every step of the finest crusher (2^15 levels), with
// the exact exponential: the steps of any power-of-two crusher are among them.
inline constexpr int muLawFinestLevels = 32768;
const float* muLawDecodedSteps() noexcept;
} // namespace detail

// The exact crusher's result for every input within `tolerance` of y, found
// through logApprox and a table of decoded steps; NaN when those inputs do not
// all round to one step (near a rounding boundary), and for the level counts
// (other than powers of two up to 2^15) and inputs (outside [-1, 1]) that only
// the exact form takes. A caller whose y comes from a fast approximation
// passes that approximation's error bound and, on NaN, crushes the exact y.
inline float muLawCrushWithin (float y, float levels, float tolerance) noexcept
{
    const float a = std::abs (y);
    const float arg = 1.0f + 255.0f * a;
    const int whole = (int) levels;
    if (! (arg <= 256.0f) || (float) whole != levels || whole < 1 || whole > detail::muLawFinestLevels
        || (whole & (whole - 1)) != 0)
        return std::numeric_limits<float>::quiet_NaN();

    const float v = logApprox (arg) * 0.18033688f * levels;
    const float below = (float) (int) v;
    const float fraction = v - below;
    // logApprox and the float logarithm differ by less than 6e-7; with the
    // roundings of the two products the scaled values differ by less than
    // 2.4e-7 * levels. An input `tolerance` away moves the scaled value by at
    // most 0.18 * 255 * levels * tolerance / (1 + 255 |y|) (the slope of the
    // encoder at the smallest such input).
    const float nearest = std::max (0.0f, a - tolerance);
    const float margin = levels * (4.0e-7f + 46.0f * tolerance / (1.0f + 255.0f * nearest));
    if (std::abs (fraction - 0.5f) <= margin)
        return std::numeric_limits<float>::quiet_NaN();

    const int k = (int) below + (fraction > 0.5f ? 1 : 0);
    const float decoded = detail::muLawDecodedSteps()[k * (detail::muLawFinestLevels / whole)];
    return y < 0.0f && k > 0 ? -decoded : decoded;
}

// The exact crusher's results bit for bit, faster: muLawCrushWithin where it
// is certain, the exact form elsewhere.
inline float muLawCrush (float y, float levels, float step) noexcept
{
    const float fast = muLawCrushWithin (y, levels, 0.0f);
    return fast == fast ? fast : muLawCrushExact (y, levels, step);
}

// How far a fast value may lie from the exact one after it is scaled by
// `scale`: the scaled error bound plus the two roundings of the products
// (values up to 2 in size).
inline float scaledTolerance (float errorBound, float scale) noexcept
{
    return errorBound * std::abs (scale) + 2.384185791015625e-7f;
}

// Pitch ratio of a transposition, held to two octaves either way.
inline float pitchRatioForSemitones (float semitones) noexcept
{
    return std::pow (2.0f, std::clamp (semitones, -24.0f, 24.0f) / 12.0f);
}

// Quantiser levels of a crusher of `bits` bits (rounded, 2..16): 2^(bits - 1).
inline float crushLevelsForBits (float bits) noexcept
{
    return std::pow (2.0f, std::round (clampFinite (bits, 2.0f, 16.0f)) - 1.0f);
}

// A fractional read position in a ring of `size` samples: the two samples
// around it and the fraction between them. The position is wrapped into
// [0, size) first; it must be finite.
struct RingPoint
{
    int i, j;
    float f;
};

inline RingPoint ringPoint (float p, int size) noexcept
{
    const float length = (float) size;
    while (p < 0.0f)
        p += length;
    while (p >= length)
        p -= length;

    const int i = std::min ((int) p, size - 1);
    return { i, i + 1 >= size ? 0 : i + 1, p - (float) i };
}

// Linear interpolation in a ring at a read point.
inline float readLinear (const float* ring, RingPoint t) noexcept
{
    return (1.0f - t.f) * ring[t.i] + t.f * ring[t.j];
}

// Catmull-Rom interpolation between y0 and y1 at fraction t, from the
// samples before and after them.
inline float catmullRom (float ym1, float y0, float y1, float y2, float t) noexcept
{
    return ((((y0 - y1) * 1.5f + (y2 - ym1) * 0.5f) * t
             + (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2)) * t
            + (y1 - ym1) * 0.5f) * t
         + y0;
}

// Catmull-Rom interpolation between buffer[index] and buffer[index + 1]
// (indices modulo size) at fraction t.
inline float cubicInterpolate (const float* buffer, int size, int index, float t) noexcept
{
    auto at = [buffer, size] (int i) noexcept
    {
        i %= size;
        if (i < 0) i += size;
        return buffer[i];
    };

    float ym1, y0, y1, y2;
    if (index >= 1 && index + 2 < size)
    {
        // Away from the ends no index needs wrapping: spare the divisions.
        ym1 = buffer[index - 1];
        y0 = buffer[index];
        y1 = buffer[index + 1];
        y2 = buffer[index + 2];
    }
    else
    {
        ym1 = at (index - 1);
        y0 = at (index);
        y1 = at (index + 1);
        y2 = at (index + 2);
    }

    return catmullRom (ym1, y0, y1, y2, t);
}

namespace detail
{
template <typename Function>
struct RememberedSignature;

template <typename Result, typename... Arguments>
struct RememberedSignature<Result (*) (Arguments...) noexcept>
{
    using ResultType = Result;
    using ArgumentTuple = std::tuple<std::decay_t<Arguments>...>;
};

template <typename T>
bool sameBits (const T& a, const T& b) noexcept
{
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp (&a, &b, sizeof (T)) == 0;
    else
        return a == b;
}
} // namespace detail

// A pure mapping (a function of its arguments alone) that keeps its last
// arguments and result: a parameter that did not move since the last chunk
// costs a comparison instead of a pow or exp. The arguments are compared bit
// for bit, so any argument that could map differently (-0, another NaN)
// is mapped again, and every result is the one the mapping itself gives.
template <auto mapping>
class Remembered
{
    using Signature = detail::RememberedSignature<decltype (mapping)>;
    using Result = typename Signature::ResultType;
    using Arguments = typename Signature::ArgumentTuple;

public:
    template <typename... Given>
    Result operator() (Given... given) noexcept
    {
        const Arguments arguments { given... };
        if (! valid || ! sameAs (arguments, std::make_index_sequence<std::tuple_size_v<Arguments>> {}))
        {
            last = arguments;
            result = std::apply (mapping, arguments);
            valid = true;
        }
        return result;
    }

private:
    template <std::size_t... index>
    bool sameAs (const Arguments& arguments, std::index_sequence<index...>) const noexcept
    {
        return (detail::sameBits (std::get<index> (arguments), std::get<index> (last)) && ...);
    }

    Arguments last {};
    Result result {};
    bool valid = false;
};

// Samples per pass of the stages that work through a chunk in short passes,
// their working arrays on the stack.
inline constexpr int subBlock = 64;

// A linear smoother "reset to ramp t, value v": its ramp becomes floor(t x
// sampleRate) samples, no ramp runs, and both current value and target are v.
// (A template so this header needs no framework include.)
template <typename Smoothed>
inline void resetRamp (Smoothed& smoother, double sampleRate, double seconds, float value) noexcept
{
    smoother.reset (sampleRate, seconds);
    smoother.setCurrentAndTargetValue (value);
}

// The smoother's next k values; a smoother at rest gives its target, as
// getNextValue would.
template <typename Smoothed>
inline void fillFromSmoother (Smoothed& smoother, float* dest, int k) noexcept
{
    if (! smoother.isSmoothing())
    {
        std::fill (dest, dest + k, smoother.getTargetValue());
        return;
    }
    for (int j = 0; j < k; ++j)
        dest[j] = smoother.getNextValue();
}

} // namespace vlmn
