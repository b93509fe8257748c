#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

namespace vlmn
{

// One of the two buffers a take preview is loaded into.
struct PreviewSlot
{
    juce::AudioBuffer<float> buffer;
    juce::File file;
    int length = 0;
    double sampleRate = 0.0;
};

// Words the message thread publishes to the audio thread for previews.
struct PreviewControl
{
    std::atomic<int> slotInPlay { -1 };
    std::atomic<float> seekRequest { -1.0f };
    std::atomic<bool> loop { true };
    std::atomic<bool> idle { true };
};

// The audio thread's own playback state.
struct PreviewPlayState
{
    double cursor = 0.0;
    int slot = -1;
    float gain = 0.0f;
    float gainTarget = 0.0f;
    float gainCoefficient = 0.01f;
};

// Loads take previews on the vault thread.
class PreviewLoader final : public juce::TimeSliceClient
{
public:
    int useTimeSlice() override { return 250; }

    std::atomic<bool> cancelled { false };
};

} // namespace vlmn
