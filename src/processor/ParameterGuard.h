#pragma once

// The one safe way the audio thread reads a parameter's raw value. A host or
// a damaged state can leave a value that is NaN, infinite or outside the
// parameter's range; such a value must never reach a float-to-int conversion
// or a gain. Non-finite values become the parameter's default, the rest are
// clamped to the range, in floating point, before anything else sees them.

#include "Parameters.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

struct ParameterLimits
{
    float lowest = 0.0f;
    float highest = 1.0f;
    float defaultValue = 0.0f;
};

// Range and default of a parameter in its own units (a choice: 0 .. items - 1).
// Message thread: builds the choice list to count it.
ParameterLimits limitsOf (Param p);

inline float sanitiseParameter (float raw, const ParameterLimits& limits) noexcept
{
    if (! std::isfinite (raw))
        return limits.defaultValue;
    return std::clamp (raw, limits.lowest, limits.highest);
}

} // namespace vlmn
