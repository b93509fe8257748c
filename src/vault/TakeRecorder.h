#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace vlmn
{

// Atomic state of the take recorder. Both the message thread and the audio
// thread change it, always by exchange or compare-exchange.
enum class CaptureState : int
{
    idle      = 0,
    started   = 1,
    rolling   = 2,
    finished  = 3,
    cancelled = 4,
};

struct TakeRecorder
{
    std::atomic<CaptureState> state { CaptureState::idle };
    int fadeLengthSamples = 220;
    std::atomic<long long> stopAtSample { -1 };
    double sampleRate = 44100.0;
    double takeSampleRate = 44100.0;
};

} // namespace vlmn
