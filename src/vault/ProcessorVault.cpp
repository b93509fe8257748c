// The processor's vault duties on the message thread: the record, stop and
// cancel commands, the length of the next take, collecting finished takes and
// the processor's timer.

#include "../processor/VellumineProcessor.h"

#include "Vault.h"

namespace vlmn
{

// The take recorder's overview never moves, so it is sized for every rate
// this processor prepares for.
static_assert (VellumineProcessor::maxSampleRate <= TakeRecorder::highestSampleRate);

namespace
{
// Record-state code of the "rec-state" event.
int recordStateCode (CaptureState s) noexcept
{
    switch (s)
    {
        case CaptureState::started:
        case CaptureState::rolling:   return 1;
        case CaptureState::finished:  return 2;
        case CaptureState::cancelled: return 3;
        case CaptureState::idle:      break;
    }
    return 0;
}

// The shorter mapping of the "RECORD" event: a cancelled take counts as none.
int recordCommandCode (CaptureState s) noexcept
{
    const auto code = recordStateCode (s);
    return code == 3 ? 0 : code;
}
} // namespace

float VellumineProcessor::parameterValue (Param p) const
{
    if (const auto* value = parameters.getRawParameterValue (parameterId (p)))
        return value->load (std::memory_order_relaxed);
    return specOf (p).defaultValue;
}

TakeLengthInputs VellumineProcessor::takeLengthInputs() const
{
    TakeLengthInputs in;
    in.sampleRate = sampleRateHz;
    in.recordMode = (int) parameterValue (Param::vaultRecMode);
    in.fixedLength = (int) parameterValue (Param::vaultManualLen);
    in.sampleTimeMs = rawValue (Param::advSampleTime);
    in.sampleTimeSynced = rawValue (Param::advSampleMode) > 0.5f;
    in.syncDivision = (int) rawValue (Param::advSyncDiv);
    in.tempoKnown = hostTempoKnown.load (std::memory_order_acquire);
    in.bpm = hostBpm.load (std::memory_order_acquire);
    in.beatsPerBar = hostBeatsPerBar.load (std::memory_order_acquire);
    return in;
}

int VellumineProcessor::takeLengthSamples() const
{
    return takeLengthFor (takeLengthInputs());
}

bool VellumineProcessor::isUsingFallbackTempo() const
{
    return usesFallbackTempo (takeLengthInputs());
}

void VellumineProcessor::startRecording()
{
    const auto s = takeRecorder.state.load (std::memory_order_acquire);
    pushFlightEvent (flightRecord, recordCommandCode (s), 0);

    if (s == CaptureState::started || s == CaptureState::rolling || s == CaptureState::finished)
        return;

    haltPreview();
    statusMessage.set ({});

    const auto source = juce::jlimit (0, 1, (int) parameterValue (Param::vaultSource));
    juce::String error;

    if (! takeRecorder.startTake (takeLengthSamples(), source, error))
    {
        statusMessage.set (error);
        pushFlightEvent (flightVaultError, 1, 0);
    }
}

void VellumineProcessor::stopRecording()
{
    pushFlightEvent (flightStop, 0, 0);
    takeRecorder.requestStop (stopClock());
}

void VellumineProcessor::cancelTake()
{
    pushFlightEvent (flightCancel, 0, 0);
    takeRecorder.discard.store (true, std::memory_order_release);
    takeRecorder.requestStop (stopClock());

    auto expected = CaptureState::started;
    takeRecorder.state.compare_exchange_strong (expected, CaptureState::cancelled, std::memory_order_acq_rel);
}

void VellumineProcessor::finishTake()
{
    auto& recorder = takeRecorder;
    const auto s = recorder.state.load (std::memory_order_seq_cst);

    // A take the message thread ended may still have a block inside the
    // recorder, holding the writer: the next tick collects it.
    if ((s == CaptureState::finished || s == CaptureState::cancelled) && recorder.isBlockInFlight())
        return;

    if (s == CaptureState::finished)
    {
        const auto samples = recorder.samplesWritten.load (std::memory_order_acquire);
        const auto source = recorder.source.load (std::memory_order_acquire);
        const auto rate = recorder.takeSampleRate;

        // Closing the writer drains its queue to the file; only then is the
        // count of blocks the disk refused complete.
        recorder.closeWriter();
        const auto lost = recorder.lostBlocks();
        const auto temp = recorder.tempFile;
        if (lost > 0)
            trimAfterSamples (temp);
        recorder.state.exchange (CaptureState::idle, std::memory_order_acq_rel);

        // Finalising rescans the vault from disk: trims and fades still
        // waiting for the editor's save would be lost.
        if (takeEditsPending)
            saveTakeEdits();

        juce::String error, recovered;
        const auto final = finalizeTake (takes, temp, samples, rate, source, error, &recovered);
        recorder.releaseTempFile();

        // The new take may carry the name of one that was previewed before
        // it was deleted or archived.
        forgetPreviewsOf (final);

        if (final == juce::File())
        {
            statusMessage.set (error);
            // A take stopped before any audio reached it (the host's engine
            // was stopped) is an ordinary end, not a failure of the vault.
            if (samples < 1)
                pushFlightEvent (flightTakeEmpty, 0, 0);
            else
                pushFlightEvent (flightVaultError, 2, 0);
        }
        else if (lost > 0)
        {
            statusMessage.set ("Take saved, but the disk dropped " + juce::String (lost) + " blocks");
        }
        else if (recovered.isNotEmpty())
        {
            statusMessage.set (recovered);
        }

        pushFlightEvent (flightTakeFinal, (int) takes.size(), lost);
    }
    else if (s == CaptureState::cancelled)
    {
        recorder.closeWriter();
        recorder.tempFile.deleteFile();
        recorder.releaseTempFile();
        recorder.discard.store (false, std::memory_order_release);
        recorder.state.exchange (CaptureState::idle, std::memory_order_acq_rel);
    }
}

void VellumineProcessor::timerCallback()
{
    const auto code = recordStateCode (takeRecorder.state.load (std::memory_order_acquire));
    if (code != lastRecordState)
    {
        lastRecordState = code;
        pushFlightEvent (flightRecState, code, 0);
    }

    // A stop that no audio block answers (the host's engine is stopped or
    // suspended) ends the take here, so STOP never waits for audio.
    if (takeRecorder.endTakeNoAudioReached (stopClock()))
        pushFlightEvent (flightStop, 1, 0);

    finishTake();
    pollPreviewLoader();

    if (deferredPreviewFile != juce::File() && ! loaderBusy)
    {
        const auto index = indexOfTake (deferredPreviewFile);
        deferredPreviewFile = juce::File();
        pushFlightEvent (flightPreviewRetry, index, 0);
        if (index >= 0)
            previewTake (index);
    }

    flushFlightRecorder();
}

} // namespace vlmn
