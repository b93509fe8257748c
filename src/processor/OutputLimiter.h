#pragma once

#include <cmath>

namespace vlmn
{

// Everything that leaves the plug-in passes one soft limiter whose ceiling
// sits just below full scale: tanh(x / 0.977) * 0.977.
inline constexpr float outputCeiling = 0.977f;

inline float limitToCeiling (float x) noexcept
{
    return std::tanh (x / outputCeiling) * outputCeiling;
}

} // namespace vlmn
