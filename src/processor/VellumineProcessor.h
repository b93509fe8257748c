#pragma once

#include "AtomicText.h"
#include "ParameterGuard.h"
#include "Parameters.h"

#include "../engine/EngineMapping.h"
#include "../engine/EngineState.h"
#include "../engine/EraStage.h"
#include "../vault/FlightRecorder.h"
#include "../vault/Preview.h"
#include "../vault/TakeRecord.h"
#include "../vault/TakeRecorder.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

namespace vlmn
{

class VellumineProcessor final : public juce::AudioProcessor,
                                 private juce::Timer
{
public:
    VellumineProcessor();
    ~VellumineProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void updateTrackProperties (const TrackProperties& properties) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    // Saved state (PluginState.cpp), factory presets (FactoryPresets.cpp) and the
    // randomiser (Randomiser.cpp). All on the message thread.

    // Brings a state tree of an older version up to the current one, in place.
    static void applyStateTree (juce::ValueTree& tree);
    // Restores a framework state block; a refused block changes nothing.
    juce::Result restoreState (const void* data, int sizeInBytes);
    // How an installed state reaches the host: a host restore changes the
    // parameters without gestures, as the host itself asked for the state;
    // a state the user loads gives one complete gesture per changed
    // parameter and nothing for the unchanged ones.
    enum class StateWrites { asRestore, asGestures };

    // Checks, migrates and installs a state tree (from a block or a case file);
    // a refused tree changes nothing.
    juce::Result installStateTree (const juce::ValueTree& tree, StateWrites writes = StateWrites::asRestore);

    // Properties the editor keeps in the state tree ("guiScale2", "advOpen",
    // ...). A restore swaps the tree object, so callers keep no handle to it;
    // writes hold the lock the state is copied under, since hosts may ask
    // for the state from any thread. A text that would not read back exactly
    // from a saved state (see state::keepsProperty) is refused, and false
    // returned. Message thread.
    bool setEditorProperty (const juce::Identifier& key, const juce::var& value);
    juce::var getEditorProperty (const juce::Identifier& key, const juce::var& fallback) const;

    void applyFactoryPreset (int index);
    int getFactoryPresetIndex() const noexcept { return factoryPresetIndex.load(); }
    void setFactoryPresetIndex (int index) noexcept { factoryPresetIndex.store (index); }

    void randomiseParameters();

    // The audio thread's view of a cached parameter, in its own units: the
    // raw value made safe (finite, inside the parameter's range).
    float rawValue (Param p) const noexcept
    {
        const auto i = (size_t) indexOf (p);
        return sanitiseParameter (rawParameterValues[i]->load (std::memory_order_relaxed),
                                  { parameterLowest[i], parameterHighest[i], parameterDefault[i] });
    }

    juce::String getHostTrackName() const { return hostTrackName.get(); }

    // The audio thread's safe read of every cached parameter, once per chunk:
    // finite and inside each parameter's range.
    ParameterSnapshot readParameters() const noexcept;

    // Read-only views for the editor and for tests.
    const EngineDisplay& getEngineDisplay() const noexcept { return engineState; }
    int getLastAudioCallbackMs() const noexcept { return lastAudioCallbackMs.load (std::memory_order_relaxed); }
    // The chunk length host blocks are cut to; 0 until prepared.
    int getPreparedBlockSize() const noexcept { return dryBuffer.getNumSamples(); }
    double getPreparedSampleRate() const noexcept { return sampleRateHz; }
    const auto& getVaultThread() const noexcept { return vaultThread; }
    // This instance's flight-recorder log; empty until a flush wrote to it.
    juce::File getFlightLogFile() const { return flightRecorder.getLogFile(); }

    // Sample rates this processor prepares for; any other is ignored. Below
    // the lowest the engine's buffers no longer nest (the pre-roll outgrows
    // the input ring).
    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 1536000.0;
    static bool isUsableSampleRate (double sampleRate) noexcept
    {
        return sampleRate >= minSampleRate && sampleRate <= maxSampleRate;
    }
    // The prepared block size for a host's announced maximum: at least 16,
    // and no absurd allocation for an absurd announcement (longer host
    // blocks are cut into chunks anyway).
    static constexpr int maxPreparedBlockSize = 1 << 16;
    static int preparedBlockSizeFor (int samplesPerBlock) noexcept
    {
        return std::clamp (samplesPerBlock, 16, maxPreparedBlockSize);
    }

    // Any thread, the audio thread included: lock-free, allocation-free.
    void pushFlightEvent (int code, int a = 0, int b = 0) noexcept { flightRecorder.push (code, a, b); }
    // Message thread: writes pending events to this instance's log.
    void flushFlightRecorder() { flightRecorder.flush(); }

    // Vault commands and duties; message thread.
    void startRecording();
    void stopRecording();
    void cancelTake();
    int takeLengthSamples() const;
    bool isUsingFallbackTempo() const;
    void finishTake();
    // The millisecond counter the stop of a take without audio is timed by
    // (tests set their own).
    std::function<std::uint32_t()> stopClock = [] { return juce::Time::getMillisecondCounter(); };
    // The processor's 400 ms timer; the editor's refresh timer also calls it
    // on every tick.
    void timerCallback() override;

    const TakeRecorder& getTakeRecorder() const noexcept { return takeRecorder; }
    TakeRecorder& getTakeRecorder() noexcept { return takeRecorder; }
    std::vector<TakeRecord>& getTakes() noexcept { return takes; }
    // The last vault sentence, emptied as it is taken.
    juce::String takeStatusMessage() { return statusMessage.take(); }
    juce::String peekStatusMessage() const { return statusMessage.get(); }

    // Take previews; message thread. While a take records, previewTake and
    // seekPreview start and move nothing.
    void previewTake (int takeIndex);
    void activatePreviewSlot (int slot, int takeIndex, bool keepSeek);
    void pollPreviewLoader();
    void setPreviewRegion (float start, float end, float fadeIn, float fadeOut);
    void stopPreview();
    void setPreviewLoop (bool loop);
    // The wave lane's seek on a take row: starts that take when it is not the
    // one playing, then asks for the position (a fraction of the take). The
    // request belongs to that take: it never moves another one, and it waits
    // for the take's load when there is one.
    void seekPreview (int takeIndex, float position);
    // True when the slot holds `file` at the session's rate and the file is
    // still the one the slot was loaded from (not replaced, not changed).
    bool isPreviewSlotCurrent (int slot, const juce::File& file) const;
    int indexOfTake (const juce::File& file) const;
    // Whatever frees, replaces or changes a take's file calls these: no slot
    // and no load in flight stands for the file any more, so a later take
    // under the same name is loaded afresh. A slot the audio thread may read
    // keeps its samples until a later load replaces them; the others are
    // released at once.
    void forgetPreviewsOf (const juce::File& file);
    void forgetAllPreviews();

    // Take edits, exports and clearing the vault; message thread. The file
    // actions on single takes are the free functions of vault/TakeEdits.h.
    // Writes the edits file from the take list; nothing is pending after it.
    void saveTakeEdits();
    // The editor changed trims or fades of the list without saving them yet.
    // Every rescan of the processor's own (a finished take, clearing) saves
    // them first, so the edits file the rescan reads holds them.
    void noteTakeEditsPending() noexcept { takeEditsPending = true; }
    bool areTakeEditsPending() const noexcept { return takeEditsPending; }
    // Stops the preview, then moves the take to the trash (never deletes it).
    bool deleteTake (int takeIndex, juce::String& error);
    // Renames take `takeIndex` (TakeEdits' renameTake); its previews are
    // forgotten under the old name and the new.
    bool renameTakeAt (int takeIndex, const juce::String& newName, juce::String& error);
    juce::File getExportFolder() const;
    // False, changing nothing, for a path a saved state would not hold exactly.
    bool setExportFolder (const juce::String& path);
    // Stops the preview, archives or trashes every take, logs "CLEAR-ALL".
    int clearVault (bool archive, juce::String& error);

    // What the editor reads of the preview.
    bool isPreviewIdle() const noexcept { return previewIdle.load (std::memory_order_acquire); }
    int getPreviewPosition() const noexcept { return previewPosition.load (std::memory_order_acquire); }
    int getPreviewLength() const noexcept { return previewLength.load (std::memory_order_acquire); }
    int getPreviewTakeIndex() const noexcept { return previewTakeIndex; }
    bool isPreviewLoading() const noexcept { return loaderBusy; }
    bool isPreviewLooping() const noexcept { return previewLoop.load (std::memory_order_acquire); }

    juce::AudioProcessorValueTreeState parameters;

    // Display values, written by the audio thread and read by the editor.
    std::array<std::atomic<float>, 2> inputPeak {};
    std::array<std::atomic<float>, 2> outputPeak {};
    std::atomic<bool> hostTempoKnown { false };
    std::atomic<bool> captureTriggerPending { false };
    std::atomic<float> hostBpm { 120.0f };
    std::atomic<float> hostBeatsPerBar { 4.0f };
    std::atomic<float> displaySpeed { 50.0f };

private:
    // Tests reach the render's internals through this one door.
    friend struct RenderTestAccess;

    void writeChangesAsGestures (juce::ValueTree& installed);

    TakeLengthInputs takeLengthInputs() const;
    float parameterValue (Param p) const;
    // stopPreview without its event, for the start of a take.
    void haltPreview();
    // The publication number the audio thread compares seeks with.
    std::uint32_t currentPublication() const noexcept;

    friend struct PreviewTestAccess;
    // Tests that do the timer's duties by hand stop it through this door.
    friend struct OwnTimerTestAccess;

    // One chunk of the host block, rendered in place.
    void renderBlock (juce::AudioBuffer<float>& chunk, int chunkStart);
    void stampAudioCallback (int numSamples) noexcept;
    HostPosition readHostPosition() const noexcept;

    // Preview playback on the audio thread: the render's block start, per
    // sample (after the bypass mix) and block end, and the preparation's reset.
    void previewBlockStart() noexcept;
    void previewSample (float& left, float& right) noexcept;
    void previewBlockEnd() noexcept;
    void resetPreviewForPrepare() noexcept;
    // Sizes every buffer for a rate and a prepared block size; throws
    // std::bad_alloc when one cannot be had.
    void prepareBuffers (double sampleRate, int preparedSize);
    void adoptPreviewSlot() noexcept;

    std::array<std::atomic<float>*, numCachedParameters> rawParameterValues {};
    // Each parameter's range and default, one array per field so a chunk's
    // read sanitises four parameters in one step.
    std::array<float, numCachedParameters> parameterLowest {}, parameterHighest {}, parameterDefault {};
    // Looked up once: the VST3 wrapper asks for it on the audio thread every
    // block, and a lookup by identifier builds a string.
    juce::AudioProcessorParameter* bypassParameter = nullptr;

    EngineState engineState;
    ChunkCurves chunkCurves;
    // Filter pairs, era modules and the "KV (HQ)" drive state.
    EraStage eraStage;
    bool lastHostPlaying = true;
    juce::SmoothedValue<float> wetGain, dryGain, outputGain, trimGain, bypassMix;
    juce::AudioBuffer<float> wetBuffer;
    juce::AudioBuffer<float> dryBuffer;
    // The wet gain of each sample of a chunk, and the wet signal it scales
    // after the focus filters.
    std::vector<float> wetMixGains;
    juce::AudioBuffer<float> focusedBuffer;

    // The vault's background thread; it tells its priority, so the
    // preparation that starts it can be checked.
    struct VaultThread final : juce::TimeSliceThread
    {
        VaultThread() : juce::TimeSliceThread ("VLMN Vault IO") {}
        using juce::Thread::getPriority;
    };

    VaultThread vaultThread;

    TakeRecorder takeRecorder;
    FlightRecorder flightRecorder;
    bool lastNeedsRearm = false;
    int lastRecordState = 0;
    std::atomic<int> lastAudioCallbackMs { 0 };
    // Audio rendered since the clock was last read for the stamp above; the
    // first block reads it.
    int samplesSinceClockRead = std::numeric_limits<int>::max();
    AtomicText hostTrackName;
    std::vector<TakeRecord> takes;
    bool takeEditsPending = false;
    AtomicText statusMessage;
    juce::AudioBuffer<float> captureBuffer;

    // Take previews. The message thread fills a slot through the loader, only
    // one that is neither active nor in play, and publishes it with the words
    // below; the audio thread plays it.
    std::array<juce::AudioBuffer<float>, 2> previewBuffers;
    std::array<juce::File, 2> previewFiles;
    std::array<int, 2> previewLengths {};
    std::array<double, 2> previewRates {};   // the rate each slot was converted to
    std::array<platform::FileIdentity, 2> previewIdentities {};  // the file each slot was loaded from
    int activePreviewSlot = 0;
    std::atomic<int> previewSwapCounter { 0 };
    std::atomic<int> pendingPreviewSlot { 0 };
    std::atomic<int> pendingPreviewLength { 0 };
    std::atomic<bool> previewStopRequest { false };
    std::atomic<int> previewSlotInPlay { -1 };
    std::atomic<int> previewLength { 0 };
    std::atomic<int> previewRegionStart { 0 };
    std::atomic<int> previewRegionEnd { 0 };
    std::atomic<int> previewFadeInSamples { 0 };
    std::atomic<int> previewFadeOutSamples { 0 };
    std::atomic<int> previewPosition { 0 };
    PreviewSeekRequest previewSeekRequest;
    juce::File seekAwaitedFile;   // the take a seek waiting for its load belongs to
    std::atomic<bool> previewLoop { true };
    std::atomic<bool> previewIdle { true };
    juce::File deferredPreviewFile;
    int previewTakeIndex = -1;

    // The audio thread's own preview state.
    bool audioPreviewActive = false;
    int audioPreviewCursor = 0;
    int audioPreviewSlot = 0;
    int audioPreviewLength = 0;
    const float* audioPreviewLeft = nullptr;
    const float* audioPreviewRight = nullptr;
    int seenPreviewSwapCounter = 0;
    float previewGain = 0.0f;
    float previewGainTarget = 0.0f;
    float previewGainCoefficient = 0.01f;

    PreviewLoader previewLoader;
    bool loaderBusy = false;
    bool loadAbandoned = false;
    // The load in flight is of a file forgotten since it started: whatever
    // it brings is dropped without a word.
    bool loadForgotten = false;
    void forgetSlot (int slot);

    // Held while the state tree is copied for the host and while an editor
    // property is written.
    juce::CriticalSection stateCopyLock;

    std::atomic<int> factoryPresetIndex { 0 };
    double sampleRateHz = 44100.0;
    float meterDecay = 0.82f;
    int meterDecayLength = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellumineProcessor)
};

} // namespace vlmn
