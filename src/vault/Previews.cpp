// Take previews on the message thread: choosing or loading a slot for a
// take, publishing it to the audio thread, handing over finished loads, the
// region, loop, seek and stop commands.

#include "../processor/VellumineProcessor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vlmn
{

namespace
{
// The longest preview in samples: the longest take at the session's rate,
// and never more than 2^29 samples.
int maxPreviewSamplesFor (double sampleRate) noexcept
{
    return (int) std::min (536870912.0, sampleRate * TakeRecorder::maxTakeSeconds);
}

constexpr int minimumRegion = 64;

// The preview's memory bound holds the longest take the recorder makes at
// 192 kHz.
static_assert (TakeRecorder::maxTakeSeconds * 192000.0 <= (double) PreviewLoader::maxPreviewFrames);
} // namespace

int VellumineProcessor::indexOfTake (const juce::File& file) const
{
    for (size_t i = 0; i < takes.size(); ++i)
        if (takes[i].file.getFullPathName() == file.getFullPathName())
            return (int) i;

    return -1;
}

bool VellumineProcessor::isPreviewSlotCurrent (int slot, const juce::File& file) const
{
    if (slot < 0 || slot > 1)
        return false;
    if (previewFiles[(size_t) slot] != file || previewRates[(size_t) slot] != sampleRateHz)
        return false;

    // The name alone proves nothing: a take deleted, archived or renamed
    // away frees its number for the next take, and a file can be changed in
    // place. Looked at again on every play.
    const auto& loadedFrom = previewIdentities[(size_t) slot];
    return loadedFrom.exists && platform::identityOf (file) == loadedFrom;
}

void VellumineProcessor::forgetSlot (int slot)
{
    const auto s = (size_t) slot;
    previewFiles[s] = juce::File();
    previewRates[s] = 0.0;
    previewIdentities[s] = {};

    // Samples the audio thread cannot be reading are released now (the rule
    // of the hand-over: neither the published slot nor the one in play).
    if (slot != activePreviewSlot && slot != previewSlotInPlay.load (std::memory_order_seq_cst))
    {
        previewBuffers[s] = juce::AudioBuffer<float>();
        previewLengths[s] = 0;
    }
}

void VellumineProcessor::forgetPreviewsOf (const juce::File& file)
{
    if (file == juce::File())
        return;

    for (int slot = 0; slot < 2; ++slot)
        if (previewFiles[(size_t) slot] == file)
            forgetSlot (slot);

    if (loaderBusy && previewLoader.requestFile == file)
    {
        loadForgotten = true;
        loadAbandoned = true;
        previewLoader.cancel.store (true, std::memory_order_release);
    }

    if (deferredPreviewFile == file)
        deferredPreviewFile = juce::File();

    if (seekAwaitedFile == file)
    {
        previewSeekRequest.clear();
        seekAwaitedFile = juce::File();
    }
}

void VellumineProcessor::forgetAllPreviews()
{
    for (int slot = 0; slot < 2; ++slot)
        forgetSlot (slot);

    if (loaderBusy)
    {
        loadForgotten = true;
        loadAbandoned = true;
        previewLoader.cancel.store (true, std::memory_order_release);
    }

    deferredPreviewFile = juce::File();
    previewSeekRequest.clear();
    seekAwaitedFile = juce::File();
}

void VellumineProcessor::previewTake (int takeIndex)
{
    pushFlightEvent (flightPreview, takeIndex, (int) takes.size());

    // No preview starts while a take records, not even one already loaded:
    // it would play into the take.
    if (takeIndex < 0 || takeIndex >= (int) takes.size() || takeRecorder.isOpen())
        return;

    const auto file = takes[(size_t) takeIndex].file;

    int slot = -1;
    if (isPreviewSlotCurrent (0, file))
        slot = 0;
    else if (isPreviewSlotCurrent (1, file))
        slot = 1;

    if (slot >= 0)
    {
        // The load in flight is not to be played when it arrives.
        if (loaderBusy)
            loadAbandoned = true;
        deferredPreviewFile = juce::File();
        // A seek made on this take while it was on its way still applies.
        activatePreviewSlot (slot, takeIndex, previewSeekRequest.isAwaitingLoad() && seekAwaitedFile == file);
        return;
    }

    if (loaderBusy)
    {
        if (previewLoader.requestFile == file && ! loadAbandoned)
            return;  // that load starts the preview

        deferredPreviewFile = file;
        if (previewLoader.requestFile != file)
            previewLoader.cancel.store (true, std::memory_order_release);
        pushFlightEvent (flightPreviewDefer, takeIndex, -1);
        return;
    }

    const int h = 1 - activePreviewSlot;
    if (h == previewSlotInPlay.load (std::memory_order_seq_cst))
    {
        // The audio thread still plays the other slot: the timer retries.
        deferredPreviewFile = file;
        pushFlightEvent (flightPreviewDefer, takeIndex, h);
        return;
    }

    previewTakeIndex = takeIndex;
    previewLoader.requestFile = file;
    previewLoader.requestSampleRate = sampleRateHz;
    previewLoader.targetSlot = h;
    previewLoader.maxLoadSamples = maxPreviewSamplesFor (sampleRateHz);
    previewLoader.cancel.store (false, std::memory_order_release);
    previewLoader.loadState.store (PreviewLoader::requested, std::memory_order_release);
    loaderBusy = true;
    loadAbandoned = false;
    loadForgotten = false;
    vaultThread.addTimeSliceClient (&previewLoader);
}

void VellumineProcessor::activatePreviewSlot (int slot, int takeIndex, bool keepSeek)
{
    slot = juce::jlimit (0, 1, slot);
    const auto& file = previewFiles[(size_t) slot];

    activePreviewSlot = slot;
    previewTakeIndex = takeIndex;

    // A seek survives only into the preview of the take it was made on.
    const float keptSeek = keepSeek && previewSeekRequest.isAwaitingLoad() && seekAwaitedFile == file
                               ? previewSeekRequest.pendingFraction()
                               : -1.0f;
    previewSeekRequest.clear();
    seekAwaitedFile = juce::File();

    const int length = previewLengths[(size_t) slot];
    previewLength.store (length, std::memory_order_release);

    TakeRecord take;
    if (takeIndex >= 0 && takeIndex < (int) takes.size())
        take = takes[(size_t) takeIndex];

    const auto l = (float) length;
    const int start = (int) (l * editFraction (take.start, 0.0f));
    const int end = std::max (start + minimumRegion, (int) (l * editFraction (take.end, 1.0f)));
    const auto span = (float) (end - start);
    previewRegionStart.store (start, std::memory_order_release);
    previewRegionEnd.store (end, std::memory_order_release);
    previewFadeInSamples.store ((int) (span * editFraction (take.fadeIn, 0.0f)), std::memory_order_release);
    previewFadeOutSamples.store ((int) (span * editFraction (take.fadeOut, 0.0f)), std::memory_order_release);

    // A stop asked for before this publication was meant for what played
    // then: the audio thread, which may not have run since (a host that
    // paused), must not end this preview with it.
    previewStopRequest.store (false, std::memory_order_release);
    pendingPreviewSlot.store (slot, std::memory_order_seq_cst);
    pendingPreviewLength.store (length, std::memory_order_seq_cst);
    const auto publication = (std::uint32_t) (previewSwapCounter.fetch_add (1, std::memory_order_seq_cst) + 1);

    if (keptSeek >= 0.0f)
        previewSeekRequest.postFor (publication, keptSeek);
}

void VellumineProcessor::pollPreviewLoader()
{
    if (! loaderBusy || previewLoader.loadState.load (std::memory_order_acquire) != PreviewLoader::done)
        return;

    loaderBusy = false;
    const int t = previewLoader.targetSlot;
    const auto requested = previewLoader.requestFile;
    bool handed = false;

    const bool forgotten = std::exchange (loadForgotten, false);

    if (previewLoader.ok && ! forgotten && t != activePreviewSlot
        && t != previewSlotInPlay.load (std::memory_order_seq_cst))
    {
        previewBuffers[(size_t) t] = std::move (previewLoader.loaded);
        previewFiles[(size_t) t] = requested;
        previewIdentities[(size_t) t] = previewLoader.loadedIdentity;
        previewLengths[(size_t) t] = previewLoader.loadedLength;
        // Labelled with the rate its samples were converted to: after a rate
        // change during the load the slot is stale, not current.
        previewRates[(size_t) t] = previewLoader.requestSampleRate;
        pushFlightEvent (flightPreviewLoaded, t, previewLoader.loadedLength);
        handed = true;
    }
    else if (! previewLoader.ok && ! forgotten && previewLoader.error.isNotEmpty())
    {
        statusMessage.set (previewLoader.error);
        pushFlightEvent (flightVaultError, 4, 0);
        // A seek waiting for this take has nothing left to move; a seek on the
        // preview that plays stays.
        if (previewSeekRequest.isAwaitingLoad() && seekAwaitedFile == requested)
        {
            previewSeekRequest.clear();
            seekAwaitedFile = juce::File();
        }
    }

    previewLoader.loaded = juce::AudioBuffer<float>();
    previewLoader.cancel.store (false, std::memory_order_release);
    previewLoader.loadState.store (PreviewLoader::idle, std::memory_order_release);

    const auto deferred = deferredPreviewFile;
    deferredPreviewFile = juce::File();
    const bool playNow = handed && ! loadAbandoned && deferred == juce::File();
    loadAbandoned = false;

    if (takeRecorder.isOpen())
        return;  // no preview starts while a take records; a deferred request is dropped

    if (playNow)
    {
        const int i = indexOfTake (requested);
        if (i < 0)
            return;

        // A load converted to a rate the session no longer runs at would play
        // at the wrong speed: load it again instead.
        if (isPreviewSlotCurrent (t, requested))
            activatePreviewSlot (t, i, true);  // a seek made during the load survives
        else
            previewTake (i);
    }
    else if (deferred != juce::File())
    {
        const int i = indexOfTake (deferred);
        if (i >= 0)
            previewTake (i);
    }
}

void VellumineProcessor::setPreviewRegion (float start, float end, float fadeIn, float fadeOut)
{
    const int length = previewLength.load (std::memory_order_acquire);
    if (length <= 0)
        return;

    const auto l = (float) length;
    const auto toInt = [] (float x) { return std::isfinite (x) ? (int) juce::jlimit (-2.0e9f, 2.0e9f, x) : 0; };

    const int s = juce::jlimit (0, std::max (0, length - minimumRegion), toInt (l * start));
    int e = toInt (l * end);
    e = e >= s + minimumRegion ? std::min (length, e) : s + minimumRegion;

    const auto span = (float) (e - s);

    previewRegionStart.exchange (s, std::memory_order_acq_rel);
    previewRegionEnd.exchange (e, std::memory_order_acq_rel);
    previewFadeInSamples.exchange ((int) (span * editFraction (fadeIn, 0.0f)), std::memory_order_acq_rel);
    previewFadeOutSamples.exchange ((int) (span * editFraction (fadeOut, 0.0f)), std::memory_order_acq_rel);
}

void VellumineProcessor::stopPreview()
{
    pushFlightEvent (flightStopPreview, 0, 0);
    haltPreview();
}

void VellumineProcessor::haltPreview()
{
    deferredPreviewFile = juce::File();
    loadAbandoned = loaderBusy;
    previewSeekRequest.clear();
    seekAwaitedFile = juce::File();
    previewStopRequest.store (true, std::memory_order_release);
}

void VellumineProcessor::setPreviewLoop (bool loop)
{
    pushFlightEvent (flightLoop, loop ? 1 : 0, 0);
    previewLoop.exchange (loop, std::memory_order_acq_rel);
}

void VellumineProcessor::seekPreview (int takeIndex, float position)
{
    if (takeIndex < 0 || takeIndex >= (int) takes.size() || takeRecorder.isOpen())
        return;

    const auto file = takes[(size_t) takeIndex].file;
    const auto onItsWay = [&]
    {
        return (loaderBusy && ! loadAbandoned && previewLoader.requestFile == file) || deferredPreviewFile == file;
    };

    // The take starts unless it is the one audible now or already on its way
    // (a load that was stopped is not).
    const bool audible = ! previewIdle.load (std::memory_order_acquire) && previewTakeIndex == takeIndex
                         && previewFiles[(size_t) activePreviewSlot] == file;
    if (! audible && ! onItsWay())
        previewTake (takeIndex);

    const float p = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    pushFlightEvent (flightSeek, (int) ((double) previewLength.load (std::memory_order_acquire) * (double) p), 0);

    if (onItsWay())
    {
        // The seek waits for the take's publication.
        seekAwaitedFile = file;
        previewSeekRequest.postAwaitingLoad (p);
    }
    else if (previewFiles[(size_t) activePreviewSlot] == file && previewTakeIndex == takeIndex)
    {
        seekAwaitedFile = juce::File();
        previewSeekRequest.postFor (currentPublication(), p);
    }
    // previewTake leaves the take either playing or on its way, so one of
    // the two holds; a seek never moves the preview of another take.
}

} // namespace vlmn
