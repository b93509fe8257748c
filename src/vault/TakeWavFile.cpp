#include "TakeWavFile.h"

#include "PlatformFiles.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
constexpr int fourCC (const char (&s)[5]) noexcept
{
    return (int) ((juce::uint32) (juce::uint8) s[0] | ((juce::uint32) (juce::uint8) s[1] << 8)
                  | ((juce::uint32) (juce::uint8) s[2] << 16) | ((juce::uint32) (juce::uint8) s[3] << 24));
}

// Reads the PCM frames of a probed take straight from its data region. The
// framework's WAV reader is never used on a vault file: it parses the whole
// chunk list again, trusting lengths and counts the probe has refused.
// Produces floats whatever the file holds.
class ProbedTakeReader final : public juce::AudioFormatReader
{
public:
    ProbedTakeReader (juce::FileInputStream* stream, const WavFacts& probed)
        : juce::AudioFormatReader (stream, "WAV file"), facts (probed)
    {
        sampleRate = facts.sampleRate;
        numChannels = (unsigned int) facts.numChannels;
        bitsPerSample = (unsigned int) facts.bitsPerSample;
        lengthInSamples = facts.lengthInSamples;
        usesFloatingPointData = true;
        frameBytes = facts.numChannels * (facts.bitsPerSample / 8);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile,
                                           numSamples, lengthInSamples);

        while (numSamples > 0)
        {
            const auto frames = std::min (numSamples, piece);
            const auto bytes = (size_t) frames * (size_t) frameBytes;
            raw.ensureSize (bytes);

            if (! input->setPosition (facts.dataStart + startSampleInFile * frameBytes))
                return false;

            const auto got = input->read (raw.getData(), (int) bytes);
            if (got < (int) bytes)
                std::fill (static_cast<char*> (raw.getData()) + std::max (0, got), static_cast<char*> (raw.getData()) + bytes,
                           (char) (facts.bitsPerSample == 8 ? 0x80 : 0));

            convert (destChannels, numDestChannels, startOffsetInDestBuffer, frames);

            if (got < (int) bytes)
                return false;

            numSamples -= frames;
            startSampleInFile += frames;
            startOffsetInDestBuffer += frames;
        }

        return true;
    }

private:
    template <typename Source>
    void convertFrom (int* const* dest, int numDest, int offset, int frames) const noexcept
    {
        ReadHelper<juce::AudioData::Float32, Source, juce::AudioData::LittleEndian>::read (
            dest, offset, numDest, raw.getData(), facts.numChannels, frames);
    }

    void convert (int* const* dest, int numDest, int offset, int frames) const noexcept
    {
        if (facts.isFloat)
        {
            convertFrom<juce::AudioData::Float32> (dest, numDest, offset, frames);
            silenceNonFinite (dest, numDest, offset, frames);
        }
        else if (facts.bitsPerSample == 8)
            convertFrom<juce::AudioData::UInt8> (dest, numDest, offset, frames);
        else if (facts.bitsPerSample == 16)
            convertFrom<juce::AudioData::Int16> (dest, numDest, offset, frames);
        else if (facts.bitsPerSample == 24)
            convertFrom<juce::AudioData::Int24> (dest, numDest, offset, frames);
        else
            convertFrom<juce::AudioData::Int32> (dest, numDest, offset, frames);
    }

    // A float take may hold NaN or infinite samples (a file made elsewhere, or
    // damaged): each becomes 0, as the capture and the processor's output do
    // with theirs. Silence is the one value that is safe everywhere they go:
    // an infinite sample turned into full scale would be a full-scale click
    // in the preview and the render, and NaN has no level to keep at all.
    // Integer samples are always finite.
    static void silenceNonFinite (int* const* dest, int numDest, int offset, int frames) noexcept
    {
        for (int c = 0; c < numDest; ++c)
            if (dest[c] != nullptr)
                for (auto* x = reinterpret_cast<float*> (dest[c]) + offset, *end = x + frames; x != end; ++x)
                    if (! std::isfinite (*x))
                        *x = 0.0f;
    }

    // Frames read from the file at a time: bounds the raw block whatever the
    // caller asks for.
    static constexpr int piece = 8192;

    const WavFacts facts;
    int frameBytes = 0;
    juce::MemoryBlock raw;
};
} // namespace

WavFacts probeWavFile (const juce::File& file)
{
    WavFacts facts;
    if (! platform::isRegularFile (file))
        return facts;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return facts;

    const auto size = in.getTotalLength();
    if (size < 12)
        return facts;

    const auto riff = in.readInt();
    in.readInt();
    const auto wave = in.readInt();
    const bool rf64 = riff == fourCC ("RF64");

    if ((riff != fourCC ("RIFF") && ! rf64) || wave != fourCC ("WAVE"))
        return facts;

    bool haveFormat = false;
    juce::int64 frameBytes = 0;
    juce::int64 dataBytes = -1;
    juce::int64 pos = 12;

    for (int chunk = 0; chunk < 4096 && pos + 8 <= size; ++chunk)
    {
        if (! in.setPosition (pos))
            return facts;

        const auto id = in.readInt();
        const auto length = (juce::int64) (juce::uint32) in.readInt();
        const auto body = pos + 8;
        const auto available = size - body;

        if (id == fourCC ("data"))
        {
            // Only the first data chunk holds the take.
            if (dataBytes >= 0)
                break;

            // A truncated take (or the open-ended data chunk of RF64) counts
            // what the file really holds.
            dataBytes = (length > available || (rf64 && length == 0xffffffff)) ? available : length;
            facts.dataStart = body;
            facts.dataEnd = body + dataBytes;
            if (length > available)
                break;
        }
        else
        {
            // Debris after the samples (a write the disk half refused) ends
            // the walk; a broken chunk before them makes the file unreadable.
            if (length > available)
            {
                if (dataBytes >= 0)
                    break;
                return facts;
            }

            if (id == fourCC ("fmt ") && ! haveFormat)
            {
                // A format chunk too short to hold a format is not one.
                if (length < 16)
                    return facts;

                const auto format = (int) (juce::uint16) in.readShort();
                const auto channels = (int) (juce::uint16) in.readShort();
                const auto rate = in.readInt();
                in.readInt();
                in.readShort();
                const auto bits = (int) (juce::uint16) in.readShort();
                auto encoding = format;

                if (format == 0xfffe)
                {
                    // The extensible form names its encoding in the first
                    // word of the sub-format.
                    if (length < 40)
                        return facts;

                    in.readShort();
                    in.readShort();
                    in.readInt();
                    encoding = in.readInt();
                }

                if ((encoding != 1 && encoding != 3) || channels < 1 || channels > 256 || rate <= 0 || bits < 8
                    || bits > 64)
                    return facts;

                facts.numChannels = channels;
                facts.sampleRate = (double) rate;
                facts.bitsPerSample = bits;
                facts.isFloat = encoding == 3;
                frameBytes = (juce::int64) channels * bits / 8;
                haveFormat = true;
            }
        }

        pos = body + length + (length & 1);
    }

    if (! haveFormat || dataBytes < 0 || frameBytes <= 0)
        return {};

    facts.fileSize = size;

    facts.lengthInSamples = dataBytes / frameBytes;
    facts.readable = true;
    return facts;
}

bool isDecodableTake (const WavFacts& facts) noexcept
{
    const auto bits = facts.bitsPerSample;
    const auto sampleSizeKnown = facts.isFloat ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    return facts.readable && facts.sampleRate >= minTakeSampleRate && facts.sampleRate <= maxTakeSampleRate
           && (double) facts.lengthInSamples <= facts.sampleRate * maxTakeFileSeconds && sampleSizeKnown;
}

std::unique_ptr<juce::AudioFormatReader> openTakeReader (const juce::File& file, const WavFacts& facts)
{
    if (! isDecodableTake (facts) || ! platform::isRegularFile (file))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};

    return std::make_unique<ProbedTakeReader> (stream.release(), facts);
}

void trimAfterSamples (const juce::File& take)
{
    const auto facts = probeWavFile (take);
    const auto end = facts.dataEnd + (facts.dataEnd & 1);

    if (! facts.readable || facts.fileSize <= end)
        return;

    juce::FileOutputStream out (take);
    if (out.openedOk() && out.setPosition (end))
        out.truncate();
}

WavFacts repairInterruptedTake (const juce::File& file)
{
    const auto facts = probeWavFile (file);
    if (! facts.readable || facts.numChannels < 1 || facts.bitsPerSample < 8)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk() || in.readInt() != fourCC ("RIFF"))
        return {};

    const auto frameBytes = (juce::int64) facts.numChannels * (facts.bitsPerSample / 8);
    const auto dataBytes = (facts.fileSize - facts.dataStart) / frameBytes * frameBytes;
    const auto end = facts.dataStart + dataBytes;
    if (end - 8 > (juce::int64) 0xffffffffu)
        return {};

    if (dataBytes == facts.lengthInSamples * frameBytes && end == facts.fileSize)
        return facts;

    {
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! out.setPosition (end) || out.truncate().failed())
            return {};

        out.setPosition (4);
        out.writeInt ((int) (juce::uint32) (end - 8));
        out.setPosition (facts.dataStart - 4);
        out.writeInt ((int) (juce::uint32) dataBytes);
        out.flush();
        if (out.getStatus().failed())
            return {};
    }

    return probeWavFile (file);
}

juce::int64 emptyTakeFileSize()
{
    // The header's size does not depend on the rate: measure it once.
    static const juce::int64 measured = []
    {
        juce::MemoryBlock block;
        {
            auto* stream = new juce::MemoryOutputStream (block, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream, 48000.0, juce::AudioChannelSet::stereo(), 24, {}, 0));
            if (writer == nullptr)
                delete stream;
        }
        return (juce::int64) block.getSize();
    }();

    return measured;
}

} // namespace vlmn
