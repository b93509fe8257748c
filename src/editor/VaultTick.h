#pragma once

// Pieces of the editor's refresh timer that need no editor: the "VAULT"
// button's recording clock and the watch for a host that stopped calling
// the audio callback.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace vlmn
{

// "REC 01:15" after 75 s: whole seconds of the samples written so far.
juce::String recordingClockText (int samplesWritten, double sampleRate);

// The warning the vault status line shows while the host is stalled.
const juce::String& hostStallText();

// More than this many milliseconds without an audio callback is a stall.
inline constexpr std::uint32_t hostStallMs = 1499;

// True when the host has not called the audio callback for more than
// 1499 ms. A stamp of 0 (no callback yet) is no stall, and neither is a
// stamp newer than `nowMs` (the callback ran between the two reads); the
// millisecond counter may wrap.
bool isHostStalled (std::uint32_t nowMs, std::uint32_t lastCallbackMs) noexcept;

// Hosts send blocks at least this often while their engine runs (the
// longest blocks, 8192 samples at 44.1 kHz, come every 186 ms): a meter
// keeps its level this long after the last block.
inline constexpr std::uint32_t meterHoldMs = 250;

// The level a meter shows of a published peak when the last audio callback
// was at `lastCallbackMs`: the peak itself while blocks may still be on their
// way; after that it falls as the audio thread's meters fall on silence, by
// a factor e every 58 ms. A host that stops its engine during a loud passage
// thus leaves empty meters, not full ones. No callback yet (0), or one newer
// than `nowMs`, leaves the peak as it is.
float levelWithoutBlocks (float peak, std::uint32_t nowMs, std::uint32_t lastCallbackMs) noexcept;

// The two-state watch: one event when the warning appears, one when it goes.
class HostStallWatch
{
public:
    enum class Change { none, shown, cleared };

    // Puts the warning into `status` when a stall begins; when it ends,
    // empties `status` only if it still shows the warning (a message that
    // replaced it meanwhile stays).
    Change update (std::uint32_t nowMs, std::uint32_t lastCallbackMs, juce::String& status);

    bool isShown() const noexcept { return shown; }

private:
    bool shown = false;
};

} // namespace vlmn
