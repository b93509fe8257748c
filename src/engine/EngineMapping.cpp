/*
 * Turns one chunk's parameter snapshot and host position into what the engine and output stage
 * use. mapDirectInputs derives the loop request, beat grid and quantise countdown from tempo and
 * transport; mapParameterBlock builds the ten-value block and routes speed to the pitch shifter;
 * mapEraSettings and the gain helpers feed the output stage. updateEngineParameters then turns the
 * block into coefficients, and it reads direct inputs (requested lengths, engine, pitch fields)
 * from the state, so those must be stored there first. Curves that cost a pow or exp go through
 * the remembered caches, so a control that has not moved costs only a comparison.
 */
#include "EngineMapping.h"

#include "DspHelpers.h"
#include "MusicalTime.h"
#include "StakeoutEngine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlmn
{

int truncateToInt (double x) noexcept
{
    // NaN fails every comparison, so std::clamp would pass it through and the cast would be
    // undefined; it is caught here instead.
    if (! (x == x))
        return 0;
    constexpr double lo = (double) std::numeric_limits<int>::min();
    constexpr double hi = (double) std::numeric_limits<int>::max();
    // Both limits are exact in double, and infinities clamp to them.
    return (int) std::clamp (x, lo, hi);
}

// Sample counts derived from the host's tempo and time signature: an absurd
// pair (a crawling tempo under a bar of millions of beats) gives a length far
// beyond any loop or beat; it is held to the engine's saturation count, so
// every count derived from it stays far from overflow.
int boundedSampleCount (double samples) noexcept
{
    // A negative count gives 0, and NaN survives the clamp to reach truncateToInt, which gives 0.
    return truncateToInt (std::clamp (samples, 0.0, (double) saturatedCount));
}

int ParameterSnapshot::index (Param p, int lastItem) const noexcept
{
    // A stored 2.7 reads as item 2, -1 as 0, and 9 with lastItem 4 as 4.
    return std::clamp (truncateToInt ((double) (*this)[p]), 0, lastItem);
}

Era eraOf (const ParameterSnapshot& p) noexcept
{
    return p[Param::macEra] > 0.5f ? Era::kv : Era::custom;
}

namespace
{
// Samples from the chunk start to the next beat or bar, or -1 when capture
// quantising is off or the host gives nothing to quantise to.
int quantiseCountdownFor (int mode, const HostPosition& host, double sampleRate, int chunkOffset) noexcept
{
    // Mode 1 counts to the next quarter note and mode 2 to the next bar; with any other mode, a
    // stopped transport, no position or an unknown tempo there is nothing to count to.
    if ((mode != 1 && mode != 2) || ! host.playing || ! host.hasPpq || ! host.tempoKnown)
        return -1;

    const double ppq = host.ppq;
    double next = 0.0;

    if (mode == 1)
    {
        // Sitting exactly on a beat waits a whole beat: ppq 3.0 gives next 4.0.
        next = std::floor (ppq) + 1.0;
    }
    else
    {
        const double barQuarters = host.beatsPerBar();
        // Without a reported bar start, bars are taken to begin at multiples of the bar length
        // from position 0.
        const double barStart = host.hasBarStart ? host.barStartPpq
                                                 : std::floor (ppq / barQuarters) * barQuarters;
        // In 4/4 with barStart 8 and ppq 9.5, floor (1.5 / 4) is 0, so the next bar is at 12.
        next = (std::floor ((ppq - barStart) / barQuarters) + 1.0) * barQuarters + barStart;
    }

    // Continuing that example at 120 BPM and 48 kHz: 2.5 quarters are 1.25 s, or 60000 samples,
    // less the chunk offset; a negative result clamps to 0.
    return boundedSampleCount ((next - ppq) * 60.0 / host.bpm * sampleRate - (double) chunkOffset);
}
} // namespace

EngineDirectInputs mapDirectInputs (const ParameterSnapshot& p, const HostPosition& host,
                                    double sampleRate, int chunkOffset) noexcept
{
    EngineDirectInputs in;

    const int division = p.index (Param::advSyncDiv, numSyncDivisions - 1);
    const double barQuarters = host.beatsPerBar();
    const float sampleTime = p[Param::advSampleTime];

    // Sync mode uses the division length held to the sync loop limits; otherwise any sample time
    // but 850 ms becomes samples (500 ms at 48 kHz is 24000), and 850 gives -1, which
    // updateEngineParameters treats as its 0.85 s default.
    if (p.on (Param::advSampleMode) && host.tempoKnown)
        in.requestedLoopSamples = truncateToInt (std::clamp (syncDivisionSeconds (division, host.bpm, barQuarters),
                                                             syncLoopMinSeconds, syncLoopMaxSeconds)
                                                 * sampleRate);
    else if (sampleTime != 850.0f)
        in.requestedLoopSamples = truncateToInt ((double) sampleTime * sampleRate / 1000.0);
    else
        in.requestedLoopSamples = -1;

    // updateEngineParameters raises this to at least 1024 samples.
    in.requestedCrossfadeSamples = truncateToInt ((double) p[Param::advLoopXfade] * sampleRate / 1000.0);
    in.driftStyle = p.index (Param::advDriftStyle, 1);
    in.engine = p.index (Param::advEngine, 1);
    in.stakeoutTrigger = p.index (Param::advStakeoutTrig, 1);
    in.beatShape = p.index (Param::advStakeoutBeat, 1);

    double divisionSeconds = 0.0;
    // The beat grid exists only for engine 1 with trigger 1 and a known tempo; a zero length also
    // leaves beatPosition at -1.
    if (in.engine == 1 && in.stakeoutTrigger == 1 && host.tempoKnown)
    {
        divisionSeconds = syncDivisionSeconds (division, host.bpm, barQuarters);
        in.beatLengthSamples = boundedSampleCount (divisionSeconds * sampleRate);
    }
    else
    {
        in.beatLengthSamples = 0;
    }

    in.beatPosition = -1;
    if (in.beatLengthSamples > 0 && host.playing && host.hasPpq)
    {
        const double divQuarters = divisionSeconds * host.bpm / 60.0;
        // The chunk start in quarter notes, folded into one division; a negative host position
        // such as a pre-roll is brought back into range by adding one division.
        double q = std::fmod ((double) chunkOffset / sampleRate * host.bpm / 60.0 + host.ppq, divQuarters);
        if (q < 0.0)
            q += divQuarters;
        // A position 0.75 of the way through a 24000-sample division gives 18000; the clamp keeps
        // rounding at the end inside the last sample.
        in.beatPosition = std::clamp (truncateToInt (std::floor (q / divQuarters * (double) in.beatLengthSamples)),
                                      0, in.beatLengthSamples - 1);
    }

    in.freezeMode = p.index (Param::advMode, 4);
    // 120 BPM, or an unknown tempo, gives 4; the range is 0.5 to 16.
    in.tempoRate = (float) std::clamp ((host.tempoKnown ? host.bpm : 120.0) / 30.0, 0.5, 16.0);
    in.speedBlendTarget = std::clamp (p[Param::speedBlend] / 100.0f, 0.0f, 1.0f);
    in.quantiseCountdown = quantiseCountdownFor (p.index (Param::advQuant, 2), host, sampleRate, chunkOffset);
    return in;
}

SpeedMapping mapParameterBlock (const ParameterSnapshot& p, EngineDirectInputs& inputs, ChunkCurves& curves) noexcept
{
    SpeedMapping out;
    auto& b = out.block;

    float speed = p[Param::speed];
    if (p.on (Param::advMusicalSpeed))
        speed = curves.musicalSpeed (speed, p.index (Param::advMusicalMode, 2));
    out.displaySpeed = speed;

    // Speed 50 is no transposition, 75 is +12 and 25 is -12 semitones, and the ends reach ±24.
    const float semitones = (speed - 50.0f) * 12.0f / 25.0f;
    inputs.speedSemitones = semitones;

    // Any index other than 1 or 2 leaves the loop's varispeed alone and the shifter off.
    switch (p.index (Param::advPitchMode, 2))
    {
        case 1:  // "Just Pitch": the loop keeps its speed, the shifter moves the pitch
            b.speed = 50.0f;
            inputs.pitchActive = true;
            inputs.pitchSemitones = semitones;
            break;
        case 2:  // "Just Speed": the shifter cancels the varispeed's pitch change
            b.speed = speed;
            inputs.pitchActive = true;
            inputs.pitchSemitones = -semitones;
            break;
        default:
            b.speed = speed;
            inputs.pitchActive = false;
            inputs.pitchSemitones = 0.0f;
            break;
    }

    b.freeze = p[Param::freeze];
    b.attack = p[Param::attack];
    b.decay = p[Param::decay];
    b.sustain = p[Param::sustain];
    b.release = p[Param::release];
    b.texture = p[Param::texture];
    // In the KV era the motion macro scales drift (50 leaves it, 100 doubles it, capped at 100);
    // the custom era uses drift as set.
    b.drift = eraOf (p) == Era::kv ? std::clamp (p[Param::macMotion] / 50.0f * p[Param::drift], 0.0f, 100.0f)
                                   : p[Param::drift];
    // The space macro scales the mix the same way in both eras.
    b.mix = std::clamp (p[Param::macSpace] / 50.0f * p[Param::mix], 0.0f, 100.0f);
    b.chase = p[Param::chase];
    return out;
}

SpeedMapping mapParameterBlock (const ParameterSnapshot& p, EngineDirectInputs& inputs) noexcept
{
    ChunkCurves fresh;
    return mapParameterBlock (p, inputs, fresh);
}

// At blend 25 the wet and dry gains are both 0.5; from 50 upward the wet stays 1 and the dry 0.
float wetGainForBlend (float macBlend) noexcept { return std::min (macBlend / 50.0f, 1.0f); }
float dryGainForBlend (float macBlend) noexcept { return std::max (1.0f - macBlend / 50.0f, 0.0f); }

float outputGainForMacro (float macOutput) noexcept
{
    return juce::Decibels::decibelsToGain ((macOutput - 50.0f) * 0.48f);
}

float trimGainForDecibels (float outTrim) noexcept { return juce::Decibels::decibelsToGain (outTrim); }
float processedAmountFor (bool bypassOn) noexcept { return bypassOn ? 0.0f : 1.0f; }

namespace
{
// Where "VLMN Custom" turns its focus: -1 at 0, 0 at 50, 1 at 100.
float customFocusWeight (float focus) noexcept { return std::clamp ((focus - 50.0f) / 50.0f, -1.0f, 1.0f); }
} // namespace

float focusLowPassHz (Era era, float focus) noexcept
{
    // KV runs from 20 kHz at focus 0 down to 3500 Hz at 100.
    if (era == Era::kv)
        return 20000.0f * std::pow (0.175f, focus * 0.01f);
    const float w = customFocusWeight (focus);
    // Custom closes only below focus 50, reaching 5000 Hz at 0, and stays wide open from 50 up.
    return w < 0.0f ? 20000.0f * std::pow (0.25f, -w) : 20000.0f;
}

EraSettings mapEraSettings (const ParameterSnapshot& p, ChunkCurves& curves) noexcept
{
    EraSettings s;
    s.era = eraOf (p);
    const float focus = p[Param::macFocus];
    s.lowPassHz = curves.focusLowPass (s.era, focus);

    // Custom hands damage and motion to their modules and raises the high-pass from 20 Hz to 90 Hz
    // above focus 50; KV turns both modules off, holds focus neutral, sweeps the high-pass from 20
    // Hz to 280 Hz and drives up to 2.2 at damage 100.
    if (s.era == Era::custom)
    {
        s.damageAmount = p[Param::macDamage] * 0.01f;
        s.motionAmount = p[Param::macMotion] * 0.01f;
        s.focus = focus;
        s.highPassHz = 20.0f + 70.0f * std::max (customFocusWeight (focus), 0.0f);
        s.drive = 1.0f;
    }
    else
    {
        s.damageAmount = 0.0f;
        s.motionAmount = 0.0f;
        s.focus = 50.0f;
        s.highPassHz = 20.0f + 2.6f * focus;
        s.drive = 1.0f + 0.012f * p[Param::macDamage];
    }
    return s;
}

EraSettings mapEraSettings (const ParameterSnapshot& p) noexcept
{
    ChunkCurves fresh;
    return mapEraSettings (p, fresh);
}


void updateEngineParameters (EngineState& s, const EngineParameterBlock& b) noexcept
{
    const double sr = s.sampleRate;
    const float srf = (float) sr;
    auto& curves = s.curves;

    s.captureThreshold = curves.captureThreshold (b.freeze);
    s.freezeAmount = b.freeze / 100.0f;
    // Layer gain reaches full at freeze 50 and stays there above it.
    s.layerGain = std::min (2.0f * s.freezeAmount, 1.0f);

    const float k = b.chase / 100.0f;
    s.chase = k;
    s.chaseRiseFactor = 3.0f - 2.6f * k;
    // Chase 0 to 1 moves the rise factor from 3 to 0.4 and the minimum gap from 1.2 s to 0.25 s,
    // 57600 to 12000 samples at 48 kHz.
    s.chaseMinGap = truncateToInt ((1.2 - 0.95 * (double) k) * sr);

    s.speedRate.setTargetValue (curves.speedRate (b.speed));

    // Seconds first, then a coefficient keyed by both seconds and rate, so a new rate recomputes
    // it.
    s.attackCoef = curves.attackCoefficient (curves.attackSeconds (b.attack), srf);
    s.decayCoef = curves.decayCoefficient (curves.decaySeconds (b.decay), srf);
    s.sustainLevel = b.sustain / 100.0f;
    s.releaseCoef = curves.releaseCoefficient (curves.releaseSeconds (b.release), srf);

    const float t = b.texture / 100.0f;
    s.texture = t;
    const auto texture = curves.texture (t);
    s.crushLevels = texture.crushLevels;
    s.crushStep = texture.crushStep;
    s.textureDrive = texture.drive;
    s.textureNorm = texture.norm;

    const float w = b.drift / 100.0f;
    s.drift = w;
    // Drift 0 to 1 moves the wobble rate from 0.04 to 0.32.
    s.wobbleRate = 0.04f + 0.28f * w;

    s.mix = b.mix / 100.0f;

    // No request gives 0.85 s; a request below 0.05 s is raised to it and one above the buffer is
    // capped at maxLoopSamples. At 48 kHz a request of 1000 becomes 2400.
    const int requested = s.requestedLoopSamples;
    if (requested <= 0)
        s.loopSamples = (int) (0.85 * sr);
    else
        s.loopSamples = requested < (int) (0.05 * sr) ? (int) (0.05 * sr) : std::min (s.maxLoopSamples, requested);

    s.crossfadeSamples = std::max (1024, s.requestedCrossfadeSamples);
    // The target is clamped again here because it is read back from the state.
    s.speedBlend.setTargetValue (std::clamp (s.speedBlendTarget, 0.0f, 1.0f));

    // One pitch target per chunk: the Stakeout engine transposes by the speed
    // control, the Freeze engine by its pitch behaviour. Setting a second,
    // different target would restart the shifter's glide every chunk, and the
    // pitch would never be reached.
    if (s.engine == 1)
        s.pitchShifter.setTargetRatio (curves.pitchRatio (s.speedSemitones));
    else if (s.pitchActive)
        s.pitchShifter.setTargetRatio (curves.pitchRatio (s.pitchSemitones));

    // Shaper weights and the "Pump" hold.
    updateStakeoutParameters (s, b);
}

} // namespace vlmn
