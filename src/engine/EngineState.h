#pragma once

// The freeze engine's state record: everything the audio path keeps between
// chunks. One instance lives inside the processor; once prepared it is touched
// only by the audio thread, except for the published display values, which the
// editor reads.
//
// The record is assembled from one sub-record per module (display, freeze
// core, capture staging, Stakeout engine, the render's direct inputs) so that
// each prepares itself; the sub-records are bases, so every member keeps its
// own plain name (`state.envelopeState`, `state.shaperEnv`, ...).

#include "DspHelpers.h"
#include "EngineCurves.h"
#include "PitchShifter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace vlmn
{

// Counters that saturate stop here (2^30), far from overflow.
inline constexpr int saturatedCount = 1 << 30;

// Bins of the held-layer shape and of the input history.
inline constexpr int displayBins = 96;

using StereoVector = std::array<std::vector<float>, 2>;

// Refills both channels with `length` zeros, reusing the storage when it is
// large enough.
void zeroFill (StereoVector& channels, int length);

// One held loop.
struct FreezeLayer
{
    StereoVector samples;
    int length = 1;
    double varispeedPosition = 0.0;
    double naturalPosition = 0.0;
    float wobblePhase = 0.0f;
    bool valid = false;

    // Silence of maxLoopSamples per channel; the length is kept.
    void prepare (int maxLoopSamples);
};

// Values the engine publishes for the editor. Each has one writer (the audio
// thread) and is stored atomically, the shape and history bins included, so a
// reader never races a half-written value; `shapeGeneration` tells the reader
// when a complete new shape is in place (published with release: load it with
// acquire before the bins). Preparation keeps all of them.
struct EngineDisplay
{
    std::atomic<float> heldLevel { 0.0f };
    std::atomic<bool> capturePendingFlag { false };
    std::atomic<bool> needsRearm { false };
    std::array<std::atomic<float>, displayBins> heldShape {};
    std::array<std::atomic<float>, displayBins> inputHistory {};
    std::atomic<std::int32_t> shapeGeneration { 0 };
    std::atomic<std::int32_t> inputHistoryWriteIndex { 0 };
    std::atomic<float> layerPosition { 0.0f };
    std::atomic<float> directionDisplay { 1.0f };
    std::atomic<bool> layerAvailable { false };
};

// The freeze core and loop player: input analysis, capture control, layers,
// envelope, playback, freeze modes and output.
struct FreezeCoreState
{
    StereoVector inputRing;
    std::array<FreezeLayer, 2> layers;
    int ringLength = 1;
    int maxLoopSamples = 1;
    int ringWritePos = 0;
    int activeLayer = 0;
    int samplesSinceCapture = saturatedCount;
    int singlePrecisionLimit = 1;
    int blockSize = 64;
    int signalRun = 0;
    int silenceRun = saturatedCount;
    int onsetEpoch = 0;
    int captureEpoch = -1;
    bool armRequest = false;
    float layerCrossfade = 1.0f;
    float layerCrossfadeStep = 0.001f;
    int envelopeState = 0;  // 0 idle, 1 attack, 2 decay/sustain, 3 release
    float envelopeLevel = 0.0f;
    float attackCoef = 0.01f;
    float decayCoef = 0.001f;
    float sustainLevel = 0.7f;
    float releaseCoef = 0.001f;
    bool armed = false;
    bool clearParamHeld = false;
    bool clearRequest = false;
    bool clearedWhileArmed = false;
    bool clearFading = false;
    float clearFade = 1.0f;
    float clearFadeStep = 0.001f;
    float fastLevel = 0.0f;
    float peakLevel = 0.0f;
    float fastCoef = 0.01f;
    float slowReleaseCoef = 0.0001f;
    float captureThreshold = 0.02f;
    float referenceLevel = 1.0f;
    float referenceCoef = 0.0f;
    float freezeAmount = 0.5f;
    float layerGain = 1.0f;
    float dryDuck = 0.0f;
    float chase = 0.0f;
    float chaseRiseFactor = 3.0f;
    int chaseMinGap = saturatedCount;
    bool chaseFell = true;
    float fastReleaseCoef = 0.0f;
    bool fastReleasePending = false;
    juce::SmoothedValue<float> speedRate;
    juce::SmoothedValue<float> speedBlend;
    float toneCoefL = 0.5f;
    float toneStateL = 0.0f;
    float toneCoefR = 0.5f;
    float toneStateR = 0.0f;
    float toneCutoff = 16000.0f;
    float crushLevels = 2048.0f;
    float crushStep = 1.0f / 2048.0f;
    float texture = 0.2f;
    float textureDrive = 1.2f;
    float textureNorm = 1.0f;
    float drift = 0.0f;
    float wobbleRate = 0.1f;
    float jitterWalk = 0.0f;
    float jitterTarget = 0.0f;
    float jitterCounter = 0.0f;
    std::uint32_t jitterSeed = 7405;  // 32-bit LCG state: unsigned, so its wrap is defined
    float breatheWalk = 0.0f;
    float breatheTarget = 0.0f;
    float breatheMix = 0.0f;
    float livePlayPosition = 0.0f;
    float driftSmoothed = 0.0f;
    float driftCoef = 0.001f;
    int breatheCounter = 0;
    int breatheInterval = 1;
    std::uint32_t breatheSeed = 18386;
    float mix = 0.45f;
    int loopSamples = 1;
    int crossfadeSamples = 1024;
    int seamSamples = 1024;
    int shapeScanIndex = -1;
    int liveQuantiseCountdown = -1;
    bool capturePending = false;
    float pitchMix = 0.0f;
    float pitchMixCoef = 0.01f;
    float direction = 1.0f;
    float historyPeak = 0.0f;
    int historyCount = 0;
    float swellGain = 1.0f;
    float swellRiseCoef = 0.001f;
    float swellWeight = 0.0f;
    float swellPhase = 0.0f;
    float stutterWeight = 0.0f;
    float stutterGate = 1.0f;
    float stutterPhase = 0.0f;
    float stutterGateCoef = 0.01f;
    float ghostWeight = 0.0f;
    float directionCoef = 0.01f;
    float modeCoef = 0.01f;
    float ghostCoefL = 0.5f;
    float ghostStateL = 0.0f;
    float ghostCoefR = 0.5f;
    float ghostStateR = 0.0f;

    // Sizes, coefficients and silence for a new rate. Values set per chunk by
    // the parameter mapping and those kept across preparations are untouched.
    void prepare (double sampleRate);
};

// Audio kept from a capture so that a held layer can be re-cut later at a
// new length: the main stretch and the pre-roll that precedes it.
struct CaptureStaging
{
    StereoVector stagingMain;
    StereoVector stagingPreroll;
    int stagedSamples = 0;
    int prerollSamples = 1;
    int samplesSinceRecut = saturatedCount;
    int stagingRemaining = 0;
    int stagingReadPos = 0;
    int stagingWritePos = 0;
    int stagingLength = 0;

    void prepare (double sampleRate, int maxLoopSamples);
};

// The Stakeout engine: transient shaper and beat gate.
struct StakeoutState
{
    float stakeoutLevel = 1.0f;
    float stakeoutWobblePhase = 0.0f;
    float stakeoutPitchMix = 0.0f;
    std::array<float, 4> shaperEnv {};
    std::array<float, 4> shaperEnvCoefs { 0.01f, 0.001f, 0.0001f, 0.00003f };
    float shaperPeak = 0.0f;
    float shaperPeakAttackCoef = 0.05f;
    float shaperPeakReleaseCoef = 0.004f;
    float shaperGain = 1.0f;
    float shaperGainCoef = 0.02f;
    float shaperArmed = 0.0f;
    float shaperArmedCoef = 0.001f;
    std::array<float, 4> shaperWeights { 0.15f, 0.4f, 0.7f, 0.45f };
    std::int64_t beatCounter = 0;
    int beatState = 0;
    int beatHoldSamples = 0;
    int beatHoldCount = 0;
    int beatShapeInUse = -1;  // the beat shape the level belongs to; -1 none yet

    void prepare (double sampleRate);
};

// What the chunk render derives from the host and the parameters and hands to
// the engine every chunk, before the engine's own parameter update. Kept
// across preparations: the next chunk rewrites all of it.
struct EngineDirectInputs
{
    int requestedLoopSamples = -1;
    int requestedCrossfadeSamples = 0;
    int freezeMode = 0;
    float tempoRate = 4.0f;
    int quantiseCountdown = -1;
    bool pitchActive = false;
    float pitchSemitones = 0.0f;
    int driftStyle = 0;
    int engine = 0;
    int stakeoutTrigger = 0;
    int beatLengthSamples = 0;
    int beatPosition = -1;
    int beatShape = 0;
    float speedSemitones = 0.0f;
    float speedBlendTarget = 1.0f;
};

struct EngineState : EngineDisplay,
                     FreezeCoreState,
                     CaptureStaging,
                     StakeoutState,
                     EngineDirectInputs
{
    EngineState() = default;
    EngineState (const EngineState&) = delete;
    EngineState& operator= (const EngineState&) = delete;

    double sampleRate = 44100.0;
    PitchShifter pitchShifter;
    // The parameter update's costly curves with their last results; each
    // is keyed by all its inputs, the rate included, so it never goes stale.
    EngineCurves curves;

    // Returns the whole engine to its freshly prepared state at sampleRate
    // (> 0): held layers, history, envelopes and staged audio are cleared.
    // Allocates; never called on the audio thread.
    void prepare (double newSampleRate);
};

} // namespace vlmn
