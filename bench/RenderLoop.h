#pragma once

// The host-block loop the whole-render benchmarks share: one second of a
// stereo 48 kHz source, copied block by block into a work buffer and handed
// to the render under test.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace vlmn::bench
{

inline constexpr double rate = 48000.0;
inline constexpr int secondOfAudio = 48000;

// Feeds the first second of `source` (two channels) through `process` in
// blocks of `blockSize`; `work` holds at least one block.
template <typename Process>
void renderOneSecond (const juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& work, int blockSize,
                      Process&& process)
{
    for (int start = 0; start < secondOfAudio; start += blockSize)
    {
        const int n = std::min (blockSize, secondOfAudio - start);
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, n);
        block.copyFrom (0, 0, source, 0, start, n);
        block.copyFrom (1, 0, source, 1, start, n);
        process (block);
    }
}

} // namespace vlmn::bench
