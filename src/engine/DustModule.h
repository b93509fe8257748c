#pragma once

// The dust macro: wow and flutter, a drifting jitter delay, a normalised
// drive, sample-and-hold decimation, a mu-law crusher, pink noise with
// crackle that follows the programme level, a tone low-pass and a DC blocker,
// with a wet mix and an on/off crossfade.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "EraModules.h"
#include "StereoSvf.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vlmn
{

// What the dust macro asks of the module for one chunk. Every float is 0..100.
struct DustSettings
{
    bool enabled = false;
    bool normaliseDrive = true;
    float drive = 0.0f;
    float crush = 0.0f;
    float decimate = 0.0f;
    float noise = 0.0f;
    float wow = 0.0f;
    float jitter = 0.0f;
    float tone = 0.0f;
    float mix = 0.0f;

    bool operator== (const DustSettings&) const = default;
};

// The dust settings of an era for the dust macro (0..100). eraIndex is the
// "mac_era" choice: 0 "VLMN Custom", 1 "KV (HQ)".
DustSettings dustSettingsForEra (int eraIndex, float macDust) noexcept;

// A short delay whose length glides between random targets and deepens on
// transients; one ring per channel.
class JitterDelay
{
public:
    void prepare (double sampleRate);
    // Zeroes the rings and every per-channel value; the seeds are kept.
    void reset() noexcept;
    float processSample (int channel, float x) noexcept;
    // processSample on n samples of both channels, in place.
    void process (float* left, float* right, int n) noexcept;
    // Everything of processSample but the two taps: the sample goes into the
    // ring and the followers, the drift and the mix move on. Returns the
    // transient amount.
    float takeIn (int channel, float x) noexcept;
    // takeIn on n samples of both channels.
    void takeIn (const float* left, const float* right, int n) noexcept;

    double sampleRate = 44100.0;
    float fixedDelay = 66.0f, maxDelay = 176.0f;
    int size = 0;
    bool enabled = false;
    float range = 0.0f;
    int interval = 800;
    float transientDepth = 0.0f;
    std::array<float, 2> mix { 1.0f, 1.0f };
    float mixTarget = 1.0f;
    float fastCoef = 0.02f, slowCoef = 0.001f;
    // A ring per channel: size samples and a copy of the first behind them.
    std::array<std::vector<float>, 2> rings;
    std::array<int, 2> writeIndex {}, countdown { 1, 51 };
    std::array<std::uint32_t, 2> seed { 19088743u, 2309737967u };
    std::array<float, 2> drift {}, driftTarget {}, driftSlope {}, fastEnv {}, slowEnv {};

private:
    template <bool withTaps, int channels>
    void run (size_t first, const float* const* in, float* const* out, int n, float* lastTransient) noexcept;
};

// Pink noise (a refined seven-state filter on white noise) plus crackle,
// band-limited by a high-pass and a low-pass; both channels at once.
class NoiseSource
{
public:
    NoiseSource();

    void prepare (double sampleRate, int maxBlockSize);
    void setBand (float lowCutHz, float highCutHz) noexcept;
    void reset() noexcept;
    float pinkStep (int channel, float white) noexcept;
    // White noise, pink filter and crackle of each channel for one sample,
    // through the band filters.
    StereoSample next() noexcept;
    // next() for n samples, into left and right.
    void fill (float* left, float* right, int n) noexcept;
    // next() for n samples, each handed to use (index, both channels) as it
    // leaves the band filters (for the module's own source file, which
    // holds the definition).
    template <typename Use>
    void generate (int n, Use&& use) noexcept;

    float getLowCut() const noexcept { return lowCutHz; }
    float getHighCut() const noexcept { return highCutHz; }

    double sampleRate = 44100.0;
    std::array<std::uint32_t, 2> seed { 4096u, 4096u - 1640531527u };
    // The pink filter's seven states, each with the channels side by side
    // (left, right, two unused lanes), so one SSE register steps both.
    alignas (16) std::array<std::array<float, 4>, 7> pink {};
    std::array<float, 2> crackle {};

private:
    static constexpr float resonance = 0.707f;
    StereoSvf lowCut, highCut;
    float lowCutHz = 1000.0f, highCutHz = 1000.0f;
};

// Sample-and-hold at a fractional period.
struct Decimator
{
    double sampleRate = 44100.0;
    float period = 1.0f;
    float counter = 0.0f;
    float held = 0.0f;
    std::uint32_t seed = 2882400001u;

    // One sample: true when this sample is the one to hold.
    bool takes() noexcept
    {
        counter += 1.0f;
        if (counter >= period)
        {
            counter -= period;
            return true;
        }
        return false;
    }

    float process (float x) noexcept
    {
        if (takes())
            held = x;
        return held;
    }
};

class DustModule
{
public:
    DustModule();

    void prepare (double sampleRate, int maxBlockSize);
    void configure (const DustSettings& settings) noexcept;
    void process (float* left, float* right, int n) noexcept;

    // Read-outs of the derived settings (for tests and display).
    float getWowDepthTarget() const noexcept { return wowDepthTarget; }
    float getFlutterDepthTarget() const noexcept { return flutterDepthTarget; }
    float getBaseDelay() const noexcept { return baseDelay; }
    int getRingSize() const noexcept { return ringSize; }
    float getCrushLevels() const noexcept { return crushLevels[0]; }
    float getDecimatorPeriod() const noexcept { return decimators[0].period; }
    float getNoiseLevelTarget() const noexcept { return noiseSmoother.getTargetValue(); }
    float getToneCoefficient() const noexcept { return toneCoef; }
    float getDrive() const noexcept { return drive; }
    const JitterDelay& getJitterDelay() const noexcept { return jitterDelay; }
    const NoiseSource& getNoise() const noexcept { return noise; }

private:
    double sampleRate = 44100.0;

    // Wow and flutter delay.
    double wowSampleRate = 44100.0;
    float baseDelay = 220.0f, maxDelay = 485.0f;
    int ringSize = 0;
    float wowRate = 0.5f, flutterRate = 6.0f;
    float wowDepthTarget = 0.0f, flutterDepthTarget = 0.0f;
    float wowDepth = 0.0f, flutterDepth = 0.0f;
    // Frames of the two channels side by side (left, right): ringSize of
    // them and a copy of the first behind the last, so the two frames around
    // any read point sit next to each other.
    std::vector<float> wowRing;
    int wowWriteIndex = 0;
    float wowPhase = 0.0f, flutterPhase = 0.0f;

    JitterDelay jitterDelay;
    NoiseSource noise;

    std::array<float, 2> crushLevels { 32768.0f, 32768.0f };
    std::array<float, 2> crushStep { 1.0f / 32768.0f, 1.0f / 32768.0f };
    std::array<Decimator, 2> decimators;

    std::array<DcBlocker, 2> dcBlockers {};
    juce::SmoothedValue<float> onSmoother, mixSmoother, noiseSmoother;
    std::array<float, 2> toneState {};
    float levelFollower = 0.0f;
    float followerAttack = 0.01f, followerRelease = 0.001f;
    float toneCoef = 0.5f, drive = 1.1f, driveNorm = 1.0f;
    bool normaliseDrive = true;
    AsymmetricDriveShape driveShape;

    void forgetCrushed() noexcept;
    // While the module rests off its output is its input: the delays only
    // take the input in, so they resume from it.
    void rest (const float* left, const float* right, int n) noexcept;
    // The wow and flutter phases and depths for n samples; the delays into d.
    void advanceWowAndFlutter (float* d, int n) noexcept;
    // The programme follower's level after each sample of a pass where every
    // sample is on, and the first decimator's picks over it (its counter
    // after them kept here, not yet in the decimator), found alongside the
    // wow and flutter delay.
    struct OnPass
    {
        float opened[subBlock];
        int takenAt[subBlock];
        int taken = 0;
        float counterAfter = 0.0f;
    };
    // The wet path of n samples (where the module is on) from the delayed
    // signal y of each channel; the crossfade with the input x, in place.
    // onPass, where given, holds what a pass that is all on found already.
    void processWet (float* const* x, const float* const* y, int n, const OnPass* onPass) noexcept;

    // The crusher's output per channel for the value the decimator holds,
    // worked out again when the decimator takes a new value (from the drive
    // input kept here) or the crusher changes.
    struct TakenDrive
    {
        float input = 0.0f, drive = 1.0f, norm = 1.0f, tolerance = 0.0f;
    };
    std::array<TakenDrive, 2> heldDrive {};
    std::array<float, 2> crushedOutput {};
    std::array<bool, 2> crushStale { true, true };
    void forgetHeld() noexcept;
    // The crusher's output for a taken drive input through the exact drive.
    float crushExactly (const TakenDrive& taken) const noexcept;
    // The samples of a pass that a decimator takes (their indices among the
    // samples that are on) and its counter after the pass.
    struct Picks
    {
        const int* at = nullptr;
        int count = 0;
        float counterAfter = 0.0f;
    };
    // The decimators over the `count` samples y[c][at[j]] and the crusher of
    // what they hold: crushed[c][j] for each. The first decimator's picks
    // are found already.
    void crushTaken (const float* const* y, const int* at, int count, const Picks& firstPicks, float* const* crushed) noexcept;

    // The settings the derived values were last worked out from.
    DustSettings configured;
    bool hasConfigured = false;
};

} // namespace vlmn
