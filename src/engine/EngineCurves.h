#pragma once

// The curves of the engine's parameter update that cost a pow, an exp or a
// tanh: each maps a control (and the rate) to a threshold, a time, a
// coefficient or the texture's settings. Pure functions; the engine keeps
// the last result of each (EngineCurves), so a chunk whose controls did not
// move pays a comparison for each instead.

#include "DspHelpers.h"

namespace vlmn
{

// Capture threshold on the mid level: 0.12 at freeze 0 down to 0.004 at 100.
float captureThresholdFor (float freeze) noexcept;

// Loop playback rate, 0.25 at speed 0 to 4 at 100.
float speedRateFor (float speed) noexcept;

// Envelope times in seconds: attack 2 ms to 3 s, decay 10 ms to 3 s,
// release 10 ms to 5 s.
float attackSecondsFor (float attack) noexcept;
float decaySecondsFor (float decay) noexcept;
float releaseSecondsFor (float release) noexcept;

// The one-pole coefficient of an envelope time (at least 0.1 ms).
float envelopeCoefficientFor (float seconds, float sampleRate) noexcept;

struct TextureSettings
{
    float crushLevels = 2048.0f;
    float crushStep = 1.0f / 2048.0f;
    float drive = 1.0f;
    float norm = 1.0f;  // 1 / tanh (drive): full scale stays full scale
};

// The crusher and drive of a texture amount (0..1).
TextureSettings textureSettingsFor (float texture) noexcept;

struct EngineCurves
{
    Remembered<captureThresholdFor> captureThreshold;
    Remembered<speedRateFor> speedRate;
    Remembered<attackSecondsFor> attackSeconds;
    Remembered<decaySecondsFor> decaySeconds;
    Remembered<releaseSecondsFor> releaseSeconds;
    Remembered<envelopeCoefficientFor> attackCoefficient, decayCoefficient, releaseCoefficient;
    Remembered<textureSettingsFor> texture;
    Remembered<pitchRatioForSemitones> pitchRatio;
};

} // namespace vlmn
