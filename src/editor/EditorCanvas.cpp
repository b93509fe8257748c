// The editor's side of the canvas: it gathers its members, the processor's
// values and the parameters into one scene, paints it through the cache,
// draws the musical scale over the controls and asks for repaints only where
// a live part changed.

#include "VellumineEditor.h"

#include "CanvasPainting.h"
#include "EditorCanvasRefresh.h"
#include "ProcessorReadouts.h"

#include "../look/StyleProperties.h"
#include "../processor/VellumineProcessor.h"

namespace vlmn
{

void VellumineEditor::installCanvasPainting (const EditorArt& art)
{
    sectionTexture = art.getSectionTexture();
    // The cached layer covers every pixel the window shows, so the window's
    // own fill behind it is skipped.
    canvas.setOpaque (true);
    canvas.onPaint = [this] (juce::Graphics& g) { paintCanvas (g); };
    canvas.onPaintOverChildren = [this] (juce::Graphics& g) { paintMusicalScale (g); };
}

juce::Rectangle<int> VellumineEditor::visibleDesignArea() const
{
    return { 0, 0, designWidth, designHeight (mainAreaHeight(), { advancedOpen, vaultOpen, vaultFull }) };
}

CanvasScene VellumineEditor::gatherCanvasScene() const
{
    CanvasScene s;
    s.vaultFull = vaultFull;
    s.vaultOpen = vaultOpen;
    s.advancedOpen = advancedOpen;
    s.vaultZoom = vaultZoom;
    s.mainAreaHeight = mainAreaHeight();
    s.textureImage = textureImage;
    s.sectionTexture = sectionTexture;

    s.headerArea = headerArea;
    s.freezeSection = freezeSection;
    s.cardSection = cardSection;
    s.envelopeSection = envelopeSection;
    s.motionSection = motionSection;
    s.outputSection = outputSection;
    s.macroSection = macroSection;
    s.toggleStrip = toggleStrip;
    s.captureLamp = captureLamp;
    s.powerLamp = powerLamp;
    s.advancedDrawer = advancedDrawer;
    s.advCaptureSection = advCaptureSection;
    s.advSpeedSection = advSpeedSection;
    s.advModeSection = advModeSection;
    s.advRandomSection = advRandomSection;
    s.advCaptureLamp = advCaptureLamp;
    s.recordArea = recordArea;
    s.browserArea = browserArea;

    const auto bounds = [] (const std::unique_ptr<juce::Slider>& c)
    {
        return c != nullptr ? c->getBounds() : juce::Rectangle<int>();
    };
    s.freezeSlider = bounds (freezeSlider);
    s.speedSlider = bounds (speedSlider);
    s.attackSlider = bounds (attackSlider);
    s.decaySlider = bounds (decaySlider);
    s.sustainSlider = bounds (sustainSlider);
    s.releaseSlider = bounds (releaseSlider);
    s.textureSlider = bounds (textureSlider);
    s.driftSlider = bounds (driftSlider);
    s.mixSlider = bounds (mixSlider);
    s.chaseSlider = bounds (chaseSlider);
    s.speedBlendKnob = bounds (speedBlendKnob);
    s.sampleTimeKnob = bounds (sampleTimeKnob);
    s.loopXfadeKnob = bounds (loopXfadeKnob);
    s.vaultButton = vaultButton.getBounds();
    s.cancelTakeButton = cancelTakeButton.getBounds();
    s.sourceBox = sourceBox.getBounds();
    s.recModeBox = recModeBox.getBounds();
    s.manualLenBox = manualLenBox.getBounds();
    s.nameBox = nameBox.getBounds();
    s.musicalModeBox = musicalModeBox.getBounds();
    s.pitchModeBox = pitchModeBox.getBounds();
    s.drawerCombos = { sampleModeBox.getBounds(), syncDivBox.getBounds(), quantBox.getBounds(), engineBox.getBounds(),
                       modeBox.getBounds(),       eraBox.getBounds(),     driftStyleBox.getBounds() };
    s.beatBoxVisible = stakeoutBeatBox.isVisible();

    readProcessorInto (s, processorRef);
    s.fullOutputSource = sourceBox.getSelectedId() == 2;
    s.beatTrigger = stakeoutTrigBox.getSelectedId() == 2;
    s.syncSelected = sampleModeBox.getSelectedId() == 2;

    s.tickCount = tickCount;
    s.recordGlow = recordGlow;
    s.recordBlinkPhase = recordBlinkPhase;
    s.vaultStatus = vaultStatus;

    if (speedSlider != nullptr)
        s.speedPosition = sliderPositionOf (*speedSlider);
    return s;
}

void VellumineEditor::paintCanvas (juce::Graphics& g)
{
    const auto shown = visibleDesignArea();
    canvasCache.paint (g, gatherCanvasScene(), shown);
    // The controls, painted after the canvas, follow it: drafts while it
    // shows one.
    setDrawingDrafts (*this, canvasCache.isDraft());

    // A window taller than the view shows the canvas below it: the editor's
    // background there, never what a closed drawer drew last.
    g.setColour (juce::Colour (0xff070e17));
    g.fillRect (canvas.getLocalBounds().withTop (shown.getBottom()));
}

void VellumineEditor::paintMusicalScale (juce::Graphics& g)
{
    // Over the slider, whose opaque backplate would hide marks painted under it.
    if (speedSlider == nullptr || vaultFull || processorRef.rawValue (Param::advMusicalSpeed) <= 0.5f)
        return;

    const auto slider = speedSlider->getBounds();
    if (! g.clipRegionIntersects (musicalScaleArea (slider)))
        return;

    const float speed = processorRef.displaySpeed.load (std::memory_order_relaxed);
    // The marks that would print into the speed readout box are left out.
    const auto readout = speedReadoutBox (slider, textureImage.isValid(),
                                          pitchModeOf (processorRef.rawValue (Param::advPitchMode)),
                                          speedToSemitones (speed));
    vlmn::paintMusicalScale (g, musicalScaleMarks (slider, speed, sliderPositionOf (*speedSlider)), readout.box);
}

SyncStatus VellumineEditor::syncStatusText() const
{
    return syncStatusOf (processorRef);
}

juce::String VellumineEditor::paintVaultRecordMode() const
{
    return recordModeTextOf (processorRef);
}

void VellumineEditor::refreshCanvasReadouts()
{
    auto refresh = canvasRefresh (shownCanvas, gatherCanvasScene());
    shownCanvas = std::move (refresh.shown);

    if (speedSlider != nullptr)
    {
        auto& sliderProperties = speedSlider->getProperties();
        if (style::has (*speedSlider, style::hideTicks) != shownCanvas.musical)
        {
            if (shownCanvas.musical)
                sliderProperties.set (style::hideTicks, true);
            else
                sliderProperties.remove (style::hideTicks);
            speedSlider->repaint();
        }
    }

    if (refresh.wholeCanvas)
    {
        repaintCanvasArea (visibleDesignArea());
        return;
    }
    for (const auto& area : refresh.areas)
        repaintCanvasArea (area);
}

} // namespace vlmn
