// A take file of the vault: its header probed, then its samples read as a
// preview, a render and the peak overview read them.

#include "FuzzSupport.h"
#include "vault/TakeWavFile.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace vlmn;
    const auto file = fuzz::scratch().getChildFile ("take.wav");
    fuzz::require (file.replaceWithData (data, size), "the take is written");

    const auto facts = probeWavFile (file);
    if (facts.readable)
    {
        fuzz::require (facts.dataStart <= facts.dataEnd && facts.dataEnd <= facts.fileSize, "the samples lie inside the file");
        fuzz::require ((juce::int64) size == facts.fileSize, "the probe counts the file's bytes");
    }

    if (! isDecodableTake (facts))
        return 0;

    auto reader = openTakeReader (file, facts);
    if (reader == nullptr)
        return 0;

    fuzz::require (reader->lengthInSamples == facts.lengthInSamples, "the reader counts the probed samples");

    // At most a few thousand frames per input: a header may claim minutes.
    constexpr int chunk = 1024;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, chunk);
    const auto frames = juce::jmin<juce::int64> (reader->lengthInSamples, 4 * chunk);
    for (juce::int64 at = 0; at < frames; at += chunk)
        reader->read (&buffer, 0, (int) juce::jmin<juce::int64> (chunk, frames - at), at, true, true);
    // Reading past the end gives silence, not the bytes after the samples.
    reader->read (&buffer, 0, chunk, reader->lengthInSamples, true, true);
    return 0;
}
