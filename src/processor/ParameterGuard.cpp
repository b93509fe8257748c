/*
 * Derives the clamp bounds and default that sanitiseParameter needs for one parameter from its
 * table row, in the parameter's own units.
 */
#include "ParameterGuard.h"

namespace vlmn
{

ParameterLimits limitsOf (Param p)
{
    const auto& spec = specOf (p);
    ParameterLimits limits;
    limits.defaultValue = spec.defaultValue;

    switch (spec.kind)
    {
        case ParamKind::floating:
        {
            const auto range = rangeOf (spec.range);
            limits.lowest = range.start;
            limits.highest = range.end;
            break;
        }
        case ParamKind::choice:
            limits.lowest = 0.0f;
            // A choice spans item indices, so advMode's five items give 0 .. 4; the max with 0
            // keeps an empty list at 0 .. 0, not -1.
            limits.highest = (float) std::max (0, choiceItems (p).size() - 1);
            break;
        case ParamKind::twoState:
            limits.lowest = 0.0f;
            limits.highest = 1.0f;
            break;
    }
    return limits;
}

} // namespace vlmn
