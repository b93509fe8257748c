/*
 * Reads what the editor's readouts and canvas scene need from the processor, on the message
 * thread. Most parameters come through the processor's rawValue. The record mode is looked up in
 * the parameter tree by identifier. Host tempo, meters and recorder state come from the
 * processor's atomics. syncSettingsOf feeds syncStatusFor, recordModeTextOf feeds recordModeText,
 * and readProcessorInto fills the scene with both, plus its flags and levels.
 */
#include "ProcessorReadouts.h"

#include "processor/VellumineProcessor.h"

namespace vlmn
{
namespace
{
// Parameters the audio thread does not cache are read by identifier.
float uncachedValue (const VellumineProcessor& processor, Param p)
{
    const auto* value = processor.parameters.getRawParameterValue (parameterId (p));
    // When the tree has no parameter with that identifier, the default from the parameter's spec
    // is returned instead.
    return value != nullptr ? value->load (std::memory_order_relaxed) : specOf (p).defaultValue;
}
} // namespace

SyncSettings syncSettingsOf (const VellumineProcessor& processor)
{
    SyncSettings s;
    s.sampleMode = processor.rawValue (Param::advSampleMode);
    s.sampleTimeMs = processor.rawValue (Param::advSampleTime);
    s.syncDivision = processor.rawValue (Param::advSyncDiv);
    // Tempo known, bpm and beats per bar are three separate loads. They may therefore come from
    // different publications by the audio thread.
    s.tempoKnown = processor.hostTempoKnown.load (std::memory_order_acquire);
    s.bpm = processor.hostBpm.load (std::memory_order_acquire);
    s.beatsPerBar = processor.hostBeatsPerBar.load (std::memory_order_acquire);
    return s;
}

SyncStatus syncStatusOf (const VellumineProcessor& processor)
{
    return syncStatusFor (syncSettingsOf (processor));
}

juce::String recordModeTextOf (const VellumineProcessor& processor)
{
    return recordModeText (uncachedValue (processor, Param::vaultRecMode), processor.isUsingFallbackTempo(),
                           (double) processor.takeLengthSamples(), processor.getPreparedSampleRate());
}

void readProcessorInto (CanvasScene& scene, const VellumineProcessor& processor)
{
    // Toggles and choices arrive as floats and become booleans by a 0.5 threshold. Bypass uses >=
    // 0.5, so exactly 0.5 reads as bypassed, while the others read as off at 0.5.
    scene.musical = processor.rawValue (Param::advMusicalSpeed) > 0.5f;
    scene.pitchMode = pitchModeOf (processor.rawValue (Param::advPitchMode));
    scene.stakeout = processor.rawValue (Param::advEngine) > 0.5f;
    scene.kvEra = processor.rawValue (Param::macEra) > 0.5f;
    scene.armOn = processor.rawValue (Param::arm) > 0.5f;
    scene.bypassed = processor.rawValue (Param::bypass) >= 0.5f;

    scene.heldLevel = processor.getEngineDisplay().heldLevel.load (std::memory_order_relaxed);
    scene.displaySpeed = processor.displaySpeed.load (std::memory_order_relaxed);
    scene.captureTriggerPending = processor.captureTriggerPending.load (std::memory_order_relaxed);
    scene.hostTempoKnown = processor.hostTempoKnown.load (std::memory_order_relaxed);
    scene.hostTrackName = processor.getHostTrackName();

    const auto& recorder = processor.getTakeRecorder();
    scene.recording = recorder.isOpen();
    // secondsRecorded converts the written sample count into time at the take's own sample rate,
    // not the processor's prepared rate.
    scene.secondsRecorded = secondsRecorded (recorder.samplesWritten.load (std::memory_order_acquire),
                                             recorder.takeSampleRate);
    scene.usingFallbackTempo = processor.isUsingFallbackTempo();
    // Both readouts read the processor again, so their values can differ slightly from the fields
    // loaded above on the same call.
    scene.sync = syncStatusOf (processor);
    scene.recordModeText = recordModeTextOf (processor);
}

} // namespace vlmn
