// Preview playback on the audio thread: adopting a newly published slot,
// stop and seek requests, the gain ramp, the region with its fades, looping
// or holding at the region's end, the mix onto the output and the published
// play position. Nothing here allocates, locks or touches a file.

#include "OutputLimiter.h"
#include "VellumineProcessor.h"

#include "../engine/DspHelpers.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
constexpr float previewLevel = 0.9f;
constexpr float silentGain = 0.0001f;

struct Region
{
    int start, end;  // end exclusive, start < end
};

// The trimmed region of a slot of `length` samples, from the live words; a
// region that does not fit is clamped, one shorter than a sample plays one.
inline Region regionOf (int length, int wordStart, int wordEnd) noexcept
{
    const int start = std::clamp (wordStart, 0, std::max (length - 1, 0));
    const int end = wordEnd >= start + 1 ? std::min (wordEnd, length) : start + 1;
    return { start, std::max (end, start + 1) };
}
} // namespace

std::uint32_t VellumineProcessor::currentPublication() const noexcept
{
    return (std::uint32_t) previewSwapCounter.load (std::memory_order_acquire);
}

void VellumineProcessor::adoptPreviewSlot() noexcept
{
    // The message thread refills only a slot that is neither its active one
    // nor the one in play. Announcing the slot in play before checking that
    // the publication is still the latest closes the gap in which a slot the
    // message thread no longer considers active could be adopted and
    // rewritten under us. Publications come from user commands, so a few
    // rounds always settle.
    int counter = previewSwapCounter.load (std::memory_order_seq_cst);
    int slot = 0, published = 0;
    for (int round = 0; round < 4; ++round)
    {
        slot = std::clamp (pendingPreviewSlot.load (std::memory_order_seq_cst), 0, 1);
        published = pendingPreviewLength.load (std::memory_order_seq_cst);
        previewSlotInPlay.store (slot, std::memory_order_seq_cst);
        const int again = previewSwapCounter.load (std::memory_order_seq_cst);
        if (again == counter)
            break;
        counter = again;
    }

    // The length published beside the slot may belong to another publication
    // for a moment: never trust it beyond the samples the slot really holds.
    const auto& buffer = previewBuffers[(size_t) slot];
    const int held = buffer.getNumChannels() >= 2 ? buffer.getNumSamples() : 0;

    seenPreviewSwapCounter = counter;
    audioPreviewSlot = slot;
    audioPreviewLength = std::clamp (published, 0, held);
    audioPreviewActive = audioPreviewLength > 0;
    audioPreviewLeft = audioPreviewActive ? buffer.getReadPointer (0) : nullptr;
    audioPreviewRight = audioPreviewActive ? buffer.getReadPointer (1) : nullptr;

    if (! audioPreviewActive)
        previewSlotInPlay.store (-1, std::memory_order_seq_cst);

    const auto region = regionOf (audioPreviewLength, previewRegionStart.load (std::memory_order_relaxed),
                                  previewRegionEnd.load (std::memory_order_relaxed));
    audioPreviewCursor = region.start;
    previewGain = 0.0f;
    previewGainTarget = audioPreviewActive ? previewLevel : 0.0f;
    previewIdle.store (! audioPreviewActive, std::memory_order_release);

    pushFlightEvent (flightAudioStart, counter, audioPreviewLength);
}

void VellumineProcessor::previewBlockStart() noexcept
{
    if (previewSwapCounter.load (std::memory_order_acquire) != seenPreviewSwapCounter)
        adoptPreviewSlot();

    if (previewStopRequest.exchange (false, std::memory_order_acq_rel))
    {
        previewGainTarget = 0.0f;
        pushFlightEvent (flightAudioStop, 0, 0);
    }

    // A seek waits while nothing plays; it only ever moves the preview it
    // was made for.
    if (! audioPreviewActive)
        return;

    const float fraction = previewSeekRequest.takeFor ((std::uint32_t) seenPreviewSwapCounter);
    if (fraction < 0.0f)
        return;

    const int length = audioPreviewLength;
    const auto region = regionOf (length, previewRegionStart.load (std::memory_order_relaxed),
                                  previewRegionEnd.load (std::memory_order_relaxed));
    const auto p = (double) length * (double) fraction;
    const int wanted = p >= (double) region.end ? region.end : (int) p;
    audioPreviewCursor = wanted < region.start ? region.start : std::min (wanted, region.end - 1);

    // The preview fades in again from the new position, also when it was
    // fading out: a seek is a request to hear that position.
    previewGain = 0.0f;
    previewGainTarget = previewLevel;
    pushFlightEvent (flightAudioSeek, audioPreviewCursor, 0);
}

void VellumineProcessor::previewSample (float& left, float& right) noexcept
{
    if (! audioPreviewActive)
        return;

    previewGain += (previewGainTarget - previewGain) * previewGainCoefficient;

    const int length = audioPreviewLength;
    if (length > 0)
    {
        const auto region = regionOf (length, previewRegionStart.load (std::memory_order_relaxed),
                                      previewRegionEnd.load (std::memory_order_relaxed));
        int cursor = audioPreviewCursor;
        if (cursor < region.start || cursor >= region.end)
            cursor = region.start;

        float g = previewGain;
        const int fadeIn = previewFadeInSamples.load (std::memory_order_relaxed);
        const int fadeOut = previewFadeOutSamples.load (std::memory_order_relaxed);
        if (fadeIn > 0 && cursor - region.start < fadeIn)
            g = (float) (cursor - region.start + 1) / (float) fadeIn * g;
        if (fadeOut > 0 && region.end - cursor <= fadeOut)
            g = g * (float) (region.end - cursor) / (float) fadeOut;

        const float l = audioPreviewLeft[cursor];
        const float r = audioPreviewRight[cursor];

        if (++cursor >= region.end)
        {
            if (previewLoop.load (std::memory_order_relaxed))
            {
                cursor = region.start;
            }
            else
            {
                // The last sample repeats while the gain fades.
                cursor = region.end - 1;
                previewGainTarget = 0.0f;
            }
        }
        audioPreviewCursor = cursor;

        left = limitToCeiling (left + g * l);
        right = limitToCeiling (right + g * r);
    }

    if (previewGainTarget <= 0.0f && previewGain < silentGain)
    {
        audioPreviewActive = false;
        previewGain = 0.0f;
        previewIdle.store (true, std::memory_order_release);
        previewSlotInPlay.store (-1, std::memory_order_seq_cst);
        pushFlightEvent (flightAudioIdle, 0, 0);
    }
}

void VellumineProcessor::previewBlockEnd() noexcept
{
    previewPosition.store (audioPreviewCursor, std::memory_order_release);
}

void VellumineProcessor::resetPreviewForPrepare() noexcept
{
    // A preview playing at a preparation stops at once, without a fade or an
    // event; its slot stays loaded for the next publication.
    audioPreviewActive = false;
    audioPreviewLeft = audioPreviewRight = nullptr;
    previewGain = 0.0f;
    previewGainTarget = 0.0f;
    previewIdle.store (true, std::memory_order_release);
    seenPreviewSwapCounter = previewSwapCounter.load (std::memory_order_acquire);
    previewSlotInPlay.store (-1, std::memory_order_seq_cst);
    previewSeekRequest.clear();
    previewGainCoefficient = smoothingCoefficient (0.005f, (float) sampleRateHz);
}

} // namespace vlmn
