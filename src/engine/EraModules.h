#pragma once

// Tone, texture and era modules of the wet path. Each module prepares itself
// for a sample rate and block size and processes stereo audio in place.
// Setters run once per chunk on the audio thread; none of them allocates.

#include "Biquad.h"
#include "DspHelpers.h"
#include "StereoReads.h"
#include "StereoSvf.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

namespace vlmn
{

// tanh drive whose positive half-waves are pushed harder than the negative
// ones when asymmetry > 0.001.
float asymmetricDrive (float x, float drive, float asymmetry) noexcept;

// asymmetricDrive for one asymmetry, with the two half-wave constants
// (k and tanh k) worked out once instead of on every sample. Gives the same
// results as asymmetricDrive (x, drive, asymmetry).
struct AsymmetricDriveShape
{
    float asymmetry = 0.0f;
    bool shaped = false;
    float kPositive = 1.0f, kNegative = 1.0f;
    float tanhPositive = 1.0f, tanhNegative = 1.0f;

    void setAsymmetry (float newAsymmetry) noexcept;

    float operator() (float x, float drive) const noexcept
    {
        float y = std::tanh (x * drive);
        if (shaped)
            y = y > 0.0f ? std::tanh (kPositive * y) / tanhPositive
                         : std::tanh (kNegative * y) / tanhNegative;
        return y;
    }

    // The same shape through tanhApprox; it lies within approximationError()
    // of operator() for every input.
    float approximate (float x, float drive) const noexcept
    {
        float y = tanhApprox (x * drive);
        if (shaped)
            y = y > 0.0f ? tanhApprox (kPositive * y) / tanhPositive
                         : tanhApprox (kNegative * y) / tanhNegative;
        return y;
    }

    // approximate() in each lane of x with the drive of that lane.
    __m128 approximateLanes (__m128 x, __m128 drive) const noexcept
    {
        return shapeLanes (tanhApproxLanes (_mm_mul_ps (x, drive)));
    }

    // The second half of approximateLanes(): the half-wave shaping of the
    // driven y. A loop over many samples may run the two halves, and the
    // halves of the shaping (shapeExpLanes, then shapeFromExpLanes), as
    // passes of their own: each is a long chain of dependent steps, and the
    // processor overlaps more samples of a shorter one.
    __m128 shapeLanes (__m128 y) const noexcept
    {
        return shaped ? shapeFromExpLanes (y, shapeExpLanes (y)) : y;
    }

    // The exponential of the shaping's tanh for y (when shaped).
    __m128 shapeExpLanes (__m128 y) const noexcept
    {
        return tanhApproxExpLanes (_mm_mul_ps (pick (y, kPositive, kNegative), y));
    }

    // The shaped y from y and shapeExpLanes (y) (when shaped).
    __m128 shapeFromExpLanes (__m128 y, __m128 e) const noexcept
    {
        return _mm_div_ps (tanhFromExpLanes (e), pick (y, tanhPositive, tanhNegative));
    }

    // whenPositive in the lanes where y > 0, otherwise elsewhere.
    static __m128 pick (__m128 y, float whenPositive, float otherwise) noexcept
    {
        const __m128 positive = _mm_cmpgt_ps (y, _mm_setzero_ps());
        return _mm_or_ps (_mm_and_ps (positive, _mm_set1_ps (whenPositive)), _mm_andnot_ps (positive, _mm_set1_ps (otherwise)));
    }

    // The first tanh's error passes the second with its slope (at most k)
    // and adds the second's own, both divided by tanh k; one rounding more
    // for the division.
    float approximationError() const noexcept
    {
        if (! shaped)
            return tanhApproxMaxError;
        return tanhApproxMaxError * (1.0f + std::max (kPositive, kNegative)) / std::min (tanhPositive, tanhNegative)
             + 1.2e-7f;
    }
};

// Gain that gives asymmetricDrive (., drive, asymmetry) a small-signal slope
// of 1.
float asymmetricDriveNormaliser (float drive, float asymmetry) noexcept;

// A low-pass followed by a high-pass, on one channel or on both channels of
// a stereo signal at once (the framework's state-variable filters, each lane
// bit for bit). Cutoffs are clamped to their ranges and to just below
// Nyquist, and recomputed only on a change.
class ToneFilterPair
{
public:
    ToneFilterPair();

    // Sets the maximum cutoff, prepares both filters and forgets the last
    // cutoffs, so the next setters apply.
    void prepare (double sampleRate, int maxBlockSize);
    void setLowPassCutoff (float hz);
    void setHighPassCutoff (float hz);

    // One sample of a single channel through the low-pass, then the
    // high-pass. Use a pair either for one channel or for two, not both.
    float process (float x) noexcept;

    // One sample of each channel; a channel whose output is not finite is
    // silenced for that sample and its filter states cleared.
    StereoSample process (StereoSample x) noexcept { return filterBoth (lowPass, highPass, x); }

    // Both channels of a block, in place.
    void process (float* left, float* right, int n) noexcept;

    // Both channels of a block through this pair, in place, and on through
    // `next`: each output sample, scaled by gains[i], goes through `next`
    // into nextLeft and nextRight. The same results as process() on the
    // block, the scaling, then next.process(). Each pair's recursion is at
    // its latency and neither waits for the other's, so in one loop the
    // processor runs the two side by side instead of one after the other.
    void processThrough (ToneFilterPair& next, float* left, float* right, const float* gains, float* nextLeft,
                         float* nextRight, int n) noexcept;

    // Both channels of a stretch that is scaled sample by sample on its way
    // through a pair, and where the results go.
    struct ScaledStretch
    {
        const float* left;
        const float* right;
        const float* gains;
        float* outLeft;
        float* outRight;
        int n;
    };

    // Two stretches that do not depend on each other, in one loop: n
    // samples of both channels through this pair, in place, and the stretch
    // s, scaled, through `other`. The same results as process (left, right,
    // n) and the scaling and other.process() on s, one after the other; side
    // by side the processor overlaps the two recursions.
    void processAlongside (float* left, float* right, int n, ToneFilterPair& other, const ScaledStretch& s) noexcept;

    float getLowPassCutoff() const noexcept { return lastLowPassCutoff; }
    float getHighPassCutoff() const noexcept { return lastHighPassCutoff; }
    float getMaxCutoff() const noexcept { return maxCutoff; }

private:
    // One sample of each channel through `low`, then `high`. A non-finite
    // sample would stay in the filter states for good: a channel whose
    // output is not finite has both filters' states cleared and is silent
    // for this one sample.
    static StereoSample filterBoth (StereoSvf& low, StereoSvf& high, StereoSample x) noexcept
    {
        auto y = high.processAs<StereoSvf::Type::highPass> (low.processAs<StereoSvf::Type::lowPass> (x));
        if (const int bad = nonFiniteLanes (y); bad != 0)
        {
            low.resetLanes (bad);
            high.resetLanes (bad);
            y = zeroLanes (y, bad);
        }
        return y;
    }

    static constexpr float resonance = 0.65f;
    double sampleRate = 44100.0;
    StereoSvf lowPass, highPass;
    float lastLowPassCutoff = -1.0f;
    float lastHighPassCutoff = -1.0f;
    float maxCutoff = 20000.0f;
};

// Drive, squash, mu-law crush and fold, mixed in by the damage amount.
class DamageModule
{
public:
    DamageModule();

    void prepare (double sampleRate, int maxBlockSize);
    void setAmount (float amount01) noexcept;
    void process (float* left, float* right, int n) noexcept;

    // Read-outs of the settings derived from the amount (for tests and display).
    float getDrive() const noexcept { return drive; }
    float getAsymmetry() const noexcept { return asymmetry; }
    float getCrushAmount() const noexcept { return crushAmount; }
    float getCrushLevels() const noexcept { return crushLevels; }
    float getSquashAmount() const noexcept { return squashAmount; }
    float getFoldAmount() const noexcept { return foldAmount; }
    float getOutputGainTarget() const noexcept { return gainSmoother.getTargetValue(); }
    float getInputLowPassCoefficient() const noexcept { return inputCoef[0]; }

private:
    double sampleRate = 44100.0;
    float crushLevels = 2048.0f;
    float crushStep = 1.0f / 2048.0f;
    std::array<float, 2> inputCoef { 0.5f, 0.5f }, inputState {};
    std::array<DcBlocker, 2> dcBlockers {};
    float drive = 1.0f, asymmetry = 0.0f, driveNorm = 1.0f;
    AsymmetricDriveShape driveShape;
    float crushAmount = 0.0f, squashAmount = 0.0f, foldAmount = 0.0f;
    float appliedAmount = -1.0f;  // the amount the values above come from; -1: none yet
    std::array<float, 2> squashFollower {};
    float squashCoef = 0.01f;
    juce::SmoothedValue<float> mixSmoother, driveSmoother, gainSmoother;
};

// A circular delay line read with Catmull-Rom interpolation.
struct ModDelayLine
{
    std::vector<float> samples;
    int size = 16;
    int writeIndex = 0;

    void prepare (double sampleRate);
    void write (float x) noexcept
    {
        samples[(size_t) writeIndex] = x;
        if (++writeIndex >= size)
            writeIndex = 0;
    }
    // delay samples behind the next write slot.
    float read (float delay) const noexcept;

    // The four samples read() interpolates between and the fraction of the
    // way from the second to the third.
    struct Taps
    {
        float ym1, y0, y1, y2, t;
    };
    Taps taps (float delay) const noexcept;
};

inline ModDelayLine::Taps ModDelayLine::taps (float delay) const noexcept
{
    float p = (float) writeIndex - delay;
    while (p < 0.0f)
        p += (float) size;

    const int i = std::min ((int) p, size - 1);
    const float* x = samples.data();
    if (i >= 1 && i + 2 < size)
        return { x[i - 1], x[i], x[i + 1], x[i + 2], p - (float) i };

    auto at = [this, x] (int k) noexcept
    {
        k %= size;
        return x[k < 0 ? k + size : k];
    };
    return { at (i - 1), at (i), at (i + 1), at (i + 2), p - (float) i };
}

// read() of two lines at once, lane 0 from `left`, lane 1 from `right`, each
// bit for bit what its read() gives.
inline StereoSample readBoth (const ModDelayLine& left, const ModDelayLine& right, float delayLeft, float delayRight) noexcept
{
    const auto l = left.taps (delayLeft);
    const auto r = right.taps (delayRight);
    return catmullRomLanes (stereoSample (l.ym1, r.ym1), stereoSample (l.y0, r.y0), stereoSample (l.y1, r.y1),
                            stereoSample (l.y2, r.y2), stereoSample (l.t, r.t));
}

// Vibrato around a short delay with a slowly swept low-pass.
class MotionModule
{
public:
    MotionModule();

    void prepare (double sampleRate, int maxBlockSize);
    void setAmount (float amount01) noexcept;
    void process (float* left, float* right, int n) noexcept;
    // While the module does not run (its amount rests at 0, or the era leaves
    // it out) its delay lines still take in the signal at its place, so it
    // resumes from that and never replays what it held when it stopped.
    void listen (const float* left, const float* right, int n) noexcept;

    float getLfoRate1() const noexcept { return lfoRate1; }
    float getLfoRate2() const noexcept { return lfoRate2; }
    float getSweepRate() const noexcept { return sweepRate; }
    int getDelayLineSize() const noexcept { return delayLines[0].size; }

private:
    double sampleRate = 44100.0;
    std::array<ModDelayLine, 2> delayLines;
    std::array<float, 2> sweepCoef { 0.5f, 0.5f }, sweepState {};
    float lfoPhase1 = 0.0f, lfoPhase2 = 0.0f, sweepPhase = 0.0f;
    float lfoRate1 = 0.13f, lfoRate2 = 0.37f, sweepRate = 0.07f;
    juce::SmoothedValue<float> mixSmoother;
};

// Tilts the tone, the stereo width and the level around a neutral focus of 50.
class FocusModule
{
public:
    FocusModule();

    void prepare (double sampleRate, int maxBlockSize);
    void setFocus (float focus0to100) noexcept;
    void process (float* left, float* right, int n) noexcept;

    float getWidthTarget() const noexcept { return widthSmoother.getTargetValue(); }
    float getGainTarget() const noexcept { return gainSmoother.getTargetValue(); }
    bool isNeutral() const noexcept { return neutral; }

    // True while the focus rests away from neutral: process() then runs its
    // settled form on every sample, and a chunk in pieces comes out as it
    // does whole.
    bool restsAwayFromNeutral() const noexcept { return ! focusSmoother.isSmoothing() && ! neutral; }

    // True while process() would leave the signal untouched: the focus rests
    // at neutral and the width and gain have settled at 1.
    bool passesThrough() const noexcept
    {
        return ! focusSmoother.isSmoothing() && neutral && std::abs (widthSmoother.getCurrentValue() - 1.0f) <= 1.0e-5f
            && std::abs (gainSmoother.getCurrentValue() - 1.0f) <= 1.0e-5f;
    }

    // One sample in the plain form, the coefficients worked out again from
    // the focus first; process() runs this while the focus glides and gives
    // the same results as it at any other time, except at the neutral focus,
    // which it passes through untouched.
    void processSample (float& left, float& right) noexcept;

private:
    void updateCoefficients (float focus) noexcept;

    double sampleRate = 44100.0;
    // [channel][stage]: 3 kHz peak, 300 Hz peak, 8 kHz high shelf.
    std::array<std::array<Biquad, 3>, 2> biquads {};
    bool neutral = true;
    float appliedFocus = -1.0f;  // the focus the targets come from; -1: none yet
    juce::SmoothedValue<float> widthSmoother, gainSmoother, focusSmoother;
};

} // namespace vlmn
