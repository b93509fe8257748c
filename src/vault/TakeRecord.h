#pragma once

#include <juce_core/juce_core.h>

namespace vlmn
{

// One take of the vault, as the take list and the vault browser hold it.
struct TakeRecord
{
    juce::File file;
    juce::String name;
    double lengthSeconds = 0.0;
    double sampleRate = 0.0;
    bool fullOutput = false;
    juce::Time modified;
    float start = 0.0f;    // edits, as fractions of the take
    float end = 1.0f;
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

} // namespace vlmn
