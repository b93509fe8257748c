#include "FreezeCore.h"

#include "StakeoutEngine.h"

namespace vlmn
{

namespace
{
void restartTriggerDetector (EngineState& s) noexcept
{
    s.signalRun = 0;
    s.silenceRun = saturatedCount;
    s.peakLevel = 0.0f;
    s.onsetEpoch += 1;
}
} // namespace

void applyTransportStop (EngineState& s) noexcept
{
    if (s.envelopeState != 0)
    {
        s.envelopeState = 3;
        s.fastReleasePending = true;
    }
    restartTriggerDetector (s);
    s.capturePending = false;
}

void applyArmEdge (EngineState& s, bool armOn) noexcept
{
    if (armOn && ! s.armed)
    {
        s.armRequest = true;
        if (s.envelopeState != 0)
            restartTriggerDetector (s);
    }
    s.armed = armOn;
}

void applyClearEdge (EngineState& s, bool clearOn) noexcept
{
    if (clearOn && ! s.clearParamHeld)
        s.clearRequest = true;
    s.clearParamHeld = clearOn;
}

void processFreezeCore (EngineState& s, float* left, float* right, int n) noexcept
{
    // Waits for the freeze engine: until it is in place the wet channels pass
    // through unchanged (the core's output carries the dry signal as well).
    s.blockSize = n;

    if (s.engine == 1) { processStakeout (s, left, right, n); return; }
}

} // namespace vlmn
