/*
 * Maps 0..100 controls to engine values: each clamps its input and scales a base by a power curve,
 * so 0 gives the base and 100 the base times the ratio.
 */
#include "EngineCurves.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
float clamp100 (float x) noexcept { return std::clamp (x, 0.0f, 100.0f); }
} // namespace

float captureThresholdFor (float freeze) noexcept
{
    return 0.12f * std::pow (1.0f / 30.0f, clamp100 (freeze) / 100.0f);
}

float speedRateFor (float speed) noexcept
{
    // Speed 50 gives 0.25 × 16^0.5 = 1.0.
    return 0.25f * std::pow (16.0f, clamp100 (speed) / 100.0f);
}

// 1499.9999 is the float just below 1500.
float attackSecondsFor (float attack) noexcept { return 0.002f * std::pow (1499.9999f, clamp100 (attack) / 100.0f); }
float decaySecondsFor (float decay) noexcept { return 0.01f * std::pow (300.0f, clamp100 (decay) / 100.0f); }
float releaseSecondsFor (float release) noexcept { return 0.01f * std::pow (500.0f, clamp100 (release) / 100.0f); }

float envelopeCoefficientFor (float seconds, float sampleRate) noexcept
{
    // The 1e-4 floor keeps zero or negative times out.
    return smoothingCoefficient (std::max (seconds, 1.0e-4f), sampleRate);
}

TextureSettings textureSettingsFor (float texture) noexcept
{
    TextureSettings t;
    // Texture is not clamped here: 0 asks for 16 bits, 1 for 7.
    t.crushLevels = crushLevelsForBits (16.0f - 9.0f * texture);
    t.crushStep = 1.0f / t.crushLevels;
    t.drive = 1.0f + 0.9f * texture;
    // At drive 1.9, tanh is about 0.956, so norm is about 1.046.
    t.norm = 1.0f / std::tanh (t.drive);
    return t;
}

} // namespace vlmn
