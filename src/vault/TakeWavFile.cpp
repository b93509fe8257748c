#include "TakeWavFile.h"

namespace vlmn
{

WavFacts probeWavFile (const juce::File& file)
{
    WavFacts facts;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return facts;

    const auto size = in.getTotalLength();
    if (size < 12)
        return facts;

    const auto riff = in.readInt();
    in.readInt();
    const auto wave = in.readInt();
    const bool rf64 = riff == (int) juce::ByteOrder::littleEndianInt ("RF64");

    if ((riff != (int) juce::ByteOrder::littleEndianInt ("RIFF") && ! rf64)
        || wave != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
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

        if (id == (int) juce::ByteOrder::littleEndianInt ("data"))
        {
            // A truncated take (or the open-ended data chunk of RF64) counts
            // what the file really holds.
            dataBytes = (length > available || (rf64 && length == 0xffffffff)) ? available : length;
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

            if (id == (int) juce::ByteOrder::littleEndianInt ("fmt ") && length >= 16)
            {
                const auto format = (int) (juce::uint16) in.readShort();
                const auto channels = (int) (juce::uint16) in.readShort();
                const auto rate = in.readInt();
                in.readInt();
                in.readShort();
                const auto bits = (int) (juce::uint16) in.readShort();

                if ((format != 1 && format != 3 && format != 0xfffe) || channels < 1 || channels > 256
                    || rate <= 0 || bits < 8 || bits > 64)
                    return facts;

                facts.numChannels = channels;
                facts.sampleRate = (double) rate;
                facts.bitsPerSample = bits;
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
    return facts.readable && facts.sampleRate >= minTakeSampleRate && facts.sampleRate <= maxTakeSampleRate
           && (double) facts.lengthInSamples <= facts.sampleRate * maxTakeFileSeconds
           && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

std::unique_ptr<juce::AudioFormatReader> openTakeReader (const juce::File& file, const WavFacts& facts)
{
    if (! isDecodableTake (facts))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate != facts.sampleRate)
        return {};

    return reader;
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
