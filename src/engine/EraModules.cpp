#include "EraModules.h"

#include "MuLawLanes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vlmn
{

float asymmetricDrive (float x, float drive, float asymmetry) noexcept
{
    float y = std::tanh (x * drive);

    if (asymmetry > 0.001f)
    {
        const float k = y > 0.0f ? 1.0f + 0.45f * asymmetry : 1.0f + 0.45f * 0.35f * asymmetry;
        y = std::tanh (k * y) / std::tanh (k);
    }

    return y;
}

void AsymmetricDriveShape::setAsymmetry (float newAsymmetry) noexcept
{
    if (newAsymmetry == asymmetry)
        return;
    asymmetry = newAsymmetry;
    shaped = asymmetry > 0.001f;
    kPositive = 1.0f + 0.45f * asymmetry;
    kNegative = 1.0f + 0.45f * 0.35f * asymmetry;
    tanhPositive = std::tanh (kPositive);
    tanhNegative = std::tanh (kNegative);
}

float asymmetricDriveNormaliser (float drive, float asymmetry) noexcept
{
    const float slope = asymmetricDrive (0.001f, drive, asymmetry) - asymmetricDrive (-0.001f, drive, asymmetry);
    return 0.002f / std::max (1.0e-6f, slope);
}

//==============================================================================
ToneFilterPair::ToneFilterPair()
{
    // Usable before prepare(): the framework filter's own defaults
    // (1 kHz, resonance 1 / sqrt 2, 44.1 kHz).
    lowPass.setType (StereoSvf::Type::lowPass);
    highPass.setType (StereoSvf::Type::highPass);
    lowPass.setCoefficients (sampleRate, 1000.0f, 0.70710678f);
    highPass.setCoefficients (sampleRate, 1000.0f, 0.70710678f);
}

void ToneFilterPair::prepare (double newSampleRate, int)
{
    sampleRate = usableRate (newSampleRate);
    maxCutoff = maxFilterFrequency (sampleRate);

    lowPass.reset();
    highPass.reset();
    lowPass.setCoefficients (sampleRate, std::min (maxCutoff, 12000.0f), resonance);
    highPass.setCoefficients (sampleRate, std::min (maxCutoff, 20.0f), resonance);

    lastLowPassCutoff = -1.0f;
    lastHighPassCutoff = -1.0f;
}

void ToneFilterPair::setLowPassCutoff (float hz)
{
    // The lower bound goes last so a tiny sample rate still ends below Nyquist.
    const float f = std::min (clampFinite (hz, 20.0f, std::min (maxCutoff, 20000.0f)), maxCutoff);

    if (f != lastLowPassCutoff)
    {
        lowPass.setCoefficients (sampleRate, f, resonance);
        lastLowPassCutoff = f;
    }
}

void ToneFilterPair::setHighPassCutoff (float hz)
{
    const float f = std::min (clampFinite (hz, 10.0f, std::min (maxCutoff, 5000.0f)), maxCutoff);

    if (f != lastHighPassCutoff)
    {
        highPass.setCoefficients (sampleRate, f, resonance);
        lastHighPassCutoff = f;
    }
}

float ToneFilterPair::process (float x) noexcept
{
    return leftOf (process (_mm_set_ss (x)));
}

// The loops run on copies of the filters: writing the output through the
// block pointers would otherwise make the compiler store and reload their
// states on every sample, in the middle of the recursion.

void ToneFilterPair::process (float* left, float* right, int n) noexcept
{
    auto low = lowPass, high = highPass;

    for (int i = 0; i < n; ++i)
    {
        const auto y = filterBoth (low, high, stereoSample (left[i], right[i]));
        left[i] = leftOf (y);
        right[i] = rightOf (y);
    }

    lowPass = low;
    highPass = high;
}

void ToneFilterPair::processThrough (ToneFilterPair& next, float* left, float* right, const float* gains,
                                     float* nextLeft, float* nextRight, int n) noexcept
{
    auto low = lowPass, high = highPass, nextLow = next.lowPass, nextHigh = next.highPass;

    for (int i = 0; i < n; ++i)
    {
        const auto y = filterBoth (low, high, stereoSample (left[i], right[i]));
        left[i] = leftOf (y);
        right[i] = rightOf (y);

        const auto z = filterBoth (nextLow, nextHigh, _mm_mul_ps (_mm_set1_ps (gains[i]), y));
        nextLeft[i] = leftOf (z);
        nextRight[i] = rightOf (z);
    }

    lowPass = low;
    highPass = high;
    next.lowPass = nextLow;
    next.highPass = nextHigh;
}

void ToneFilterPair::processAlongside (float* left, float* right, int n, ToneFilterPair& other,
                                       const ScaledStretch& s) noexcept
{
    auto low = lowPass, high = highPass, otherLow = other.lowPass, otherHigh = other.highPass;

    auto own = [&] (int i) noexcept
    {
        const auto y = filterBoth (low, high, stereoSample (left[i], right[i]));
        left[i] = leftOf (y);
        right[i] = rightOf (y);
    };
    auto others = [&] (int i) noexcept
    {
        const auto x = _mm_mul_ps (_mm_set1_ps (s.gains[i]), stereoSample (s.left[i], s.right[i]));
        const auto y = filterBoth (otherLow, otherHigh, x);
        s.outLeft[i] = leftOf (y);
        s.outRight[i] = rightOf (y);
    };

    const int both = std::min (n, s.n);
    for (int i = 0; i < both; ++i)
    {
        own (i);
        others (i);
    }
    for (int i = both; i < n; ++i)
        own (i);
    for (int i = both; i < s.n; ++i)
        others (i);

    lowPass = low;
    highPass = high;
    other.lowPass = otherLow;
    other.highPass = otherHigh;
}

//==============================================================================
DamageModule::DamageModule() = default;

void DamageModule::prepare (double newSampleRate, int)
{
    sampleRate = usableRate (newSampleRate);

    const float inputCoefficient = onePoleCoefficient (20000.0f, sampleRate);
    for (int c = 0; c < 2; ++c)
    {
        inputCoef[(size_t) c] = inputCoefficient;
        inputState[(size_t) c] = 0.0f;
        dcBlockers[(size_t) c].prepare (newSampleRate);
        squashFollower[(size_t) c] = 0.0f;
    }

    squashCoef = smoothingCoefficient (0.02f, (float) sampleRate);

    resetRamp (mixSmoother, sampleRate, 0.03, 0.0f);
    resetRamp (driveSmoother, sampleRate, 0.03, 1.0f);
    resetRamp (gainSmoother, sampleRate, 0.03, 1.0f);

    // The ramps and the input coefficient start over: the next amount applies.
    appliedAmount = -1.0f;
}

void DamageModule::setAmount (float amount01) noexcept
{
    const float p = clampFinite (amount01, 0.0f, 1.0f);

    // Every chunk sets the amount; working its curves out again (a pow, two
    // tanh and an exp) only when it moved keeps small blocks cheap.
    if (std::bit_cast<std::uint32_t> (p) == std::bit_cast<std::uint32_t> (appliedAmount))
        return;
    appliedAmount = p;

    mixSmoother.setTargetValue (p);

    asymmetry = 0.42f * p;
    drive = 1.0f + 2.6f * p;
    driveNorm = asymmetricDriveNormaliser (drive, asymmetry);
    driveShape.setAsymmetry (asymmetry);
    driveSmoother.setTargetValue (drive);

    const float inputCoefficient = onePoleCoefficient (20000.0f * std::pow (0.325f, p), sampleRate);
    inputCoef = { inputCoefficient, inputCoefficient };

    crushAmount = clampFinite ((p - 0.45f) * 1.8f, 0.0f, 1.0f);
    crushLevels = crushLevelsForBits (16.0f - 9.0f * crushAmount);
    crushStep = 1.0f / crushLevels;

    squashAmount = 0.5f * p;
    foldAmount = std::max (p - 0.82f, 0.0f) * 2.4f;

    gainSmoother.setTargetValue (1.0f + 0.22f * p);
}

void DamageModule::process (float* left, float* right, int n) noexcept
{
    if (mixSmoother.getTargetValue() < 1.0e-4f && mixSmoother.getCurrentValue() < 1.0e-4f)
        return;

    // The recursions (input low-pass, squash follower, DC blocker) run
    // sample by sample with both channels side by side in one register; the
    // stateless drive, crush and fold between them take four samples of a
    // channel at once, in sub-blocks on the stack.
    //
    // Each recursion waits on its own last result, so one alone leaves the
    // processor mostly idle. The sub-blocks therefore go through as a
    // pipeline: one loop runs the input low-pass of sub-block t, the squash
    // of sub-block t - 1 and the DC blocker and mix of sub-block t - 2, and
    // the three recursions overlap. Every sample still sees the same
    // operations in the same order.
    auto pair = [] (const auto& perChannel) noexcept { return stereoSample (perChannel[0], perChannel[1]); };
    __m128 state = pair (inputState);
    __m128 follower = pair (squashFollower);
    __m128 dcIn = stereoSample (dcBlockers[0].x1, dcBlockers[1].x1);
    __m128 dcOut = stereoSample (dcBlockers[0].y1, dcBlockers[1].y1);
    const __m128 inputCoefficients = pair (inputCoef);
    const __m128 dcPole = stereoSample (dcBlockers[0].R, dcBlockers[1].R);

    const bool squashing = squashAmount > 1.0e-4f;
    const bool crushing = crushAmount > 0.001f;
    const bool folding = foldAmount > 1.0e-4f;
    const __m128 foldGains = _mm_set1_ps (1.0f + 1.3f * foldAmount);
    const __m128 foldAmounts = _mm_set1_ps (foldAmount), foldWeights = _mm_set1_ps (0.35f);

    // The drive runs on the fast tanh. How far the crusher's input may then
    // lie from the exact one: the drive's error, and as much again for the
    // squash follower, which has taken in the fast values too.
    const float tolerance = 2.0f * scaledTolerance (driveShape.approximationError(), driveNorm);
    const MuLawLaneCrusher crusher (crushLevels, tolerance);
    const AsymmetricDriveShape shape = driveShape;
    const __m128 norms = _mm_set1_ps (driveNorm), crushAmounts = _mm_set1_ps (crushAmount);
    // Between two passes of a stage: the shaping's exponentials, the crusher's steps.
    alignas (16) float between[2][subBlock] {};

    // One slot per sub-block in flight.
    struct Slot
    {
        alignas (16) float mixes[subBlock], drives[subBlock], gains[subBlock];
        alignas (16) float filtered[2][subBlock], shaped[2][subBlock], squashes[2][subBlock];
    };
    Slot slots[3] {};
    const int blocks = (n + subBlock - 1) / subBlock;
    auto countOf = [n, blocks] (int t) noexcept { return t >= 0 && t < blocks ? std::min (subBlock, n - t * subBlock) : 0; };

    // Smoothers and the input low-pass.
    auto takeIn = [&] (Slot& s, int start, int i) noexcept
    {
        const __m128 x = stereoSample (left[start + i], right[start + i]);
        state = onePoleLanes (state, x, inputCoefficients);
        s.filtered[0][i] = leftOf (state);
        s.filtered[1][i] = rightOf (state);
    };

    // The drive, its tanh and its shaping in passes of their own.
    auto drivePass = [&] (Slot& s, int count) noexcept
    {
        for (int c = 0; c < 2; ++c)
        {
            float* const y = s.shaped[c];
            for (int i = 0; i < count; i += 4)
                _mm_store_ps (y + i, tanhApproxExpLanes (_mm_mul_ps (_mm_load_ps (s.filtered[c] + i), _mm_load_ps (s.drives + i))));
            for (int i = 0; i < count; i += 4)
                _mm_store_ps (y + i, tanhFromExpLanes (_mm_load_ps (y + i)));
            if (shape.shaped)
            {
                float* const e = between[c];
                for (int i = 0; i < count; i += 4)
                    _mm_store_ps (e + i, shape.shapeExpLanes (_mm_load_ps (y + i)));
                for (int i = 0; i < count; i += 4)
                    _mm_store_ps (y + i, _mm_mul_ps (shape.shapeFromExpLanes (_mm_load_ps (y + i), _mm_load_ps (e + i)), norms));
            }
            else
                for (int i = 0; i < count; i += 4)
                    _mm_store_ps (y + i, _mm_mul_ps (_mm_load_ps (y + i), norms));
        }
    };

    // The squash follows the driven signal's level; the division by it
    // waits for the four-sample pass after.
    auto squash = [&] (Slot& s, int i) noexcept
    {
        const __m128 h = stereoSample (s.shaped[0][i], s.shaped[1][i]);
        follower = onePoleLanes (follower, absLanes (h), _mm_set1_ps (squashCoef));
        const __m128 amount = _mm_add_ps (_mm_set1_ps (1.0f), _mm_mul_ps (_mm_mul_ps (follower, _mm_set1_ps (squashAmount)),
                                                                           _mm_set1_ps (1.6f)));
        s.squashes[0][i] = leftOf (amount);
        s.squashes[1][i] = rightOf (amount);
    };

    // Squash, crush and fold.
    auto crushPass = [&] (Slot& s, int count) noexcept
    {
        if (squashing)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; i += 4)
                    _mm_store_ps (s.shaped[c] + i, _mm_div_ps (_mm_load_ps (s.shaped[c] + i), _mm_load_ps (s.squashes[c] + i)));

        // The crusher's step, then the blend towards it, in passes of their
        // own for the shorter chains (as the drive's).
        if (crushing)
            for (int c = 0; c < 2; ++c)
            {
                for (int i = 0; i < count; i += 4)
                    _mm_store_ps (between[c] + i, MuLawLaneCrusher::logOfEncoded (clampFiniteLanes (_mm_load_ps (s.shaped[c] + i), -1.0f, 1.0f)));
                for (int i = 0; i < count; i += 4)
                    _mm_store_ps (between[c] + i, crusher.crushFromLog (clampFiniteLanes (_mm_load_ps (s.shaped[c] + i), -1.0f, 1.0f),
                                                                        _mm_load_ps (between[c] + i)));

                for (int i = 0; i < count; i += 4)
                {
                    __m128 h = _mm_load_ps (s.shaped[c] + i);
                    __m128 decoded = _mm_load_ps (between[c] + i);
                    if (const int uncertain = nanLanes (decoded); uncertain != 0)
                    {
                        // Near a step boundary the exact drive decides.
                        alignas (16) float hs[4], ds[4];
                        _mm_store_ps (hs, h);
                        _mm_store_ps (ds, decoded);
                        for (int k = 0; k < 4; ++k)
                            if ((uncertain & (1 << k)) != 0)
                            {
                                const int j = i + k;
                                hs[k] = driveShape (s.filtered[c][j], s.drives[j]) * driveNorm;
                                if (squashing)
                                    hs[k] /= s.squashes[c][j];
                                ds[k] = muLawCrush (clampFinite (hs[k], -1.0f, 1.0f), crushLevels, crushStep);
                            }
                        h = _mm_load_ps (hs);
                        decoded = _mm_load_ps (ds);
                    }
                    _mm_store_ps (s.shaped[c] + i, onePoleLanes (h, decoded, crushAmounts));
                }
            }

        // The fold runs on the fast sine: no crusher of this module reads its
        // output, and its error is far below the drive's. (A loop of its own:
        // with the crusher's constants in the same loop the registers run
        // out, and the compiler rebuilds constants on every pass.)
        if (folding)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < count; i += 4)
                {
                    const __m128 h = _mm_load_ps (s.shaped[c] + i);
                    const __m128 folded = sinApproxLanes (_mm_mul_ps (h, foldGains));
                    _mm_store_ps (s.shaped[c] + i,
                                  _mm_add_ps (h, _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (folded, h), foldAmounts), foldWeights)));
                }
    };

    // DC blocker, then the mix with the input.
    auto giveOut = [&] (const Slot& s, int start, int i) noexcept
    {
        const __m128 x = stereoSample (left[start + i], right[start + i]);
        const __m128 scaled = _mm_mul_ps (stereoSample (s.shaped[0][i], s.shaped[1][i]), _mm_set1_ps (s.gains[i]));
        const __m128 y = _mm_add_ps (_mm_sub_ps (scaled, dcIn), _mm_mul_ps (dcOut, dcPole));
        dcIn = scaled;
        dcOut = y;

        const __m128 out = onePoleLanes (x, y, _mm_set1_ps (s.mixes[i]));
        left[start + i] = leftOf (out);
        right[start + i] = rightOf (out);
    };

    for (int t = 0; t < blocks + 2; ++t)
    {
        Slot& in = slots[t % 3];
        Slot& squashed = slots[(t + 2) % 3];  // sub-block t - 1
        Slot& out = slots[(t + 1) % 3];       // sub-block t - 2
        const int inCount = countOf (t), squashCount = squashing ? countOf (t - 1) : 0, outCount = countOf (t - 2);
        const int inStart = t * subBlock, outStart = (t - 2) * subBlock;

        if (inCount > 0)
        {
            fillFromSmoother (mixSmoother, in.mixes, inCount);
            fillFromSmoother (driveSmoother, in.drives, inCount);
            fillFromSmoother (gainSmoother, in.gains, inCount);
        }

        const int longest = std::max ({ inCount, squashCount, outCount });
        for (int i = 0; i < longest; ++i)
        {
            if (i < inCount)
                takeIn (in, inStart, i);
            if (i < squashCount)
                squash (squashed, i);
            if (i < outCount)
                giveOut (out, outStart, i);
        }

        if (inCount > 0)
            drivePass (in, inCount);
        if (const int count = countOf (t - 1); count > 0)
            crushPass (squashed, count);
    }

    inputState = { leftOf (state), rightOf (state) };
    squashFollower = { leftOf (follower), rightOf (follower) };
    for (size_t c = 0; c < 2; ++c)
    {
        auto& dc = dcBlockers[c];
        dc.x1 = c == 0 ? leftOf (dcIn) : rightOf (dcIn);
        dc.y1 = c == 0 ? leftOf (dcOut) : rightOf (dcOut);

        // A non-finite sample would otherwise stay in the recursive states
        // for good; clear them so the next chunk sounds again.
        if (! std::isfinite (inputState[c] + squashFollower[c] + dc.x1 + dc.y1))
            inputState[c] = squashFollower[c] = dc.x1 = dc.y1 = 0.0f;
    }
}

//==============================================================================
void ModDelayLine::prepare (double sampleRate)
{
    size = std::max (16, 8 + (int) (0.05 * sampleRate));
    samples.assign ((size_t) size, 0.0f);
    writeIndex = 0;
}

float ModDelayLine::read (float delay) const noexcept
{
    const auto k = taps (delay);
    return catmullRom (k.ym1, k.y0, k.y1, k.y2, k.t);
}

MotionModule::MotionModule() = default;

void MotionModule::prepare (double newSampleRate, int)
{
    sampleRate = usableRate (newSampleRate);

    for (auto& line : delayLines)
        line.prepare (sampleRate);

    const float coefficient = onePoleCoefficient (12000.0f, sampleRate);
    sweepCoef = { coefficient, coefficient };
    sweepState = {};

    resetRamp (mixSmoother, sampleRate, 0.05, 0.0f);

    lfoPhase1 = lfoPhase2 = sweepPhase = 0.0f;
}

void MotionModule::setAmount (float amount01) noexcept
{
    const float p = clampFinite (amount01, 0.0f, 1.0f);

    mixSmoother.setTargetValue (p);
    lfoRate1 = 0.13f + 0.85f * p;
    lfoRate2 = 0.37f + 1.7f * p;
    sweepRate = 0.07f + 0.23f * p;
}

void MotionModule::listen (const float* left, const float* right, int n) noexcept
{
    if (delayLines[0].samples.empty() || n <= 0)
        return;

    const float* channels[2] = { left, right };
    for (size_t c = 0; c < 2; ++c)
    {
        for (int i = 0; i < n; ++i)
            delayLines[c].write (channels[c][i]);
        // The sweep low-pass settles on the signal as it would have.
        sweepState[c] = std::isfinite (channels[c][n - 1]) ? channels[c][n - 1] : 0.0f;
    }
}

void MotionModule::process (float* left, float* right, int n) noexcept
{
    if (delayLines[0].samples.empty())
        return;

    if (mixSmoother.getTargetValue() < 1.0e-4f && mixSmoother.getCurrentValue() < 1.0e-4f)
    {
        listen (left, right, n);
        return;
    }

    const float sr = (float) sampleRate;
    const float cutoff = 9500.0f + 3500.0f * std::sin (twoPi * sweepPhase);
    const float coefficient = onePoleCoefficient (cutoff, sampleRate);
    sweepCoef = { coefficient, coefficient };

    const float maxDelay = (float) (delayLines[0].size - 3);
    auto wrap = [] (float phase) noexcept { return phase >= 1.0f ? phase - 1.0f : phase; };
    const float step1 = lfoRate1 / sr, step2 = lfoRate2 / sr, sweepStep = sweepRate / sr;

    // Each pass works out the mix and both delays of a stretch of samples
    // first, the sines in a loop of their own (they are calls, which would
    // push everything else out of the registers), then writes, reads and
    // filters both channels side by side.
    const __m128 sweepCoefficients = stereoSample (sweepCoef[0], sweepCoef[1]);
    __m128 sweep = stereoSample (sweepState[0], sweepState[1]);
    // Sine arguments, then sines: [0] and [1] the two LFOs, [2] and [3] the
    // same a quarter turn on (the right channel's). The passes of four
    // samples may run past count into the zeros.
    alignas (16) float mixes[subBlock] {}, writeSlots[subBlock] {}, sines[4][subBlock] {};
    alignas (16) float fractions[2][subBlock];
    alignas (16) std::int32_t readIndices[2][subBlock];
    const int size = delayLines[0].size;
    int slot = delayLines[0].writeIndex;
    const __m128 srs = _mm_set1_ps (sr), lineLength = _mm_set1_ps ((float) size);
    const __m128i lastIndex = _mm_set1_epi32 (size - 1);

    // Both lines take every sample, so they share their size and write slot.
    float* const lineLeft = delayLines[0].samples.data();
    float* const lineRight = delayLines[1].samples.data();
    int written = slot;

    // ModDelayLine::read() of both lines at once, from the index and the
    // fraction taps() would find: the four samples around each read, lanes
    // 0 (left) and 1 (right) of each tap, through catmullRomLanes.
    auto readAt = [&] (int leftIndex, int rightIndex, __m128 t) noexcept
    {
        auto fourAround = [size] (const float* line, int i) noexcept
        {
            if (i >= 1 && i + 2 < size)
                return _mm_loadu_ps (line + i - 1);
            auto at = [line, size] (int k) noexcept
            {
                k %= size;
                return line[k < 0 ? k + size : k];
            };
            return _mm_setr_ps (at (i - 1), at (i), at (i + 1), at (i + 2));
        };
        const __m128 l = fourAround (lineLeft, leftIndex);
        const __m128 r = fourAround (lineRight, rightIndex);
        const __m128 lo = _mm_unpacklo_ps (l, r);
        const __m128 hi = _mm_unpackhi_ps (l, r);
        return catmullRomLanes (lo, _mm_movehl_ps (lo, lo), hi, _mm_movehl_ps (hi, hi), t);
    };

    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);

        for (int i = 0; i < count; ++i)
        {
            mixes[i] = mixSmoother.getNextValue();
            lfoPhase1 = wrap (lfoPhase1 + step1);
            lfoPhase2 = wrap (lfoPhase2 + step2);
            sweepPhase = wrap (sweepPhase + sweepStep);
            sines[0][i] = twoPi * lfoPhase1;
            sines[1][i] = twoPi * lfoPhase2;
            sines[2][i] = twoPi * wrap (lfoPhase1 + 0.25f);
            sines[3][i] = twoPi * wrap (lfoPhase2 + 0.25f);
        }

        for (auto& row : sines)
            for (int i = 0; i < count; ++i)
                row[i] = std::sin (row[i]);

        // Both delays, and from them where each channel's read falls, four
        // samples at a time: each lane does the scalar steps of the delay and
        // of ModDelayLine::taps() in their order. The slot a read counts
        // back from is the one after the sample's own write.
        for (int i = 0; i < count; ++i)
        {
            slot = slot + 1 >= size ? 0 : slot + 1;
            writeSlots[i] = (float) slot;
        }
        for (int i = 0; i < count; i += 4)
        {
            const __m128 m = _mm_load_ps (mixes + i);
            const __m128 depth = _mm_mul_ps (_mm_mul_ps (m, _mm_set1_ps (0.0042f)), srs);
            const __m128 base = _mm_mul_ps (_mm_mul_ps (m, _mm_set1_ps (0.008f)), srs);
            const __m128 slots = _mm_load_ps (writeSlots + i);
            for (int c = 0; c < 2; ++c)
            {
                const __m128 lfo = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (0.6f), _mm_load_ps (sines[2 * c] + i)),
                                               _mm_mul_ps (_mm_set1_ps (0.4f), _mm_load_ps (sines[2 * c + 1] + i)));
                // std::max (1, v) keeps 1 for NaN, as _mm_max_ps (v, 1) does.
                const __m128 delay = clampFiniteLanes (
                    _mm_max_ps (_mm_add_ps (_mm_add_ps (_mm_mul_ps (lfo, depth), base), _mm_set1_ps (2.0f)), _mm_set1_ps (1.0f)),
                    2.0f, maxDelay);

                // The delay is at most size - 3: one turn round the line
                // brings any position back into it.
                __m128 p = _mm_sub_ps (slots, delay);
                const __m128 before = _mm_cmplt_ps (p, _mm_setzero_ps());
                p = _mm_or_ps (_mm_and_ps (before, _mm_add_ps (p, lineLength)), _mm_andnot_ps (before, p));
                __m128i index = _mm_cvttps_epi32 (p);
                const __m128i beyond = _mm_cmpgt_epi32 (index, lastIndex);
                index = _mm_or_si128 (_mm_and_si128 (beyond, lastIndex), _mm_andnot_si128 (beyond, index));
                _mm_store_si128 (reinterpret_cast<__m128i*> (readIndices[c] + i), index);
                _mm_store_ps (fractions[c] + i, _mm_sub_ps (p, _mm_cvtepi32_ps (index)));
            }
        }

        for (int i = 0; i < count; ++i)
        {
            lineLeft[written] = left[start + i];
            lineRight[written] = right[start + i];
            written = written + 1 >= size ? 0 : written + 1;

            const __m128 e = readAt (readIndices[0][i], readIndices[1][i], stereoSample (fractions[0][i], fractions[1][i]));
            sweep = onePoleLanes (sweep, e, sweepCoefficients);
            const __m128 y = _mm_add_ps (e, _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (sweep, e), _mm_set1_ps (0.5f)),
                                                        _mm_set1_ps (mixes[i])));
            left[start + i] = leftOf (y);
            right[start + i] = rightOf (y);
        }
    }

    for (auto& line : delayLines)
        line.writeIndex = written;

    // The delay lines flush a bad sample by themselves; the low-pass would not.
    sweepState = { leftOf (sweep), rightOf (sweep) };
    for (auto& state : sweepState)
        if (! std::isfinite (state))
            state = 0.0f;
}

//==============================================================================
FocusModule::FocusModule() = default;

void FocusModule::prepare (double newSampleRate, int)
{
    sampleRate = usableRate (newSampleRate);

    for (auto& channel : biquads)
        for (auto& biquad : channel)
            biquad.clear();

    resetRamp (widthSmoother, sampleRate, 0.03, 1.0f);
    resetRamp (gainSmoother, sampleRate, 0.03, 1.0f);
    resetRamp (focusSmoother, sampleRate, 0.03, 50.0f);

    neutral = true;
    appliedFocus = -1.0f;
}

void FocusModule::setFocus (float focus0to100) noexcept
{
    const float x = clampFinite (focus0to100, 0.0f, 100.0f);

    // Every chunk sets the focus; the targets (one of them a pow) are worked
    // out again only when it moved.
    if (std::bit_cast<std::uint32_t> (x) == std::bit_cast<std::uint32_t> (appliedFocus))
        return;
    appliedFocus = x;
    focusSmoother.setTargetValue (x);

    const float b = (x - 50.0f) / 50.0f;
    widthSmoother.setTargetValue (b < 0.0f ? 1.0f - 0.4f * b : 1.0f - 0.15f * b);

    const float g = b > 0.0f ? -b * 2.2f : -b * 0.8f;
    gainSmoother.setTargetValue (g <= -100.0f ? 0.0f : std::pow (10.0f, g * 0.05f));
}

void FocusModule::updateCoefficients (float focus) noexcept
{
    const float a = clampFinite ((focus - 50.0f) / 50.0f, -1.0f, 1.0f);
    neutral = std::abs (a) < 1.0e-4f;

    auto& left = biquads[0];
    peakingCoefficients (left[0].c, sampleRate, 3000.0f, 0.9f, std::max (a, 0.0f) * 4.5f);
    peakingCoefficients (left[1].c, sampleRate, 300.0f, 1.0f, -std::max (a, 0.0f) * 2.5f);
    highShelfCoefficients (left[2].c, sampleRate, 8000.0f, a * 2.2f);

    for (size_t k = 0; k < 3; ++k)
        biquads[1][k].c = left[k].c;
}

namespace
{
// One biquad stage of the focus filters for both channels at once (lane 0
// left, lane 1 right), on copies of the two channels' coefficients and
// states that stay in registers over a block. Each lane runs the
// operations of Biquad::process in the same order, so gives its results bit
// for bit.
struct FocusBiquadLanes
{
    __m128 b0, b1, b2, a1, a2, s1, s2;

    FocusBiquadLanes (const Biquad& left, const Biquad& right) noexcept
        : b0 (stereoSample (left.c.b0, right.c.b0)), b1 (stereoSample (left.c.b1, right.c.b1)),
          b2 (stereoSample (left.c.b2, right.c.b2)), a1 (stereoSample (left.c.a1, right.c.a1)),
          a2 (stereoSample (left.c.a2, right.c.a2)), s1 (stereoSample (left.s1, right.s1)),
          s2 (stereoSample (left.s2, right.s2))
    {
    }

    __m128 process (__m128 x) noexcept
    {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        return y;
    }

    void storeStates (Biquad& left, Biquad& right) const noexcept
    {
        left.s1 = leftOf (s1);
        right.s1 = rightOf (s1);
        left.s2 = leftOf (s2);
        right.s2 = rightOf (s2);
    }
};
} // namespace

void FocusModule::processSample (float& left, float& right) noexcept
{
    updateCoefficients (focusSmoother.getNextValue());

    float l = left, r = right;
    for (auto& biquad : biquads[0])
        l = biquad.process (l);
    for (auto& biquad : biquads[1])
        r = biquad.process (r);

    const float width = widthSmoother.getNextValue();
    const float gain = gainSmoother.getNextValue();

    const float mid = (l + r) * 0.5f;
    const float side = (l - r) * 0.5f * width;
    left = (mid + side) * gain;
    right = (mid - side) * gain;
}

void FocusModule::process (float* left, float* right, int n) noexcept
{
    if (passesThrough())
        return;

    // While the focus glides, the coefficients follow it sample by sample.
    int i = 0;
    for (; i < n && focusSmoother.isSmoothing(); ++i)
        processSample (left[i], right[i]);

    // Then they hold still: both channels go through the stages side by
    // side, and the width and gain take the same sum and difference in
    // both lanes (r - l is -(l - r) exactly, and mid - side is mid + -side).
    if (i < n)
    {
        FocusBiquadLanes stages[3] = { { biquads[0][0], biquads[1][0] },
                                       { biquads[0][1], biquads[1][1] },
                                       { biquads[0][2], biquads[1][2] } };
        const __m128 half = _mm_set1_ps (0.5f);

        for (int start = i; start < n; start += subBlock)
        {
            const int count = std::min (subBlock, n - start);
            float widths[subBlock], gains[subBlock];
            fillFromSmoother (widthSmoother, widths, count);
            fillFromSmoother (gainSmoother, gains, count);

            for (int j = 0; j < count; ++j)
            {
                __m128 y = stereoSample (left[start + j], right[start + j]);
                for (auto& stage : stages)
                    y = stage.process (y);

                const __m128 swapped = _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 2, 0, 1));
                const __m128 mid = _mm_mul_ps (_mm_add_ps (y, swapped), half);
                const __m128 side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (y, swapped), half), _mm_set1_ps (widths[j]));
                const __m128 out = _mm_mul_ps (_mm_add_ps (mid, side), _mm_set1_ps (gains[j]));
                left[start + j] = leftOf (out);
                right[start + j] = rightOf (out);
            }
        }

        for (size_t k = 0; k < 3; ++k)
            stages[k].storeStates (biquads[0][k], biquads[1][k]);
    }

    // Clear a filter state that a non-finite sample has poisoned.
    for (auto& channel : biquads)
        for (auto& biquad : channel)
            if (! std::isfinite (biquad.s1 + biquad.s2))
                biquad.s1 = biquad.s2 = 0.0f;
}

} // namespace vlmn
