#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace vlmn
{

// One take of the vault, as the take list and the vault browser hold it.
// A plain value: copied freely, edited in place by the editor.
struct TakeRecord
{
    juce::File file;
    juce::String name;            // file name without its extension
    double lengthSeconds = 0.0;
    double sampleRate = 0.0;
    int fullOutput = 0;           // 1: the take holds the full output; 0: the wet signal
    juce::int64 modifiedMs = 0;   // last write, milliseconds since 1970
    float start = 0.0f;           // edits, as fractions of the take
    float end = 1.0f;
    float fadeIn = 0.0f;          // fractions of the trimmed region
    float fadeOut = 0.0f;
};

// An edit fraction as previews and renders use it: inside 0..1, and
// `fallback` when it is not a number at all (an editor may leave either).
inline float editFraction (float value, float fallback) noexcept
{
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : fallback;
}

} // namespace vlmn
