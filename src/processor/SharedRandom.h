#pragma once

#include <juce_core/juce_core.h>

namespace vlmn
{

// The framework's random generator, one per thread, seeded randomly on first
// use. The randomiser and the flight recorder's log names share it.
inline juce::Random& threadRandom()
{
    thread_local juce::Random random;
    return random;
}

} // namespace vlmn
