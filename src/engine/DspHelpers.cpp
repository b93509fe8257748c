#include "DspHelpers.h"

#include <array>

namespace vlmn
{

namespace
{
std::array<float, detail::muLawFinestLevels + 1> makeDecodedSteps() noexcept
{
    std::array<float, detail::muLawFinestLevels + 1> steps {};
    const float finestStep = 1.0f / (float) detail::muLawFinestLevels;
    for (int k = 0; k <= detail::muLawFinestLevels; ++k)
    {
        // As the exact crusher decodes the magnitude of step k (k x step is exact).
        const float q = (float) k * finestStep;
        steps[(size_t) k] = (std::exp (q * 5.5451775f) - 1.0f) / 255.0f;
    }
    return steps;
}

// Made when the program loads, never on the audio thread.
const auto decodedSteps = makeDecodedSteps();
} // namespace

const float* detail::muLawDecodedSteps() noexcept
{
    return decodedSteps.data();
}

} // namespace vlmn
