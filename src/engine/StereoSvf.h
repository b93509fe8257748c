#pragma once

// A TPT state-variable filter that runs both channels of a stereo signal in
// one SSE register (lane 0 left, lane 1 right): the channels share the
// coefficients and the recursion, so one chain of arithmetic serves both.
// Its coefficients and every step are worked out exactly as the framework's
// juce::dsp::StateVariableTPTFilter<float> works them out, in the same order,
// so each lane gives that filter's results bit for bit.

#include <cmath>
#include <emmintrin.h>

namespace vlmn
{

// Two channels of one sample, lanes 0 and 1 of an SSE register (lanes 2 and
// 3 stay at zero).
using StereoSample = __m128;

inline StereoSample stereoSample (float left, float right) noexcept
{
    return _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right));
}

inline StereoSample splat (float x) noexcept { return _mm_set1_ps (x); }

// onePole in every lane: v moves the fraction coef of the way to target (a
// smoother's step, or a blend from v to target), in onePole's order of
// operations, so each lane gives its result bit for bit.
inline __m128 onePoleLanes (__m128 v, __m128 target, __m128 coef) noexcept
{
    return _mm_add_ps (v, _mm_mul_ps (_mm_sub_ps (target, v), coef));
}

inline float leftOf (StereoSample v) noexcept { return _mm_cvtss_f32 (v); }
inline float rightOf (StereoSample v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

// Bit mask of the lanes (bit 0 left, bit 1 right) that hold an infinity or NaN.
inline int nonFiniteLanes (StereoSample v) noexcept
{
    const auto d = _mm_sub_ps (v, v);  // 0 where finite, NaN elsewhere
    return _mm_movemask_ps (_mm_cmpneq_ps (d, _mm_setzero_ps())) & 3;
}

// Keeps the lanes not set in `lanes` (bit 0 left, bit 1 right) and zeroes the others.
inline StereoSample zeroLanes (StereoSample v, int lanes) noexcept
{
    const auto keep = _mm_castsi128_ps (_mm_set_epi32 (0, 0, (lanes & 2) != 0 ? 0 : -1, (lanes & 1) != 0 ? 0 : -1));
    return _mm_and_ps (v, keep);
}

class StereoSvf
{
public:
    enum class Type
    {
        lowPass,
        highPass
    };

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    // As the framework's update(): g = tan(pi f / fs), R2 = 1 / resonance,
    // h = 1 / (1 + R2 g + g^2).
    void setCoefficients (double sampleRate, float cutoff, float resonance) noexcept
    {
        const float g = static_cast<float> (std::tan (3.14159265358979323846 * cutoff / sampleRate));
        const float R2 = static_cast<float> (1.0 / resonance);
        const float h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
        gain = _mm_set1_ps (g);
        damping = _mm_set1_ps (g + R2);
        normaliser = _mm_set1_ps (h);
    }

    void reset() noexcept { s1 = s2 = _mm_setzero_ps(); }

    // Zeroes the state of the lanes set in `lanes` (bit 0 left, bit 1 right).
    void resetLanes (int lanes) noexcept
    {
        s1 = zeroLanes (s1, lanes);
        s2 = zeroLanes (s2, lanes);
    }

    StereoSample process (StereoSample x) noexcept
    {
        return type == Type::lowPass ? processAs<Type::lowPass> (x) : processAs<Type::highPass> (x);
    }

    // process() for a type known where it is called: a loop over a block
    // then carries no choice of output per sample.
    template <Type outputType>
    StereoSample processAs (StereoSample x) noexcept
    {
        // yHP = h (x - s1 (g + R2) - s2)
        const auto yHP = _mm_mul_ps (normaliser, _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (s1, damping)), s2));
        const auto yBP = _mm_add_ps (_mm_mul_ps (yHP, gain), s1);
        s1 = _mm_add_ps (_mm_mul_ps (yHP, gain), yBP);
        const auto yLP = _mm_add_ps (_mm_mul_ps (yBP, gain), s2);
        s2 = _mm_add_ps (_mm_mul_ps (yBP, gain), yLP);
        if constexpr (outputType == Type::lowPass)
            return yLP;
        else
            return yHP;
    }

private:
    template <Type, Type>
    friend class StereoSvfCascade;

    Type type = Type::lowPass;
    StereoSample gain = _mm_setzero_ps(), damping = _mm_set1_ps (1.0f), normaliser = _mm_set1_ps (1.0f);
    StereoSample s1 = _mm_setzero_ps(), s2 = _mm_setzero_ps();
};

// Two of these filters in series (each stereo, the second fed by the first)
// in one register: lanes 0 and 1 run the first filter on a sample while
// lanes 2 and 3 run the second on the sample before, so one chain of
// arithmetic serves both. Each lane does what the filter it stands for does,
// step for step, so the outputs are the two filters' in series bit for bit.
// The second filter lags one sample behind inside: a run of samples starts
// with start (the first filter alone), goes on with step and ends with
// finish (the second filter alone).
template <StereoSvf::Type firstType, StereoSvf::Type secondType>
class StereoSvfCascade
{
public:
    StereoSvfCascade (const StereoSvf& first, const StereoSvf& second) noexcept
        : gain (_mm_movelh_ps (first.gain, second.gain)),
          damping (_mm_movelh_ps (first.damping, second.damping)),
          normaliser (_mm_movelh_ps (first.normaliser, second.normaliser)),
          s1 (_mm_movelh_ps (first.s1, second.s1)),
          s2 (_mm_movelh_ps (first.s2, second.s2))
    {
    }

    // The states back into the two filters (lanes 0 and 1 each), after finish.
    void handBack (StereoSvf& first, StereoSvf& second) const noexcept
    {
        const auto zero = _mm_setzero_ps();
        first.s1 = _mm_movelh_ps (s1, zero);
        first.s2 = _mm_movelh_ps (s2, zero);
        second.s1 = _mm_movehl_ps (zero, s1);
        second.s2 = _mm_movehl_ps (zero, s2);
    }

    // The first sample of a run through the first filter; the second waits.
    void start (StereoSample x) noexcept
    {
        const auto before1 = s1, before2 = s2;
        advance (x);
        s1 = _mm_shuffle_ps (s1, before1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (s2, before2, _MM_SHUFFLE (3, 2, 1, 0));
    }

    // The next sample through the first filter; returns the second filter's
    // output for the sample before (lanes 0 and 1; lanes 2 and 3 zero).
    StereoSample step (StereoSample x) noexcept
    {
        return advance (x);
    }

    // The second filter's output for the last sample of the run; the first
    // filter stays as it was.
    StereoSample finish() noexcept
    {
        const auto before1 = s1, before2 = s2;
        const auto y = advance (_mm_setzero_ps());
        s1 = _mm_shuffle_ps (before1, s1, _MM_SHUFFLE (3, 2, 1, 0));
        s2 = _mm_shuffle_ps (before2, s2, _MM_SHUFFLE (3, 2, 1, 0));
        return y;
    }

private:
    StereoSample gain, damping, normaliser, s1, s2;
    StereoSample firstOut = _mm_setzero_ps();  // lanes 0 and 1: the first filter's last output

    // processAs on every lane: x (lanes 0 and 1) into the first filter, the
    // first filter's last output into the second.
    [[gnu::always_inline]] StereoSample advance (StereoSample x) noexcept
    {
        const auto in = _mm_movelh_ps (x, firstOut);
        const auto yHP = _mm_mul_ps (normaliser, _mm_sub_ps (_mm_sub_ps (in, _mm_mul_ps (s1, damping)), s2));
        const auto yBP = _mm_add_ps (_mm_mul_ps (yHP, gain), s1);
        s1 = _mm_add_ps (_mm_mul_ps (yHP, gain), yBP);
        const auto yLP = _mm_add_ps (_mm_mul_ps (yBP, gain), s2);
        s2 = _mm_add_ps (_mm_mul_ps (yBP, gain), yLP);
        firstOut = firstType == StereoSvf::Type::lowPass ? yLP : yHP;
        return _mm_movehl_ps (_mm_setzero_ps(), secondType == StereoSvf::Type::lowPass ? yLP : yHP);
    }
};

} // namespace vlmn
