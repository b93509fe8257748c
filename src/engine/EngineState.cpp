/*
 * Sizes and resets the engine record for a sample rate. Each sub-record's prepare fills its
 * buffers with silence, reusing storage where it can, and sets its smoothing coefficients from
 * time constants at the new rate. EngineState::prepare runs them in a fixed order: the freeze core
 * sets maxLoopSamples, which capture staging then sizes its main buffer by.
 */
#include "EngineState.h"

#include "DspHelpers.h"

#include <cmath>

namespace vlmn
{

void zeroFill (StereoVector& channels, int length)
{
    // assign replaces every sample, so stale audio never survives a preparation.
    for (auto& channel : channels)
        channel.assign ((size_t) length, 0.0f);
}

void FreezeLayer::prepare (int maxLoopSamples)
{
    zeroFill (samples, maxLoopSamples);
    varispeedPosition = 0.0;
    naturalPosition = 0.0;
    wobblePhase = 0.0f;
    // An invalid layer is not played until a capture fills it.
    valid = false;
}

void FreezeCoreState::prepare (double sr)
{
    const auto srf = (float) sr;
    // Turns a time constant in seconds into a per-sample coefficient at this rate.
    const auto c = [srf] (float seconds) { return smoothingCoefficient (seconds, srf); };

    // The ring is 0.6 s longer than the longest loop; at 48 kHz that is 412800 against 384000 plus
    // a 24064-sample pre-roll.
    ringLength = (int) (8.6 * sr);
    maxLoopSamples = (int) (8.0 * sr);
    zeroFill (inputRing, ringLength);
    for (auto& layer : layers)
        layer.prepare (maxLoopSamples);

    ringWritePos = 0;
    activeLayer = 0;
    // Capture and silence counters start saturated, as if both happened long ago.
    samplesSinceCapture = saturatedCount;
    singlePrecisionLimit = (int) (0.85 * sr);
    signalRun = 0;
    silenceRun = saturatedCount;
    onsetEpoch = 0;
    captureEpoch = -1;
    armRequest = false;
    layerCrossfade = 1.0f;
    // The layer crossfade takes 80 ms (3840 samples at 48 kHz) and the clear fade 40 ms.
    layerCrossfadeStep = 1.0f / (0.08f * srf);
    envelopeState = 0;
    envelopeLevel = 0.0f;
    armed = false;
    clearParamHeld = false;
    clearRequest = false;
    clearedWhileArmed = false;
    clearFading = false;
    clearFade = 1.0f;
    clearFadeStep = 1.0f / (0.04f * srf);
    fastLevel = 0.0f;
    peakLevel = 0.0f;
    fastCoef = c (0.004f);
    slowReleaseCoef = c (0.8f);
    referenceLevel = 1.0f;
    referenceCoef = c (2.5f);
    dryDuck = 0.0f;
    chaseFell = true;
    fastReleaseCoef = c (0.15f);
    fastReleasePending = false;

    speedRate.reset (sr, 0.08);
    resetRamp (speedBlend, sr, 0.05, 1.0f);

    toneCoefL = onePoleCoefficient (16000.0f, sr);
    toneStateL = 0.0f;
    toneCoefR = onePoleCoefficient (16000.0f, sr);
    toneStateR = 0.0f;
    toneCutoff = 16000.0f;

    jitterWalk = 0.0f;
    jitterTarget = 0.0f;
    jitterCounter = 0.0f;
    // Fixed seeds make the drift's random walk repeat after each preparation.
    jitterSeed = 7405;
    breatheWalk = 0.0f;
    breatheTarget = 0.0f;
    // drift is set per chunk and kept across preparations, so the smoothed value starts there
    // rather than gliding up from zero.
    driftSmoothed = drift;
    driftCoef = c (0.04f);
    breatheCounter = 0;
    breatheInterval = 1;
    breatheSeed = 18386;

    // -1 marks no shape scan and no quantise countdown under way.
    shapeScanIndex = -1;
    liveQuantiseCountdown = -1;
    capturePending = false;
    pitchMix = 0.0f;
    pitchMixCoef = c (0.08f);
    direction = 1.0f;
    swellGain = 1.0f;
    swellRiseCoef = c (0.35f);
    swellWeight = 0.0f;
    swellPhase = 0.0f;
    stutterWeight = 0.0f;
    stutterGate = 1.0f;
    stutterPhase = 0.0f;
    stutterGateCoef = c (0.004f);
    ghostWeight = 0.0f;
    directionCoef = c (0.05f);
    modeCoef = c (0.09f);
    ghostCoefL = onePoleCoefficient (2400.0f, sr);
    ghostStateL = 0.0f;
    ghostCoefR = onePoleCoefficient (2400.0f, sr);
    ghostStateR = 0.0f;
}

void CaptureStaging::prepare (double sr, int maxLoopSamples)
{
    // At 48 kHz the pre-roll is 24064 samples.
    prerollSamples = 64 + (int) (0.5 * sr);
    zeroFill (stagingMain, maxLoopSamples);
    zeroFill (stagingPreroll, prerollSamples);
    stagedSamples = 0;
    samplesSinceRecut = saturatedCount;
    stagingRemaining = 0;
    stagingLength = 0;
}

void StakeoutState::prepare (double sr)
{
    const auto srf = (float) sr;
    const auto c = [srf] (float seconds) { return smoothingCoefficient (seconds, srf); };

    stakeoutLevel = 1.0f;
    stakeoutWobblePhase = 0.0f;
    stakeoutPitchMix = 0.0f;
    shaperEnv.fill (0.0f);
    // The four shaper envelopes run from 0.5 ms to 0.8 s.
    shaperEnvCoefs = { c (0.0005f), c (0.01f), c (0.25f), c (0.8f) };
    shaperPeak = 0.0f;
    shaperPeakAttackCoef = c (0.0002f);
    shaperPeakReleaseCoef = c (0.005f);
    shaperGain = 1.0f;
    shaperGainCoef = c (0.001f);
    shaperArmed = 0.0f;
    shaperArmedCoef = c (0.02f);
    beatCounter = 0;
    beatState = 0;
    beatHoldCount = 0;
    beatShapeInUse = -1;
}

void EngineState::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    FreezeCoreState::prepare (newSampleRate);
    CaptureStaging::prepare (newSampleRate, maxLoopSamples);
    StakeoutState::prepare (newSampleRate);
    // driftStyle is a direct input kept across preparations, so the breathe mix starts where the
    // last chunk left it: style 1 fully on.
    breatheMix = driftStyle == 1 ? 1.0f : 0.0f;
    pitchShifter.prepare (newSampleRate);
}

} // namespace vlmn
