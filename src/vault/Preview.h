#pragma once

// Take previews: the loader that converts a take on the vault thread, and the
// seek request the message thread hands to the audio thread.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include "PlatformFiles.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace vlmn
{

// A seek request: a fraction 0..1 of a slot's length, meant for one
// publication of a preview (the swap counter value that published it), or
// waiting for the load of the take it was made on. One 64-bit word, so the
// fraction and its target are always seen together.
class PreviewSeekRequest
{
public:
    static constexpr std::uint32_t publicationMask = 0x7fffffffu;

    // Any thread: no request pending.
    void clear() noexcept { word.store (none, std::memory_order_release); }

    // Message thread: a seek for the preview that publication number
    // `publication` started.
    void postFor (std::uint32_t publication, float fraction) noexcept
    {
        word.store (pack ((publication & publicationMask), fraction), std::memory_order_release);
    }

    // Message thread: a seek for a take still loading; the audio thread
    // leaves it alone until the load's publication takes it over.
    void postAwaitingLoad (float fraction) noexcept
    {
        word.store (pack (awaitingBit, fraction), std::memory_order_release);
    }

    // The fraction of the pending request; negative when there is none.
    float pendingFraction() const noexcept { return fractionOf (word.load (std::memory_order_acquire)); }
    bool isAwaitingLoad() const noexcept
    {
        const auto w = word.load (std::memory_order_acquire);
        return fractionOf (w) >= 0.0f && (targetOf (w) & awaitingBit) != 0;
    }

    // Audio thread: takes a request meant for `publication` and returns its
    // fraction; -1 when there is none for it. A request for a later
    // publication, or one waiting for a load, stays pending; one for an
    // earlier publication is dropped.
    float takeFor (std::uint32_t publication) noexcept
    {
        auto w = word.load (std::memory_order_acquire);
        const auto fraction = fractionOf (w);
        if (fraction < 0.0f)
            return -1.0f;

        const auto target = targetOf (w);
        if ((target & awaitingBit) != 0)
            return -1.0f;

        const auto ahead = (target - publication) & publicationMask;
        if (ahead != 0)
        {
            if (ahead >= (publicationMask >> 1))  // behind: a stale request
                word.compare_exchange_strong (w, none, std::memory_order_acq_rel);
            return -1.0f;
        }

        // A request posted meanwhile is served at the next chunk.
        return word.compare_exchange_strong (w, none, std::memory_order_acq_rel) ? fraction : -1.0f;
    }

private:
    static constexpr std::uint32_t awaitingBit = 0x80000000u;

    static std::uint64_t pack (std::uint32_t target, float fraction) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &fraction, sizeof (bits));
        return ((std::uint64_t) target << 32) | bits;
    }

    static float fractionOf (std::uint64_t w) noexcept
    {
        const auto bits = (std::uint32_t) (w & 0xffffffffu);
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f >= 0.0f ? f : -1.0f;  // NaN counts as no request
    }

    static std::uint32_t targetOf (std::uint64_t w) noexcept { return (std::uint32_t) (w >> 32); }

    static constexpr std::uint64_t none = 0xbf800000u;  // no target, fraction -1

    std::atomic<std::uint64_t> word { none };
    static_assert (std::atomic<std::uint64_t>::is_always_lock_free);
};

// Loads one take at a time on the vault thread and converts it to the
// session's rate. The message thread writes the request fields while
// `loadState` is 0 (and `cancel` at any time); the vault thread fills the
// result fields and stores `loadState` 2 last; the message thread reads the
// result only after it sees 2.
class PreviewLoader final : public juce::TimeSliceClient
{
public:
    enum : int { idle = 0, requested = 1, done = 2 };

    // Output samples converted per slice, so the take writer's queue is
    // served between slices.
    static constexpr int sliceLength = 65536;

    // The most memory one preview's samples may take: 1 GiB, 2^27 stereo
    // frames of floats. It holds the longest take the recorder makes (600 s)
    // at every session rate up to 223 kHz: a 600-second take at 192 kHz is
    // 115,200,000 frames, 921.6 MB. A take that would convert to more is
    // refused with tooLongSentence, however small its file: a header's rate
    // decides how many frames a few bytes become (a 5 MB take of 8-bit mono
    // at 8 kHz is 600 s, 0.9 GB at 192 kHz). At most three previews exist at
    // once: the two slots and the load in flight.
    static constexpr juce::int64 maxPreviewBytes = (juce::int64) 1 << 30;
    static constexpr int maxPreviewFrames = (int) (maxPreviewBytes / (2 * (juce::int64) sizeof (float)));
    static constexpr const char* tooLongSentence = "Capture is too long to preview at this sample rate";
    // A take whose file changed while it loaded (what was read may mix the
    // old file and the new one).
    static constexpr const char* changedSentence = "Capture file changed while it loaded";

    PreviewLoader() = default;
    ~PreviewLoader() override;

    int useTimeSlice() override;

    // Request.
    juce::File requestFile;
    double requestSampleRate = 44100.0;
    int maxLoadSamples = 0;
    int targetSlot = 0;
    std::atomic<int> loadState { idle };
    std::atomic<bool> cancel { false };

    // Result.
    juce::AudioBuffer<float> loaded;
    int loadedLength = 0;
    bool ok = false;
    juce::String error;
    // The file the samples came from, as it was when the load opened it and
    // still was when the load ended.
    platform::FileIdentity loadedIdentity;

private:
    bool startLoad();
    void finish (bool succeeded);

    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    std::unique_ptr<juce::ResamplingAudioSource> resampler;
    juce::int64 fileLength = 0;
    int position = 0;
    int slice = sliceLength;

    JUCE_DECLARE_NON_COPYABLE (PreviewLoader)
};

} // namespace vlmn
