/*
 * Constructs the plug-in window, tears it down, and holds the small helpers that construction
 * uses. build creates the controls on the canvas in a fixed numbered order and binds most of them
 * to parameters through attachments held for the editor's life. It also restores saved editor
 * properties for the card, the looping preview, the scale and the panels, then starts the 33 ms
 * timer whose ticks go through timerCallback to refreshTick. The destructor stops that timer
 * first, closes open choosers and alerts, writes pending take edits, stops the preview and takes
 * the shared look back from the controls it was given to.
 */
#include "VellumineEditor.h"
#include "VaultBrowser.h"

#include "../processor/EditorProperties.h"
#include "../processor/FactoryPresets.h"
#include "../processor/VellumineProcessor.h"

namespace vlmn
{

namespace
{
// Text colour of every combo set up by setUpCombo.
constexpr juce::uint32 drawerComboText = 0xff251f18;
} // namespace

// The normal window uses the program's shared art; the second constructor lets tests pass their
// own.
VellumineEditor::VellumineEditor (VellumineProcessor& owner)
    : VellumineEditor (owner, EditorArt::shared())
{
}

// build runs in the body, after every member has been constructed, so the look, canvas and
// controls it wires all exist by then.
VellumineEditor::VellumineEditor (VellumineProcessor& owner, const EditorArt& art)
    : juce::AudioProcessorEditor (owner), processorRef (owner)
{
    build (art);
}

// A slider passed in is styled instead of a plain one, which lets the speed control be a
// MusicalSpeedSlider. An empty name leaves the slider's name as it was. The canvas only shows the
// slider; the returned pointer owns it.
std::unique_ptr<juce::Slider> VellumineEditor::makeSlider (juce::Slider::SliderStyle style, int boxWidth, int boxHeight,
                                                           const juce::String& name,
                                                           std::initializer_list<const char*> styleProperties,
                                                           std::unique_ptr<juce::Slider> slider)
{
    if (slider == nullptr)
        slider = std::make_unique<juce::Slider>();

    if (name.isNotEmpty())
        slider->setName (name);
    slider->setSliderStyle (style);
    slider->setTextBoxStyle (juce::Slider::TextBoxBelow, false, boxWidth, boxHeight);
    // The destructor must take this look back; the styled list there holds every slider made here.
    slider->setLookAndFeel (&look);
    for (const auto* property : styleProperties)
        slider->getProperties().set (property, true);
    canvas.addAndMakeVisible (*slider);
    return slider;
}

void VellumineEditor::attach (juce::Slider& slider, Param p)
{
    auto* parameter = processorRef.parameters.getParameter (parameterId (p));
    jassert (parameter != nullptr);
    // The attachment sets the control to the parameter's current value on creation and keeps the
    // two in step afterwards. The attachment vectors are declared after every control, so they are
    // destroyed before the controls they refer to.
    sliderAttachments.push_back (std::make_unique<juce::SliderParameterAttachment> (*parameter, slider));
}

void VellumineEditor::attach (juce::Button& button, Param p)
{
    auto* parameter = processorRef.parameters.getParameter (parameterId (p));
    jassert (parameter != nullptr);
    buttonAttachments.push_back (std::make_unique<juce::ButtonParameterAttachment> (*parameter, button));
}

void VellumineEditor::attach (juce::ComboBox& box, Param p)
{
    auto* parameter = processorRef.parameters.getParameter (parameterId (p));
    jassert (parameter != nullptr);
    comboAttachments.push_back (std::make_unique<juce::ComboBoxParameterAttachment> (*parameter, box));
}

// Item ids start at 1 because a combo uses id 0 for no selection. The attachment maps item index
// to choice index, so the order of items must follow the parameter's choices even though the texts
// are the editor's own.
void VellumineEditor::setUpCombo (juce::ComboBox& box, const juce::StringArray& items, Param p)
{
    // Items first: the attachment selects the parameter's item on creation.
    for (int i = 0; i < items.size(); ++i)
        box.addItem (items[i], i + 1);
    box.setLookAndFeel (&look);
    box.getProperties().set ("nanoDrawer", true);
    box.setColour (juce::ComboBox::textColourId, juce::Colour (drawerComboText));
    canvas.addAndMakeVisible (box);
    attach (box, p);
}

void VellumineEditor::build (const EditorArt& art)
{
    // Reads a saved editor property, or the fallback when none is stored.
    const auto property = [this] (const juce::Identifier& key, const juce::var& fallback)
    {
        return processorRef.getEditorProperty (key, fallback);
    };

    // 1. The canvas carries every control and paints the window's art.
    addAndMakeVisible (canvas);
    installCanvasPainting (art);

    // 2, 3. Pictures.
    textureImage = art.getTexture();
    // The main height depends on whether the texture picture is valid, so textureImage must be set
    // before this call.
    const int mainHeight = mainAreaHeight();
    canvas.setBounds (0, 0, designWidth, canvasHeight (mainHeight));

    // The knob pictures go into the look before any slider that uses it is created.
    look.knobImage = art.getKnob();
    look.thumbImage = art.getThumb();
    look.drawerKnobImage = art.drawerKnobFace();
    look.mainKnobImage = art.mainKnobFace();
    look.trimKnobImage = art.trimKnobFace();

    // 4. The card.
    wantedCard.artFlag = textureImage.isValid();
    wantedCard.displayFlag = (bool) property (editorProperty::captureDisplay, true);
    wantedCard.onToggle = [this] (bool on) { processorRef.setEditorProperty (editorProperty::captureDisplay, on); };

    // 5. The ten main sliders, then their attachments.
    const auto vertical = juce::Slider::LinearVertical;
    const auto rotary = juce::Slider::RotaryHorizontalVerticalDrag;
    {
        // The speed control is made as a MusicalSpeedSlider and handed to makeSlider, which styles
        // it like the other nine.
        auto speed = std::make_unique<MusicalSpeedSlider>();

        freezeSlider = makeSlider (vertical, 74, 20, "freeze", { "nanoMain" });
        speedSlider = makeSlider (vertical, 74, 20, "speed", { "nanoMain" }, std::move (speed));
        attackSlider = makeSlider (vertical, 74, 20, "attack", { "nanoMain" });
        decaySlider = makeSlider (vertical, 74, 20, "decay", { "nanoMain" });
        sustainSlider = makeSlider (vertical, 74, 20, "sustain", { "nanoMain" });
        releaseSlider = makeSlider (vertical, 74, 20, "release", { "nanoMain" });
        textureSlider = makeSlider (vertical, 74, 20, "texture", { "nanoMain" });
        driftSlider = makeSlider (vertical, 74, 20, "drift", { "nanoMain" });
        mixSlider = makeSlider (vertical, 74, 20, "mix", { "nanoMain" });
        chaseSlider = makeSlider (vertical, 74, 20, "chase", { "nanoMain" });

        // All ten sliders exist before the first attachment is made.
        attach (*freezeSlider, Param::freeze);
        attach (*speedSlider, Param::speed);
        attach (*attackSlider, Param::attack);
        attach (*decaySlider, Param::decay);
        attach (*sustainSlider, Param::sustain);
        attach (*releaseSlider, Param::release);
        attach (*textureSlider, Param::texture);
        attach (*driftSlider, Param::drift);
        attach (*mixSlider, Param::mix);
        attach (*chaseSlider, Param::chase);
    }

    // 6. Capture buttons.
    armButton.setClickingTogglesState (true);
    canvas.addAndMakeVisible (armButton);
    attach (armButton, Param::arm);
    canvas.addAndMakeVisible (clearButton);

    // 7, 8. Speed blend and the macros.
    speedBlendKnob = makeSlider (rotary, 56, 16, {}, { "nanoDrawer" });
    attach (*speedBlendKnob, Param::speedBlend);

    // The seven macro knobs are stored in macroKnobs in this order.
    const Param macros[] { Param::macBlend, Param::macDamage, Param::macMotion, Param::macSpace,
                           Param::macDust, Param::macFocus, Param::macOutput };
    for (const auto p : macros)
    {
        auto knob = makeSlider (rotary, 60, 18, {}, { "nanoMain", "nanoMacro" });
        attach (*knob, p);
        macroKnobs.push_back (std::move (knob));
    }

    // 9. Bypass.
    canvas.addAndMakeVisible (powerButton);
    attach (powerButton, Param::bypass);

    // 10. Presets and case files.
    {
        // Preset ids count from 1 in the factory list's order; the first is selected without
        // notification, so no change callback fires during construction.
        int id = 1;
        for (const auto& preset : getFactoryPresets())
            presetBox.addItem (preset.name, id++);
        presetBox.setSelectedId (1, juce::dontSendNotification);
        presetBox.setLookAndFeel (&look);
        canvas.addAndMakeVisible (presetBox);

        for (auto* b : { &prevPresetButton, &nextPresetButton, &saveButton, &loadButton })
        {
            b->setLookAndFeel (&look);
            canvas.addAndMakeVisible (*b);
        }
    }

    // 11, 12. Meters and the output trim.
    canvas.addAndMakeVisible (inputMeter);
    canvas.addAndMakeVisible (outputMeter);
    outTrimKnob = makeSlider (rotary, 66, 16, "out_trim", { "nanoMain" });
    attach (*outTrimKnob, Param::outTrim);

    // 13. Card and the drawer switch.
    canvas.addAndMakeVisible (wantedCard);
    advancedButton.setLookAndFeel (&look);
    advancedButton.setClickingTogglesState (true);
    // The click passes the new toggle state with persist true, so a user's choice is stored;
    // restoring at the end of build passes false.
    advancedButton.onClick = [this] { setAdvancedOpen (advancedButton.getToggleState(), true); };
    canvas.addAndMakeVisible (advancedButton);

    // 14. Drawer knobs.
    sampleTimeKnob = makeSlider (rotary, 66, 18, {}, { "nanoDrawer" });
    syncDivKnob = makeSlider (rotary, 66, 18, {}, { "nanoDrawer" });
    loopXfadeKnob = makeSlider (rotary, 66, 18, {}, { "nanoDrawer" });
    attach (*sampleTimeKnob, Param::advSampleTime);
    attach (*loopXfadeKnob, Param::advLoopXfade);
    // syncDivKnob and syncDivBox, made below, both attach to Param::advSyncDiv, so moving either
    // one moves the other.
    attach (*syncDivKnob, Param::advSyncDiv);

    // 15. Drawer combos; the editor's item texts are its own.
    setUpCombo (sampleModeBox, { "FREE", "SYNC" }, Param::advSampleMode);
    setUpCombo (quantBox, { "OFF", "BEAT", "BAR" }, Param::advQuant);
    setUpCombo (modeBox, { "NORMAL", "REVERSE", "SWELL", "STUTTER", "GHOST" }, Param::advMode);
    setUpCombo (musicalModeBox, { "DISPLAY", "SOFT LATCH", "HARD SNAP" }, Param::advMusicalMode);
    setUpCombo (pitchModeBox, { "SPEED + PITCH", "JUST PITCH", "JUST SPEED" }, Param::advPitchMode);
    setUpCombo (eraBox, { "CUSTOM", "KV (HQ)" }, Param::macEra);
    setUpCombo (driftStyleBox, { "SCAN (KV)", "BREATHE" }, Param::advDriftStyle);
    setUpCombo (engineBox, { "FREEZE", "STAKEOUT" }, Param::advEngine);
    setUpCombo (stakeoutTrigBox, { "SHAPER", "BEAT" }, Param::advStakeoutTrig);
    setUpCombo (stakeoutBeatBox, { "PUMP", "PULSE" }, Param::advStakeoutBeat);
    // The sixteen texts follow the order of the parameter's choices, from 1/32 up to 4 Bars.
    setUpCombo (syncDivBox, { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D",
                              "1/2T", "1/2", "1/2D", "1 Bar", "2 Bars", "4 Bars" },
                Param::advSyncDiv);

    // 17. Speed and random toggles.
    for (auto* b : { &musicalButton, &safeRandomButton })
    {
        b->setLookAndFeel (&look);
        b->setClickingTogglesState (true);
        canvas.addAndMakeVisible (*b);
    }
    // The musical and safe-random toggles follow their parameters; the shuffle button gets no
    // attachment.
    attach (musicalButton, Param::advMusicalSpeed);
    attach (safeRandomButton, Param::advSafeRandom);
    canvas.addAndMakeVisible (shuffleButton);

    // 18. Vault switch and recording.
    vaultButton.setLookAndFeel (&look);
    vaultButton.setClickingTogglesState (true);
    // Like the advanced switch, a click stores the new state; the restore further down passes
    // false.
    vaultButton.onClick = [this] { setVaultOpen (vaultButton.getToggleState(), true); };
    canvas.addAndMakeVisible (vaultButton);
    canvas.addAndMakeVisible (recordButton);
    cancelTakeButton.setLookAndFeel (&look);
    canvas.addAndMakeVisible (cancelTakeButton);

    // 19. Vault combos.
    setUpCombo (sourceBox, { "WET ONLY", "FULL OUTPUT" }, Param::vaultSource);
    setUpCombo (recModeBox, { "MANUAL", "FIXED LENGTH", "FOLLOW SAMPLE TIME" }, Param::vaultRecMode);
    setUpCombo (manualLenBox, { "1 S", "2 S", "4 S", "8 S", "1 BAR", "2 BARS", "4 BARS" }, Param::vaultManualLen);

    // 20. Browser.
    canvas.addAndMakeVisible (waveLane);
    // The list's model is this editor, so its rows come from getNumRows and paintListBoxItem.
    styleTakeList (takeList);
    canvas.addAndMakeVisible (takeList);

    nameBox.setLookAndFeel (&look);
    nameBox.setFont (sansFont (12.0f));
    nameBox.setTextToShowWhenEmpty ("select a capture, type a name, press enter", juce::Colour (0xff3d5a76));
    canvas.addAndMakeVisible (nameBox);

    renameBox.setLookAndFeel (&look);
    renameBox.setFont (sansFont (12.0f));
    renameBox.setSelectAllWhenFocused (true);
    // The rename box is added hidden and is shown only while a row is being renamed.
    canvas.addChildComponent (renameBox);

    canvas.addAndMakeVisible (dragChip);

    // 21. Vault commands.
    for (auto* b : { &playButton, &stopButton, &deleteButton, &exportSelButton, &exportAllButton, &setFolderButton,
                     &openFolderButton, &zoomWaveButton, &loopButton, &expandButton })
    {
        b->setLookAndFeel (&look);
        canvas.addAndMakeVisible (*b);
    }
    expandButton.onClick = [this] { setVaultFull (! vaultFull); };
    clearVaultButton.setLookAndFeel (&look);
    // CLEAR VAULT starts hidden as well.
    canvas.addChildComponent (clearVaultButton);
    zoomWaveButton.onClick = [this] { setVaultZoom (! vaultZoom); };
    // Runs after every vault component above exists, since it stores callbacks in them.
    wireVaultCommands();

    // 22. Looping previews.
    loopButton.setClickingTogglesState (true);
    // The stored loop state (on by default) is set without notification, so no click handler runs;
    // the processor is therefore told directly.
    loopButton.setToggleState ((bool) property (editorProperty::vaultLoop, true), juce::dontSendNotification);
    processorRef.setPreviewLoop (loopButton.getToggleState());

    // Texts, parsers and callbacks of the controls.
    wireControls();

    // 24. Bounds.
    layoutChildren();

    // 25 - 27. Scale and size limits.
    scale = restoredScale (property (editorProperty::scale, 0), primaryUserArea(), mainHeight);

    // Limits depend on the main height, which in turn depends on the art.
    const auto limits = resizeLimits (mainHeight);
    setResizable (true, true);
    setResizeLimits (limits.minWidth, limits.minHeight, limits.maxWidth, limits.maxHeight);
    // Set only once the controls, layout, scale and limits are ready, just before the panel
    // switches run.
    constructed = true;

    // 28, 29. Panels; the first switch gives the window its size.
    vaultZoom = (bool) property (editorProperty::vaultZoom, false);
    // persist is false because these states are being restored, not changed by the user.
    setAdvancedOpen ((bool) property (editorProperty::advancedOpen, false), false);
    // A closed vault drawer holds nothing visible: its controls would lie
    // below the window, where no click can reach them.
    if ((bool) property (editorProperty::vaultOpen, false))
        setVaultOpen (true, false);
    else
        forEachVaultComponent ([] (juce::Component& c) { c.setVisible (false); });
    // The full view is restored after the vault drawer, since it changes the vault's view.
    if ((bool) property (editorProperty::vaultFull, false))
        setVaultFull (true);

    // 30.
    startTimer (33);
}

// Stopping the timer first means no refresh tick runs against a half-destroyed editor.
VellumineEditor::~VellumineEditor()
{
    stopTimer();
    // The editor's own chooser panel closes before anything else it could call back into.
    chooserPanel.reset();

    // Each alert that is still open ends its modal state; a closed one leaves a null SafePointer
    // and is skipped.
    for (auto* alert : { clearAlert.getComponent(), replaceAlert.getComponent() })
        if (alert != nullptr)
            alert->exitModalState (0);

    // Closing the window ends what the vault was doing for it: pending edits
    // are written and a playing preview stops, as when the vault is hidden.
    savePendingEdits();
    processorRef.stopPreview();

    // The controls that were given the shared look, gathered so that each drops it before the
    // members are destroyed; null entries are skipped.
    std::vector<juce::Component*> styled { freezeSlider.get(), speedSlider.get(), attackSlider.get(), decaySlider.get(),
                                           sustainSlider.get(), releaseSlider.get(), textureSlider.get(), driftSlider.get(),
                                           mixSlider.get(), chaseSlider.get(), speedBlendKnob.get(), outTrimKnob.get(),
                                           &presetBox, &prevPresetButton, &nextPresetButton, &saveButton, &loadButton,
                                           &advancedButton, sampleTimeKnob.get(), syncDivKnob.get(), loopXfadeKnob.get(),
                                           &sampleModeBox, &syncDivBox, &quantBox, &modeBox, &musicalModeBox,
                                           &pitchModeBox, &eraBox, &driftStyleBox, &engineBox, &stakeoutTrigBox,
                                           &stakeoutBeatBox, &musicalButton, &safeRandomButton, &vaultButton,
                                           &cancelTakeButton, &sourceBox, &recModeBox, &manualLenBox, &nameBox,
                                           &renameBox, &playButton, &stopButton, &deleteButton, &exportSelButton,
                                           &exportAllButton, &setFolderButton, &openFolderButton, &zoomWaveButton,
                                           &loopButton, &expandButton, &clearVaultButton };
    for (auto& knob : macroKnobs)
        styled.push_back (knob.get());

    for (auto* c : styled)
        if (c != nullptr)
            c->setLookAndFeel (nullptr);
}

void VellumineEditor::timerCallback()
{
    // Stranded input is handled before the tick, so clicks or keys the host left waiting take
    // effect in the same tick.
    strandedInput.wakeIfWaiting();
    refreshTick();
}

void VellumineEditor::savePendingEdits()
{
    // Clean edits cost nothing, so the destructor can call this unconditionally.
    if (! editsDirty)
        return;

    processorRef.saveTakeEdits();
    // The dirty flag and its tick count are reset only after the processor has saved.
    editsDirty = false;
    editsDirtyTicks = 0;
}

float VellumineEditor::choiceIndexOf (Param p) const
{
    // The stored value is normalised; convertFrom0to1 maps it back to the parameter's own range,
    // so normalised 0.5 on a three-choice parameter gives index 1. A parameter that is not found
    // reads as 0.
    if (auto* parameter = processorRef.parameters.getParameter (parameterId (p)))
        return parameter->convertFrom0to1 (parameter->getValue());
    return 0.0f;
}

} // namespace vlmn
