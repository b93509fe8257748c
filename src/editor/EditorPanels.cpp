// The editor's size and scale, the drawer and full-view switches and the
// placing of the controls.

#include "VellumineEditor.h"

#include "../processor/EditorProperties.h"
#include "../processor/VellumineProcessor.h"
#include "../vault/TakeList.h"

namespace vlmn
{

int VellumineEditor::mainAreaHeight() const noexcept
{
    return vlmn::mainAreaHeight (textureImage.isValid());
}

void VellumineEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff070e17));
}

int VellumineEditor::shownDesignHeight() const noexcept
{
    return designHeight (mainAreaHeight(), { advancedOpen, vaultOpen, vaultFull });
}

void VellumineEditor::placeCanvas()
{
    const auto offset = viewOffset ({ getWidth(), getHeight() }, scale, shownDesignHeight());
    canvas.setTransform (juce::AffineTransform::scale (scale).translated ((float) offset.x, (float) offset.y));
}

void VellumineEditor::resized()
{
    if (! constructed || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Whatever size the host gives, the whole view shows: the scale follows
    // the dimension that limits it, and the rest of the window is background.
    const juce::Point<int> size { getWidth(), getHeight() };
    const int h = shownDesignHeight();
    scale = viewScaleFor (size, h);
    placeCanvas();
    processorRef.setEditorProperty (editorProperty::scale, scale);

    // A size of another aspect is answered with a request for the view's own
    // size, on the next tick: the host may be inside its own resize now.
    hostSizeWanted = ! windowFitsView (size, scale, h);
}

void VellumineEditor::askHostForSize (juce::Point<int> wanted)
{
    answerWaitTicks = 0;
    setSize (wanted.x, wanted.y);

    // The framework's VST3 client hands the request to the host at once. A
    // host that answers inside the request with another size has sized the
    // editor already: that is its refusal.
    const juce::Point<int> got { getWidth(), getHeight() };
    if (got != wanted)
    {
        hostSizeAsk.refused (wanted, got);
        return;
    }

    // The window the client lives in (the parent) follows the host's answer;
    // a host may give it later, so the next ticks look for it.
    if (const auto* parent = getParentComponent();
        parent != nullptr && (parent->getWidth() != wanted.x || parent->getHeight() != wanted.y))
    {
        askedSize = wanted;
        answerWaitTicks = hostAnswerTicks;
    }
}

void VellumineEditor::followHostSize()
{
    const juce::Point<int> current { getWidth(), getHeight() };

    if (answerWaitTicks > 0)
    {
        const auto* parent = getParentComponent();
        const juce::Point<int> window = parent != nullptr ? juce::Point<int> (parent->getWidth(), parent->getHeight()) : current;

        if (window == current)
        {
            // Answered: granted, or sized to something else (a refusal).
            answerWaitTicks = 0;
            if (current != askedSize)
                hostSizeAsk.refused (askedSize, current);
        }
        else if (--answerWaitTicks == 0)
        {
            // No answer: the host kept its window. The view fits into it.
            hostSizeAsk.refused (askedSize, window);
            if (window.x > 0 && window.y > 0)
                setSize (window.x, window.y);
        }
        else
        {
            return;
        }
    }

    if (! hostSizeWanted)
        return;

    hostSizeWanted = false;
    const auto wanted = windowSize (scale, shownDesignHeight());
    if (hostSizeAsk.worthAsking (wanted, { getWidth(), getHeight() }))
        askHostForSize (wanted);
}

void VellumineEditor::applyPanelLayout (bool persist)
{
    layoutChildren();

    const int h = shownDesignHeight();
    if (auto* limits = getConstrainer())
        limits->setFixedAspectRatio (std::max (0.0, (double) designWidth / (double) h));

    // A panel switch asks for its own size whatever the host answered before.
    askHostForSize (windowSize (scale, h));

    placeCanvas();
    canvas.repaint();

    if (persist)
    {
        processorRef.setEditorProperty (editorProperty::advancedOpen, advancedOpen);
        processorRef.setEditorProperty (editorProperty::vaultOpen, vaultOpen);
    }
}

void VellumineEditor::setAdvancedOpen (bool open, bool persist)
{
    advancedOpen = open;
    advancedButton.setToggleState (open, juce::dontSendNotification);
    advancedButton.setButtonText (open ? "HIDE ADVANCED" : "ADVANCED");
    forEachAdvancedComponent ([open] (juce::Component& c) { c.setVisible (open); });
    updateAdvancedVisibility();
    applyPanelLayout (persist);
}

void VellumineEditor::updateAdvancedVisibility()
{
    const bool sync = choiceIndexOf (Param::advSampleMode) > 0.5f;
    const bool stakeout = choiceIndexOf (Param::advEngine) > 0.5f;
    const bool beatTrigger = choiceIndexOf (Param::advStakeoutTrig) > 0.5f;

    if (sampleTimeKnob != nullptr)
        sampleTimeKnob->setVisible (advancedOpen && ! sync && ! stakeout);
    if (syncDivKnob != nullptr)
        syncDivKnob->setVisible (advancedOpen && sync && ! stakeout);
    sampleModeBox.setVisible (advancedOpen && ! stakeout);
    quantBox.setVisible (advancedOpen && ! stakeout);
    stakeoutTrigBox.setVisible (advancedOpen && stakeout);
    stakeoutBeatBox.setVisible (advancedOpen && stakeout && beatTrigger);
}

void VellumineEditor::hideRenameBox()
{
    renameRow = -1;
    renameBox.setVisible (false);
}

void VellumineEditor::rescanTakesWhenEmpty()
{
    // Edits not yet written would be lost to the rescan's fresh read.
    savePendingEdits();

    if (processorRef.getTakes().empty())
        scanTakes (processorRef.getTakes(), {});
    takeList.updateContent();
}

void VellumineEditor::setVaultOpen (bool open, bool persist)
{
    vaultOpen = open;
    vaultButton.setToggleState (open, juce::dontSendNotification);
    vaultButton.setButtonText (open ? "HIDE VAULT" : "VAULT");
    forEachVaultComponent ([open] (juce::Component& c) { c.setVisible (open); });

    if (open)
    {
        setVaultZoom (vaultZoom);
        rescanTakesWhenEmpty();
    }
    else
    {
        savePendingEdits();
        processorRef.stopPreview();
        hideRenameBox();
    }

    applyPanelLayout (persist);
}

void VellumineEditor::setVaultFull (bool full)
{
    vaultFull = full;
    expandButton.setButtonText (full ? "BACK TO PLUGIN" : "EXPAND");
    hideRenameBox();

    if (full)
    {
        advancedOpenBeforeFull = advancedOpen;
        if (advancedOpen)
            setAdvancedOpen (false, false);
        vaultOpen = false;
        vaultButton.setToggleState (false, juce::dontSendNotification);
        vaultButton.setButtonText ("VAULT");
    }

    forEachMainComponent ([full] (juce::Component& c) { c.setVisible (! full); });

    if (full)
    {
        forEachVaultComponent ([] (juce::Component& c) { c.setVisible (true); });
        zoomWaveButton.setVisible (false);
        clearVaultButton.setVisible (true);
        rescanTakesWhenEmpty();
        applyPanelLayout (false);
    }
    else
    {
        clearVaultButton.setVisible (false);
        setVaultOpen (true, false);
        if (advancedOpenBeforeFull)
            setAdvancedOpen (true, false);
    }

    canvas.repaint();
}

void VellumineEditor::setVaultZoom (bool zoom)
{
    vaultZoom = zoom;
    processorRef.setEditorProperty (editorProperty::vaultZoom, zoom);
    zoomWaveButton.setButtonText (zoom ? "EXIT ZOOM" : "ZOOM WAVE");
    hideRenameBox();
    layoutChildren();

    const bool listSide = vaultOpen && ! zoom;
    for (auto* c : std::initializer_list<juce::Component*> { &takeList, &deleteButton, &exportSelButton, &exportAllButton,
                                                             &setFolderButton, &openFolderButton })
        c->setVisible (listSide);
    expandButton.setVisible (listSide || vaultFull);

    canvas.repaint (browserArea);
}

void VellumineEditor::forEachVaultComponent (const std::function<void (juce::Component&)>& f)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             &recordButton, &cancelTakeButton, &sourceBox, &recModeBox, &manualLenBox, &waveLane, &takeList, &nameBox,
             &dragChip, &playButton, &stopButton, &deleteButton, &exportSelButton, &exportAllButton, &setFolderButton,
             &openFolderButton, &zoomWaveButton, &loopButton, &expandButton })
        f (*c);
}

void VellumineEditor::forEachAdvancedComponent (const std::function<void (juce::Component&)>& f)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             sampleTimeKnob.get(), syncDivKnob.get(), loopXfadeKnob.get(), &sampleModeBox, &syncDivBox, &quantBox,
             &modeBox, &musicalModeBox, &pitchModeBox, &eraBox, &driftStyleBox, &engineBox, &stakeoutTrigBox,
             &musicalButton, &safeRandomButton, &shuffleButton })
        if (c != nullptr)
            f (*c);
}

void VellumineEditor::forEachMainComponent (const std::function<void (juce::Component&)>& f)
{
    for (auto* c : std::initializer_list<juce::Component*> {
             freezeSlider.get(), speedSlider.get(), attackSlider.get(), decaySlider.get(), sustainSlider.get(),
             releaseSlider.get(), textureSlider.get(), driftSlider.get(), mixSlider.get(), chaseSlider.get(),
             speedBlendKnob.get(), outTrimKnob.get(), &powerButton, &presetBox, &prevPresetButton, &nextPresetButton,
             &saveButton, &loadButton, &inputMeter, &outputMeter, &wantedCard, &armButton, &clearButton,
             &advancedButton, &vaultButton })
        if (c != nullptr)
            f (*c);

    for (auto& knob : macroKnobs)
        if (knob != nullptr)
            f (*knob);
}

juce::Component* VellumineEditor::componentAt (Slot slot)
{
    switch (slot)
    {
        case Slot::power: return &powerButton;
        case Slot::presetBox: return &presetBox;
        case Slot::prevPreset: return &prevPresetButton;
        case Slot::nextPreset: return &nextPresetButton;
        case Slot::save: return &saveButton;
        case Slot::load: return &loadButton;
        case Slot::inputMeter: return &inputMeter;
        case Slot::outputMeter: return &outputMeter;
        case Slot::outTrim: return outTrimKnob.get();
        case Slot::freeze: return freezeSlider.get();
        case Slot::speed: return speedSlider.get();
        case Slot::arm: return &armButton;
        case Slot::clear: return &clearButton;
        case Slot::wantedCard: return &wantedCard;
        case Slot::attack: return attackSlider.get();
        case Slot::decay: return decaySlider.get();
        case Slot::sustain: return sustainSlider.get();
        case Slot::release: return releaseSlider.get();
        case Slot::texture: return textureSlider.get();
        case Slot::drift: return driftSlider.get();
        case Slot::mix: return mixSlider.get();
        case Slot::chase: return chaseSlider.get();
        case Slot::macro0: case Slot::macro1: case Slot::macro2: case Slot::macro3:
        case Slot::macro4: case Slot::macro5: case Slot::macro6:
        {
            const auto i = (size_t) ((int) slot - (int) Slot::macro0);
            return i < macroKnobs.size() ? macroKnobs[i].get() : nullptr;
        }
        case Slot::speedBlend: return speedBlendKnob.get();
        case Slot::vault: return &vaultButton;
        case Slot::advanced: return &advancedButton;
        case Slot::sampleTime: return sampleTimeKnob.get();
        case Slot::syncDivKnob: return syncDivKnob.get();
        case Slot::sampleMode: return &sampleModeBox;
        case Slot::stakeoutTrig: return &stakeoutTrigBox;
        case Slot::syncDivBox: return &syncDivBox;
        case Slot::quant: return &quantBox;
        case Slot::stakeoutBeat: return &stakeoutBeatBox;
        case Slot::engine: return &engineBox;
        case Slot::musical: return &musicalButton;
        case Slot::musicalMode: return &musicalModeBox;
        case Slot::pitchMode: return &pitchModeBox;
        case Slot::mode: return &modeBox;
        case Slot::loopXfade: return loopXfadeKnob.get();
        case Slot::era: return &eraBox;
        case Slot::shuffle: return &shuffleButton;
        case Slot::safeRandom: return &safeRandomButton;
        case Slot::driftStyle: return &driftStyleBox;
        case Slot::record: return &recordButton;
        case Slot::cancelTake: return &cancelTakeButton;
        case Slot::source: return &sourceBox;
        case Slot::recMode: return &recModeBox;
        case Slot::manualLen: return &manualLenBox;
        case Slot::waveLane: return &waveLane;
        case Slot::takeList: return &takeList;
        case Slot::nameBox: return &nameBox;
        case Slot::dragChip: return &dragChip;
        case Slot::play: return &playButton;
        case Slot::stop: return &stopButton;
        case Slot::deleteTake: return &deleteButton;
        case Slot::zoomWave: return &zoomWaveButton;
        case Slot::loop: return &loopButton;
        case Slot::exportSel: return &exportSelButton;
        case Slot::exportAll: return &exportAllButton;
        case Slot::setFolder: return &setFolderButton;
        case Slot::openFolder: return &openFolderButton;
        case Slot::expand: return &expandButton;
        case Slot::clearVault: return &clearVaultButton;
        case Slot::count: break;
    }
    return nullptr;
}

void VellumineEditor::layoutChildren()
{
    const auto layout = computeLayout ({ textureImage.isValid(), advancedOpen, vaultFull, vaultZoom });

    for (int i = 0; i < slotCount; ++i)
        if (const auto bounds = layout.bounds[(size_t) i])
            if (auto* c = componentAt ((Slot) i))
                c->setBounds (*bounds);

    wantedCard.captureBox = layout.captureBox;

    headerArea = layout.headerArea;
    freezeSection = layout.freezeSection;
    cardSection = layout.cardSection;
    envelopeSection = layout.envelopeSection;
    motionSection = layout.motionSection;
    outputSection = layout.outputSection;
    macroSection = layout.macroSection;
    toggleStrip = layout.toggleStrip;
    captureLamp = layout.captureLamp;
    powerLamp = layout.powerLamp;
    advancedDrawer = layout.advancedDrawer;
    advCaptureSection = layout.advCaptureSection;
    advSpeedSection = layout.advSpeedSection;
    advModeSection = layout.advModeSection;
    advRandomSection = layout.advRandomSection;
    advCaptureLamp = layout.advCaptureLamp;
    recordArea = layout.recordArea;
    browserArea = layout.browserArea;
}

} // namespace vlmn
