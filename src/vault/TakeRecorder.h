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

// Captures takes of the output. The audio thread reaches it only through
// writeCaptureBlock; everything else runs on the message thread.
// (Interface in place; capture and the vault arrive with their own work.)
struct TakeRecorder
{
    std::atomic<CaptureState> state { CaptureState::idle };
    int fadeLengthSamples = 220;
    std::atomic<long long> stopAtSample { -1 };
    double sampleRate = 44100.0;
    double takeSampleRate = 44100.0;
    int source = 0;  // 0 wet signal, 1 full output

    // Audio thread: a take is open while the state is started or rolling.
    bool isOpen() const noexcept
    {
        const auto s = state.load (std::memory_order_acquire);
        return s == CaptureState::started || s == CaptureState::rolling;
    }

    // Audio thread, once per chunk while a take is open. Right may be null.
    void writeCaptureBlock (const float*, const float*, int) noexcept {}

    // prepareToPlay: a take still open is ended (kept or discarded); then the
    // recorder is readied for the new rate on the vault thread.
    void endActiveTake() noexcept {}
    void prepare (double newSampleRate, juce::TimeSliceThread&) { sampleRate = newSampleRate; }
};

} // namespace vlmn
