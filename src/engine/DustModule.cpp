#include "DustModule.h"

#include "DspHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlmn
{

namespace
{
constexpr std::uint32_t jitterStartSeeds[2] = { 19088743u, 2309737967u };
constexpr std::uint32_t noiseStartSeeds[2] = { 4096u, 4096u - 1640531527u }; // one golden-ratio step apart
constexpr float dustAsymmetry = 0.18f;

// Linear read `delay` samples behind `written` in a ring of `size`.
[[gnu::always_inline]] inline float readBehindLinear (const std::vector<float>& ring, int size, int written, float delay) noexcept
{
    return readLinear (ring.data(), ringPoint ((float) written - delay, size));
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

    for (auto& ring : rings)
        ring.assign ((size_t) size, 0.0f);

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

float JitterDelay::readBehind (int channel, int written, float delay) const noexcept
{
    return readBehindLinear (rings[(size_t) channel], size, written, delay);
}

float JitterDelay::processSample (int channel, float x) noexcept
{
    const auto c = (size_t) channel;

    if (rings[c].empty())
        return x;

    const float transient = takeIn (channel, x);
    const int written = writeIndex[c] == 0 ? size - 1 : writeIndex[c] - 1;

    const float tap1 = readBehind (channel, written, fixedDelay);
    const float d = clampFinite (fixedDelay + (transient * transientDepth * 3.0f + 1.0f) * drift[c], 1.0f, maxDelay);
    const float tap2 = readBehind (channel, written, d);

    return tap2 * mix[c] + tap1 * (1.0f - mix[c]);
}

float JitterDelay::takeIn (int channel, float x) noexcept
{
    const auto c = (size_t) channel;
    if (rings[c].empty())
        return 0.0f;

    if (! std::isfinite (x))
        x = 0.0f;

    const int written = writeIndex[c];
    rings[c][(size_t) written] = x;
    writeIndex[c] = written + 1 >= size ? 0 : written + 1;

    fastEnv[c] = onePole (fastEnv[c], std::abs (x), fastCoef);
    slowEnv[c] = onePole (slowEnv[c], std::abs (x), slowCoef);
    const float transient = clampFinite ((fastEnv[c] - slowEnv[c]) * 6.0f, 0.0f, 1.0f);

    if (enabled)
    {
        if (--countdown[c] <= 0)
        {
            countdown[c] = interval;
            driftTarget[c] = nextRandom (seed[c]) * range;
            driftSlope[c] = (driftTarget[c] - drift[c]) / (float) interval;
        }
        drift[c] += driftSlope[c];
    }
    else
    {
        drift[c] = stepToward (drift[c], 0.0f, 0.002f);
    }

    mix[c] = stepToward (mix[c], mixTarget, 0.001f);
    return transient;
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
    auto& b = pink[(size_t) channel];

    b[0] = 0.99886f * b[0] + white * 0.0555179f;
    b[1] = 0.99332f * b[1] + white * 0.0750759f;
    b[2] = 0.96900f * b[2] + white * 0.1538520f;
    b[3] = 0.86650f * b[3] + white * 0.3104856f;
    b[4] = 0.55000f * b[4] + white * 0.5329522f;
    b[5] = -0.7616f * b[5] - white * 0.0168980f;
    const float out = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362f;
    b[6] = white * 0.115926f;

    return out * 0.2f;
}

float NoiseSource::unfiltered (size_t c) noexcept
{
    const float white = nextRandom (seed[c]);
    const float pinkValue = pinkStep ((int) c, white);

    // A new click when the generator's next draw lands in the lowest 0.06 %.
    if ((float) (lcgNext (seed[c]) >> 9) * (1.0f / 8388608.0f) < 0.0006f)
        crackle[c] = 1.0f;

    crackle[c] *= 0.55f;
    seed[c] = seed[c] * 389569705u + 1196435762u;
    const float click = randomValue (seed[c]) * crackle[c] * 1.1f;

    return click + 0.8f * pinkValue;
}

StereoSample NoiseSource::next() noexcept
{
    const float l = unfiltered (0);
    const float r = unfiltered (1);
    return highCut.process (lowCut.process (stereoSample (l, r)));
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

    for (size_t c = 0; c < 2; ++c)
    {
        wowRings[c].assign ((size_t) ringSize, 0.0f);
        wowWriteIndex[c] = 0;
        toneState[c] = 0.0f;
    }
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
    const float* channels[2] = { left, right };

    for (int i = 0; i < n; ++i)
    {
        advancePhase (wowPhase, wowStep, twoPi);
        advancePhase (flutterPhase, flutterStep, twoPi);
        wowDepth = stepToward (wowDepth, wowDepthTarget, 0.0015f);
        flutterDepth = stepToward (flutterDepth, flutterDepthTarget, 0.0015f);

        for (size_t c = 0; c < 2; ++c)
        {
            const float x = channels[c][i];
            const int written = wowWriteIndex[c];
            wowRings[c][(size_t) written] = x;
            wowWriteIndex[c] = written + 1 >= ringSize ? 0 : written + 1;
            jitterDelay.takeIn ((int) c, x);
        }
    }

    mixSmoother.skip (n);
    noiseSmoother.skip (n);
}

void DustModule::process (float* left, float* right, int n) noexcept
{
    if (ringSize <= 0 || wowRings[0].empty())
        return;

    // Off and settled: the crossfade would give the input back unchanged.
    if (! onSmoother.isSmoothing() && onSmoother.getTargetValue() == 0.0f)
    {
        rest (left, right, n);
        return;
    }

    const float wowStep = twoPi * wowRate / (float) sampleRate;
    const float flutterStep = twoPi * flutterRate / (float) sampleRate;
    float* channels[2] = { left, right };
    const float heldTolerance = scaledTolerance (driveShape.approximationError(), normaliseDrive ? driveNorm : 1.0f);

    for (int i = 0; i < n; ++i)
    {
        advancePhase (wowPhase, wowStep, twoPi);
        advancePhase (flutterPhase, flutterStep, twoPi);

        // Linear glides: a jump of the dust amount must not sweep the delay
        // fast enough to be heard as a chirp.
        wowDepth = stepToward (wowDepth, wowDepthTarget, 0.0015f);
        flutterDepth = stepToward (flutterDepth, flutterDepthTarget, 0.0015f);

        const float d = clampFinite (std::sin (wowPhase) * wowDepth + baseDelay + std::sin (flutterPhase) * flutterDepth,
                                     1.0f, maxDelay);

        const float in[2] = { left[i], right[i] };
        float y[2];

        for (size_t c = 0; c < 2; ++c)
        {
            const int written = wowWriteIndex[c];
            wowRings[c][(size_t) written] = in[c];
            const float delayed = readBehindLinear (wowRings[c], ringSize, written, d);
            wowWriteIndex[c] = written + 1 >= ringSize ? 0 : written + 1;
            y[c] = jitterDelay.processSample ((int) c, delayed);
        }

        const float on = onSmoother.getNextValue();
        const float mix = mixSmoother.getNextValue();
        const float level = noiseSmoother.getNextValue();

        float stage[2] = { y[0], y[1] };

        if (on > 2.0e-4f)
        {
            float peak = std::max (std::abs (in[0]), std::abs (in[1]));
            if (! std::isfinite (peak))
                peak = 0.0f; // one bad sample must not stall the follower for good
            levelFollower = onePole (levelFollower, peak, peak > levelFollower ? followerAttack : followerRelease);
            const float gate = clampFinite (12.0f * levelFollower, 0.0f, 1.0f);

            const auto noiseNow = noise.next();
            const float noiseOf[2] = { leftOf (noiseNow), rightOf (noiseNow) };

            for (size_t c = 0; c < 2; ++c)
            {
                // Only the samples the decimator holds reach the output: the
                // drive is worked out for those alone.
                auto& decimator = decimators[c];
                if (decimator.takes())
                {
                    decimator.held = driveShape.approximate (y[c], drive);
                    if (normaliseDrive)
                        decimator.held *= driveNorm;
                    heldDrive[c] = { y[c], drive, normaliseDrive ? driveNorm : 1.0f, heldTolerance };
                    crushStale[c] = true;
                }

                // Only the crusher reads the drive: it decides from the fast
                // tanh where every input within its error rounds to one step,
                // else from the exact drive, so the result is the exact
                // form's bit for bit.
                if (crushStale[c])
                {
                    crushStale[c] = false;
                    const float held = clampFinite (decimator.held, -1.0f, 1.0f);
                    const auto& taken = heldDrive[c];
                    crushedOutput[c] = muLawCrushWithin (held, crushLevels[c], taken.tolerance);
                    if (crushedOutput[c] != crushedOutput[c])
                    {
                        float exact = driveShape (taken.input, taken.drive);
                        if (taken.norm != 1.0f)
                            exact *= taken.norm;
                        crushedOutput[c] = muLawCrush (clampFinite (exact, -1.0f, 1.0f), crushLevels[c], crushStep[c]);
                    }
                }

                const float nz = noiseOf[c];
                const float decoded = crushedOutput[c];

                toneState[c] = onePole (toneState[c], decoded + nz * level * gate, toneCoef);
                const float z = dcBlockers[c].process (toneState[c]);

                stage[c] = y[c] + (z - y[c]) * mix;
            }
        }

        for (size_t c = 0; c < 2; ++c)
            channels[c][i] = in[c] + (stage[c] - in[c]) * on;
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
