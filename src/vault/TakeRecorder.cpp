/*
 * Records one take at a time into a temporary WAV file in the vault. The message thread calls
 * prepare, then startTake, which creates a locked temporary file, wraps the WAV writer in
 * FailureCountingWriter and a threaded writer on the I/O thread, and publishes it through
 * activeWriter and state. The audio thread's writeCaptureBlock moves a take from started to
 * rolling, writes blocks with fade-in and fade-out, records peaks, and moves the take to finished
 * or cancelled at the limit or the stop point. requestStop and endTakeNoAudioReached end a take
 * when no more blocks arrive, and closeWriter drops the writer.
 */
#include "TakeRecorder.h"

#include "PlatformFiles.h"
#include "Vault.h"

#include "../engine/MusicalTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlmn
{

namespace
{
// The most samples an int count can hold; lengths in doubles are capped to it before the cast to
// int.
constexpr double largestLength = (double) std::numeric_limits<int>::max();

// Passes every write on to the WAV writer and counts the ones the disk
// refused, so that a disk that fills up during a take is reported like a
// queue that overflowed. Runs on the background thread.
class FailureCountingWriter final : public juce::AudioFormatWriter
{
public:
    // The base gets no stream of its own, because the inner writer owns it; format, rate, channels
    // and bit depth are copied so that the wrapper reports the inner writer's format.
    FailureCountingWriter (std::unique_ptr<juce::AudioFormatWriter> wavWriter, std::atomic<int>& failureCount)
        : juce::AudioFormatWriter (nullptr, wavWriter->getFormatName(), wavWriter->getSampleRate(),
                                   (unsigned int) wavWriter->getNumChannels(),
                                   (unsigned int) wavWriter->getBitsPerSample()),
          inner (std::move (wavWriter)),
          failures (failureCount)
    {
        usesFloatingPointData = inner->isFloatingPoint();
    }

    bool write (const int** samples, int numSamples) override
    {
        if (inner->write (samples, numSamples))
            return true;

        // A refused write is counted and still reported as failed to the caller.
        failures.fetch_add (1, std::memory_order_acq_rel);
        return false;
    }

    bool flush() override { return inner->flush(); }

private:
    std::unique_ptr<juce::AudioFormatWriter> inner;
    std::atomic<int>& failures;
};

// Gives the fallback for NaN, infinity, zero and negatives, e.g. finiteOr (0.0, 44100.0) is 44100.
double finiteOr (double value, double fallback) noexcept
{
    return std::isfinite (value) && value > 0.0 ? value : fallback;
}
} // namespace

int takeLengthFor (const TakeLengthInputs& in) noexcept
{
    const auto rate = finiteOr (in.sampleRate, 44100.0);
    // The longest take in samples, capped to the int range; mode 0 (free length) simply takes it.
    const auto limit = std::min (TakeRecorder::maxTakeSeconds * rate - 16.0, largestLength);
    const auto mode = std::clamp (in.recordMode, 0, 2);

    if (mode == 0)
        return (int) std::max (limit, 0.0);

    const auto beatsPerBar = finiteOr (in.beatsPerBar, 4.0);
    double samples = 0.0;

    if (mode == 1)
    {
        // Choices 0 to 3 are 1, 2, 4 and 8 seconds; choices 4 to 6 are 1, 2 and 4 bars. For
        // example, choice 5 in 4/4 at 120 bpm is 2 * 4 * 60 / 120 = 4 s, which is 192000 samples
        // at 48 kHz.
        const auto choice = std::clamp (in.fixedLength, 0, 6);
        double seconds = 0.0;

        if (choice < 4)
        {
            seconds = (double) (1 << choice);
        }
        else
        {
            const auto bars = (double) (1 << (choice - 4));
            const auto bpm = in.tempoKnown ? finiteOr (in.bpm, 120.0) : 120.0;
            seconds = bars * beatsPerBar * 60.0 / bpm;
        }

        samples = seconds * rate;
    }
    else
    {
        // Mode 2 uses the sample time in ms; when it is synced and the tempo is known, the sync
        // division's length is used instead, clamped to the loop range.
        double ms = in.sampleTimeMs;

        if (in.sampleTimeSynced && in.tempoKnown)
            ms = 1000.0 * std::clamp (syncDivisionSeconds (in.syncDivision, finiteOr (in.bpm, 120.0), beatsPerBar),
                                      syncLoopMinSeconds, syncLoopMaxSeconds);

        samples = ms * rate / 1000.0;
    }

    // The negated test also sends NaN to the 64-sample minimum.
    if (! (samples >= 64.0))
        return 64;

    return (int) std::min (samples, limit);
}

// True when a bar length is chosen without a known tempo, so that takeLengthFor has assumed 120
// bpm.
bool usesFallbackTempo (const TakeLengthInputs& in) noexcept
{
    return std::clamp (in.recordMode, 0, 2) == 1 && in.fixedLength >= 4 && ! in.tempoKnown;
}

TakeRecorder::TakeRecorder() = default;

// The writer is closed first; the live-take mark is dropped only if a temporary file was ever
// opened.
TakeRecorder::~TakeRecorder()
{
    closeWriter();

    if (tempFile != juce::File())
        releaseLiveTake (tempFile);
}

// After this, a scan no longer sees the file as live or locked and may recover or remove it.
void TakeRecorder::releaseTempFile()
{
    releaseLiveTake (tempFile);
    tempLock.release();
}

// Must run before startTake, which refuses while ioThread is null. The fade is 5 ms, at least 32
// samples: 220 samples at 44.1 kHz.
void TakeRecorder::prepare (double newSampleRate, juce::TimeSliceThread& thread)
{
    sampleRate = newSampleRate;
    ioThread = &thread;
    fadeLength = std::max (32, (int) (newSampleRate * 0.005));
}

bool TakeRecorder::startTake (int requestedSamples, int takeSource, juce::String& error)
{
    // Only an idle recorder may start; a finished or cancelled take must first be reset elsewhere.
    if (state.load (std::memory_order_acquire) != CaptureState::idle)
    {
        error = "A take is already rolling";
        return false;
    }

    if (ioThread == nullptr)
    {
        error = "Audio is not running yet";
        return false;
    }

    const auto folder = getVaultFolder();
    if (! folder.isDirectory())
        folder.createDirectory();

    if (! folder.isDirectory())
    {
        error = "Vault folder could not be created";
        return false;
    }

    // The previous take's live mark and lock are dropped before a new name is tried.
    if (tempFile != juce::File())
        releaseLiveTake (tempFile);
    tempLock.release();
    tempFile = juce::File();

    // A name nobody can guess, created exclusively and never through a link:
    // another recorder (in this process or another) or a planted link can
    // neither share the file nor redirect it. The lock tells every scan that
    // the file is in use, for as long as this take is not finalised.
    platform::NewLockedFile created;
    // Up to 100 random names: a name that already exists is retried, and a failed result stops at
    // once.
    for (int attempt = 0; attempt < 100 && created.result != platform::NameResult::done; ++attempt)
    {
        auto& random = juce::Random::getSystemRandom();
        const auto candidate = folder.getChildFile (
            juce::String (tempTakePrefix) + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16)
            + (takeSource == 1 ? "_OUT" : "_WET") + tempTakeSuffix);

        created = platform::createLockedFileExclusively (candidate);
        if (created.result == platform::NameResult::done)
            tempFile = candidate;
        else if (created.result == platform::NameResult::failed)
            break;
    }

    if (tempFile == juce::File())
    {
        error = "Could not open the take file";
        return false;
    }

    tempLock = std::move (created.lock);
    std::unique_ptr<juce::OutputStream> stream = std::move (created.stream);

    // The optional hook may replace the stream; a null result is handled like a failed open.
    if (wrapTakeStream && stream != nullptr)
        stream = wrapTakeStream (std::move (stream));

    if (stream == nullptr)
    {
        error = "Could not open the take file";
        tempFile.deleteFile();
        tempLock.release();
        return false;
    }

    diskWriteFailures.store (0, std::memory_order_release);

    std::unique_ptr<juce::AudioFormatWriter> wav (juce::WavAudioFormat().createWriterFor (
        stream.get(), sampleRate, juce::AudioChannelSet::stereo(), 24, {}, 0));

    // The stream is still owned here, so it is closed before the file is deleted.
    if (wav == nullptr)
    {
        stream.reset();
        tempFile.deleteFile();
        tempLock.release();
        error = "WAV writer could not be created";
        return false;
    }

    // From here on, the WAV writer deletes the stream, so keeping it would free it twice.
    stream.release();  // the WAV writer owns it now

    // Cleared before the writer is replaced, so the audio thread never finds the pointer of the
    // writer being destroyed.
    activeWriter.store (nullptr, std::memory_order_release);
    writer = std::make_unique<juce::AudioFormatWriter::ThreadedWriter> (
        new FailureCountingWriter (std::move (wav), diskWriteFailures), *ioThread, queueSamples);

    registerLiveTake (tempFile);

    takeSampleRate = sampleRate;
    const auto longest = (int) std::min (sampleRate * maxTakeSeconds, largestLength);
    // Requests are clamped to between 64 samples and the longest take allowed.
    maxSamples.store (requestedSamples < 64 ? 64 : std::min (requestedSamples, longest), std::memory_order_relaxed);
    source.store (takeSource, std::memory_order_relaxed);
    samplesWritten.store (0, std::memory_order_relaxed);
    droppedBlocks.store (0, std::memory_order_relaxed);
    peakCount.store (0, std::memory_order_relaxed);
    for (int i = 0; i < peakCapacity; ++i)
        std::atomic_ref<float> (peakStorage[(size_t) i]).store (0.0f, std::memory_order_relaxed);
    stopRequested.store (false, std::memory_order_relaxed);
    stopWatched = false;
    discard.store (false, std::memory_order_relaxed);
    stopAt.store (-1, std::memory_order_relaxed);
    // The writer and every reset above are published before the state turns started, so the audio
    // thread's acquire of the state sees them all.
    activeWriter.store (writer.get(), std::memory_order_release);
    state.exchange (CaptureState::started, std::memory_order_acq_rel);
    return true;
}

// Keeps one peak per peakBlock samples, indexed by the sample's position in the take. For example,
// with firstIndex = peakBlock - 2 and count = 5, two samples go to entry 0 and three to entry 1;
// samples past peakCapacity entries are dropped.
void TakeRecorder::updatePeaks (const float* left, const float* right, int firstIndex, int count) noexcept
{
    constexpr auto entries = peakCapacity;
    int i = 0;

    while (i < count)
    {
        const auto r = firstIndex + i;
        const auto k = r / peakBlock;
        if (k >= entries)
            return;

        // The run ends at the next block boundary or at the end of the input, whichever comes
        // first.
        const auto runEnd = std::min (count, i + (peakBlock - r % peakBlock));
        std::atomic_ref<float> entry (peakStorage[(size_t) k]);
        auto peak = entry.load (std::memory_order_relaxed);

        for (; i < runEnd; ++i)
            peak = std::max (peak, std::max (std::abs (left[i]), std::abs (right[i])));

        entry.store (peak, std::memory_order_relaxed);
        // Published with release after the entry, so a reader that sees the count also sees the
        // peak.
        peakCount.store (k + 1, std::memory_order_release);
    }
}

void TakeRecorder::writeCaptureBlock (const float* left, const float* right, int numSamples) noexcept
{
    // The sequence turns odd before the state is read, both in the single
    // total order: a message thread that ends the take by exchange and then
    // finds the sequence even knows this block saw the ended state and keeps
    // away from the writer.
    struct InFlight
    {
        std::atomic<std::uint32_t>& sequence;
        explicit InFlight (std::atomic<std::uint32_t>& s) noexcept : sequence (s) { sequence.fetch_add (1, std::memory_order_seq_cst); }
        ~InFlight() { sequence.fetch_add (1, std::memory_order_seq_cst); }
    } inFlight (blockSequence);

    auto current = state.load (std::memory_order_seq_cst);

    // The first block of a started take decides, through enterStartedTake, whether it rolls or is
    // dropped.
    if (current == CaptureState::started)
        current = enterStartedTake (state, discard.load (std::memory_order_acquire));

    if (current != CaptureState::rolling)
        return;

    auto* const w = activeWriter.load (std::memory_order_acquire);
    // A null left channel or a negative count writes nothing; a mono block is written to both
    // channels.
    if (w == nullptr || left == nullptr || numSamples < 0)
        return;

    if (right == nullptr)
        right = left;

    const int written = samplesWritten.load (std::memory_order_relaxed);
    const int limit = maxSamples.load (std::memory_order_relaxed);
    const int fade = std::max (1, fadeLength);
    const bool stop = stopRequested.load (std::memory_order_acquire);

    int count = std::max (0, std::min (numSamples, limit - written));
    int stopPoint = stopAt.load (std::memory_order_relaxed);

    // The first block after a stop fixes the stop point one fade length ahead. For example, with
    // fade 240 and written 1000, stopPoint is 1240, and a 512-sample block writes only 240
    // samples.
    if (stop)
    {
        if (stopPoint < 0)
        {
            stopPoint = written + fade;
            stopAt.store (stopPoint, std::memory_order_relaxed);
        }

        count = std::min (count, std::max (0, stopPoint - written));
    }

    if (count > 0)
    {
        // Unfaded samples take the fast path only past the fade-in, with no stop pending, and
        // ending before the limit's fade-out.
        if (written >= fade && ! stop && written + count <= limit - fade)
        {
            const float* channels[2] = { left, right };
            if (! w->write (channels, count))
                droppedBlocks.fetch_add (1, std::memory_order_acq_rel);
        }
        else
        {
            // The end point is the earlier of the stop point and the limit, so
            // a stop that lands inside the limit's fade-out never raises the
            // gain again.
            const int endPoint = stop ? std::min (stopPoint, limit) : limit;
            const auto fadeF = (float) fade;

            for (int done = 0; done < count;)
            {
                const int chunk = std::min (scratchSize, count - done);
                auto* outL = scratch[0].data();
                auto* outR = scratch[1].data();

                for (int j = 0; j < chunk; ++j)
                {
                    const int r = written + done + j;
                    // a rises as (r+1)/fade over the first fade samples; b falls toward 0 at
                    // endPoint. For example, with endPoint 1240 and fade 240, r = 1239 gives b =
                    // 1/240, and r = 1000 gives b = 1.
                    const float a = r < fade ? (float) (r + 1) / fadeF : 1.0f;
                    const float b = endPoint - r < fade ? (float) std::max (0, endPoint - r) / fadeF : 1.0f;
                    const float g = a * b;
                    outL[j] = left[done + j] * g;
                    outR[j] = right[done + j] * g;
                }

                const float* channels[2] = { outL, outR };
                // Processed in chunks of scratchSize, so a block of any size fits the scratch
                // buffers.
                if (! w->write (channels, chunk))
                    droppedBlocks.fetch_add (1, std::memory_order_acq_rel);

                done += chunk;
            }
        }

        updatePeaks (left, right, written, count);
        // Published after the peaks, with release.
        samplesWritten.store (written + count, std::memory_order_release);
    }

    const int total = written + count;
    // The take ends at the limit or at the stop point; discard turns the end into a cancel.
    if (total >= limit || (stop && stopPoint >= 0 && total >= std::min (limit, stopPoint)))
    {
        stopAt.store (-1, std::memory_order_relaxed);
        state.exchange (discard.load (std::memory_order_acquire) ? CaptureState::cancelled : CaptureState::finished,
                        std::memory_order_acq_rel);
    }
}

// Only the first stop of a take records the block sequence and the time that endTakeNoAudioReached
// compares against.
void TakeRecorder::requestStop (std::uint32_t nowMs) noexcept
{
    stopRequested.store (true, std::memory_order_release);

    if (! stopWatched)
    {
        stopWatched = true;
        stopWatchSequence = blockSequence.load (std::memory_order_seq_cst);
        stopWatchSinceMs = nowMs;
    }
}

// Polled by the message thread: once a stop is requested and the sequence has not moved for
// stopWithoutAudioMs, it ends the take itself and returns true.
bool TakeRecorder::endTakeNoAudioReached (std::uint32_t nowMs) noexcept
{
    auto current = state.load (std::memory_order_seq_cst);

    if ((current != CaptureState::started && current != CaptureState::rolling)
        || ! stopRequested.load (std::memory_order_acquire))
    {
        stopWatched = false;
        return false;
    }

    if (! stopWatched)
    {
        // A stop raised without requestStop (a cancel of a rolling take).
        requestStop (nowMs);
        return false;
    }

    const auto sequence = blockSequence.load (std::memory_order_seq_cst);
    if (sequence != stopWatchSequence)
    {
        // Blocks still come: the audio thread ends the take with its fade.
        stopWatchSequence = sequence;
        stopWatchSinceMs = nowMs;
        return false;
    }

    // The signed difference keeps the test right when the 32-bit millisecond clock wraps.
    if ((std::int32_t) (nowMs - stopWatchSinceMs) < (std::int32_t) stopWithoutAudioMs)
        return false;

    const auto next = discard.load (std::memory_order_acquire) ? CaptureState::cancelled : CaptureState::finished;

    // A block that arrives now either moved the state first (the exchange
    // fails and the next tick looks again) or finds the take ended.
    if (! state.compare_exchange_strong (current, next, std::memory_order_seq_cst))
        return false;

    stopWatched = false;
    return true;
}

// A take with no samples written is cancelled even without discard.
void TakeRecorder::endActiveTake() noexcept
{
    const auto current = state.load (std::memory_order_acquire);
    if (current != CaptureState::started && current != CaptureState::rolling)
        return;

    stopAt.store (-1, std::memory_order_relaxed);
    const bool drop = discard.load (std::memory_order_acquire) || samplesWritten.load (std::memory_order_acquire) < 1;
    state.exchange (drop ? CaptureState::cancelled : CaptureState::finished, std::memory_order_acq_rel);
}

// The pointer is cleared before the writer is destroyed, in that order.
void TakeRecorder::closeWriter()
{
    activeWriter.store (nullptr, std::memory_order_release);
    writer.reset();
}

} // namespace vlmn
