#pragma once

// Small helpers shared by the test and benchmark programs.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <string>

namespace vlmn::test
{

inline juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in,
                                                     const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// A play head whose answer the test sets; `position` empty means the host
// gives no position at all.
struct StubPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> position;
    juce::Optional<PositionInfo> getPosition() const override { return position; }
};

// Writes a parameter in its own units (range value, item index, 0 or 1) the
// way a host does; false when no parameter has that identifier.
[[nodiscard]] inline bool setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return false;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    return true;
}

// Renders `blocks` host blocks of `blockSize` samples of a quiet two-channel
// tone through the processor, as a host's audio thread would; `position`
// counts the samples rendered so far and moves on.
inline void renderToneBlocks (juce::AudioProcessor& processor, int blocks, int blockSize, int& position)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < blocks; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < blockSize; ++k)
                buffer.setSample (c, k, 0.3f * (float) std::sin ((double) (position + k) * 0.05));
        processor.processBlock (buffer, midi);
        position += blockSize;
    }
}

// A framework state block ("VC2!", length, text, zero byte) around any text,
// with a length field of our choice (-1: the text's own length).
inline juce::MemoryBlock blockAround (const std::string& text, juce::int64 lengthField = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) (lengthField < 0 ? (juce::int64) text.size() : lengthField));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

} // namespace vlmn::test
