// The editor's size and scale, the drawer and full-view switches and the
// placing of the controls.

#include "VellumineEditor.h"

#include "../processor/EditorProperties.h"
#include "../processor/VellumineProcessor.h"
#include "../vault/TakeList.h"

#include <cmath>

namespace vlmn
{

int VellumineEditor::mainAreaHeight() const noexcept
{
    return vlmn::mainAreaHeight (textureImage.isValid());
}

void VellumineEditor::paint (juce::Graphics& g)
{
    // The opaque canvas paints every pixel it covers, but the framework
    // leaves the area of a scaled child in its parent's paint: the whole
    // window filled again at every paint, unseen.
    if (canvas.isOpaque() && canvas.isVisible())
    {
        // Only whole pixels inside it.
        const auto covered = canvas.getBounds().toFloat().transformedBy (canvas.getTransform());
        const auto left = (int) std::ceil (covered.getX()), top = (int) std::ceil (covered.getY());
        g.excludeClipRegion ({ left, top, (int) std::floor (covered.getRight()) - left,
                               (int) std::floor (covered.getBottom()) - top });
    }
    g.fillAll (juce::Colour (0xff070e17));
}

int VellumineEditor::shownDesignHeight() const noexcept
{
    return designHeight (mainAreaHeight(), { advancedOpen, vaultOpen, vaultFull });
}

juce::Point<int> VellumineEditor::shownArea() const noexcept
{
    // While a request waits for its answer the window is taken to follow
    // the editor; otherwise only the part of the editor inside the host's
    // window shows (after a host kept its window, the editor stays at the
    // size it asked for, so a host that grants later needs nothing more).
    juce::Point<int> area { getWidth(), getHeight() };
    if (const auto* parent = getParentComponent(); parent != nullptr && answerWaitTicks == 0)
        area = { std::min (area.x, parent->getWidth()), std::min (area.y, parent->getHeight()) };
    return area;
}

void VellumineEditor::placeCanvas()
{
    const auto offset = viewOffset (shownArea(), scale, shownDesignHeight());
    canvas.setTransform (juce::AffineTransform::scale (scale).translated ((float) offset.x, (float) offset.y));
}

bool VellumineEditor::fitViewToShownArea()
{
    const auto area = shownArea();
    if (! constructed || area.x <= 0 || area.y <= 0)
        return false;

    // Whatever size the host gives, the whole view shows: the scale follows
    // the dimension that limits it, and the rest of the window is background.
    const int h = shownDesignHeight();
    scale = viewScaleFor (area, h);
    placeCanvas();
    processorRef.setEditorProperty (editorProperty::scale, scale);
    return ! windowFitsView (area, scale, h);
}

void VellumineEditor::resized()
{
    // A size of another aspect is answered with a request for the view's own
    // size, on the next tick: the host may be inside its own resize now.
    hostSizeWanted = fitViewToShownArea();
}

void VellumineEditor::parentSizeChanged()
{
    // The host's window follows a request when the host answers it, which
    // may be long after the editor stopped waiting: the view then takes the
    // whole window again. The editor's own size is unchanged, so resized
    // does not come.
    if (const auto* parent = getParentComponent(); parent != nullptr && answerWaitTicks > 0)
    {
        if (parent->getWidth() != getWidth() || parent->getHeight() != getHeight())
            return;
        takeHostAnswer();
    }
    fitViewToShownArea();
}

void VellumineEditor::takeHostAnswer()
{
    answerWaitTicks = 0;
    const juce::Point<int> current { getWidth(), getHeight() };
    if (current != askedSize)
        hostSizeAsk.refused (askedSize, current);
}

void VellumineEditor::askHostForSize (juce::Point<int> wanted)
{
    // Until the host answers, the view takes the size asked for.
    askedSize = wanted;
    answerWaitTicks = hostAnswerTicks;
    setSize (wanted.x, wanted.y);

    // The framework's VST3 client hands the request to the host at once. A
    // host that answers inside the request with another size has sized the
    // editor already: that is its refusal.
    const juce::Point<int> got { getWidth(), getHeight() };
    const auto* parent = getParentComponent();
    if (got != wanted || parent == nullptr || (parent->getWidth() == wanted.x && parent->getHeight() == wanted.y))
        takeHostAnswer();

    // Otherwise the window the client lives in (the parent) follows the
    // host's answer, which may come later: the next ticks look for it.
}

void VellumineEditor::followHostSize()
{
    if (answerWaitTicks > 0)
    {
        const auto* parent = getParentComponent();
        if (parent == nullptr || (parent->getWidth() == getWidth() && parent->getHeight() == getHeight()))
        {
            // Answered: granted, or sized to something else (a refusal).
            takeHostAnswer();
        }
        else if (--answerWaitTicks == 0)
        {
            // No answer yet: the host keeps its window for now, and the view
            // fits into it. The editor keeps the size it asked for, so it
            // asks nothing more (a host that grants later sizes its window
            // to it), and the host is not asked again for that size.
            hostSizeAsk.refused (askedSize, { parent->getWidth(), parent->getHeight() });
            const auto view = windowSize (scale, shownDesignHeight());
            const auto area = shownArea();
            if (view.x > area.x || view.y > area.y)
                fitViewToShownArea();
            else
                placeCanvas();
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

    // A drawer that would push the window past the screen lowers the scale
    // so the whole window stays in reach; resized stores it.
    scale = scaleFittingScreen (scale, h, primaryUserArea());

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
