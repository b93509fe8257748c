#pragma once

#include "../engine/Approximations.h"

namespace vlmn
{

// Everything that leaves the plug-in passes one soft limiter whose ceiling
// sits just below full scale: tanh(x / 0.977) * 0.977. Nothing quantises the
// output after it, so the fast tanh serves.
inline constexpr float outputCeiling = 0.977f;

inline float limitToCeiling (float x) noexcept
{
    return tanhApprox (x / outputCeiling) * outputCeiling;
}

} // namespace vlmn
