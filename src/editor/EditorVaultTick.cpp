// One tick of the editor's refresh timer: the processor's published values
// into the widgets, the processor's own vault duties, the host-stall watch,
// vault sentences, the vault browser and the autosave of take edits. The
// canvas is repainted by its own refresh at the end of the tick, which
// compares what it shows with the values now and repaints only the live
// parts that changed; the widgets repaint themselves, and only on a change.

#include "VellumineEditor.h"

#include "VaultBrowser.h"

#include "../look/StyleProperties.h"
#include "../processor/VellumineProcessor.h"

#include <cmath>

namespace vlmn
{

namespace
{
constexpr float dimmedAlpha = 0.45f;
// Ticks an edit waits before it is written (about one second).
constexpr int editsSaveTicks = 30;

bool isRecordingState (CaptureState s) noexcept
{
    return s == CaptureState::started || s == CaptureState::rolling;
}
} // namespace

void VellumineEditor::refreshTick()
{
    ++tickCount;
    followHostSize();

    const auto& recorder = processorRef.getTakeRecorder();
    tickLiveDisplay (isRecordingState (recorder.state.load (std::memory_order_acquire)));

    // Finishing takes, handing loaded previews over and flushing the flight
    // recorder, every tick while the window is open.
    if (processorDutiesOverride != nullptr)
        processorDutiesOverride();
    else
        processorRef.timerCallback();

    tickHostStall();
    tickStatusMessage();

    // Read after the processor's duties: a take that the audio thread ended
    // since the read above has just been collected into the list, and the
    // vault block must see it as ended to select it. One read for the whole
    // block, so its steps agree even when the audio thread moves the state
    // meanwhile.
    if (vaultOpen || vaultFull)
        tickVaultBlock (isRecordingState (recorder.state.load (std::memory_order_acquire)));

    // After a resize the canvas and the controls show drafts stretched from
    // the old size until the new size has held; then they are painted anew.
    if (canvasCache.settlePictures())
    {
        setDrawingDrafts (*this, false);
        repaint();
    }

    refreshCanvasReadouts();
}

void VellumineEditor::tickLiveDisplay (bool recording)
{
    const auto& display = processorRef.getEngineDisplay();

    // Meters. The audio thread lets them fall only while blocks come; once
    // none has come for a while, they fall here.
    const auto now = stallClock();
    const auto lastBlock = (std::uint32_t) processorRef.getLastAudioCallbackMs();
    const auto shown = [&] (const std::atomic<float>& peak)
    {
        return levelWithoutBlocks (peak.load (std::memory_order_relaxed), now, lastBlock);
    };
    inputMeter.setLevels (shown (processorRef.inputPeak[0]), shown (processorRef.inputPeak[1]));
    outputMeter.setLevels (shown (processorRef.outputPeak[0]), shown (processorRef.outputPeak[1]));

    // Capture buttons.
    if (display.needsRearm.load (std::memory_order_relaxed))
        armButton.setLines ("RE-ARM", "TAP OFF + ON");
    else
        armButton.setLines ("ARM", "CAPTURE");

    // Held-level glow of the card and the lamps.
    const auto heldLevel = display.heldLevel.load (std::memory_order_relaxed);
    const auto glow = juce::jlimit (0.0f, 1.0f, heldLevel);
    if (std::abs (glow - wantedCard.heldGlow) > 0.02f)
    {
        wantedCard.heldGlow = glow;
        wantedCard.repaint();
    }

    // The card's capture display, over the art only.
    if (wantedCard.artFlag)
    {
        bool changed = false;
        if (display.layerAvailable.load (std::memory_order_relaxed))
        {
            const auto generation = display.shapeGeneration.load (std::memory_order_relaxed);
            const auto position = display.layerPosition.load (std::memory_order_relaxed);
            if (wantedCard.shapeMode != 2 || wantedCard.shapeSerial != generation
                || std::abs (position - wantedCard.shapePosition) > 0.004f)
            {
                for (size_t i = 0; i < wantedCard.shapeValues.size(); ++i)
                    wantedCard.shapeValues[i] = display.heldShape[i].load (std::memory_order_relaxed);
                wantedCard.shapeMode = 2;
                wantedCard.shapeSerial = generation;
                wantedCard.shapePosition = position;
                wantedCard.shapeDirection = display.directionDisplay.load (std::memory_order_relaxed);
                changed = true;
            }
        }
        else if (choiceIndexOf (Param::arm) > 0.5f)
        {
            const auto writeIndex = display.inputHistoryWriteIndex.load (std::memory_order_relaxed);
            const auto n = (int) wantedCard.shapeValues.size();
            for (int i = 0; i < n; ++i)
                wantedCard.shapeValues[(size_t) i] =
                    display.inputHistory[(size_t) (((i + writeIndex) % n + n) % n)].load (std::memory_order_relaxed);
            wantedCard.shapeDirection = 1.0f;
            wantedCard.shapeMode = 1;
            wantedCard.shapeSerial = writeIndex;
            wantedCard.shapePosition = 0.0f;
            changed = true;
        }
        else if (wantedCard.shapeMode != 0 || wantedCard.shapeSerial != -2)
        {
            wantedCard.shapeDirection = 1.0f;
            wantedCard.shapeMode = 0;
            wantedCard.shapeSerial = -2;
            wantedCard.shapePosition = 0.0f;
            changed = true;
        }

        if (changed)
            wantedCard.repaint (wantedCard.captureBox.expanded (2));
    }

    // The recording glow.
    if (recording)
    {
        recordBlinkPhase += 1.0f / 30.0f;
        if (recordBlinkPhase >= 1.0f)
            recordBlinkPhase -= 1.0f;
        recordGlow += (1.0f - recordGlow) * 0.12f;
    }
    else
    {
        recordGlow += (0.0f - recordGlow) * 0.12f;
        if (recordGlow < 0.005f)
            recordGlow = 0.0f;
    }
    if (recordGlow > 0.005f || wantedCard.recordGlow > 0.005f)
    {
        wantedCard.recordGlow = recordGlow;
        wantedCard.recordBlinkPhase = recordBlinkPhase;
        wantedCard.repaint();
    }

    // The "VAULT" button tells the recording time (the dot beside it is the
    // canvas's).
    if (recording)
    {
        vaultButton.getProperties().remove (style::artRest);
        const auto& recorder = processorRef.getTakeRecorder();
        vaultButton.setButtonText (recordingClockText (recorder.samplesWritten.load (std::memory_order_relaxed),
                                                       recorder.takeSampleRate));
    }
    else if (wasRecording)
    {
        // The button keeps drawing itself when the take ends: it sits in the
        // bottom strip, which the canvas paints and the art does not cover,
        // so a button resting on the art ("artRest") would leave no VAULT
        // button to see until the pointer found it.
        vaultButton.setButtonText (vaultOpen ? "HIDE VAULT" : "VAULT");
        vaultButton.repaint();
    }
    wasRecording = recording;

    // Preset box.
    const auto presetIndex = processorRef.getFactoryPresetIndex();
    if (presetIndex != shownPresetIndex)
    {
        shownPresetIndex = presetIndex;
        presetBox.setSelectedId (presetIndex + 1, juce::dontSendNotification);
    }

    if (advancedOpen)
        tickDrawerControls();
}

void VellumineEditor::tickDrawerControls()
{
    // The drawer's readouts, lamps and sections are the canvas refresh's; the
    // controls' own state follows here.
    const bool syncSelected = sampleModeBox.getSelectedId() == 2;
    if (syncSelected != lastSyncSelected)
    {
        lastSyncSelected = syncSelected;
        updateAdvancedVisibility();
    }

    const bool tempoKnown = processorRef.hostTempoKnown.load (std::memory_order_relaxed);
    const bool beatTriggered = choiceIndexOf (Param::advEngine) > 0.5f && choiceIndexOf (Param::advStakeoutTrig) > 0.5f;
    syncDivBox.setAlpha ((syncSelected || beatTriggered) && tempoKnown ? 1.0f : dimmedAlpha);
    if (syncDivKnob != nullptr)
        syncDivKnob->setAlpha (tempoKnown ? 1.0f : dimmedAlpha);

    musicalModeBox.setVisible (choiceIndexOf (Param::advMusicalSpeed) > 0.5f);
}

void VellumineEditor::tickHostStall()
{
    const auto last = (std::uint32_t) processorRef.getLastAudioCallbackMs();
    const auto change = hostStallWatch.update (stallClock(), last, vaultStatus);
    hostStallShown = hostStallWatch.isShown();

    if (change == HostStallWatch::Change::none)
        return;

    processorRef.pushFlightEvent (flightHostStall, change == HostStallWatch::Change::shown ? 1 : 0, 0);
}

void VellumineEditor::tickStatusMessage()
{
    // Taken and emptied in one exchange; shown whether or not the vault is.
    const auto message = processorRef.takeStatusMessage();
    if (message.isNotEmpty())
        vaultStatus = message.toUpperCase();
}

void VellumineEditor::tickVaultBlock (bool recording)
{
    auto& recorder = processorRef.getTakeRecorder();
    bool newestShown = false;

    // A new take (or one gone): the list, and the newest take selected.
    const auto rows = getNumRows();
    if (rows != lastTakeCount)
    {
        lastTakeCount = rows;
        // The row under an open rename may hold another take now.
        if (renameRow >= 0)
            abandonInlineRename();
        takeList.updateContent();

        if (! recording && rows > 0)
        {
            processorRef.stopPreview();
            showNewestTake();
            newestShown = true;
        }
    }

    recordButton.setToggleState (recording, juce::dontSendNotification);
    if (recording)
        recordButton.setLines ("STOP", "RECORDING");
    else
        recordButton.setLines ("RECORD", "TO VAULT");

    cancelTakeButton.setEnabled (recording);
    cancelTakeButton.setAlpha (recording ? 1.0f : dimmedAlpha);

    if (recording)
    {
        const auto maxSamples = recorder.maxSamples.load (std::memory_order_relaxed);
        const auto written = recorder.samplesWritten.load (std::memory_order_relaxed);
        waveLane.setPeaks (liveTakePeaks (recorder), true,
                           maxSamples > 0 ? (float) ((double) written / (double) maxSamples) : 0.0f);
    }
    else if (vaultWasRecording && ! newestShown)
    {
        // The take just ended; when it is already in the list, its selection
        // above has read it.
        loadTakeWaveform (selectedTakeRow());
    }
    vaultWasRecording = recording;

    const bool loaderBusy = processorRef.isPreviewLoading();
    if (loaderBusy != loaderWasBusy)
    {
        loaderWasBusy = loaderBusy;
        if (loaderBusy)
            vaultStatus = "LOADING TAKE...";
        else if (vaultStatus == "LOADING TAKE...")
            vaultStatus.clear();
    }

    manualLenBox.setAlpha (recModeBox.getSelectedId() == 2 ? 1.0f : dimmedAlpha);

    const bool previewIdle = processorRef.isPreviewIdle();
    stopButton.setEnabled (! previewIdle || loaderBusy);

    if (! recording && ! previewIdle)
    {
        const auto length = processorRef.getPreviewLength();
        waveLane.position = length > 0 ? (float) processorRef.getPreviewPosition() / (float) length : 0.0f;
        waveLane.repaint();
    }
    else if (previewWasPlaying && previewIdle && ! recording)
    {
        // The preview has stopped (or ended): its play line goes with it.
        waveLane.position = 0.0f;
        waveLane.repaint();
    }
    previewWasPlaying = ! previewIdle;

    if (editsDirty && ++editsDirtyTicks > editsSaveTicks)
        savePendingEdits();
}

} // namespace vlmn
