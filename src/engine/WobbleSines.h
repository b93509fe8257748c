#pragma once

// The sines of a wobble phase that advances by a fixed step, worked out a
// pass ahead: the coming values are known before a sample loop needs them,
// and computed together they no longer hold up each sample. A value is handed
// out only for the very phase it was computed from, so it is always
// std::sin (2 pi phase); a phase that does not match (a capture restarted it)
// starts a new pass from where it stands. Lives on the audio thread's stack.

#include "DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

struct WobbleSines
{
    float phases[subBlock], sines[subBlock];
    int next = 0, count = 0;

    // sin (2 pi phase) for a phase that then advances by `step` (wrapping at
    // 1) for `ahead` more samples at most, this one included.
    float at (float phase, float step, int ahead) noexcept
    {
        if (next >= count || phases[next] != phase)
        {
            if (! (phase == phase))
                return std::sin (twoPi * phase);
            count = std::clamp (ahead, 1, subBlock);
            next = 0;
            for (int k = 0; k < count; ++k)
            {
                phases[k] = phase;
                sines[k] = std::sin (twoPi * phase);
                advancePhase (phase, step);
            }
        }
        return sines[next++];
    }
};

} // namespace vlmn
