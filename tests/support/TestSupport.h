#pragma once

// Small helpers shared by the test programs.

#include <juce_audio_processors/juce_audio_processors.h>

namespace vlmn::test
{

// Pumps the message thread for a while, so timers and async calls can run.
inline void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

inline juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in,
                                                     const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

} // namespace vlmn::test
