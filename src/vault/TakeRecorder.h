#pragma once

// The take recorder: captures a stretch of the plug-in's audio into a WAV file
// in the vault. The message thread opens a take (a temporary file behind a
// threaded writer on "VLMN Vault IO"); the audio thread hands it each rendered
// chunk through writeCaptureBlock, which fades the take in and out, queues the
// samples for the background thread and keeps a coarse peak overview; the
// processor's timer then gives the file its final name or deletes it.

#include "PlatformFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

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

// The audio thread's first step into a started take: on to rolling, or to
// cancelled when the take is to be discarded. A cancel from the message
// thread may land at any moment before this step, so it is a
// compare-exchange, never a store: a cancel that came first is never
// overwritten (its writer may already be gone). Returns the state the block
// goes on from. `StateWord` is std::atomic<CaptureState> or a stand-in.
template <typename StateWord>
CaptureState enterStartedTake (StateWord& state, bool discard) noexcept
{
    auto expected = CaptureState::started;
    const auto next = discard ? CaptureState::cancelled : CaptureState::rolling;

    if (! state.compare_exchange_strong (expected, next, std::memory_order_acq_rel))
        return expected;  // whatever came first

    return next;
}

// What decides the length of the next take; the processor fills it from its
// parameters and the host tempo it last saw.
struct TakeLengthInputs
{
    double sampleRate = 44100.0;
    int recordMode = 0;          // "Manual", "Fixed Length", "Follow Sample Time"
    int fixedLength = 1;         // 1 s, 2 s, 4 s, 8 s, 1 bar, 2 bars, 4 bars
    float sampleTimeMs = 850.0f;
    bool sampleTimeSynced = false;
    int syncDivision = 13;
    bool tempoKnown = false;
    double bpm = 120.0;
    double beatsPerBar = 4.0;
};

// Length limit of a take in samples per channel. "Manual" takes may run for
// ten minutes (less 16 samples); the other modes never go below 64 samples.
int takeLengthFor (const TakeLengthInputs& in) noexcept;

// True when a fixed length in bars rests on the fallback tempo of 120 BPM
// because the host gives none.
bool usesFallbackTempo (const TakeLengthInputs& in) noexcept;

class TakeRecorder
{
public:
    static constexpr int scratchSize = 4096;
    static constexpr int peakBlock = 2048;
    static constexpr int queueSamples = 2097152;
    static constexpr double maxTakeSeconds = 600.0;

    // The peak overview holds one entry per 2048 samples of the longest take
    // at the highest rate a preparation may bring. It is allocated once, with
    // the recorder: a host may prepare on any thread while the editor reads
    // the overview, so no preparation may move it.
    static constexpr double highestSampleRate = 1536000.0;
    static constexpr int peakCapacity = (int) (highestSampleRate * maxTakeSeconds / peakBlock) + 2;

    TakeRecorder();
    ~TakeRecorder();

    // Message thread. Opens a new take of at most `requestedSamples` samples
    // per channel; on failure returns false and puts one sentence in `error`.
    bool startTake (int requestedSamples, int takeSource, juce::String& error);

    // Audio thread only, once per rendered chunk while a take is open. Right
    // may be null: the left samples then serve for both channels. Takes no
    // lock of ours, allocates nothing and touches no file.
    void writeCaptureBlock (const float* left, const float* right, int numSamples) noexcept;

    // A take is open while it is started or rolling.
    bool isOpen() const noexcept
    {
        const auto s = state.load (std::memory_order_acquire);
        return s == CaptureState::started || s == CaptureState::rolling;
    }

    // Message thread: the user's stop. The audio thread ends the take after
    // its fade-out; should no block come for stopWithoutAudioMs after the
    // request (a stopped or suspended engine), endTakeNoAudioReached ends it
    // instead. A second request keeps the time of the first.
    void requestStop (std::uint32_t nowMs) noexcept;

    // How long a stopped take waits for an audio block before the message
    // thread ends it itself: longer than a host's largest block period, so
    // a running engine always ends its take with the fade-out.
    static constexpr std::uint32_t stopWithoutAudioMs = 500;

    // Message thread, from the processor's timer. When a stop (or cancel) was
    // requested, the take is still open and no block has reached the
    // recorder for stopWithoutAudioMs, the take ends here: cancelled when it
    // is discarded, else finished with what it holds (a take that never got
    // a block is finished empty, so collecting it deletes it and says
    // "Nothing captured"). Returns true when it ended the take.
    bool endTakeNoAudioReached (std::uint32_t nowMs) noexcept;

    // True while the audio thread is inside writeCaptureBlock and may hold
    // the writer: a take ended by the message thread waits for the block
    // to leave before its writer is closed (finishTake tries again later).
    bool isBlockInFlight() const noexcept
    {
        return (blockSequence.load (std::memory_order_seq_cst) & 1u) != 0;
    }

    // While the audio thread is not running (preparation, destruction): an
    // open take ends at once, kept when it holds samples and was not
    // cancelled, else marked for deletion. Other states are left alone.
    void endActiveTake() noexcept;

    // Preparation for a new rate, while the audio thread is not running; the
    // writers of later takes run on `thread`. Call endActiveTake first.
    void prepare (double newSampleRate, juce::TimeSliceThread& thread);

    // Message thread, states finished or cancelled only: closes the writer
    // (which writes what is still queued and completes the file).
    void closeWriter();

    // Every block that did not reach the disk: queue overflows on the audio
    // thread and writes the disk refused on the background thread.
    int lostBlocks() const noexcept
    {
        return droppedBlocks.load (std::memory_order_acquire) + diskWriteFailures.load (std::memory_order_acquire);
    }

    std::atomic<CaptureState> state { CaptureState::idle };
    std::atomic<int> maxSamples { 0 };
    std::atomic<int> source { 0 };          // 0 wet signal, 1 full output
    std::atomic<int> samplesWritten { 0 };  // audio thread writes; editor reads
    std::atomic<int> droppedBlocks { 0 };
    std::atomic<int> peakCount { 0 };       // audio thread writes; editor reads
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> discard { false };
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> activeWriter { nullptr };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    juce::TimeSliceThread* ioThread = nullptr;
    juce::File tempFile;
    platform::FileLock tempLock;  // held from the creation of tempFile until it is finalised
    // Any thread: overview entry `index` (0 .. peakCapacity - 1) as the audio
    // thread last wrote it; entries below peakCount belong to the take.
    float peakAt (int index) const noexcept
    {
        return std::atomic_ref<float> (peakStorage[(size_t) index]).load (std::memory_order_relaxed);
    }
    const float* peakEntries() const noexcept { return peakStorage.get(); }

    std::array<std::array<float, scratchSize>, 2> scratch {};
    int fadeLength = 220;
    std::atomic<int> stopAt { -1 };
    double sampleRate = 44100.0;
    double takeSampleRate = 44100.0;

    // Message thread, once the take file was finalised or deleted: it is no
    // longer a live take, and its lock goes.
    void releaseTempFile();

    // Raised by one as the audio thread enters writeCaptureBlock and by one as
    // it leaves: odd while a block is inside, and changing while blocks come.
    std::atomic<std::uint32_t> blockSequence { 0 };

    // The stop watch of the message thread: the block sequence and the time
    // when the stop was requested or a block was last seen after it.
    bool stopWatched = false;
    std::uint32_t stopWatchSequence = 0, stopWatchSinceMs = 0;

    // Writes the disk refused, counted by the background thread.
    std::atomic<int> diskWriteFailures { 0 };

    // Wraps the unbuffered stream of a new take file (already created and
    // locked). Empty means the stream itself; tests put a disk that fills
    // here. It wraps rather than reopens: on Windows the lock's handle
    // forbids a second writer.
    std::function<std::unique_ptr<juce::OutputStream> (std::unique_ptr<juce::OutputStream>)> wrapTakeStream;

private:
    // Entries are written and read through atomic_ref only.
    const std::unique_ptr<float[]> peakStorage { new float[(size_t) peakCapacity]() };

    void updatePeaks (const float* left, const float* right, int firstIndex, int count) noexcept;

    JUCE_DECLARE_NON_COPYABLE (TakeRecorder)
};

} // namespace vlmn
