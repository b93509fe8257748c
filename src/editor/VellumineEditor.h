#pragma once

// The plug-in's own window. Every control sits at fixed design coordinates on
// one canvas that the window scales; the two drawers (advanced, vault) and
// the full-window vault view change the window's height, not the canvas.

#include "CanvasScene.h"
#include "ControlRules.h"
#include "EditorGeometry.h"
#include "EditorWidgets.h"
#include "EmbeddedKeyboard.h"
#include "StrandedInput.h"
#include "FileChooserPanel.h"
#include "VaultTick.h"

#include "../processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace vlmn
{

class VellumineProcessor;
struct CaseFileChooserSpec;

class VellumineEditor : public juce::AudioProcessorEditor,
                        public juce::ListBoxModel,
                        public juce::Timer
{
public:
    explicit VellumineEditor (VellumineProcessor& owner);
    // With the pictures to use instead of the program's own (tests).
    VellumineEditor (VellumineProcessor& owner, const EditorArt& art);
    ~VellumineEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void timerCallback() override;

    // Panel switches; message thread.
    void applyPanelLayout (bool persist);
    // The design height of the view the panels show.
    int shownDesignHeight() const noexcept;
    // The part of the editor the host's window shows.
    juce::Point<int> shownArea() const noexcept;
    // Scales and places the canvas in the window: the whole view, centred
    // across, at the top.
    void placeCanvas();
    // Fits the whole view into the shown area and stores the scale; true
    // when the area is of another aspect than the view.
    bool fitViewToShownArea();
    // The host's window has answered the last request (granted when it is
    // the size asked for, else refused).
    void takeHostAnswer();
    // Resizes the editor, which asks the host for that size. A host that
    // answers with another size has refused it; one whose window has not
    // followed yet gets a few ticks to answer (followHostSize).
    void askHostForSize (juce::Point<int> wanted);
    // From the refresh tick: takes the host's answer to the last request
    // (a window that kept its size is a refusal for now, and the view then
    // fits into it until the host grants), and after a size of another
    // aspect asks once for the view's own size, unless the host refused that
    // very size already.
    void followHostSize();
    // Ticks a host has to answer a request (about 200 ms).
    static constexpr int hostAnswerTicks = 6;
    void setAdvancedOpen (bool open, bool persist);
    void setVaultOpen (bool open, bool persist);
    void setVaultFull (bool full);
    void setVaultZoom (bool zoom);
    void updateAdvancedVisibility();
    void forEachVaultComponent (const std::function<void (juce::Component&)>& f);
    void forEachAdvancedComponent (const std::function<void (juce::Component&)>& f);
    void forEachMainComponent (const std::function<void (juce::Component&)>& f);

    // Places every control for the current flags.
    void layoutChildren();

    // The height of the main area: 713 over the texture picture, 800 for the
    // drawn layout.
    int mainAreaHeight() const noexcept;

    // Writes the selected take's edits when they changed since the last save.
    void savePendingEdits();

    // The component placed at a layout slot (tests, snapshots).
    juce::Component* componentAt (Slot slot);

    float getScale() const noexcept { return scale; }
    bool isAdvancedOpen() const noexcept { return advancedOpen; }
    bool isVaultOpen() const noexcept { return vaultOpen; }
    bool isVaultFull() const noexcept { return vaultFull; }
    bool isVaultZoomed() const noexcept { return vaultZoom; }

    //==============================================================================
    // Members in construction order; the callbacks of the later parts of the
    // editor use them directly.
    VLMNLook look;
    VellumineProcessor& processorRef;
    VLMNCanvas canvas;
    juce::Image textureImage;
    float scale = 1.0f;
    bool constructed = false;
    bool hostSizeWanted = false;
    HostSizeAsk hostSizeAsk;
    juce::Point<int> askedSize;
    int answerWaitTicks = 0;

    PowerButton powerButton;
    juce::ComboBox presetBox;
    juce::TextButton prevPresetButton { "<" }, nextPresetButton { ">" }, saveButton { "SAVE" }, loadButton { "LOAD" };
    std::unique_ptr<juce::FileChooser> caseFileChooser;
    // The editor's own chooser, open where the system has no file dialog.
    std::unique_ptr<FileChooserPanel> chooserPanel;
    IceMeter inputMeter, outputMeter;
    std::unique_ptr<juce::Slider> outTrimKnob;
    std::unique_ptr<juce::Slider> freezeSlider, speedSlider, attackSlider, decaySlider, sustainSlider,
        releaseSlider, textureSlider, driftSlider, mixSlider, chaseSlider;
    std::unique_ptr<juce::Slider> speedBlendKnob;
    TwoLineButton armButton { "ARM", "CAPTURE", true };
    TwoLineButton clearButton { "CLEAR", "EVIDENCE", false };
    std::vector<std::unique_ptr<juce::Slider>> macroKnobs;
    WantedCard wantedCard;
    bool advancedOpen = false;
    juce::TextButton advancedButton { "ADVANCED" };
    std::unique_ptr<juce::Slider> sampleTimeKnob, syncDivKnob, loopXfadeKnob;
    juce::ComboBox sampleModeBox, syncDivBox, quantBox, modeBox, musicalModeBox, pitchModeBox, eraBox,
        driftStyleBox, engineBox, stakeoutTrigBox, stakeoutBeatBox;
    bool vaultOpen = false;
    juce::TextButton vaultButton { "VAULT" };
    TwoLineButton recordButton { "RECORD", "TO VAULT", true };
    juce::TextButton cancelTakeButton { "CANCEL TAKE" };
    juce::ComboBox sourceBox, recModeBox, manualLenBox;
    VaultWaveLane waveLane;
    juce::ListBox takeList { "evidence", this };
    juce::TextEditor nameBox, renameBox;
    int renameRow = -1;
    VaultDragChip dragChip;
    juce::TextButton playButton { "PLAY" }, stopButton { "STOP" }, deleteButton { "DELETE" },
        exportSelButton { "EXPORT SEL" }, exportAllButton { "EXPORT ALL" }, setFolderButton { "SET FOLDER" },
        openFolderButton { "OPEN FOLDER" }, zoomWaveButton { "ZOOM WAVE" }, loopButton { "LOOP" },
        expandButton { "EXPAND" }, clearVaultButton { "CLEAR VAULT" };
    juce::Component::SafePointer<juce::AlertWindow> clearAlert;
    bool vaultFull = false, advancedOpenBeforeFull = false, vaultZoom = false;
    std::unique_ptr<juce::FileChooser> exportFolderChooser;
    juce::Rectangle<int> recordArea, browserArea;
    juce::String vaultStatus;
    bool hostStallShown = false;
    int lastTakeCount = -1;
    bool vaultWasRecording = false, loaderWasBusy = false;
    // A preview played at the last vault tick: its play line goes when it stops.
    bool previewWasPlaying = false;
    float recordGlow = 0.0f, recordBlinkPhase = 0.0f;
    bool wasRecording = false, editsDirty = false;
    int editsDirtyTicks = 0;
    juce::TextButton musicalButton { "MUSICAL" }, safeRandomButton { "SAFE RANDOM" };
    TwoLineButton shuffleButton { "SHUFFLE", "EVIDENCE", false };
    juce::Rectangle<int> headerArea, freezeSection, cardSection, envelopeSection, motionSection, outputSection,
        macroSection, toggleStrip, captureLamp, powerLamp, advancedDrawer, advCaptureSection, advSpeedSection,
        advModeSection, advRandomSection, advCaptureLamp;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> comboAttachments;
    int shownPresetIndex = 0;
    bool lastSyncSelected = false;
    unsigned int tickCount = 0;

    //==============================================================================
    // Canvas painting and readouts (EditorCanvas*.cpp). The canvas paints a
    // cached static layer and the live parts over it; the refresh timer calls
    // refreshCanvasReadouts() once per tick, after it has updated the values
    // the canvas animates (tickCount, recordGlow, recordBlinkPhase, vaultStatus).
    void installCanvasPainting (const EditorArt& art);
    CanvasScene gatherCanvasScene() const;
    juce::Rectangle<int> visibleDesignArea() const;
    void paintCanvas (juce::Graphics& g);
    void paintMusicalScale (juce::Graphics& g);
    SyncStatus syncStatusText() const;
    juce::String paintVaultRecordMode() const;
    // Repaints only the parts of the canvas whose values changed since the
    // last call (the whole canvas when its static layer changed), and keeps
    // the speed slider's ticks hidden while musical speed is on.
    void refreshCanvasReadouts();
    juce::Image sectionTexture;
    CanvasCache canvasCache;
    CanvasScene shownCanvas;

    //==============================================================================
    // Control wiring, presets, case files and clearing the vault
    // (EditorControls*.cpp, EditorCaseFiles.cpp).

    // Installs the value texts, parsers and callbacks into the controls; the
    // last step of construction before the layout.
    void wireControls();
    // "<" (-1) and ">" (+1): the neighbouring factory preset, with wrap-around.
    void stepFactoryPreset (int delta);
    // What a change of a drawer control sets off (visibility, repaints).
    void drawerControlChanged (DrawerControl control);
    // Repaints a design area of the canvas; every area repaint of the
    // controls goes through here, where tests can watch it.
    void repaintCanvasArea (juce::Rectangle<int> designArea);
    std::function<void (juce::Rectangle<int>)> onCanvasAreaRepaint;

    // SAVE and LOAD open their file chooser through this one seam, which
    // tests replace: it gets what to open and calls back with the chosen
    // file (an empty file when the user cancelled). The default opens
    // openFileChooser's chooser, holding the system's in caseFileChooser.
    using CaseFileChooserLauncher = std::function<void (const CaseFileChooserSpec&, std::function<void (const juce::File&)>)>;
    CaseFileChooserLauncher launchCaseFileChooser;
    void wireCaseFileButtons();
    // Opens a chooser and returns at once; `chosen` gets the choice later
    // (an empty file when cancelled). The system's dialog where there is one,
    // held in `systemChooser`; else the editor's own panel, which never lists
    // a folder with the framework's iterator. A new chooser replaces one that
    // is open, whose choice then never comes.
    void openFileChooser (const juce::String& title, const juce::File& folder, const juce::String& pattern, int browserFlags,
                          std::unique_ptr<juce::FileChooser>& systemChooser, std::function<void (const juce::File&)> chosen);
    void caseFileChosenForSaving (const juce::File& chosen);
    void caseFileChosenForLoading (const juce::File& chosen);
    // The question before an existing case file is replaced, while it is open.
    juce::Component::SafePointer<juce::AlertWindow> replaceAlert;

    // "CLEAR VAULT" and the answer of its question.
    void clearVaultClicked();
    void clearVaultAnswered (int result);

    //==============================================================================
    // The vault in the editor: the take list's selection and waveform, the
    // refresh tick and the vault commands (EditorVault*.cpp).

    // Shows take `row`'s overview in the wave lane, or clears the lane.
    void loadTakeWaveform (int row);
    // One tick of the refresh timer; the timer calls it every 33 ms.
    void refreshTick();
    // Stores the vault commands in their components' callbacks.
    void wireVaultCommands();

    // The commands, as their components call them.
    void recordOrStopCommand();
    void cancelTakeCommand();
    void playCommand();
    void seekCommand (float position);
    void loopCommand();
    void takeEditCommand (float start, float end, float fadeIn, float fadeOut);
    void renameSelectedCommand();
    void commitInlineRename();
    void abandonInlineRename();
    // The name box back to the selected take's name (a name typed without
    // Return renames nothing).
    void showSelectedTakeName();
    juce::File fileToDrag();
    void deleteCommand();
    void exportSelectedCommand();
    void exportAllCommand();
    void setFolderCommand();
    // What the "SET FOLDER" chooser does with its result (tests call it).
    void exportFolderChosen (const juce::File& result);
    void openFolderCommand();

    // The first selected row of the take list, -1 when none.
    int selectedTakeRow() const;

    // The take the inline rename edits: found again by its file at commit.
    juce::File renameFile;
    HostStallWatch hostStallWatch;
    // The millisecond counter of the host-stall watch and the meters' fall
    // (tests set their own).
    std::function<std::uint32_t()> stallClock = [] { return juce::Time::getMillisecondCounter(); };
    // What a tick runs in place of the processor's timer duties when set:
    // tests wrap the duties to let the audio thread act at that point of the
    // tick. Empty: the processor's timerCallback.
    std::function<void()> processorDutiesOverride;

private:
    // The tick's steps; the live display and the vault block each read the
    // recorder state once.
    void tickLiveDisplay (bool recording);
    void tickDrawerControls();
    void tickHostStall();
    void tickStatusMessage();
    void tickVaultBlock (bool recording);
    // The selection step for the new head of the list, whether or not row 0
    // was selected already.
    void showNewestTake();
    void setVaultStatus (const juce::String& text);
    // The row PLAY and a seek preview: the selected one, else the newest
    // (selected then); -1, with the reason in the status line, when there is
    // no take or a take records.
    int takeRowToPreview();

    void build (const EditorArt& art);
    std::unique_ptr<juce::Slider> makeSlider (juce::Slider::SliderStyle style, int boxWidth, int boxHeight,
                                              const juce::String& name, std::initializer_list<const char*> styleProperties,
                                              std::unique_ptr<juce::Slider> slider = nullptr);
    void attach (juce::Slider& slider, Param p);
    void attach (juce::Button& button, Param p);
    void attach (juce::ComboBox& box, Param p);
    void setUpCombo (juce::ComboBox& box, const juce::StringArray& items, Param p);
    float choiceIndexOf (Param p) const;
    void rescanTakesWhenEmpty();
    void hideRenameBox();

    // Clicks and keys the host's run loop would leave unhandled (X11).
    StrandedInput strandedInput { *this };

    // Last, so it goes first: the window's text fields keep the keyboard
    // while a host embeds the window (Linux).
    EmbeddedKeyboard embeddedKeyboard { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VellumineEditor)
};

} // namespace vlmn
