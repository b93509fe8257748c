#include "EraModules.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

float onePoleCoefficient (float cutoff, double sampleRate) noexcept
{
    const double f = std::min (std::max ((double) cutoff, 10.0), 0.45 * sampleRate);
    return (float) (1.0 - std::exp (-2.0 * 3.14159265358979323846 * f / sampleRate));
}

float asymmetricDrive (float x, float, float) noexcept { return x; }

void ToneFilterPair::prepare (double, int) {}
void ToneFilterPair::setLowPassCutoff (float) {}
void ToneFilterPair::setHighPassCutoff (float) {}
float ToneFilterPair::process (float x) noexcept { return x; }

void DamageModule::prepare (double, int) {}
void DamageModule::setAmount (float) noexcept {}
void DamageModule::process (float*, float*, int) noexcept {}

void MotionModule::prepare (double, int) {}
void MotionModule::setAmount (float) noexcept {}
void MotionModule::process (float*, float*, int) noexcept {}

void FocusModule::prepare (double, int) {}
void FocusModule::setFocus (float) noexcept {}
void FocusModule::process (float*, float*, int) noexcept {}

} // namespace vlmn
