#include "DustModule.h"

#include "DspHelpers.h"
#include "MuLawLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace vlmn
{

namespace
{
constexpr std::uint32_t jitterStartSeeds[2] = { 19088743u, 2309737967u };
constexpr std::uint32_t noiseStartSeeds[2] = { 4096u, 4096u - 1640531527u }; // one golden-ratio step apart
constexpr float dustAsymmetry = 0.18f;

// Writes one stereo frame at `at` into a ring of `size` frames that keeps a
// copy of its first frame behind its last.
inline void writeFrame (float* ring, int size, int at, float left, float right) noexcept
{
    ring[2 * at] = left;
    ring[2 * at + 1] = right;
    if (at == 0)
    {
        ring[2 * size] = left;
        ring[2 * size + 1] = right;
    }
}

// Writes n stereo frames into such a ring from frame `at` on (wrapping);
// returns the frame after the last one written.
int writeFrames (float* ring, int size, int at, const float* left, const float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        writeFrame (ring, size, at, left[i], right[i]);
        at = at + 1 >= size ? 0 : at + 1;
    }
    return at;
}
} // namespace

DustSettings dustSettingsForEra (int eraIndex, float macDust) noexcept
{
    const float dust = clampFinite (macDust, 0.0f, 100.0f);
    const float u = dust * 0.01f;
    DustSettings s;

    if (eraIndex == 1)
    {
        s.enabled = dust > 0.25f;
        s.normaliseDrive = true;
        s.drive = clampFinite (dust / 50.0f * 25.0f, 0.0f, 100.0f);
        s.crush = 30.0f;
        s.decimate = 30.0f;
        s.noise = 25.0f;
        s.wow = 30.0f;
        s.jitter = 20.0f;
        s.tone = 60.0f;
        s.mix = 100.0f;
    }
    else
    {
        s.enabled = dust > 0.5f;
        s.normaliseDrive = true;
        s.drive = 30.0f + 55.0f * u;
        s.crush = 18.0f + 34.0f * u;
        s.decimate = 12.0f + 40.0f * u;
        s.noise = 42.0f * u;
        s.wow = 24.0f + 34.0f * u;
        s.jitter = 28.0f * u;
        s.tone = 42.0f - 22.0f * u;
        s.mix = 100.0f;
    }

    return s;
}

//==============================================================================
void JitterDelay::prepare (double newSampleRate)
{
    sampleRate = usableRate (newSampleRate);
    const float srf = (float) sampleRate;

    fixedDelay = (float) (0.0015 * sampleRate);
    maxDelay = (float) (0.004 * sampleRate);
    size = 4 + (int) maxDelay;
    interval = std::max (8, (int) ((float) (sampleRate / 44100.0) * (1600.0f - 1480.0f * 0.5405f)));
    fastCoef = smoothingCoefficient (0.002f, srf);
    slowCoef = smoothingCoefficient (0.05f, srf);
    seed = { jitterStartSeeds[0], jitterStartSeeds[1] };

    // One more sample: the copy of the first behind the last.
    for (auto& ring : rings)
        ring.assign ((size_t) size + 1, 0.0f);

    reset();
}

void JitterDelay::reset() noexcept
{
    for (auto& ring : rings)
        std::fill (ring.begin(), ring.end(), 0.0f);

    writeIndex = {};
    drift = {};
    driftTarget = {};
    driftSlope = {};
    fastEnv = {};
    slowEnv = {};
    countdown = { 1, 51 };
    mix = { mixTarget, mixTarget };
}

namespace
{
// stepToward in each lane, with the same comparison and picks (std::min (a, b)
// is _mm_min_ps (b, a), NaN and signed zeros included; so for max).
[[gnu::always_inline]] inline __m128 stepTowardLanes (__m128 v, __m128 target, float step) noexcept
{
    const auto s = _mm_set1_ps (step);
    const auto below = _mm_cmplt_ps (v, target);
    const auto up = _mm_min_ps (target, _mm_add_ps (v, s));
    const auto down = _mm_max_ps (target, _mm_sub_ps (v, s));
    return _mm_or_ps (_mm_and_ps (below, up), _mm_andnot_ps (below, down));
}

// The linear read `delay` samples behind `written` (ringPoint, then
// readLinear) in each lane, from a ring per lane; for finite delays of 1 up
// to less than the ring's length, where one wrap either way is all ringPoint
// does and the point lands in [0, length): its whole part is an index of
// the ring as it stands. Each ring carries a copy of its first sample behind
// its last, so the two samples around the point sit side by side and come
// in with one load, the wrap from the last sample to the first included.
template <int lanes>
[[gnu::always_inline]] inline __m128 readBehindLanes (const float* const* ring, __m128 length, __m128 written, __m128 delay) noexcept
{
    auto p = _mm_sub_ps (written, delay);
    p = _mm_add_ps (p, _mm_and_ps (_mm_cmplt_ps (p, _mm_setzero_ps()), length));
    p = _mm_sub_ps (p, _mm_and_ps (_mm_cmpge_ps (p, length), length));
    const auto below = _mm_cvttps_epi32 (p);
    const auto f = _mm_sub_ps (p, _mm_cvtepi32_ps (below));

    auto pairAt = [ring, below] (int k) noexcept
    {
        const int i = _mm_cvtsi128_si32 (k == 0 ? below : _mm_shuffle_epi32 (below, _MM_SHUFFLE (1, 1, 1, 1)));
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring[k] + i)));
    };
    const auto first = pairAt (0);
    // (a of each lane, b of each lane) against (1 - f of each lane, f of each lane).
    const auto pairs = _mm_unpacklo_ps (first, lanes == 2 ? pairAt (lanes - 1) : first);
    const auto products = _mm_mul_ps (_mm_movelh_ps (_mm_sub_ps (_mm_set1_ps (1.0f), f), f), pairs);
    return _mm_add_ps (products, _mm_movehl_ps (products, products));
}
} // namespace

// `channels` channels from `first` on over n samples, each in a lane of one
// register (the followers, the drift, the mix and the read points of both
// channels in one chain of arithmetic; a single channel leaves lane 1 idle):
// every sample goes into the ring and moves the followers, the drift and the
// mix on; with the taps, the delay's output goes to out (which may be in).
template <bool withTaps, int channels>
void JitterDelay::run (size_t first, const float* const* in, float* const* out, int n, float* lastTransient) noexcept
{
    static_assert (channels == 1 || channels == 2);
    constexpr auto perChannel = static_cast<std::size_t> (channels);
    float* ring[perChannel];
    int w[perChannel], count[perChannel];
    alignas (16) float lanes[5][4] = {};  // followers, drift, slope and mix per lane
    enum { fastLane, slowLane, driftLane, slopeLane, mixLane };
    lanes[mixLane][1] = mixTarget;
    for (int k = 0; k < channels; ++k)
    {
        const size_t c = first + (size_t) k;
        ring[k] = rings[c].data();
        w[k] = writeIndex[c];
        count[k] = countdown[c];
        lanes[fastLane][k] = fastEnv[c];
        lanes[slowLane][k] = slowEnv[c];
        lanes[driftLane][k] = drift[c];
        lanes[slopeLane][k] = driftSlope[c];
        lanes[mixLane][k] = mix[c];
    }
    auto fast = _mm_load_ps (lanes[fastLane]), slow = _mm_load_ps (lanes[slowLane]);
    auto channelDrift = _mm_load_ps (lanes[driftLane]), slope = _mm_load_ps (lanes[slopeLane]);
    auto channelMix = _mm_load_ps (lanes[mixLane]);
    auto written = stereoSample ((float) w[0], channels == 2 ? (float) w[channels - 1] : 0.0f);
    auto transient = _mm_setzero_ps();

    const auto target = _mm_set1_ps (mixTarget);
    // Only the lanes of the channels count: the others hold no mix.
    const bool mixMoves = (_mm_movemask_ps (_mm_cmpneq_ps (channelMix, target)) & ((1 << channels) - 1)) != 0;
    // With the mix settled at the drifting tap the fixed tap is weighted by
    // zero: it is not read at all then.
    const bool fixedTapHeard = mixTarget != 1.0f || mixMoves;
    // The settings as locals: the ring stores could otherwise touch them.
    const auto one = _mm_set1_ps (1.0f), length = _mm_set1_ps ((float) size);
    const auto fastPole = _mm_set1_ps (fastCoef), slowPole = _mm_set1_ps (slowCoef);
    const auto depth = _mm_set1_ps (transientDepth), fixed = _mm_set1_ps (fixedDelay);
    const float longest = maxDelay;
    const int ringSize = size, glideLength = interval;
    const bool drifting = enabled;

    // One sample; inside a stretch (see below) neither the write index nor
    // a drift countdown can come round, so neither is looked at.
    auto step = [&] (int i, auto insideStretch) noexcept
    {
        constexpr bool plain = decltype (insideStretch)::value;
        // A bad sample goes in as silence (x - x is 0 only where x is finite).
        auto v = stereoSample (in[0][i], channels == 2 ? in[channels - 1][i] : 0.0f);
        v = _mm_and_ps (v, _mm_cmpeq_ps (_mm_sub_ps (v, v), _mm_setzero_ps()));
        for (int k = 0; k < channels; ++k)
        {
            const float taken = k == 0 ? leftOf (v) : rightOf (v);
            // The first sample's copy behind the last (stretches never
            // start with it).
            if (! plain && w[k] == 0)
                ring[k][ringSize] = taken;
            ring[k][w[k]++] = taken;
        }

        const auto magnitude = absLanes (v);
        fast = onePoleLanes (fast, magnitude, fastPole);
        slow = onePoleLanes (slow, magnitude, slowPole);
        transient = clampFiniteLanes (_mm_mul_ps (_mm_sub_ps (fast, slow), _mm_set1_ps (6.0f)), 0.0f, 1.0f);

        if (drifting)
        {
            for (int k = 0; k < channels && ! plain; ++k)
            {
                if (--count[k] <= 0)
                {
                    // A new drift target: the lanes go through memory (once
                    // every `interval` samples).
                    const size_t c = first + (size_t) k;
                    count[k] = glideLength;
                    _mm_store_ps (lanes[driftLane], channelDrift);
                    _mm_store_ps (lanes[slopeLane], slope);
                    driftTarget[c] = nextRandom (seed[c]) * range;
                    lanes[slopeLane][k] = (driftTarget[c] - lanes[driftLane][k]) / (float) glideLength;
                    slope = _mm_load_ps (lanes[slopeLane]);
                }
            }
            channelDrift = _mm_add_ps (channelDrift, slope);
        }
        else
        {
            channelDrift = stepTowardLanes (channelDrift, _mm_setzero_ps(), 0.002f);
        }

        if (mixMoves)
            channelMix = stepTowardLanes (channelMix, target, 0.001f);

        if constexpr (withTaps)
        {
            const auto swing = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (transient, depth), _mm_set1_ps (3.0f)), one);
            const auto d = clampFiniteLanes (_mm_add_ps (fixed, _mm_mul_ps (swing, channelDrift)), 1.0f, longest);
            auto y = readBehindLanes<channels> (ring, length, written, d);
            if (fixedTapHeard)
            {
                const auto tap1 = readBehindLanes<channels> (ring, length, written, fixed);
                y = _mm_add_ps (_mm_mul_ps (y, channelMix), _mm_mul_ps (tap1, _mm_sub_ps (one, channelMix)));
            }
            out[0][i] = leftOf (y);
            if constexpr (channels == 2)
                out[1][i] = rightOf (y);
        }

        written = _mm_add_ps (written, one);
    };

    // The samples go in stretches that end before the write index wraps and
    // before a drift countdown runs out; the sample that ends a countdown,
    // the one written first in the ring, and every sample while the
    // channels' write indices differ (which only single-channel steps can
    // make), goes alone with every check.
    bool inStep = true;
    for (int k = 1; k < channels; ++k)
        inStep = inStep && w[k] == w[0];

    for (int i = 0; i < n;)
    {
        int stretch = inStep && w[0] != 0 ? std::min (n - i, ringSize - w[0]) : 0;
        for (int k = 0; k < channels && drifting; ++k)
            stretch = std::min (stretch, count[k] - 1);

        if (stretch > 0)
        {
            for (const int end = i + stretch; i < end; ++i)
                step (i, std::true_type {});
            for (int k = 0; k < channels && drifting; ++k)
                count[k] -= stretch;
        }
        else
        {
            step (i++, std::false_type {});
        }

        for (int k = 0; k < channels; ++k)
            if (w[k] >= ringSize)
                w[k] = 0;
        written = _mm_sub_ps (written, _mm_and_ps (_mm_cmpge_ps (written, length), length));
    }

    _mm_store_ps (lanes[fastLane], fast);
    _mm_store_ps (lanes[slowLane], slow);
    _mm_store_ps (lanes[driftLane], channelDrift);
    _mm_store_ps (lanes[slopeLane], slope);
    _mm_store_ps (lanes[mixLane], channelMix);
    for (int k = 0; k < channels; ++k)
    {
        const size_t c = first + (size_t) k;
        writeIndex[c] = w[k];
        countdown[c] = count[k];
        fastEnv[c] = lanes[fastLane][k];
        slowEnv[c] = lanes[slowLane][k];
        drift[c] = lanes[driftLane][k];
        driftSlope[c] = lanes[slopeLane][k];
        mix[c] = lanes[mixLane][k];
    }
    if (lastTransient != nullptr)
        *lastTransient = channels == 2 ? rightOf (transient) : leftOf (transient);
}

float JitterDelay::processSample (int channel, float x) noexcept
{
    float* const io[1] = { &x };
    if (! rings[(size_t) channel].empty())
        run<true, 1> ((size_t) channel, io, io, 1, nullptr);
    return x;
}

void JitterDelay::process (float* left, float* right, int n) noexcept
{
    float* const io[2] = { left, right };
    if (! rings[0].empty() && ! rings[1].empty())
        run<true, 2> (0, io, io, n, nullptr);
}

float JitterDelay::takeIn (int channel, float x) noexcept
{
    const float* const in[1] = { &x };
    float transient = 0.0f;
    if (! rings[(size_t) channel].empty())
        run<false, 1> ((size_t) channel, in, nullptr, 1, &transient);
    return transient;
}

void JitterDelay::takeIn (const float* left, const float* right, int n) noexcept
{
    const float* const in[2] = { left, right };
    if (! rings[0].empty() && ! rings[1].empty())
        run<false, 2> (0, in, nullptr, n, nullptr);
}

//==============================================================================
NoiseSource::NoiseSource()
{
    lowCut.setType (StereoSvf::Type::highPass);
    highCut.setType (StereoSvf::Type::lowPass);
    lowCut.setCoefficients (sampleRate, lowCutHz, resonance);
    highCut.setCoefficients (sampleRate, highCutHz, resonance);
}

void NoiseSource::prepare (double newSampleRate, int)
{
    sampleRate = usableRate (newSampleRate);
    reset();
    setBand (20.0f, 20000.0f);
}

void NoiseSource::setBand (float lowHz, float highHz) noexcept
{
    const float limit = maxFilterFrequency (sampleRate);
    lowCutHz = std::min (clampFinite (lowHz, 20.0f, 2000.0f), limit);
    highCutHz = std::min (clampFinite (highHz, 500.0f, 20000.0f), limit);
    lowCut.setCoefficients (sampleRate, lowCutHz, resonance);
    highCut.setCoefficients (sampleRate, highCutHz, resonance);
}

void NoiseSource::reset() noexcept
{
    seed = { noiseStartSeeds[0], noiseStartSeeds[1] };
    for (auto& states : pink)
        states.fill (0.0f);
    crackle = {};

    lowCut.reset();
    highCut.reset();
}

float NoiseSource::pinkStep (int channel, float white) noexcept
{
    const auto c = (size_t) channel;
    auto b = [this, c] (size_t k) -> float& { return pink[k][c]; };

    b (0) = 0.99886f * b (0) + white * 0.0555179f;
    b (1) = 0.99332f * b (1) + white * 0.0750759f;
    b (2) = 0.96900f * b (2) + white * 0.1538520f;
    b (3) = 0.86650f * b (3) + white * 0.3104856f;
    b (4) = 0.55000f * b (4) + white * 0.5329522f;
    b (5) = -0.7616f * b (5) - white * 0.0168980f;
    const float out = b (0) + b (1) + b (2) + b (3) + b (4) + b (5) + b (6) + white * 0.5362f;
    b (6) = white * 0.115926f;

    return out * 0.2f;
}

namespace
{
// pinkStep on both channels at once, the same products and sums in the same
// order. The states go two to a register: pairs[0] holds states 0 and 1
// (left, right, left, right), pairs[1] states 2 and 3, pairs[2] states 4 and
// 5; last holds state 6 in lanes 0 and 1. white holds the draws of the left
// and right channel in lanes 0 and 1. The result is in lanes 0 and 1 (lanes
// 2 and 3 hold leftovers).
[[gnu::always_inline]] inline __m128 pinkStepPairs (__m128 (&pairs)[3], __m128& last, __m128 white) noexcept
{
    const auto both = _mm_movelh_ps (white, white);
    auto decay = [both] (__m128 states, __m128 poles, __m128 gains)
    { return _mm_add_ps (_mm_mul_ps (poles, states), _mm_mul_ps (both, gains)); };
    auto two = [] (float first, float second) { return _mm_setr_ps (first, first, second, second); };

    // State 5 takes its draw away: adding the negated product is the same.
    pairs[0] = decay (pairs[0], two (0.99886f, 0.99332f), two (0.0555179f, 0.0750759f));
    pairs[1] = decay (pairs[1], two (0.96900f, 0.86650f), two (0.1538520f, 0.3104856f));
    pairs[2] = decay (pairs[2], two (0.55000f, -0.7616f), two (0.5329522f, -0.0168980f));
    __m128 out = pairs[0];
    out = _mm_add_ps (out, _mm_movehl_ps (pairs[0], pairs[0]));
    for (int k = 1; k < 3; ++k)
    {
        out = _mm_add_ps (out, pairs[k]);
        out = _mm_add_ps (out, _mm_movehl_ps (pairs[k], pairs[k]));
    }
    out = _mm_add_ps (out, last);
    out = _mm_add_ps (out, _mm_mul_ps (white, _mm_set1_ps (0.5362f)));
    last = _mm_mul_ps (white, _mm_set1_ps (0.115926f));

    return _mm_mul_ps (out, _mm_set1_ps (0.2f));
}
} // namespace

namespace
{
// A click starts where the generator's second draw of a sample, scaled to
// [0, 1) from its top 23 bits, lands below 0.0006: below this many in the
// top 23 bits (worked out with the same float comparison, so the whole
// numbers pick the very draws it picks).
// Two steps of the generator at once: lcgNext (lcgNext (s)).
constexpr std::uint32_t lcgTwoSteps (std::uint32_t s)
{
    return s * (1664525u * 1664525u) + (1013904223u * 1664525u + 1013904223u);
}
static_assert (lcgTwoSteps (12345u) == lcgNext (lcgNext (12345u)) && lcgTwoSteps (4096u) == lcgNext (lcgNext (4096u)));

constexpr std::uint32_t firstDrawWithoutClick()
{
    std::uint32_t u = 0;
    while ((float) u * (1.0f / 8388608.0f) < 0.0006f)
        ++u;
    return u;
}

// Three steps of the generator at once: lcgNext (lcgTwoSteps (s)).
constexpr std::uint32_t lcgThreeStepsAdd = lcgNext (lcgTwoSteps (0u));
constexpr std::uint32_t lcgThreeStepsMultiply = lcgNext (lcgTwoSteps (1u)) - lcgThreeStepsAdd;
static_assert (lcgThreeStepsMultiply * 12345u + lcgThreeStepsAdd == lcgNext (lcgTwoSteps (12345u))
               && lcgThreeStepsMultiply * 4096u + lcgThreeStepsAdd == lcgNext (lcgTwoSteps (4096u)));

// The generator's steps of each channel for n samples (n at most subBlock),
// three a sample: the white draw, the one that decides whether a click
// starts, and the click's. draws[i] holds the white draws of the left and
// right channel in lanes 0 and 1 and the click draws in lanes 2 and 3, as
// signed numbers; starts[i] holds -1 in lane 0 (left) and 1 (right) where a
// click starts. The generator is the one chain of the noise that cannot run
// in a register beside the rest: its steps go first, in a loop of their own.
// The two channels' generators run in lanes 0 and 2 of one register (the
// lanes whose low 32 bits _mm_mul_epu32 multiplies, and the low 32 bits of
// each product are the generator's wrap-around product); the state moves
// three steps at once, and the white and deciding draws branch off it.
void drawNoiseSteps (std::uint32_t (&seed)[2], std::int32_t (*draws)[4], std::int32_t (*starts)[4], int n) noexcept
{
    constexpr std::uint32_t clickBelow = firstDrawWithoutClick();
    auto lanes = [] (std::uint32_t v) noexcept { return _mm_set1_epi32 (static_cast<std::int32_t> (v)); };
    const auto oneMultiply = lanes (1664525u), oneAdd = lanes (1013904223u);
    const auto threeMultiply = lanes (lcgThreeStepsMultiply), threeAdd = lanes (lcgThreeStepsAdd);
    const auto below = lanes (clickBelow);
    auto state = _mm_set_epi32 (0, static_cast<std::int32_t> (seed[1]), 0, static_cast<std::int32_t> (seed[0]));
    for (int i = 0; i < n; ++i)
    {
        const auto white = _mm_add_epi32 (_mm_mul_epu32 (state, oneMultiply), oneAdd);
        const auto decides = _mm_add_epi32 (_mm_mul_epu32 (white, oneMultiply), oneAdd);
        state = _mm_add_epi32 (_mm_mul_epu32 (state, threeMultiply), threeAdd);
        // (white left, white right, click left, click right) from lanes 0 and 2.
        const auto drawn = _mm_shuffle_ps (_mm_castsi128_ps (white), _mm_castsi128_ps (state), _MM_SHUFFLE (2, 0, 2, 0));
        _mm_store_ps (reinterpret_cast<float*> (draws[i]), drawn);
        // The top 23 bits as a signed number compare as the unsigned ones do.
        const auto click = _mm_cmplt_epi32 (_mm_srli_epi32 (decides, 9), below);
        _mm_store_si128 (reinterpret_cast<__m128i*> (starts[i]), _mm_move_epi64 (_mm_shuffle_epi32 (click, _MM_SHUFFLE (3, 3, 2, 0))));
    }
    seed[0] = static_cast<std::uint32_t> (_mm_cvtsi128_si32 (state));
    seed[1] = static_cast<std::uint32_t> (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (state, _MM_SHUFFLE (2, 2, 2, 2))));
}
} // namespace

template <typename Use>
void NoiseSource::generate (int n, Use&& use) noexcept
{
    __m128 pairs[3];
    for (size_t k = 0; k < 3; ++k)
        pairs[k] = _mm_movelh_ps (_mm_load_ps (pink[2 * k].data()), _mm_load_ps (pink[2 * k + 1].data()));
    auto last = _mm_load_ps (pink[6].data());
    std::uint32_t s[2] = { seed[0], seed[1] };
    auto crack = stereoSample (crackle[0], crackle[1]);
    // The band filters in one register (and as a local, so their states
    // stay in registers: the stores that use makes could otherwise touch the
    // members); the low-pass lags a sample behind the high-pass, so each
    // sample goes to use one step later.
    if (n <= 0)
        return;
    StereoSvfCascade<StereoSvf::Type::highPass, StereoSvf::Type::lowPass> band (lowCut, highCut);

    const auto channels = _mm_castsi128_ps (_mm_set_epi32 (0, 0, -1, -1));
    const auto toUnit = _mm_set1_ps (1.0f / 2147483648.0f);  // randomValue's scale
    const auto smallest = _mm_set1_ps (std::numeric_limits<float>::min());

    alignas (16) std::int32_t draws[subBlock][4], starts[subBlock][4];
    for (int done = 0; done < n;)
    {
        const int k = std::min (subBlock, n - done);
        drawNoiseSteps (s, draws, starts, k);

        for (int i = 0; i < k; ++i)
        {
            const auto drawn = _mm_load_si128 (reinterpret_cast<const __m128i*> (draws[i]));
            const auto value = _mm_mul_ps (_mm_cvtepi32_ps (drawn), toUnit);  // randomValue of each draw
            const auto pinkValue = pinkStepPairs (pairs, last, _mm_and_ps (value, channels));

            // A click dies away to nothing, as it does where the render
            // flushes denormals; elsewhere it would sit at the smallest
            // denormal for good (0.55 of it rounds back up), and every
            // product with it would take the processor's slow path.
            const auto clicks = _mm_load_ps (reinterpret_cast<const float*> (starts[i]));
            crack = _mm_mul_ps (_mm_or_ps (_mm_and_ps (clicks, _mm_set1_ps (1.0f)), _mm_andnot_ps (clicks, crack)),
                                _mm_set1_ps (0.55f));
            crack = _mm_and_ps (crack, _mm_cmpge_ps (crack, smallest));
            const auto click = _mm_mul_ps (_mm_mul_ps (_mm_movehl_ps (value, value), crack), _mm_set1_ps (1.1f));

            const auto x = _mm_add_ps (click, _mm_mul_ps (_mm_set1_ps (0.8f), pinkValue));
            if (done + i == 0)
                band.start (x);
            else
                use (done + i - 1, band.step (x));
        }
        done += k;
    }
    use (n - 1, band.finish());

    for (size_t k = 0; k < 3; ++k)
    {
        _mm_store_ps (pink[2 * k].data(), _mm_movelh_ps (pairs[k], _mm_setzero_ps()));
        _mm_store_ps (pink[2 * k + 1].data(), _mm_movehl_ps (_mm_setzero_ps(), pairs[k]));
    }
    _mm_store_ps (pink[6].data(), last);
    seed = { s[0], s[1] };
    crackle = { leftOf (crack), rightOf (crack) };
    band.handBack (lowCut, highCut);
}

void NoiseSource::fill (float* left, float* right, int n) noexcept
{
    generate (n, [left, right] (int i, StereoSample y) noexcept
    {
        left[i] = leftOf (y);
        right[i] = rightOf (y);
    });
}

StereoSample NoiseSource::next() noexcept
{
    float l = 0.0f, r = 0.0f;
    fill (&l, &r, 1);
    return stereoSample (l, r);
}

//==============================================================================
DustModule::DustModule() = default;

void DustModule::prepare (double newSampleRate, int maxBlockSize)
{
    sampleRate = usableRate (newSampleRate);
    const float srf = (float) sampleRate;

    wowSampleRate = sampleRate;
    baseDelay = (float) (0.005 * sampleRate);
    maxDelay = (float) (0.011 * sampleRate);
    ringSize = 4 + (int) maxDelay;

    jitterDelay.prepare (sampleRate);
    noise.prepare (sampleRate, maxBlockSize);

    for (auto& d : decimators)
        d.sampleRate = sampleRate;
    forgetHeld();

    for (auto& blocker : dcBlockers)
        blocker.prepare (newSampleRate);

    onSmoother.reset (sampleRate, 0.03);
    mixSmoother.reset (sampleRate, 0.03);
    noiseSmoother.reset (sampleRate, 0.05);

    levelFollower = 0.0f;
    followerAttack = smoothingCoefficient (0.005f, srf);
    followerRelease = smoothingCoefficient (0.3f, srf);

    wowRing.assign (2 * ((size_t) ringSize + 1), 0.0f);
    toneState = {};
    wowWriteIndex = 0;
    wowDepth = flutterDepth = 0.0f;
    wowPhase = flutterPhase = 0.0f;

    jitterDelay.reset();
    noise.reset();

    driveShape.setAsymmetry (dustAsymmetry);
    forgetCrushed();
    hasConfigured = false;
}

void DustModule::forgetCrushed() noexcept
{
    crushStale.fill (true);
}

void DustModule::forgetHeld() noexcept
{
    for (auto& d : decimators)
    {
        d.counter = 0.0f;
        d.held = 0.0f;
        d.seed = 2882400001u;
    }
    heldDrive = {};
    forgetCrushed();
}

void DustModule::configure (const DustSettings& s) noexcept
{
    // The render configures every chunk, mostly with unchanged settings.
    if (hasConfigured && s == configured)
        return;
    configured = s;
    hasConfigured = true;

    onSmoother.setTargetValue (s.enabled ? 1.0f : 0.0f);
    mixSmoother.setTargetValue (clampFinite (s.mix * 0.01f, 0.0f, 1.0f));

    // Scale of wow, jitter, crush, decimation and noise.
    const float a = clampFinite (s.drive / 50.0f, 0.0f, 2.0f);

    wowRate = 0.9f;
    flutterRate = 6.6f;
    const float w = clampFinite (clampFinite (a * s.wow, 0.0f, 100.0f) * 0.01f, 0.0f, 1.0f);
    wowDepthTarget = (float) (sampleRate * 0.0035) * w * w;
    flutterDepthTarget = (float) (sampleRate * 0.0003) * w * w;

    const float j = clampFinite (clampFinite (a * s.jitter, 0.0f, 100.0f) * 0.01f, 0.0f, 1.0f);
    jitterDelay.range = j * j * (float) (sampleRate * 0.0007);
    jitterDelay.enabled = jitterDelay.range > 1.0e-4f;
    jitterDelay.interval = std::max (8, (int) ((float) (sampleRate / 44100.0) * 786.0f));
    jitterDelay.transientDepth = 0.35f;
    jitterDelay.mixTarget = 1.0f;

    const float levels = crushLevelsForBits (16.0f - clampFinite (a * s.crush, 0.0f, 100.0f) * 12.0f * 0.01f);
    if (levels != crushLevels[0])
        forgetCrushed();
    crushLevels = { levels, levels };
    crushStep = { 1.0f / levels, 1.0f / levels };

    const float l = 1.0f - clampFinite (a * s.decimate, 0.0f, 100.0f) * 0.857f * 0.01f;
    for (auto& d : decimators)
        d.period = (float) d.sampleRate / std::max (10.0f, (float) d.sampleRate * l);

    drive = clampFinite (s.drive * 0.01f, 0.0f, 1.0f) * 0.4f + 1.0f;
    normaliseDrive = s.normaliseDrive;
    driveNorm = asymmetricDriveNormaliser (drive, dustAsymmetry);

    noiseSmoother.setTargetValue (std::pow (clampFinite (a * s.noise, 0.0f, 100.0f) * 0.01f, 1.5f) * 0.12f);

    const float tone = 2200.0f * std::pow (9.090909f, clampFinite (s.tone, 0.0f, 100.0f) * 0.01f);
    toneCoef = onePoleCoefficient (tone, sampleRate);
    noise.setBand (60.0f, clampFinite (tone, 500.0f, 20000.0f));
}

void DustModule::rest (const float* left, const float* right, int n) noexcept
{
    const float wowStep = twoPi * wowRate / (float) sampleRate;
    const float flutterStep = twoPi * flutterRate / (float) sampleRate;

    for (int i = 0; i < n; ++i)
    {
        advancePhase (wowPhase, wowStep, twoPi);
        advancePhase (flutterPhase, flutterStep, twoPi);
    }
    // A depth at its target stays there.
    for (int i = 0; i < n && wowDepth != wowDepthTarget; ++i)
        wowDepth = stepToward (wowDepth, wowDepthTarget, 0.0015f);
    for (int i = 0; i < n && flutterDepth != flutterDepthTarget; ++i)
        flutterDepth = stepToward (flutterDepth, flutterDepthTarget, 0.0015f);

    wowWriteIndex = writeFrames (wowRing.data(), ringSize, wowWriteIndex, left, right, n);
    jitterDelay.takeIn (left, right, n);

    mixSmoother.skip (n);
    noiseSmoother.skip (n);
}

void DustModule::advanceWowAndFlutter (float* d, int n) noexcept
{
    const float wowStep = twoPi * wowRate / (float) sampleRate;
    const float flutterStep = twoPi * flutterRate / (float) sampleRate;

    // The phases and depths of the pass first, then the library's sines of
    // those phases in a loop of their own: a call inside the first loop
    // would make it keep the state in memory across every call.
    alignas (16) float wowAt[subBlock], flutterAt[subBlock], wowGain[subBlock], flutterGain[subBlock];
    float wow = wowPhase, flutter = flutterPhase;
    for (int i = 0; i < n; ++i)
    {
        advancePhase (wow, wowStep, twoPi);
        advancePhase (flutter, flutterStep, twoPi);
        wowAt[i] = wow;
        flutterAt[i] = flutter;
    }
    wowPhase = wow;
    flutterPhase = flutter;

    // Linear glides: a jump of the dust amount must not sweep the delay
    // fast enough to be heard as a chirp. A depth at its target takes the
    // target's value (a zero its sign) and stays there.
    auto glide = [n] (float& depth, float target, float* gain) noexcept
    {
        float v = depth;
        if (v == target)
        {
            std::fill (gain, gain + n, target);
            depth = target;
            return;
        }
        for (int i = 0; i < n; ++i)
            gain[i] = v = stepToward (v, target, 0.0015f);
        depth = v;
    };
    glide (wowDepth, wowDepthTarget, wowGain);
    glide (flutterDepth, flutterDepthTarget, flutterGain);

    alignas (16) float wowSine[subBlock + 3], flutterSine[subBlock + 3];
    for (int i = 0; i < n; ++i)
    {
        wowSine[i] = std::sin (wowAt[i]);
        flutterSine[i] = std::sin (flutterAt[i]);
    }

    // Four at a time (clampFiniteLanes is clampFinite for a lower bound of
    // 1, NaN included); the lanes past n are worked out and dropped.
    const auto base = _mm_set1_ps (baseDelay);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const auto sum = _mm_add_ps (_mm_add_ps (_mm_mul_ps (_mm_load_ps (wowSine + i), _mm_load_ps (wowGain + i)), base),
                                     _mm_mul_ps (_mm_load_ps (flutterSine + i), _mm_load_ps (flutterGain + i)));
        _mm_storeu_ps (d + i, clampFiniteLanes (sum, 1.0f, maxDelay));
    }
    for (; i < n; ++i)
        d[i] = clampFinite (wowSine[i] * wowGain[i] + baseDelay + flutterSine[i] * flutterGain[i], 1.0f, maxDelay);
}

float DustModule::crushExactly (const TakenDrive& taken) const noexcept
{
    float exact = driveShape (taken.input, taken.drive);
    if (taken.norm != 1.0f)
        exact *= taken.norm;
    return muLawCrush (clampFinite (exact, -1.0f, 1.0f), crushLevels[0], crushStep[0]);
}

namespace
{
// Finds the samples a decimator takes, one sample at a time: the same steps
// as takes() on each, without a branch that the counter's pattern would
// mislead. Each pick's index goes into takenAt.
class PickFinder
{
public:
    PickFinder (const Decimator& decimator, int* picks) noexcept
        : counter (_mm_set_ss (decimator.counter)), period (_mm_set_ss (decimator.period)), takenAt (picks) {}

    void next (int j) noexcept
    {
        counter = _mm_add_ss (counter, _mm_set_ss (1.0f));
        const auto takes = _mm_cmpge_ss (counter, period);
        counter = _mm_sub_ss (counter, _mm_and_ps (takes, period));  // less 0 when it does not take
        takenAt[taken] = j;
        taken -= _mm_cvtsi128_si32 (_mm_castps_si128 (takes));  // the mask is -1 where it takes
    }

    int count() const noexcept { return taken; }
    float counterValue() const noexcept { return _mm_cvtss_f32 (counter); }

private:
    __m128 counter, period;
    int* takenAt;
    int taken = 0;
};

// The programme level that opens the noise: a one-pole follower of the
// louder channel's magnitude, fast up and slow down, without a branch on
// which way it goes.
class LevelFollower
{
public:
    LevelFollower (float start, float attack, float release) noexcept
        : level (_mm_set_ss (start)), up (_mm_set_ss (attack)), down (_mm_set_ss (release)) {}

    // The level after the samples of both channels; a bad sample counts as
    // silence, so it cannot stall the follower for good.
    float next (const float& left, const float& right) noexcept
    {
        // std::max (a, b) is _mm_max_ss (b, a), NaN included.
        auto peak = _mm_max_ss (absLanes (_mm_load_ss (&right)), absLanes (_mm_load_ss (&left)));
        peak = _mm_and_ps (peak, _mm_cmpeq_ss (_mm_sub_ss (peak, peak), _mm_setzero_ps()));  // finite, else 0
        const auto rising = _mm_cmpgt_ss (peak, level);
        const auto coef = _mm_or_ps (_mm_and_ps (rising, up), _mm_andnot_ps (rising, down));
        level = _mm_add_ss (level, _mm_mul_ss (_mm_sub_ss (peak, level), coef));  // onePole
        return value();
    }

    float value() const noexcept { return _mm_cvtss_f32 (level); }

private:
    __m128 level, up, down;
};

// The wet path's tone low-pass and DC blocker, both channels in one
// register: the same steps as onePole and DcBlocker::process, lane for lane
// (both blockers have the one pole their rate gives).
struct ToneAndDc
{
    __m128 coef, pole, tone, x1, y1;

    StereoSample step (StereoSample in) noexcept
    {
        tone = onePoleLanes (tone, in, coef);
        y1 = _mm_add_ps (_mm_sub_ps (tone, x1), _mm_mul_ps (y1, pole));
        x1 = tone;
        return y1;
    }
};
} // namespace

void DustModule::crushTaken (const float* const* y, const int* at, int count, const Picks& firstPicks,
                             float* const* crushed) noexcept
{
    // Which samples each decimator takes depends on its counter alone: the
    // second one's picks are the first one's while the two count alike (as
    // they do from their common start); then drive and crush all the taken
    // samples of both channels four at a time.
    constexpr int most = 2 * subBlock;
    alignas (16) float input[most + 3], held[most + 3], output[most + 3];
    int secondTakenAt[subBlock];
    const int* takenAt[2] = { firstPicks.at, firstPicks.at };
    int taken[2] = { firstPicks.count, firstPicks.count };
    if (decimators[1].counter == decimators[0].counter && decimators[1].period == decimators[0].period)
    {
        decimators[1].counter = firstPicks.counterAfter;
    }
    else
    {
        PickFinder picks (decimators[1], secondTakenAt);
        for (int j = 0; j < count; ++j)
            picks.next (j);
        decimators[1].counter = picks.counterValue();
        takenAt[1] = secondTakenAt;
        taken[1] = picks.count();
    }
    decimators[0].counter = firstPicks.counterAfter;

    for (size_t c = 0; c < 2; ++c)
    {
        float* in = input + (c == 0 ? 0 : taken[0]);
        for (int t = 0; t < taken[c]; ++t)
            in[t] = y[c][at[takenAt[c][t]]];
    }

    const int total = taken[0] + taken[1];
    std::fill (input + total, input + total + 3, 0.0f);
    const float norm = normaliseDrive ? driveNorm : 1.0f;
    const float tolerance = scaledTolerance (driveShape.approximationError(), norm);
    const float levels = crushLevels[0];
    // Only the samples the decimator holds reach the output: the drive is
    // worked out for those alone. Drive and crusher each go through all the
    // taken samples in a loop of their own: four samples are one long chain
    // of dependent steps, and short loop bodies let the processor work on
    // the next four before the last are done.
    for (int k = 0; k < total; k += 4)
    {
        __m128 h = driveShape.approximateLanes (_mm_load_ps (input + k), _mm_set1_ps (drive));
        if (normaliseDrive)
            h = _mm_mul_ps (h, _mm_set1_ps (driveNorm));
        _mm_store_ps (held + k, h);
    }
    // The crusher decides from the fast tanh where every input within its
    // error rounds to one step, else from the exact drive, so the result is
    // the exact form's bit for bit.
    const MuLawLaneCrusher crusher (levels, tolerance);
    for (int k = 0; k < total; k += 4)
        _mm_store_ps (output + k, crusher.crush (clampFiniteLanes (_mm_load_ps (held + k), -1.0f, 1.0f)));
    for (int k = 0; k < total; ++k)
        if (output[k] != output[k])
            output[k] = crushExactly ({ input[k], drive, norm, tolerance });

    for (size_t c = 0; c < 2; ++c)
    {
        auto& decimator = decimators[c];
        const int first = c == 0 ? 0 : taken[0];

        // The held value's crush, when the crusher changed since it was taken.
        if (crushStale[c])
        {
            crushStale[c] = false;
            crushedOutput[c] = muLawCrushWithin (clampFinite (decimator.held, -1.0f, 1.0f), levels, heldDrive[c].tolerance);
            if (crushedOutput[c] != crushedOutput[c])
                crushedOutput[c] = crushExactly (heldDrive[c]);
        }

        // Each sample holds the crush of the last value taken at or before
        // it: number the values (0 the one held coming in, t + 1 the t-th
        // taken here) and count them up along the pass.
        float value[subBlock + 1];
        int valueAt[subBlock];
        value[0] = crushedOutput[c];
        std::copy (output + first, output + first + taken[c], value + 1);
        std::fill (valueAt, valueAt + count, 0);
        for (int t = 0; t < taken[c]; ++t)
            valueAt[takenAt[c][t]] = 1;
        for (int j = 0, v = 0; j < count; ++j)
        {
            v += valueAt[j];
            crushed[c][j] = value[v];
        }

        if (taken[c] > 0)
        {
            const int last = first + taken[c] - 1;
            decimator.held = held[last];
            heldDrive[c] = { input[last], drive, norm, tolerance };
            crushedOutput[c] = output[last];
        }
    }
}

void DustModule::processWet (float* const* x, const float* const* y, int n, const OnPass* onPass) noexcept
{
    float on[subBlock], mix[subBlock], level[subBlock];
    fillFromSmoother (onSmoother, on, n);
    fillFromSmoother (mixSmoother, mix, n);
    fillFromSmoother (noiseSmoother, level, n);

    // The programme level that opens the noise, the decimators' picks and
    // the noise itself move on only while the module is on; the wet path
    // works on the samples that are on, gathered (j counts them, onAt[j] is
    // the sample). The follower and the first decimator's counter are two
    // recursions of their own: they go side by side in one loop.
    int onAt[subBlock], takenAt[subBlock];
    float levelOn[subBlock], gate[subBlock];
    int onCount = 0;
    Picks firstPicks;
    if (onPass != nullptr)
    {
        // Nothing to gather, and the two recursions have run.
        for (int i = 0; i < n; ++i)
        {
            gate[i] = clampFinite (12.0f * onPass->opened[i], 0.0f, 1.0f);
            onAt[i] = i;
        }
        onCount = n;
        firstPicks = { onPass->takenAt, onPass->taken, onPass->counterAfter };
    }
    else
    {
        LevelFollower follower (levelFollower, followerAttack, followerRelease);
        PickFinder picks (decimators[0], takenAt);
        for (int i = 0; i < n; ++i)
        {
            if (! (on[i] > 2.0e-4f))
                continue;

            const float opened = follower.next (x[0][i], x[1][i]);
            levelOn[onCount] = level[i];
            gate[onCount] = clampFinite (12.0f * opened, 0.0f, 1.0f);
            picks.next (onCount);
            onAt[onCount++] = i;
        }
        levelFollower = follower.value();
        firstPicks = { takenAt, picks.count(), picks.counterValue() };
    }
    const float* const noiseLevel = onPass != nullptr ? level : levelOn;

    float wetL[subBlock], wetR[subBlock];
    float* const wet[2] = { wetL, wetR };
    crushTaken (y, onAt, onCount, firstPicks, wet);

    // The noise goes in after the crusher; then the tone low-pass and the DC
    // blocker, both channels in one register. They run in the noise's own
    // loop: its band filters and these are recursions of their own, and
    // side by side neither waits for the other.
    ToneAndDc filters { _mm_set1_ps (toneCoef), _mm_set1_ps (dcBlockers[0].R), stereoSample (toneState[0], toneState[1]),
                        stereoSample (dcBlockers[0].x1, dcBlockers[1].x1), stereoSample (dcBlockers[0].y1, dcBlockers[1].y1) };
    noise.generate (onCount, [&] (int j, StereoSample hiss) noexcept
    {
        const auto opened = _mm_mul_ps (_mm_mul_ps (hiss, _mm_set1_ps (noiseLevel[j])), _mm_set1_ps (gate[j]));
        const auto z = filters.step (_mm_add_ps (stereoSample (wetL[j], wetR[j]), opened));
        wetL[j] = leftOf (z);
        wetR[j] = rightOf (z);
    });
    toneState = { leftOf (filters.tone), rightOf (filters.tone) };
    dcBlockers[0].x1 = leftOf (filters.x1);
    dcBlockers[1].x1 = rightOf (filters.x1);
    dcBlockers[0].y1 = leftOf (filters.y1);
    dcBlockers[1].y1 = rightOf (filters.y1);

    // The wet mix, and the crossfade with the input; a sample that is off
    // fades to the delayed signal.
    for (size_t c = 0; c < 2; ++c)
    {
        float* out = x[c];
        const float* delayed = y[c];
        const float* z = wet[c];
        auto crossfade = [out, delayed, &mix, &on] (int i, bool isOn, float wetSample) noexcept
        {
            const float stage = isOn ? delayed[i] + (wetSample - delayed[i]) * mix[i] : delayed[i];
            out[i] = out[i] + (stage - out[i]) * on[i];
        };
        if (onCount == n)
        {
            for (int i = 0; i < n; ++i)
                crossfade (i, true, z[i]);
        }
        else
        {
            for (int i = 0, j = 0; i < n; ++i)
            {
                const bool isOn = j < onCount && onAt[j] == i;
                crossfade (i, isOn, isOn ? z[j++] : 0.0f);
            }
        }
    }
}

void DustModule::process (float* left, float* right, int n) noexcept
{
    if (ringSize <= 0 || wowRing.empty())
        return;

    // Off and settled: the crossfade would give the input back unchanged.
    if (! onSmoother.isSmoothing() && onSmoother.getTargetValue() == 0.0f)
    {
        rest (left, right, n);
        return;
    }

    for (int base = 0; base < n; base += subBlock)
    {
        const int k = std::min (subBlock, n - base);
        float* x[2] = { left + base, right + base };

        // The wow and flutter delay: one read point for both channels, the
        // two frames around it read and blended in one register (readLinear
        // in each lane).
        float delay[subBlock], delayedL[subBlock], delayedR[subBlock];
        advanceWowAndFlutter (delay, k);
        float* const ring = wowRing.data();
        const float length = (float) ringSize;
        auto readDelayed = [&] (int i) noexcept
        {
            const int written = wowWriteIndex;
            writeFrame (ring, ringSize, written, x[0][i], x[1][i]);
            // ringPoint for a delay of 1 up to less than the ring's length:
            // one wrap either way at most.
            float p = (float) written - delay[i];
            p += p < 0.0f ? length : 0.0f;
            p -= p >= length ? length : 0.0f;
            const int at = (int) p;
            const auto f = _mm_set1_ps (p - (float) at);
            const auto a = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring + 2 * at)));
            const auto b = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (ring + 2 * at + 2)));
            const auto y = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), f), a), _mm_mul_ps (f, b));
            delayedL[i] = leftOf (y);
            delayedR[i] = rightOf (y);
            wowWriteIndex = written + 1 >= ringSize ? 0 : written + 1;
        };

        // Fully on and settled, every sample of the pass is on: the wet
        // path's programme follower and first decimator, two recursions that
        // wait on their own last steps, run here beside the delay's reads,
        // which wait on nothing.
        const bool allOn = ! onSmoother.isSmoothing() && onSmoother.getTargetValue() > 2.0e-4f;
        OnPass onPass;
        if (allOn)
        {
            LevelFollower follower (levelFollower, followerAttack, followerRelease);
            PickFinder picks (decimators[0], onPass.takenAt);
            for (int i = 0; i < k; ++i)
            {
                readDelayed (i);
                onPass.opened[i] = follower.next (x[0][i], x[1][i]);
                picks.next (i);
            }
            levelFollower = follower.value();
            onPass.taken = picks.count();
            onPass.counterAfter = picks.counterValue();
        }
        else
        {
            for (int i = 0; i < k; ++i)
                readDelayed (i);
        }

        jitterDelay.process (delayedL, delayedR, k);

        const float* delayed[2] = { delayedL, delayedR };
        processWet (x, delayed, k, allOn ? &onPass : nullptr);
    }

    // Clear a recursive state that a non-finite sample has poisoned.
    for (size_t c = 0; c < 2; ++c)
    {
        auto& dc = dcBlockers[c];
        if (! std::isfinite (toneState[c] + dc.x1 + dc.y1))
            toneState[c] = dc.x1 = dc.y1 = 0.0f;
    }
}

} // namespace vlmn
