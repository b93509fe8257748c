#pragma once

// Per-chunk mappings from parameter values and the host's position to what
// the engine and the output stage work with. Pure functions (the remembered
// curves aside, which only spare recomputing a result): no allocation, safe
// on the audio thread.

#include "DustModule.h"
#include "EngineState.h"
#include "MusicalTime.h"

#include "../processor/Parameters.h"

#include <array>

namespace vlmn
{

// Truncates toward zero like a plain cast, but first clamps in double
// precision, so a huge or non-finite value can never reach an out-of-range
// float-to-int conversion. NaN gives 0.
int truncateToInt (double x) noexcept;

// A sample count from the host's tempo and time signature: clamped to
// 0 .. 2^30 before the conversion (NaN gives 0).
int boundedSampleCount (double samples) noexcept;

// One chunk's parameter values in their own units, already made safe (finite
// and inside their ranges) by the processor's single parameter read.
struct ParameterSnapshot
{
    std::array<float, numCachedParameters> values {};

    float operator[] (Param p) const noexcept { return values[(size_t) indexOf (p)]; }
    // A choice read as its item index, clamped to 0..lastItem.
    int index (Param p, int lastItem) const noexcept;
    // A two-state parameter counts as on above 0.5.
    bool on (Param p) const noexcept { return (*this)[p] > 0.5f; }
};

// The host's tempo, time signature, musical position and transport for one
// chunk, with the defaults of a host that reports nothing: 120 BPM (not
// known), 4/4, no position, playing.
struct HostPosition
{
    double bpm = 120.0;
    bool tempoKnown = false;
    bool hasPpq = false;
    double ppq = 0.0;
    bool hasBarStart = false;
    double barStartPpq = 0.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;

    // Bar length in quarter notes.
    double beatsPerBar() const noexcept { return (double) numerator * 4.0 / (double) denominator; }
};

// The ten values the engine's parameter update works from.
struct EngineParameterBlock
{
    float freeze = 50.0f;
    float speed = 50.0f;
    float attack = 15.0f;
    float decay = 40.0f;
    float sustain = 70.0f;
    float release = 45.0f;
    float texture = 0.0f;
    float drift = 0.0f;
    float mix = 45.0f;
    float chase = 0.0f;
};

enum class Era { custom, kv };  // "VLMN Custom", "KV (HQ)"

Era eraOf (const ParameterSnapshot& p) noexcept;

// The engine's direct inputs for one chunk. chunkOffset is the chunk's start
// inside the host block; it shifts the musical positions.
EngineDirectInputs mapDirectInputs (const ParameterSnapshot& p, const HostPosition& host,
                                    double sampleRate, int chunkOffset) noexcept;

struct SpeedMapping
{
    EngineParameterBlock block;
    float displaySpeed = 50.0f;
};

// Output stage.
float wetGainForBlend (float macBlend) noexcept;
float dryGainForBlend (float macBlend) noexcept;
float outputGainForMacro (float macOutput) noexcept;    // -24..+24 dB around 50
float trimGainForDecibels (float outTrim) noexcept;
float processedAmountFor (bool bypassOn) noexcept;      // 0 bypassed, 1 processed

struct EraSettings
{
    Era era = Era::custom;
    float damageAmount = 0.0f;  // 0..1
    float motionAmount = 0.0f;  // 0..1
    float focus = 50.0f;        // 0..100
    float highPassHz = 20.0f;   // focus filters
    float lowPassHz = 20000.0f;
    float drive = 1.0f;         // era drive
};

// The focus filters' low-pass cutoff of an era at a focus setting.
float focusLowPassHz (Era era, float focus) noexcept;

// The chunk mappings' curves that cost a pow, each with its last arguments
// and result: a control that did not move costs a comparison. The render
// keeps one across chunks; each curve is keyed by all its inputs.
struct ChunkCurves
{
    Remembered<outputGainForMacro> outputGain;
    Remembered<trimGainForDecibels> trimGain;
    Remembered<focusLowPassHz> focusLowPass;
    Remembered<quantiseMusicalSpeed> musicalSpeed;
};

// The parameter block with its speed chain (musical quantising, pitch
// behaviour); fills `speedSemitones`, `pitchActive` and `pitchSemitones` of
// the direct inputs.
SpeedMapping mapParameterBlock (const ParameterSnapshot& p, EngineDirectInputs& inputs, ChunkCurves& curves) noexcept;

EraSettings mapEraSettings (const ParameterSnapshot& p, ChunkCurves& curves) noexcept;

// The same with every curve computed afresh.
SpeedMapping mapParameterBlock (const ParameterSnapshot& p, EngineDirectInputs& inputs) noexcept;
EraSettings mapEraSettings (const ParameterSnapshot& p) noexcept;

// The era drive counts only above this.
inline constexpr float driveActiveThreshold = 1.001f;


// Maps the parameter block and the direct inputs already stored in the state
// onto the engine's coefficients. Once per chunk, audio thread.
void updateEngineParameters (EngineState& state, const EngineParameterBlock& block) noexcept;

} // namespace vlmn
