#pragma once

// The flight recorder: a diagnostic event log. Any thread, the audio thread
// included, pushes an event into a lock-free ring; the message thread drains
// the ring into a dated log file below the user's Music folder.

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace vlmn
{

enum FlightCode : int
{
    flightSession = 0,
    flightRecord,
    flightStop,
    flightCancel,
    flightPreview,
    flightPreviewDefer,
    flightPreviewLoaded,
    flightPreviewRetry,
    flightStopPreview,
    flightSeek,
    flightLoop,
    flightClearAll,
    flightTakeFinal,
    flightVaultError,
    flightAudioStart,
    flightAudioStop,
    flightAudioSeek,
    flightAudioIdle,
    flightTransport,
    flightAudioRearm,
    flightRecState,
    flightHostStall,
    flightTakeEmpty,  // a take ended before any sample reached it
    numFlightCodes
};

// Name of an event code in the log ("?" for codes outside the table).
const char* flightCodeName (int code) noexcept;

// One slot of the ring. Every field is atomic because the consumer reads a
// slot while a producer may be rewriting it; the sequence word, stored last
// with release order, tells the consumer whether the fields belong together.
struct FlightEvent
{
    std::atomic<std::uint32_t> timeMs { 0 };
    std::atomic<std::int32_t> code { 0 };
    std::atomic<std::int32_t> a { 0 };
    std::atomic<std::int32_t> b { 0 };
    std::atomic<std::int32_t> sequence { -1 };  // -1 while written; k + 1 when holding event k
};

class FlightRecorder
{
public:
    static constexpr int ringSize = 512;
    static constexpr int maxLogs = 20;

    FlightRecorder() = default;

    // Any thread. A handful of stores and one fetch-and-add: no lock, no
    // allocation, no file.
    void push (int code, int a = 0, int b = 0) noexcept;

    // Message thread: writes every pending event to the log file, opening it
    // at the first flush that has something to write.
    void flush();

    // The folder the logs go to: Music / "Quorvane" / "VLMN Logs".
    static juce::File logFolder();

    // The log of this instance; empty until the first flush with events.
    const juce::File& getLogFile() const noexcept { return logFile; }

    // Millisecond counter source; tests replace it to control the stamps.
    using Clock = std::uint32_t (*)();
    void setClock (Clock newClock) noexcept { clock = newClock; }

    // The slot that holds (or will hold) event number k; for tests that need
    // to catch an event half-written.
    FlightEvent& slotFor (std::uint32_t k) noexcept { return slots[k % ringSize]; }
    std::uint32_t pushedCount() const noexcept { return writeCount.load (std::memory_order_acquire); }

private:
    void openLog();

    std::array<FlightEvent, ringSize> slots;
    // Unsigned so that the counts and their differences stay right when they wrap.
    std::atomic<std::uint32_t> writeCount { 0 };
    std::uint32_t readCount = 0;
    std::uint32_t baseTime = 0;
    bool baseTimeSet = false;
    juce::File logFile;
    // No log file could be made: the events are read and dropped.
    bool logRefused = false;
    Clock clock = [] { return (std::uint32_t) juce::Time::getMillisecondCounter(); };
};

} // namespace vlmn
