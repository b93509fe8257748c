/*
 * Paints the editor canvas from one CanvasScene record in two layers: a static layer of grounds,
 * cards, captions and drawer labels, and a live layer of lamps, readouts, statuses and the record
 * display drawn over it. paintCanvasStatic picks one ground (the full vault view, the texture
 * picture or the drawn fallback), adds the drawer ground, then the static parts of the open
 * drawers; paintCanvasLive follows the same view flags for the moving parts. The static layer must
 * be painted before the live one. CanvasCache keeps the static layer in a device-sized image,
 * rebuilds it only when sameStaticLayer, the area or the scale says so, and during a resize shows
 * a stretched draft until settlePictures ends it.
 */
#include "CanvasScene.h"

#include "CanvasLamps.h"
#include "CanvasPainting.h"
#include "EditorGeometry.h"

#include <cmath>
#include <tuple>

namespace vlmn
{
namespace
{
// The design width as a float, since every drawing call here works in design units.
constexpr auto canvasWidth = (float) designWidth;

void drawAll (juce::Graphics& g, const std::vector<CanvasText>& texts)
{
    for (const auto& t : texts)
        drawCanvasText (g, t);
}

// Draws the picture stretched into the rectangle at the given opacity,
// clipped to it.
void drawTextureWithin (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> r, float opacity)
{
    // A null picture (sectionTexture may be one) draws nothing and saves no state.
    if (! picture.isValid())
        return;
    // Undoes the clip and opacity on return, so drawing after this call is neither clipped to r
    // nor faded.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (r.getSmallestIntegerContainer());
    g.setOpacity (opacity);
    g.drawImage (picture, r, juce::RectanglePlacement::stretchToFit);
}

// Both points sit at x 0, so the colour changes only with y: top at y0, bottom at y1, linear
// rather than radial.
void fillVertical (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, float y0, juce::Colour bottom, float y1)
{
    g.setGradientFill ({ top, 0.0f, y0, bottom, 0.0f, y1, false });
    g.fillRect (r);
}

// The full vault view covers 800 units: a flat fill, the section texture at 0.34 opacity, a
// darkening gradient over both, and a rule under the title.
void paintFullViewGround (juce::Graphics& g, const CanvasScene& s)
{
    const juce::Rectangle<float> all (0.0f, 0.0f, canvasWidth, 800.0f);
    g.setColour (juce::Colour (0xff0d1927));
    g.fillRect (all);
    if (s.sectionTexture.isValid())
    {
        // Keeps the 0.34 opacity from reaching the gradient and rule drawn after the texture.
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (0.34f);
        g.drawImage (s.sectionTexture, all, juce::RectanglePlacement::stretchToFit);
    }
    fillVertical (g, all, juce::Colour (0xff09213a).withAlpha (0.18f), 0.0f,
                  juce::Colour (0xff06111d).withAlpha (0.56f), 800.0f);
    g.setColour (juce::Colour (0xffc3a870).withAlpha (0.45f));
    g.drawLine (28.0f, 74.0f, 1152.0f, 74.0f, 1.0f);
    drawCanvasText (g, fullViewTitle());
}

void paintArtGround (juce::Graphics& g, const CanvasScene& s, ReducedPictureCache* reduced, bool draft)
{
    const auto& art = s.textureImage;
    // Drawn smaller than it is, the picture comes from an averaged copy of
    // about the size it shows at, so its lettering stays whole.
    const float pixelsPerUnit = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt (canvasWidth * pixelsPerUnit), h = juce::roundToInt (659.0f * pixelsPerUnit);
    // With a cache, draft lets it hand back the copy of the last size instead of averaging a new
    // one; without a cache a copy is made for this paint alone.
    const auto shown = reduced != nullptr ? reduced->get (art, w, h, draft) : reducedPicture (art, w, h);
    g.drawImage (shown, { 0.0f, 0.0f, canvasWidth, 659.0f }, juce::RectanglePlacement::stretchToFit);

    // The version patch shows the art's surface from 200 units further left,
    // covering whatever version the picture carries.
    const double sx = art.getWidth() / 1180.0;
    const double sy = art.getHeight() / 659.0;
    // The destination is in design units while the source is in art pixels: with sx and sy of 2,
    // source x 610, 300 by 44 pixels is drawn into 505, 629, 150 by 22 units.
    g.drawImage (art, 505, 629, 150, 22, (int) (305 * sx), (int) (629 * sy), (int) (150 * sx), (int) (22 * sy));

    // The strip spans 659 to 713 units below the picture, which is why mainAreaHeight is 713 with
    // art.
    const juce::Rectangle<float> strip (0.0f, 659.0f, canvasWidth, 54.0f);
    g.setColour (juce::Colour (0xff07111c));
    g.fillRect (strip);
    drawTextureWithin (g, s.sectionTexture, strip, 0.22f);
    g.setColour (juce::Colours::black.withAlpha (0.85f));
    // Drawn at 659.5 so the line is centred on the half unit along the picture's bottom edge.
    g.drawLine (0.0f, 659.5f, canvasWidth, 659.5f, 1.2f);
    g.setColour (juce::Colour (0xffb49a70).withAlpha (0.5f));
    g.drawLine (20.0f, 712.5f, 1160.0f, 712.5f, 1.0f);

    drawAll (g, artStripTexts());
}

void paintFallbackGround (juce::Graphics& g, const CanvasScene& s)
{
    // The drawn ground spans the main area and, when open, the advanced
    // drawer below it.
    const float h = (float) (s.mainAreaHeight + (s.advancedOpen ? drawerHeight : 0));
    const juce::Rectangle<float> all (0.0f, 0.0f, canvasWidth, h);
    fillVertical (g, all, juce::Colour (0xff0a1521), 0.0f, juce::Colour (0xff04070c), h);
    // A radial glow centred 590 units across and 30% down, fading to transparent at 98% of the
    // height, laid over the vertical fill.
    g.setGradientFill ({ juce::Colour (0xff14273a).withAlpha (0.4f), 590.0f, 0.3f * h,
                         juce::Colour (0x00000000), 590.0f, 0.98f * h, true });
    g.fillRect (all);

    const auto header = s.headerArea.toFloat();
    fillVertical (g, header, juce::Colour (0xff13273c), header.getY(), juce::Colour (0xff0c1a2a), header.getBottom());
    g.setColour (juce::Colour (0xff2a4a68));
    g.drawLine (0.0f, header.getBottom() - 0.5f, header.getWidth(), header.getBottom() - 0.5f, 1.0f);

    drawAll (g, fallbackHeaderTexts());
    for (const auto& t : meterScaleTexts())
        drawCanvasText (g, t);

    // Six cards in one table; the card section passes an empty title.
    const std::pair<juce::Rectangle<int>, const char*> cards[] = {
        { s.freezeSection, "FREEZE" }, { s.cardSection, "" },        { s.envelopeSection, "ENVELOPE" },
        { s.motionSection, "MOTION" }, { s.outputSection, "OUTPUT" }, { s.macroSection, "MACROS" },
    };
    for (const auto& [area, title] : cards)
        drawSectionCard (g, area, title, s.sectionTexture);
}

// Each caption's third argument is a pictogram number handed to drawControlCaption.
void paintFallbackCaptions (juce::Graphics& g, const CanvasScene& s)
{
    drawControlCaption (g, s.freezeSlider, "FREEZE", 1);
    // The speed caption changes with showsSpeedReadout, which is why sameStaticLayer compares that
    // value when the fallback captions are drawn.
    drawControlCaption (g, s.speedSlider, "SPEED", showsSpeedReadout (s.musical, s.pitchMode) ? 0 : 2);

    const std::tuple<juce::Rectangle<int>, const char*, int> captions[] = {
        { s.attackSlider, "ATTACK", 3 },   { s.decaySlider, "DECAY", 4 }, { s.sustainSlider, "SUSTAIN", 5 },
        { s.releaseSlider, "RELEASE", 6 }, { s.textureSlider, "TEXTURE", 7 }, { s.driftSlider, "DRIFT", 8 },
        { s.mixSlider, "MIX", 9 },         { s.chaseSlider, "CHASE", 10 },
    };
    for (const auto& [control, text, pictogram] : captions)
        drawControlCaption (g, control, text, pictogram);

    drawAll (g, speedBlendLabels (s.speedBlendKnob));
    drawAll (g, macroNames (s.macroSection));
    drawAll (g, toggleStripTexts (s.toggleStrip));
}

void paintDrawerGround (juce::Graphics& g, const CanvasScene& s)
{
    // Zero, one or two drawers, stacked below the main area at drawerHeight each.
    const int openDrawers = (s.advancedOpen ? 1 : 0) + (s.vaultOpen ? 1 : 0);
    if (openDrawers == 0)
        return;

    const float y0 = (float) s.mainAreaHeight;
    const float d = (float) (drawerHeight * openDrawers);
    const juce::Rectangle<float> drawers (0.0f, y0, canvasWidth, d);

    fillVertical (g, drawers, juce::Colour (0xff14283c), y0, juce::Colour (0xff0c1826), y0 + d);
    drawTextureWithin (g, s.sectionTexture, drawers, 0.24f);
    // A 12-unit shadow fading down from the drawers' top edge.
    fillVertical (g, { 0.0f, y0, canvasWidth, 12.0f }, juce::Colours::black.withAlpha (0.55f), y0,
                  juce::Colours::transparentBlack, y0 + 12.0f);
    g.setColour (juce::Colour (0xff3f6a92).withAlpha (0.6f));
    g.drawLine (0.0f, y0 + 0.5f, canvasWidth, y0 + 0.5f, 1.0f);
    g.setColour (juce::Colour (0xff2a4a68).withAlpha (0.45f));
    // Two 2-unit rails down the sides, inset 6 units from the drawers' top and bottom.
    g.fillRect (4.0f, y0 + 6.0f, 2.0f, d - 12.0f);
    g.fillRect (1174.0f, y0 + 6.0f, 2.0f, d - 12.0f);
}

void paintVaultStatic (juce::Graphics& g, const CanvasScene& s)
{
    // The title carries the host track name, so sameStaticLayer compares that name while the vault
    // shows.
    drawSectionCard (g, s.recordArea, vaultRecordTitle (s.hostTrackName), s.sectionTexture);
    drawSectionCard (g, s.browserArea, "CAPTURED EVIDENCE", s.sectionTexture);
    drawAll (g, vaultComboLabels (s.sourceBox, s.recModeBox, s.manualLenBox));
    drawAll (g, vaultFooterTexts (s.nameBox, s.browserArea));
}

void paintAdvancedStatic (juce::Graphics& g, const CanvasScene& s)
{
    drawSectionCard (g, s.advCaptureSection, "CAPTURE", s.sectionTexture);
    drawSectionCard (g, s.advSpeedSection, "SPEED", s.sectionTexture);
    drawSectionCard (g, s.advModeSection, "MODE", s.sectionTexture);
    drawSectionCard (g, s.advRandomSection, "RANDOM", s.sectionTexture);

    drawAll (g, drawerKnobLabels (s.sampleTimeKnob, s.loopXfadeKnob));
    drawAll (g, drawerComboLabels (s.drawerCombos, s.stakeout, s.beatBoxVisible));
    // kvEra, stakeout, armOn, beatTrigger and beatBoxVisible all change this layer, and
    // sameStaticLayer checks each of them while this drawer is drawn.
    if (s.kvEra)
        drawCanvasText (g, eraNote (s.drawerCombos.era));
    if (s.stakeout)
        drawCanvasText (g, stakeoutLine (s.advCaptureSection.getPosition(), s.sampleTimeKnob.getBottom(), s.armOn,
                                         s.beatTrigger));
    drawCanvasText (g, speedHint (s.pitchMode, s.musical, s.advSpeedSection));
    drawAll (g, behaviourLabels (s.musicalModeBox, s.pitchModeBox, s.musical));
    drawCanvasText (g, drawerFooter (s.advancedDrawer));
}

void paintSpeedReadoutBox (juce::Graphics& g, const CanvasScene& s)
{
    // The same geometry as paintCanvasOverChildren uses, so the musical marks are kept out of
    // exactly this box.
    const auto readout = speedReadoutBox (s.speedSlider, hasArt (s), s.pitchMode, speedToSemitones (s.displaySpeed));
    g.setColour (juce::Colour (0xff07111e));
    g.fillRoundedRectangle (readout.box, 5.0f);
    g.setColour (canvasColours::ice.withAlpha (0.8f));
    g.drawRoundedRectangle (readout.box, 5.0f, 1.2f);
    drawCanvasText (g, readout.interval);
    drawCanvasText (g, readout.mode);
}

void paintRecordDisplay (juce::Graphics& g, const CanvasScene& s)
{
    const int cancelBottom = s.cancelTakeButton.getBottom();
    // While recording, the dot, clock and status line replace the mode line; the vault status line
    // shows in both cases.
    if (s.recording)
    {
        paintRecordClockDot (g, s.recordArea, cancelBottom, s.tickCount);
        drawCanvasText (g, recordClock (s.recordArea, cancelBottom, s.secondsRecorded));
        drawCanvasText (g, recordStatusLine (s.recordArea, cancelBottom, s.secondsRecorded, s.fullOutputSource,
                                             s.hostTrackName));
    }
    else
    {
        drawCanvasText (g, recordModeLine (s.recordArea, cancelBottom, s.recordModeText, s.usingFallbackTempo));
    }
    drawCanvasText (g, vaultStatusLine (s.vaultStatus, s.browserArea, s.vaultFull, s.vaultZoom));
}

void paintAdvancedLive (juce::Graphics& g, const CanvasScene& s)
{
    // Skipped in Stakeout because stakeoutLine is drawn in the static layer at the same spot, 12
    // units in and 16 below the knob.
    if (! s.stakeout)
    {
        const auto lines = syncStatusLines (s.sync, s.advCaptureSection.getPosition(), s.sampleTimeKnob.getBottom());
        drawCanvasText (g, lines.status);
        drawCanvasText (g, lines.detail);
    }

    if (showsSpeedReadout (s.musical, s.pitchMode))
    {
        const auto readout = drawerSpeedReadout (speedToSemitones (s.displaySpeed), s.pitchMode, s.advSpeedSection,
                                                 s.pitchModeBox.getBottom());
        drawCanvasText (g, readout.interval);
        drawCanvasText (g, readout.ratio);
    }

    paintCaptureQueueLamp (g, s.advCaptureLamp, s.captureTriggerPending, s.tickCount);
    drawCanvasText (g, captureQueueLabel (s.advCaptureLamp, s.captureTriggerPending));

    // The warning appears only when sync is chosen and the host has given no tempo.
    if (s.syncSelected && ! s.hostTempoKnown)
        drawCanvasText (g, noHostTempoLine (s.advCaptureSection.getPosition(), s.drawerCombos.syncDiv.getBottom()));
}
} // namespace

// A valid texture picture selects the art ground; a null one selects the drawn fallback.
bool hasArt (const CanvasScene& scene) noexcept
{
    return scene.textureImage.isValid();
}

// The saved state keeps a draft's low resampling quality from outlasting this call.
void paintCanvasStatic (juce::Graphics& g, const CanvasScene& s, ReducedPictureCache* reduced, bool draft)
{
    juce::Graphics::ScopedSaveState state (g);
    if (draft)
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // The full view replaces the main area and the drawer grounds; the vault's own parts follow
    // below in both vault views, while the advanced drawer is hidden in the full view.
    if (s.vaultFull)
    {
        paintFullViewGround (g, s);
    }
    else
    {
        if (hasArt (s))
            paintArtGround (g, s, reduced, draft);
        else
        {
            paintFallbackGround (g, s);
            paintFallbackCaptions (g, s);
        }
        paintDrawerGround (g, s);
    }

    if (s.vaultOpen || s.vaultFull)
        paintVaultStatic (g, s);
    if (s.advancedOpen && ! s.vaultFull)
        paintAdvancedStatic (g, s);
}

// Uses the same view flags as paintCanvasStatic, so each live part lands on the ground that was
// drawn for it.
void paintCanvasLive (juce::Graphics& g, const CanvasScene& s)
{
    if (! s.vaultFull)
    {
        if (! hasArt (s))
        {
            paintPowerLamp (g, s.powerLamp, s.bypassed);
            paintCaptureLamp (g, s.captureLamp, s.heldLevel);
        }
        if (showsSpeedReadout (s.musical, s.pitchMode))
            paintSpeedReadoutBox (g, s);
        paintRecordingDot (g, s.vaultButton, s.recordGlow, s.recordBlinkPhase);
    }

    if (s.vaultOpen || s.vaultFull)
        paintRecordDisplay (g, s);
    if (s.advancedOpen && ! s.vaultFull)
        paintAdvancedLive (g, s);
}

void paintCanvasScene (juce::Graphics& g, const CanvasScene& scene)
{
    // Default arguments: no picture cache, so a reduced copy is made on every call, and no draft.
    paintCanvasStatic (g, scene);
    paintCanvasLive (g, scene);
}

void paintCanvasOverChildren (juce::Graphics& g, const CanvasScene& s)
{
    // The scale shows only with musical speed on and not in the full view.
    if (! s.musical || s.vaultFull)
        return;

    // A mark that would reach into the readout box is left out rather than
    // printed over the box's texts (which name the interval in use anyway).
    const auto readout = speedReadoutBox (s.speedSlider, hasArt (s), s.pitchMode, speedToSemitones (s.displaySpeed));
    paintMusicalScale (g, musicalScaleMarks (s.speedSlider, s.displaySpeed, s.speedPosition), readout.box);
}

bool sameStaticLayer (const CanvasScene& a, const CanvasScene& b)
{
    // Each lambda returns a tuple of references, so comparing two of them compares every listed
    // member.
    const auto sameAreas = [] (const CanvasScene& x)
    {
        return std::tie (x.headerArea, x.freezeSection, x.cardSection, x.envelopeSection, x.motionSection,
                         x.outputSection, x.macroSection, x.toggleStrip, x.captureLamp, x.powerLamp, x.advancedDrawer,
                         x.advCaptureSection, x.advSpeedSection, x.advModeSection, x.advRandomSection,
                         x.advCaptureLamp, x.recordArea, x.browserArea);
    };
    const auto sameControls = [] (const CanvasScene& x)
    {
        return std::tie (x.freezeSlider, x.speedSlider, x.attackSlider, x.decaySlider, x.sustainSlider,
                         x.releaseSlider, x.textureSlider, x.driftSlider, x.mixSlider, x.chaseSlider,
                         x.speedBlendKnob, x.vaultButton, x.cancelTakeButton, x.sourceBox, x.recModeBox,
                         x.manualLenBox, x.nameBox, x.sampleTimeKnob, x.loopXfadeKnob, x.musicalModeBox,
                         x.pitchModeBox, x.drawerCombos);
    };
    const auto view = [] (const CanvasScene& x)
    {
        return std::tie (x.vaultFull, x.vaultOpen, x.advancedOpen, x.vaultZoom, x.mainAreaHeight, x.textureImage,
                         x.sectionTexture);
    };
    // Areas and control bounds count in every view; the live values (levels, ticks, recording,
    // timers) are left out entirely.
    if (view (a) != view (b) || sameAreas (a) != sameAreas (b) || sameControls (a) != sameControls (b))
        return false;

    // The settings count only where the view draws something from them, so
    // that, say, ARM under the Freeze engine leaves the cache alone.
    const bool drawnCaptions = ! a.vaultFull && ! hasArt (a);
    if (drawnCaptions && showsSpeedReadout (a.musical, a.pitchMode) != showsSpeedReadout (b.musical, b.pitchMode))
        return false;

    if ((a.vaultOpen || a.vaultFull) && a.hostTrackName != b.hostTrackName)
        return false;

    if (a.advancedOpen && ! a.vaultFull)
    {
        if (std::tie (a.musical, a.pitchMode, a.stakeout, a.kvEra) != std::tie (b.musical, b.pitchMode, b.stakeout, b.kvEra))
            return false;
        if (a.stakeout && std::tie (a.armOn, a.beatTrigger, a.beatBoxVisible) != std::tie (b.armOn, b.beatTrigger, b.beatBoxVisible))
            return false;
    }
    return true;
}

// A draft and its freshness are set together by paint on a scale change. The first call after that
// only clears the freshness; if no new scale change sets it again before the next call, that call
// ends the draft, drops the layer and returns true so the canvas is repainted in full.
bool CanvasCache::settlePictures()
{
    if (! draft)
        return false;
    if (draftIsFresh)
    {
        draftIsFresh = false;
        return false;
    }
    draft = false;
    valid = false;
    return true;
}

void CanvasCache::paint (juce::Graphics& g, const CanvasScene& scene, juce::Rectangle<int> area)
{
    // Device pixels per design unit: the canvas's scale times the display's.
    const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The negated test also rejects a NaN scale; an empty area draws nothing.
    if (! (deviceScale > 0.0f) || area.isEmpty())
        return;

    // Rounded up so the image covers a partly covered pixel: 1180 units at 1.5 give 1770 pixels,
    // 1181 at 1.5 give 1772. At least 1 pixel either way.
    const int w = juce::jmax (1, (int) std::ceil ((float) area.getWidth() * deviceScale));
    const int h = juce::jmax (1, (int) std::ceil ((float) area.getHeight() * deviceScale));

    if (! valid || deviceScale != cachedScale || area != cachedArea || image.getWidth() != w
        || image.getHeight() != h || ! sameStaticLayer (scene, cachedScene))
    {
        // A new scale for a layer that is otherwise current: the window is
        // being resized.
        if (valid && rebuilds > 0 && deviceScale != cachedScale)
            draft = draftIsFresh = true;

        // Only the scale changed: the layer painted last in full is drawn
        // stretched to the new scale, as redrawing every card, texture and the
        // large picture at each mouse move would take longer than the move
        // lasts. It stays the cached layer until the size has held.
        if (draft && valid && area == cachedArea && sameStaticLayer (scene, cachedScene))
        {
            // The draft counts as a rebuild, but cachedScale, image and cachedScene stay those of
            // the last full layer, so each draft frame is stretched from it.
            ++rebuilds;
            juce::Graphics::ScopedSaveState state (g);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            // Pixel j of the new size has its centre (j + 0.5) / deviceScale
            // units into the area, which the layer holds at cachedScale
            // pixels a unit.
            const double step = (double) cachedScale / (double) deviceScale;
            const auto stretched = draftLayer.stretch (image, w, h, {}, { step, step });
            // If the stretch gives no image, the cached layer is drawn scaled by its own scale and
            // the framework resamples it.
            if (stretched.isValid())
                g.drawImageTransformed (stretched, juce::AffineTransform::scale (1.0f / deviceScale)
                                                       .translated ((float) area.getX(), (float) area.getY()));
            else
                g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / cachedScale)
                                                   .translated ((float) area.getX(), (float) area.getY()));
            // The live layer still comes from the current scene, so lamps and readouts stay
            // current while the static layer is a draft.
            paintCanvasLive (g, scene);
            return;
        }

        // A new image only when the pixel size changes; it has no alpha, and fillAll covers it
        // fully before painting.
        if (image.getWidth() != w || image.getHeight() != h)
            image = juce::Image (juce::Image::RGB, w, h, false);

        juce::Graphics cacheGraphics (image);
        cacheGraphics.fillAll (editorGround);
        // Translation first, then scaling: the area's top-left corner maps to image pixel 0, 0 and
        // one design unit to deviceScale pixels.
        cacheGraphics.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY())
                                        .scaled (deviceScale));
        // Passing draft lets the picture cache reuse its last copy when more than the scale
        // changed in the middle of a resize.
        paintCanvasStatic (cacheGraphics, scene, &reduced, draft);

        cachedScene = scene;
        cachedScale = deviceScale;
        cachedArea = area;
        valid = true;
        ++rebuilds;
    }

    // One device pixel per image pixel: the framework blits it.
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / deviceScale)
                                       .translated ((float) area.getX(), (float) area.getY()));
    paintCanvasLive (g, scene);
}

} // namespace vlmn
