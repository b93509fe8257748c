#pragma once

// Files for the vault tests: takes, foreign files and hand-made WAV headers.

#include "vault/Vault.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace vlmn::test
{

// A clean, existing vault folder.
inline juce::File freshVault()
{
    auto folder = getVaultFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A stereo 24-bit WAV file of `numSamples` samples of a quiet ramp.
inline juce::File writeTake (const juce::File& file, int numSamples, double rate = 44100.0)
{
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream, rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
    juce::AudioBuffer<float> buffer (2, std::max (1, numSamples));
    for (int i = 0; i < numSamples; ++i)
        buffer.setSample (0, i, 0.001f * (float) (i % 100)), buffer.setSample (1, i, -0.001f * (float) (i % 100));
    if (numSamples > 0)
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

inline void setAge (const juce::File& file, juce::int64 millisecondsAgo)
{
    file.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - millisecondsAgo));
}

// Little-endian RIFF pieces for hand-made (and broken) headers.
struct RiffBuilder
{
    juce::MemoryOutputStream out;

    RiffBuilder& tag (const char* fourCC) { out.write (fourCC, 4); return *this; }
    RiffBuilder& u32 (std::uint32_t v) { out.writeInt ((int) v); return *this; }
    RiffBuilder& u16 (std::uint16_t v) { out.writeShort ((short) v); return *this; }
    RiffBuilder& bytes (int n, char value = 0) { out.writeRepeatedByte ((juce::uint8) value, (size_t) n); return *this; }

    // A plain PCM "fmt " chunk.
    RiffBuilder& format (std::uint16_t code, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                         std::uint16_t blockAlign, std::uint16_t bits)
    {
        return tag ("fmt ").u32 (16).u16 (code).u16 (channels).u32 (rate).u32 (bytesPerSecond).u16 (blockAlign).u16 (bits);
    }

    void saveTo (const juce::File& file) { file.replaceWithData (out.getData(), out.getDataSize()); }
};

} // namespace vlmn::test
