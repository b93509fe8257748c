#pragma once

// Take files as WAV: the bounded probe of a header, the reader opened on a
// probed take, and the repairs the recorder needs.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <memory>

namespace vlmn
{

// What the header of a WAV file says, read without trusting any length in it:
// no chunk may reach past the end of the file, and the sample data counted is
// what the file really holds.
struct WavFacts
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;      // 32-bit float samples; otherwise integers
    juce::int64 lengthInSamples = 0;
    juce::int64 dataStart = 0; // file offset of the first sample
    juce::int64 dataEnd = 0;   // file offset just after the samples
    juce::int64 fileSize = 0;
};

WavFacts probeWavFile (const juce::File& file);

// Header bounds a take file must keep before a reader, samples or a render
// are allocated for it: what our recorder can write, with room for files made
// elsewhere (the recorder's 600-second limit with margin).
inline constexpr double minTakeSampleRate = 8000.0;
inline constexpr double maxTakeSampleRate = 384000.0;
inline constexpr double maxTakeFileSeconds = 660.0;

// True when the probed header is readable, keeps those bounds and has a
// sample form the take reader decodes: 8, 16, 24 or 32-bit integers or
// 32-bit floats. An empty take passes.
bool isDecodableTake (const WavFacts& facts) noexcept;

// A reader of the samples of a take whose probed `facts` pass
// isDecodableTake; null otherwise. It reads the frames of the probed data
// region and nothing else of the file (the framework's WAV reader would parse
// the chunk list again and believe what the probe refused); it delivers
// floats and counts exactly facts.lengthInSamples samples.
std::unique_ptr<juce::AudioFormatReader> openTakeReader (const juce::File& file, const WavFacts& facts);

// Cuts whatever follows the samples of a take we wrote (the part of a block
// the disk half accepted before it filled up).
void trimAfterSamples (const juce::File& take);

// Rewrites the header of a take left by an interrupted recording, whose
// header still claims fewer samples than follow it, from the data on disk:
// the samples run to the end of the file, cut to whole frames. Returns the
// facts of the repaired file; not readable when it is no plain WAV file or
// too long for a plain header.
WavFacts repairInterruptedTake (const juce::File& file);

// Size in bytes of a take file that holds no samples (its header alone).
juce::int64 emptyTakeFileSize();

} // namespace vlmn
