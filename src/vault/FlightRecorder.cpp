#include "FlightRecorder.h"

#include <algorithm>

#include "FolderListing.h"
#include "PlatformFiles.h"
#include "Vault.h"

#include "../processor/SharedRandom.h"

namespace vlmn
{

namespace
{
constexpr const char* codeNames[numFlightCodes] = {
    "session", "RECORD", "STOP", "CANCEL", "preview", "prev-DEFER", "prev-loaded", "prev-retry",
    "stop-preview", "seek", "loop", "CLEAR-ALL", "take-final", "vault-ERROR", "aud-start",
    "aud-stop", "aud-seek", "aud-idle", "transport", "aud-REARM", "rec-state", "HOST-STALL",
    "take-empty",
};

// Log files this recorder names: "vault-" ... ".log". Anything else in the
// folder belongs to someone else and is never deleted.
bool isOwnLog (const juce::File& f)
{
    const auto name = f.getFileName();
    return name.startsWith ("vault-") && name.endsWithIgnoreCase (".log");
}
} // namespace

const char* flightCodeName (int code) noexcept
{
    return (code >= 0 && code < numFlightCodes) ? codeNames[code] : "?";
}

void FlightRecorder::push (int code, int a, int b) noexcept
{
    const auto k = writeCount.fetch_add (1, std::memory_order_acq_rel);
    auto& slot = slots[k % ringSize];
    slot.sequence.store (-1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release);
    slot.timeMs.store (clock(), std::memory_order_relaxed);
    slot.code.store (code, std::memory_order_relaxed);
    slot.a.store (a, std::memory_order_relaxed);
    slot.b.store (b, std::memory_order_relaxed);
    slot.sequence.store ((std::int32_t) (k + 1), std::memory_order_release);
}

juce::File FlightRecorder::logFolder()
{
    // Beside the vault, so that both follow the same Music folder (and the
    // same fallback when there is none).
    return getVaultFolder().getParentDirectory().getChildFile ("VLMN Logs");
}

void FlightRecorder::openLog()
{
    if (logFile != juce::File() || logRefused)
        return;

    const auto folder = logFolder();
    folder.createDirectory();

    // Our own listing, as for the vault: a log folder is shared by every
    // instance and every host, and one name in it that is not text must not
    // bring them all down.
    auto existing = listFolder (folder, FolderEntryKind::files);
    existing.erase (std::remove_if (existing.begin(), existing.end(), [] (const juce::File& f) { return ! isOwnLog (f); }),
                    existing.end());
    std::sort (existing.begin(), existing.end(),
               [] (const juce::File& x, const juce::File& y) { return x.getFullPathName().compare (y.getFullPathName()) < 0; });

    for (size_t i = 0; i + (size_t) (maxLogs - 1) < existing.size(); ++i)
        existing[i].deleteFile();

    // The name is claimed by creating the file: two instances that start in
    // the same second can draw the same number, and the stream appends, so a
    // name that is only formed would mix both instances' events in one log.
    // Another draw follows a taken name; with no free name (or no writable
    // folder) this instance logs nothing, and stops asking the folder.
    const auto stamp = juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const int n = 1000 + threadRandom().nextInt (9000);
        const auto candidate = folder.getChildFile ("vault-" + stamp + "-" + juce::String (n) + ".log");
        const auto claimed = platform::createEmptyFileExclusively (candidate);
        if (claimed == platform::NameResult::done)
        {
            logFile = candidate;
            break;
        }
        if (claimed == platform::NameResult::failed)
            break;
    }

    if (logFile == juce::File())
    {
        logRefused = true;
        return;
    }

    juce::FileOutputStream out (logFile, 16384);
    if (out.openedOk())
        out.writeText (juce::String (juce::CharPointer_UTF8 ("VLMN vault flight recorder \xe2\x80\x94 "))
                           + juce::Time::getCurrentTime().toString (true, true, true, false) + "\r\n",
                       false, false, nullptr);
}

void FlightRecorder::flush()
{
    const auto w = writeCount.load (std::memory_order_acquire);
    if (w == readCount)
        return;

    openLog();

    juce::String text;
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    if (w - readCount > (std::uint32_t) ringSize)
    {
        text << "  (log ring overflowed " << dash << " " << juce::String ((juce::uint64) (w - readCount - ringSize))
             << " events lost)\r\n";
        readCount = w - ringSize;
    }

    while (readCount != w)
    {
        const auto r = readCount;
        auto& slot = slots[r % ringSize];
        const auto expected = (std::int32_t) (r + 1);

        const auto q = slot.sequence.load (std::memory_order_acquire);
        // Still being written, or not there yet: it waits for the next flush.
        // The sequence is compared as a wrapped difference so a wrap of the
        // counters does not stop the log.
        if (q == -1 || (std::int32_t) ((std::uint32_t) q - (std::uint32_t) expected) < 0)
            break;

        const auto timeMs = slot.timeMs.load (std::memory_order_relaxed);
        const auto code = slot.code.load (std::memory_order_relaxed);
        const auto a = slot.a.load (std::memory_order_relaxed);
        const auto b = slot.b.load (std::memory_order_relaxed);
        std::atomic_thread_fence (std::memory_order_acquire);
        const auto again = slot.sequence.load (std::memory_order_relaxed);

        if (q == expected && again == expected)
        {
            if (! baseTimeSet)
            {
                baseTime = timeMs;
                baseTimeSet = true;
            }

            // A wrapped difference, read as signed: the counter may wrap, and
            // an event pushed a moment later by another thread may carry an
            // earlier stamp, which prints as no time at all.
            const auto elapsed = (std::int32_t) (std::uint32_t) (timeMs - baseTime);
            const double seconds = (double) std::max (0, elapsed) * 0.001;
            text << juce::String (seconds, 3).paddedLeft (' ', 9) << "  " << flightCodeName (code);
            if (a != 0 || b != 0)
                text << "  a=" << a << " b=" << b;
            text << "\r\n";
        }
        else
        {
            text << "  (event " << juce::String ((juce::uint64) r) << " lost " << dash << " ring lapped)\r\n";
        }

        readCount = r + 1;
    }

    if (text.isEmpty())
        return;

    juce::FileOutputStream out (logFile, 16384);
    if (out.openedOk())
        out.writeText (text, false, false, nullptr);
}

} // namespace vlmn
