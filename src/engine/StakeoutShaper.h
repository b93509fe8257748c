#pragma once

// The Stakeout engine's four-phase transient shaper. A peak follower of the
// mid level feeds four envelopes of rising time constants; the differences
// of neighbouring envelopes measure how much of the signal is in its attack,
// decay, sustain or release, and the phase controls weight them into a gain.
// The four envelopes and their differences run in the lanes of one SSE
// register, each lane doing the one-envelope arithmetic operation for
// operation, so the gain is the four-step scalar form's bit for bit. Audio
// thread only.

#include "DspHelpers.h"
#include "EngineState.h"
#include "StereoSvf.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace vlmn
{

// The shaper for one pass of samples: its state in registers, loaded from
// the engine state and stored back at the end of the pass.
class ShaperPass
{
public:
    explicit ShaperPass (const EngineState& s) noexcept
        : env (_mm_loadu_ps (s.shaperEnv.data())),
          envCoefs (_mm_loadu_ps (s.shaperEnvCoefs.data())),
          peak (s.shaperPeak),
          attackCoef (s.shaperPeakAttackCoef),
          releaseCoef (s.shaperPeakReleaseCoef),
          // "freeze" sharpens the phase detection: each phase to a power
          // from 1 to 3; none at all near 0.
          sharpened (s.freezeAmount > 0.02f),
          exponent (1.0f + 2.0f * s.freezeAmount)
    {
        for (size_t k = 0; k < 4; ++k)
        {
            const float w = 2.0f * s.shaperWeights[k];
            squaredWeights[k] = w * w;
        }
    }

    void storeTo (EngineState& s) const noexcept
    {
        _mm_storeu_ps (s.shaperEnv.data(), env);
        s.shaperPeak = peak;
    }

    // The gain for one sample of the mid level (at most 8); advances the
    // peak follower and the envelopes.
    float gainFor (float mid) noexcept
    {
        peak = onePole (peak, mid, mid > peak ? attackCoef : releaseCoef);
        env = onePoleLanes (env, splat (peak), envCoefs);

        // Attack, decay, sustain, release: each envelope less the next
        // slower one, the release the slowest less the fastest (the signal
        // below its long-term level). _mm_max_ps (0, d) gives std::max (d, 0)
        // in every case: d unless d < 0, so a NaN stays.
        const __m128 slower = _mm_shuffle_ps (env, env, _MM_SHUFFLE (0, 3, 2, 1));
        __m128 phase = _mm_max_ps (_mm_setzero_ps(), _mm_sub_ps (env, slower));
        if (sharpened)
        {
            if (exponent != 2.0f)
                return gainOfPowers (phase);

            // At the default freeze (50) the power is a square, which a
            // product gives exactly.
            const __m128 positive = _mm_cmpgt_ps (phase, _mm_setzero_ps());
            phase = _mm_or_ps (_mm_and_ps (positive, _mm_mul_ps (phase, phase)), _mm_andnot_ps (positive, phase));
        }

        // weighted = sum of weight^2 * phase, total = sum of phase, each
        // added up from 0 in phase order: the two sums side by side in
        // lanes 0 and 1.
        const __m128 terms = _mm_mul_ps (_mm_load_ps (squaredWeights), phase);
        const __m128 firstPair = _mm_unpacklo_ps (terms, phase);   // t0 p0 t1 p1
        const __m128 secondPair = _mm_unpackhi_ps (terms, phase);  // t2 p2 t3 p3
        __m128 sums = _mm_add_ps (_mm_setzero_ps(), firstPair);
        sums = _mm_add_ps (sums, _mm_movehl_ps (firstPair, firstPair));
        sums = _mm_add_ps (sums, secondPair);
        sums = _mm_add_ps (sums, _mm_movehl_ps (secondPair, secondPair));
        return gainOf (leftOf (sums), rightOf (sums));
    }

private:
    static float gainOf (float weighted, float total) noexcept
    {
        return std::min (8.0f, (weighted + 1.0e-6f) / (total + 1.0e-6f));
    }

    // The gain with each positive phase to the library's power (a phase at 0
    // stays 0), one phase at a time: the calls leave nothing to gain from
    // the lanes.
    float gainOfPowers (__m128 phase) const noexcept
    {
        alignas (16) float p[4];
        _mm_store_ps (p, phase);
        float weighted = 0.0f;
        float total = 0.0f;
        for (size_t k = 0; k < 4; ++k)
        {
            if (p[k] > 0.0f)
                p[k] = std::pow (p[k], exponent);
            weighted += squaredWeights[k] * p[k];
            total += p[k];
        }
        return gainOf (weighted, total);
    }

    __m128 env, envCoefs;
    alignas (16) float squaredWeights[4];
    float peak, attackCoef, releaseCoef;
    bool sharpened;
    float exponent;
};

} // namespace vlmn
