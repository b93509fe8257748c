// The "SHUFFLE" button's randomiser: new values for the parameters that shape
// the held texture. "Safe Random" narrows most draws and makes a change of
// freeze mode less likely.

#include "SharedRandom.h"
#include "VellumineProcessor.h"

namespace vlmn
{

namespace
{
struct Draw
{
    Param param;
    float lo, hi;          // Safe Random off
    float safeLo, safeHi;  // Safe Random on
};

// In draw order. Freeze mode is drawn between sample time and speed.
constexpr Draw uniformDraws[] = {
    { Param::texture,       0.0f,  100.0f,   0.0f,   55.0f },
    { Param::drift,         0.0f,  100.0f,   0.0f,   45.0f },
    { Param::macDamage,     0.0f,  100.0f,   0.0f,   45.0f },
    { Param::macMotion,     0.0f,  100.0f,   0.0f,   55.0f },
    { Param::macSpace,      0.0f,  100.0f,  38.0f,   62.0f },
    { Param::macDust,       0.0f,   80.0f,   0.0f,   35.0f },
    { Param::macFocus,     15.0f,   90.0f,  32.0f,   68.0f },
    { Param::speedBlend,    0.0f,  100.0f,  60.0f,  100.0f },
    { Param::advSampleTime, 50.0f, 8000.0f, 150.0f, 3000.0f },
};
constexpr Draw speedDraw { Param::speed, 0.0f, 100.0f, 25.0f, 75.0f };

constexpr int numFreezeModes = 5;
constexpr float safeModeChangeChance = 0.35f;
} // namespace

void VellumineProcessor::randomiseParameters()
{
    auto& random = threadRandom();

    const auto* safeRandom = parameters.getRawParameterValue (parameterId (Param::advSafeRandom));
    const bool safe = safeRandom != nullptr && safeRandom->load() > 0.5f;

    // The draw comes first, so the sequence of draws never depends on which
    // parameters exist.
    const auto write = [this] (Param p, float value) {
        if (auto* parameter = parameters.getParameter (parameterId (p)))
            setAsGesture (*parameter, parameter->getNormalisableRange().convertTo0to1 (value));
    };

    const auto drawUniform = [&random, safe] (const Draw& d) {
        const auto lo = safe ? d.safeLo : d.lo;
        const auto hi = safe ? d.safeHi : d.hi;
        return lo + (hi - lo) * random.nextFloat();
    };

    for (const auto& d : uniformDraws)
    {
        const auto value = drawUniform (d);
        write (d.param, value);
    }

    if (! safe || random.nextFloat() < safeModeChangeChance)
    {
        const auto mode = random.nextInt (numFreezeModes);
        write (Param::advMode, (float) mode);
    }

    const auto speed = drawUniform (speedDraw);
    write (speedDraw.param, speed);
}

} // namespace vlmn
