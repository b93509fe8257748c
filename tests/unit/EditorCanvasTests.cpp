// The canvas in the editor: the scene it gathers from the real processor,
// its texts following parameters and the host tempo, what a refresh tick
// repaints, and the painting under and over the controls.

#include "VaultFixtures.h"

#include "editor/EditorCanvasRefresh.h"
#include "look/StyleProperties.h"
#include "support/CanvasScenes.h"
#include "support/EditorRig.h"
#include "support/MessageThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// ASSERT_TRUE inside this void helper only returns from the helper, so a failed set reports the
// parameter id and the calling test goes on running.
void set (VellumineProcessor& p, const char* id, float value)
{
    ASSERT_TRUE (setParameter (p.parameters, id, value)) << id;
}

juce::Colour pixelAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y);
}

// Compares red, green and blue only, ignoring alpha; each channel may differ by up to the
// tolerance, inclusive. For example, (255, 70, 51) against (253, 70, 52) with tolerance 2 counts
// as near.
bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Includes the children, so the snapshot shows the controls painted over the canvas at one pixel
// per design unit times the editor's current scale.
juce::Image snapshot (VellumineEditor& e)
{
    return e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
}

// Stands in for the canvas's cached image to hear every repaint the canvas
// (or a child, through it) asks for, in canvas coordinates.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    // Every rectangle passed to invalidate, in call order; duplicates are kept.
    std::vector<juce::Rectangle<int>> areas;
    // Counts invalidateAll calls, which are kept apart from the per-area list.
    int wholeComponent = 0;

    // Draws nothing, so tests that install the recorder read only the requested repaint areas,
    // never the canvas pixels.
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++wholeComponent; return false; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas.push_back (area); return false; }
    void releaseResources() override {}

    // Tests call this just before the tick they measure, so repaints from earlier steps are not
    // counted.
    void clear()
    {
        areas.clear();
        wholeComponent = 0;
    }

    // Starts from an empty rectangle, and JUCE's getUnion returns the other side when one side is
    // empty. So no areas gives an empty rectangle, and otherwise the result is the smallest box
    // around all areas.
    juce::Rectangle<int> bounding() const
    {
        juce::Rectangle<int> all;
        for (const auto& a : areas)
            all = all.getUnion (a);
        return all;
    }
};

// The canvas holds the recorder from here on. The returned reference stays usable while the editor
// lives and no other cached image replaces it, so each editor installs it once.
RepaintRecorder& recordRepaints (VellumineEditor& e)
{
    auto* recorder = new RepaintRecorder();
    e.canvas.setCachedComponentImage (recorder);  // the canvas owns it
    return *recorder;
}

// Plays one block with the host's tempo, so the processor publishes it.
void playWithTempo (VellumineProcessor& p, std::optional<double> bpm, int beatsPerBar = 4)
{
    StubPlayHead head;
    juce::AudioPlayHead::PositionInfo info;
    // With no bpm the position info has no tempo at all, which is how the tests simulate a host
    // that gives none.
    if (bpm.has_value())
        info.setBpm (*bpm);
    // A time signature is always set, beatsPerBar over 4, so bar-based lengths are computed from
    // it.
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { beatsPerBar, 4 });
    head.position = info;

    p.setPlayHead (&head);
    // The layout and prepare calls run on every call, so each block is processed on a freshly
    // prepared processor at 48 kHz with 256 samples.
    p.setPlayConfigDetails (2, 2, 48000.0, 256);
    p.prepareToPlay (48000.0, 256);
    // Silence is enough: only the play head's tempo and signature matter to these tests.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    // The stub head is a local; detaching it keeps the processor from holding a pointer to it
    // after this function returns.
    p.setPlayHead (nullptr);
}
} // namespace

//==============================================================================
// The refresh as a function of two scenes.

TEST (CanvasRefresh, SameScenesRepaintNothing)
{
    // Comparing a scene with itself must yield neither a whole-canvas repaint nor any area, in
    // every view.
    for (const auto view : allCanvasViews)
    {
        auto s = busyScene (view, {}, {});
        s.captureTriggerPending = false;  // a waiting capture's lamp pulses on every tick
        const auto r = canvasRefresh (s, s);
        EXPECT_FALSE (r.wholeCanvas) << nameOf (view);
        EXPECT_TRUE (r.areas.empty()) << nameOf (view);
    }
}

// Each case builds a scene, applies before, copies it, applies change to the copy only, and
// expects the union of the refresh areas to equal the case's box, or to be empty when the case
// gives no box.
TEST (CanvasRefresh, EachLiveChangeRepaintsItsOwnBox)
{
    struct Case
    {
        const char* name;
        CanvasView view;
        std::function<void (CanvasScene&)> before, change;
        std::function<juce::Rectangle<int> (const CanvasScene&)> area;  // empty function: nothing
    };

    // Used as the before step by cases that need no setup.
    const auto none = [] (CanvasScene&) {};
    const Case cases[] {
        { "held level by 0.03", CanvasView::closed, none, [] (CanvasScene& s) { s.heldLevel = 0.03f; },
          [] (const CanvasScene& s) { return s.captureLamp.expanded (6); } },
        { "held level by 0.01", CanvasView::closed, none, [] (CanvasScene& s) { s.heldLevel = 0.01f; }, {} },
        { "bypass", CanvasView::closed, none, [] (CanvasScene& s) { s.bypassed = true; },
          [] (const CanvasScene& s) { return s.powerLamp.expanded (6); } },
        { "recording dot", CanvasView::closed, [] (CanvasScene& s) { s.recordGlow = 0.5f; },
          [] (CanvasScene& s) { s.recordGlow = 0.56f; },
          [] (const CanvasScene& s) { return recordingDotArea (s.vaultButton); } },
        { "dot too faint to show", CanvasView::closed, none, [] (CanvasScene& s) { s.recordGlow = 0.005f; }, {} },
        { "dot in the full view", CanvasView::full, [] (CanvasScene& s) { s.recordGlow = 0.5f; },
          [] (CanvasScene& s) { s.recordGlow = 0.56f; }, {} },
        { "speed without a readout", CanvasView::closed, none, [] (CanvasScene& s) { s.displaySpeed = 75.0f; }, {} },
        { "speed in pitch mode by 0.04", CanvasView::closed, [] (CanvasScene& s) { s.pitchMode = 1; },
          [] (CanvasScene& s) { s.displaySpeed = 50.04f; }, {} },
        { "speed in pitch mode", CanvasView::closed, [] (CanvasScene& s) { s.pitchMode = 1; },
          [] (CanvasScene& s) { s.displaySpeed = 51.0f; },
          [] (const CanvasScene& s)
          {
              // The readout box is fractional, so it is rounded out to whole pixels and widened by
              // 2. A change to 50.04 is expected to repaint nothing, while 51 repaints this box.
              return speedReadoutBox (s.speedSlider, false, 1, {}).box.getSmallestIntegerContainer().expanded (2);
          } },
        { "speed in the drawer", CanvasView::advanced, [] (CanvasScene& s) { s.pitchMode = 2; },
          [] (CanvasScene& s) { s.displaySpeed = 51.0f; },
          [] (const CanvasScene& s)
          {
              // In the advanced view the speed shows twice, so the expected area is the slider
              // readout joined with the drawer's readout under the pitch mode box.
              return speedReadoutBox (s.speedSlider, false, 2, {}).box.getSmallestIntegerContainer().expanded (2)
                  .getUnion (drawerReadoutArea (s.advSpeedSection, s.pitchModeBox.getBottom()));
          } },
        { "musical speed to the next semitone", CanvasView::closed, [] (CanvasScene& s) { s.musical = true; },
          [] (CanvasScene& s) { s.displaySpeed = 52.1f; },
          [] (const CanvasScene& s)
          {
              // Under musical speed, 52.1 also repaints the scale drawn beside the slider, joined
              // with the readout box.
              return speedReadoutBox (s.speedSlider, false, 0, {}).box.getSmallestIntegerContainer().expanded (2)
                  .getUnion (musicalScaleArea (s.speedSlider));
          } },
        { "seconds recorded", CanvasView::vault, [] (CanvasScene& s) { s.recording = true; },
          [] (CanvasScene& s) { s.secondsRecorded = 1.5; },
          [] (const CanvasScene& s) { return recordDisplayArea (s.recordArea, s.cancelTakeButton.getBottom()); } },
        { "seconds recorded, vault closed", CanvasView::closed, [] (CanvasScene& s) { s.recording = true; },
          [] (CanvasScene& s) { s.secondsRecorded = 1.5; }, {} },
        { "record mode", CanvasView::full, none, [] (CanvasScene& s) { s.recordModeText = "NEXT TAKE: 2.00 s"; },
          [] (const CanvasScene& s) { return recordDisplayArea (s.recordArea, s.cancelTakeButton.getBottom()); } },
        { "vault status", CanvasView::vault, none, [] (CanvasScene& s) { s.vaultStatus = "TAKE DISCARDED"; },
          [] (const CanvasScene& s) { return vaultStatusArea (s.browserArea, false); } },
        { "vault status, full view", CanvasView::full, none, [] (CanvasScene& s) { s.vaultStatus = "EXPORTED"; },
          [] (const CanvasScene& s) { return vaultStatusArea (s.browserArea, true); } },
        { "sync status", CanvasView::advanced, none, [] (CanvasScene& s) { s.sync.status = "1/4 @ 120 BPM"; },
          [] (const CanvasScene& s)
          { return syncStatusArea (s.advCaptureSection.getPosition(), s.sampleTimeKnob.getBottom()); } },
        { "sync status under Stakeout", CanvasView::advanced, [] (CanvasScene& s) { s.stakeout = true; },
          [] (CanvasScene& s) { s.sync.status = "1/4 @ 120 BPM"; }, {} },
        { "sync status, drawer closed", CanvasView::vault, none,
          [] (CanvasScene& s) { s.sync.status = "1/4 @ 120 BPM"; }, {} },
        { "capture queued", CanvasView::advanced, none, [] (CanvasScene& s) { s.captureTriggerPending = true; },
          [] (const CanvasScene& s) { return captureQueueArea (s.advCaptureLamp); } },
        { "queued lamp pulses", CanvasView::advanced, [] (CanvasScene& s) { s.captureTriggerPending = true; },
          [] (CanvasScene& s) { s.tickCount++; },
          [] (const CanvasScene& s) { return captureQueueArea (s.advCaptureLamp); } },
        { "host tempo lost under sync", CanvasView::advanced,
          [] (CanvasScene& s) { s.syncSelected = true; s.hostTempoKnown = true; },
          [] (CanvasScene& s) { s.hostTempoKnown = false; },
          [] (const CanvasScene& s)
          { return noHostTempoArea (s.advCaptureSection.getPosition(), s.drawerCombos.syncDiv.getBottom()); } },
    };

    // SCOPED_TRACE attaches the case name to every failure inside the loop body.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto before = canvasScene (c.view, {}, {});
        c.before (before);
        auto now = before;
        c.change (now);

        // Only the bounding box of the areas is checked below, not how many rectangles there are
        // or how they are split.
        const auto r = canvasRefresh (before, now);
        EXPECT_FALSE (r.wholeCanvas);

        juce::Rectangle<int> all;
        for (const auto& a : r.areas)
            all = all.getUnion (a);
        // An empty std::function means the change must not be repainted, so the expected union is
        // the empty rectangle.
        EXPECT_EQ (all, c.area ? c.area (now) : juce::Rectangle<int>());
    }
}

// Level changes below the repaint step are not lost. They are compared against the level last
// painted, so a slow drift still repaints once the total is large enough.
TEST (CanvasRefresh, SmallMovesAddUpUntilTheyAreWorthARepaint)
{
    auto shown = canvasScene (CanvasView::closed, {}, {});
    auto now = shown;
    now.heldLevel = 0.015f;
    auto r = canvasRefresh (shown, now);
    EXPECT_TRUE (r.areas.empty());
    // The returned shown scene keeps the painted level 0.0, not the new 0.015. Passing it back in
    // makes the next comparison 0.03 against 0.0 rather than 0.03 against 0.015.
    EXPECT_EQ (r.shown.heldLevel, 0.0f);  // still the level last painted

    // Traced: 0.015 alone gives no area. The next step is measured from 0.0, so 0.03 gives exactly
    // one area, and shown now records 0.03.
    now.heldLevel = 0.03f;
    r = canvasRefresh (r.shown, now);
    ASSERT_EQ (r.areas.size(), 1u);
    EXPECT_EQ (r.shown.heldLevel, 0.03f);
}

// A change in the static layer needs the whole canvas redrawn, while the same field changed where
// it is not shown, or under the art, needs nothing. The art flag picks a scene with a picture.
TEST (CanvasRefresh, AStaticChangeRepaintsTheWholeCanvas)
{
    struct Case
    {
        const char* name;
        CanvasView view;
        bool art;
        std::function<void (CanvasScene&)> before, change;
        bool whole;
    };
    const auto none = [] (CanvasScene&) {};
    const auto stakeout = [] (CanvasScene& s) { s.stakeout = true; };
    const Case cases[] {
        { "track name in the vault", CanvasView::vault, false, none, [] (CanvasScene& s) { s.hostTrackName = "Bass"; }, true },
        { "track name, vault closed", CanvasView::advanced, false, none, [] (CanvasScene& s) { s.hostTrackName = "Bass"; }, false },
        { "musical speed: caption", CanvasView::closed, false, none, [] (CanvasScene& s) { s.musical = true; }, true },
        { "musical speed over the art", CanvasView::closed, true, none, [] (CanvasScene& s) { s.musical = true; }, false },
        { "musical speed: drawer hint", CanvasView::advanced, true, none, [] (CanvasScene& s) { s.musical = true; }, true },
        { "view", CanvasView::vault, false, none, [] (CanvasScene& s) { s.advancedOpen = true; }, true },
        { "arm under Stakeout", CanvasView::advanced, false, stakeout, [] (CanvasScene& s) { s.armOn = true; }, true },
        { "arm under Freeze", CanvasView::advanced, false, none, [] (CanvasScene& s) { s.armOn = true; }, false },
        { "era note", CanvasView::advanced, false, none, [] (CanvasScene& s) { s.kvEra = true; }, true },
        { "era, drawer closed", CanvasView::vault, false, none, [] (CanvasScene& s) { s.kvEra = true; }, false },
    };
    // A small synthetic picture is enough, because the cases only test whether a picture is
    // present.
    const auto art = syntheticPicture (64, 36, 1);
    for (const auto& c : cases)
    {
        auto before = canvasScene (c.view, c.art ? art : juce::Image(), {});
        c.before (before);
        auto now = before;
        c.change (now);
        EXPECT_EQ (canvasRefresh (before, now).wholeCanvas, c.whole) << c.name;
        // sameStaticLayer must always be the opposite of the whole-canvas decision, so both
        // functions are checked on each case.
        EXPECT_EQ (sameStaticLayer (before, now), ! c.whole) << c.name;
    }
}

//==============================================================================
// Through the editor on a real processor.

struct EditorCanvasTest : ::testing::Test
{
    // Each test starts from an empty vault, so earlier takes or statuses cannot leak into the
    // texts checked.
    void SetUp() override { freshVault(); }
};

TEST_F (EditorCanvasTest, TextsFollowTheParametersAndTheHostTempo)
{
    onMessageThread ([&]
    {
        EditorRig rig (1.0f);
        auto& p = rig.p();
        auto& e = rig.open();

        // Defaults: free sample mode reports its time in milliseconds, and the record mode runs
        // until stopped.
        EXPECT_EQ (e.syncStatusText().status, "850 ms");
        EXPECT_EQ (e.paintVaultRecordMode(), "UNTIL STOP - MAX 10 MIN");

        set (p, "adv_sample_mode", 1.0f);
        set (p, "adv_sample_time", 1200.0f);
        // Sync mode with no host tempo falls back to the free time: 1200 ms shows as "1.20 s",
        // flagged as a warning.
        playWithTempo (p, std::nullopt);
        auto status = e.syncStatusText();
        EXPECT_EQ (status.status, "TEMPO UNAVAILABLE");
        EXPECT_EQ (status.detail, "USING FREE: 1.20 s");
        EXPECT_TRUE (status.warning);

        set (p, "adv_sync_div", 4.0f);  // "1/8T"
        playWithTempo (p, 90.0);
        status = e.syncStatusText();
        EXPECT_EQ (status.status, "1/8T @ 90 BPM");
        // At 90 BPM a beat is 666.7 ms, an eighth 333.3 ms, and the triplet eighth two thirds of
        // that, 222.2 ms, shown as "222 ms".
        EXPECT_EQ (status.detail, "222 ms");
        EXPECT_FALSE (status.warning);

        set (p, "vault_rec_mode", 1.0f);   // fixed length
        set (p, "vault_manual_len", 4.0f); // "1 BAR"
        playWithTempo (p, 100.0);
        // One bar of 4/4, the default signature in playWithTempo, at 100 BPM is 4 × 0.6 s, which
        // gives "2.40 s".
        EXPECT_EQ (e.paintVaultRecordMode(), "NEXT TAKE: 2.40 s");

        // The scene the canvas paints carries the same texts.
        const auto scene = e.gatherCanvasScene();
        EXPECT_EQ (scene.sync.status, e.syncStatusText().status);
        EXPECT_EQ (scene.recordModeText, "NEXT TAKE: 2.40 s");
    });
}

TEST_F (EditorCanvasTest, ATickRepaintsOnlyWhatChanged)
{
    onMessageThread ([&]
    {
        EditorRig rig (1.0f);
        auto& p = rig.p();
        auto& e = rig.open();
        // Both drawers are opened before the recorder goes in, so their layout repaints are not
        // counted.
        e.setAdvancedOpen (true, false);
        e.setVaultOpen (true, false);
        auto& repaints = recordRepaints (e);

        e.refreshCanvasReadouts();   // the first tick paints what the window shows
        EXPECT_EQ (repaints.bounding(), e.visibleDesignArea());

        repaints.clear();
        // A second tick with nothing changed must request no repaint at all.
        e.refreshCanvasReadouts();
        EXPECT_TRUE (repaints.areas.empty()) << repaints.bounding().toString();

        // A new sample time: only the sync readout under the knob.
        set (p, "adv_sample_time", 1200.0f);
        repaints.clear();
        e.refreshCanvasReadouts();
        EXPECT_EQ (repaints.bounding(), syncStatusArea (e.advCaptureSection.getPosition(), e.sampleTimeKnob->getBottom()));
        // The repaint must also stay inside the capture section, not spill onto neighbouring
        // controls.
        EXPECT_TRUE (e.advCaptureSection.contains (repaints.bounding()));

        // The host's tempo appears under sync: the readout and the warning line.
        set (p, "adv_sample_mode", 1.0f);
        // This tick absorbs the mode switch's own repaints; the clear after playWithTempo drops
        // them, so only the tempo's effect is measured.
        e.refreshCanvasReadouts();
        playWithTempo (p, 120.0);
        repaints.clear();
        e.refreshCanvasReadouts();
        EXPECT_EQ (repaints.bounding(),
                   syncStatusArea (e.advCaptureSection.getPosition(), e.sampleTimeKnob->getBottom())
                       .getUnion (noHostTempoArea (e.advCaptureSection.getPosition(), e.syncDivBox.getBottom())));

        // The vault's status line.
        e.vaultStatus = "TAKE DISCARDED";
        repaints.clear();
        e.refreshCanvasReadouts();
        EXPECT_EQ (repaints.bounding(), vaultStatusArea (e.browserArea, false));

        // A track name changes a card's title: the whole window.
        juce::AudioProcessor::TrackProperties track;
        track.name = "Bass";
        p.updateTrackProperties (track);
        repaints.clear();
        e.refreshCanvasReadouts();
        // A track name is part of the static layer, so the whole visible area is repainted rather
        // than a box.
        EXPECT_EQ (repaints.bounding(), e.visibleDesignArea());
    });
}

TEST_F (EditorCanvasTest, MusicalSpeedHidesTheSpeedSlidersTicks)
{
    onMessageThread ([&]
    {
        EditorRig rig (1.0f);
        auto& p = rig.p();
        auto& e = rig.open();
        e.refreshCanvasReadouts();
        EXPECT_FALSE (style::has (*e.speedSlider, style::hideTicks));

        set (p, "adv_musical_speed", 1.0f);
        e.refreshCanvasReadouts();
        EXPECT_TRUE (style::has (*e.speedSlider, style::hideTicks));

        // The tick follows the parameter whatever set the property last, and
        // repaints the slider when it puts it right.
        e.speedSlider->getProperties().remove (style::hideTicks);
        auto& repaints = recordRepaints (e);
        e.refreshCanvasReadouts();
        EXPECT_TRUE (style::has (*e.speedSlider, style::hideTicks));
        // The restore must repaint the slider's whole bounds, one of the recorded areas.
        EXPECT_TRUE (std::find (repaints.areas.begin(), repaints.areas.end(), e.speedSlider->getBounds())
                     != repaints.areas.end());

        set (p, "adv_musical_speed", 0.0f);
        e.refreshCanvasReadouts();
        EXPECT_FALSE (style::has (*e.speedSlider, style::hideTicks));
    });
}

TEST_F (EditorCanvasTest, TheWindowShowsTheCanvasUnderAndTheScaleOverTheControls)
{
    onMessageThread ([&]
    {
        EditorRig rig (1.0f);
        auto& p = rig.p();
        auto& e = rig.open();
        // At scale 1 the window is the 1180-unit design width, so the fixed pixel coordinates
        // below are design coordinates.
        ASSERT_EQ (e.getWidth(), 1180);

        // The drawn header's power lamp, lit while processing.
        auto picture = snapshot (e);
        // The lit lamp colour is checked exactly, and the bypassed one below is a darker colour at
        // the same pixel.
        EXPECT_EQ (pixelAt (picture, 1139, 37), juce::Colour (0xffff4633));
        set (p, "bypass", 1.0f);
        picture = snapshot (e);
        EXPECT_EQ (pixelAt (picture, 1139, 37), juce::Colour (0xff54221c));

        // The recording dot beside VAULT from the timer's members.
        const auto vault = e.vaultButton.getBounds();
        // The dot sits 14 pixels left of the VAULT button, on its centre row; the pixel there is
        // recorded first so the change can be seen.
        const int dotX = vault.getX() - 14, dotY = vault.getCentreY();
        const auto withoutDot = pixelAt (picture, dotX, dotY);
        // Setting the timer's members directly avoids waiting on the real timer. Glow 1 with phase
        // 0.25 is expected to draw the dot at the lamp's red, within 2 per channel.
        e.recordGlow = 1.0f;
        e.recordBlinkPhase = 0.25f;
        picture = snapshot (e);
        EXPECT_TRUE (nearColour (pixelAt (picture, dotX, dotY), juce::Colour (0xffff4633), 2))
            << pixelAt (picture, dotX, dotY).toDisplayString (true);
        EXPECT_NE (pixelAt (picture, dotX, dotY), withoutDot);

        // With musical speed at an octave up, the "+Oct" mark crosses the
        // slider's cap, drawn over the control.
        set (p, "adv_musical_speed", 1.0f);
        // Both the parameter and the published display speed are set, since the readout reads
        // displaySpeed while the slider follows the parameter.
        set (p, "speed", 75.0f);
        p.displaySpeed.store (75.0f);
        e.refreshCanvasReadouts();
        const auto& slider = *e.speedSlider;
        // The row the mark's 2.2-unit stroke covers in full.
        const int markY = slider.getY() + (int) std::floor (slider.getPositionOfValue (75.0));
        // The mark is checked 14 pixels right of the slider's centre line, on the row for value
        // 75.
        const int markX = slider.getX() + slider.getWidth() / 2 + 14;
        picture = snapshot (e);
        EXPECT_EQ (pixelAt (picture, markX, markY), juce::Colour (0xff7fb9df))
            << pixelAt (picture, markX, markY).toDisplayString (true);

        // Without musical speed the cap is there instead.
        set (p, "adv_musical_speed", 0.0f);
        picture = snapshot (e);
        // A wide tolerance of 20 shows that the cap's colour there is clearly different, not just
        // slightly off.
        EXPECT_FALSE (nearColour (pixelAt (picture, markX, markY), juce::Colour (0xff7fb9df), 20));
    });
}

TEST_F (EditorCanvasTest, TheCacheIsRebuiltOnlyWhenTheStaticLayerChanges)
{
    onMessageThread ([&]
    {
        EditorRig rig (1.0f);
        auto& p = rig.p();
        auto& e = rig.open();

        (void) snapshot (e);
        // The first paint builds the cache once; later snapshots reuse it unless the static layer
        // changes.
        EXPECT_EQ (e.canvasCache.rebuildCount(), 1);

        // Live values only.
        p.displaySpeed.store (62.0f);
        // Display speed, glow and vault status are live values drawn over the cache, so they leave
        // the count at 1.
        e.recordGlow = 0.7f;
        e.vaultStatus = "EXPORTED";
        (void) snapshot (e);
        EXPECT_EQ (e.canvasCache.rebuildCount(), 1);

        set (p, "adv_pitch_mode", 1.0f);  // the SPEED caption loses its pictogram
        (void) snapshot (e);
        EXPECT_EQ (e.canvasCache.rebuildCount(), 2);

        // Opening a drawer changes the layout, which is a third rebuild.
        e.setAdvancedOpen (true, false);
        (void) snapshot (e);
        EXPECT_EQ (e.canvasCache.rebuildCount(), 3);
    });
}

// Every view with every kind of pictures at small and large scales, with an
// empty and a very long track name and status: the editor paints without a
// failure or an assertion.
TEST_F (EditorCanvasTest, EveryViewPaintsWithAnyPicturesScaleAndTexts)
{
    onMessageThread ([&]
    {
        // The same large picture appears in two art sets, so only the second picture's presence
        // differs between them.
        const auto large = syntheticPicture (artPictureWidth, artPictureHeight, 3);
        // Three art sets: no pictures, both large pictures, and the first large picture alone.
        const EditorArt arts[] { EditorArt::fromImages ({}, {}, {}, {}),
                                 EditorArt::fromImages (large, syntheticPicture (artPictureWidth, artPictureHeight, 50), {}, {}),
                                 EditorArt::fromImages (large, {}, {}, {}) };
        const std::function<void (VellumineEditor&)> views[] {
            [] (VellumineEditor&) {},
            [] (VellumineEditor& e) { e.setAdvancedOpen (true, false); },
            [] (VellumineEditor& e) { e.setVaultOpen (true, false); },
            [] (VellumineEditor& e) { e.setAdvancedOpen (true, false); e.setVaultOpen (true, false); },
            [] (VellumineEditor& e) { e.setVaultFull (true); },
        };
        // The long text repeats an em dash, printf-style sequences, a newline and a tab 400 times,
        // to stress text layout with characters that need special handling.
        const juce::String longText = juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x80\x94 %s%n\n\t"), 400);

        // 3 scales × 3 art sets × 5 views × 2 text lengths give 90 fresh editors.
        for (const float scale : { 0.5f, 0.8f, 2.0f })
            for (size_t a = 0; a < std::size (arts); ++a)
                for (size_t v = 0; v < std::size (views); ++v)
                    for (const bool longTexts : { false, true })
                    {
                        SCOPED_TRACE (juce::String (scale) + " art " + juce::String ((int) a) + " view "
                                      + juce::String ((int) v) + (longTexts ? " long" : ""));
                        EditorRig rig (scale);
                        rig.art = arts[a];
                        juce::AudioProcessor::TrackProperties track;
                        track.name = longTexts ? longText : juce::String();
                        rig.p().updateTrackProperties (track);
                        set (rig.p(), "adv_musical_speed", 1.0f);
                        set (rig.p(), "adv_pitch_mode", 2.0f);
                        auto& e = rig.open();
                        views[v] (e);
                        e.vaultStatus = longTexts ? longText : juce::String();
                        e.recordGlow = 1.0f;
                        e.refreshCanvasReadouts();

                        // The window: 1180 design units wide; 713 high over the
                        // picture plus 252 per open drawer, 800 for the full
                        // vault; the drawn layout's main area is 800 high. Each
                        // product in single precision, to the nearest pixel.
                        const int drawerHeights[] { 0, 252, 252, 504, 0 };
                        // Without pictures the drawn layout's main area is 800 units high; with
                        // pictures it is 713.
                        const int mainHeight = a == 0 ? 800 : 713;
                        // For example, scale 0.8 with pictures and both drawers open: 713 + 504 =
                        // 1217, 0.8 × 1217 = 973.6, so the height is 974.
                        const int designHeight = v == 4 ? 800 : mainHeight + drawerHeights[v];
                        EXPECT_EQ (e.getWidth(), (int) std::lround (scale * 1180.0f));
                        EXPECT_EQ (e.getHeight(), (int) std::lround (scale * (float) designHeight));

                        const auto picture = snapshot (e);
                        EXPECT_EQ (picture.getWidth(), e.getWidth());
                        EXPECT_EQ (picture.getHeight(), e.getHeight());
                        // Even after the views, texts and a refresh tick, each fresh editor has
                        // built its cache exactly once by the time of the snapshot.
                        EXPECT_EQ (e.canvasCache.rebuildCount(), 1);
                    }
    });
}

// A corner drag: at every new size the canvas and the controls show drafts
// stretched from the last size; once the size has held over the refresh
// timer's ticks, the window shows exactly what a window opened at that size
// shows, pixel for pixel, in every view, with and without the pictures.
TEST_F (EditorCanvasTest, ADraggedWindowSettlesToTheFreshWindowsPixels)
{
    onMessageThread ([&]
    {
        const std::function<void (VellumineEditor&)> views[] {
            [] (VellumineEditor&) {},
            [] (VellumineEditor& e) { e.setAdvancedOpen (true, false); e.setVaultOpen (true, false); },
            [] (VellumineEditor& e) { e.setVaultFull (true); },
        };
        // Calls the timer callback directly, so settling depends on the tick count, not on real
        // time.
        const auto ticks = [] (VellumineEditor& e, int count)
        {
            for (int i = 0; i < count; ++i)
                e.timerCallback();
        };

        for (const bool art : { false, true })
            for (size_t v = 0; v < std::size (views); ++v)
            {
                SCOPED_TRACE (juce::String (art ? "pictures, view " : "drawn, view ") + juce::String ((int) v));
                EditorRig dragged (1.0f, art);
                auto& e = dragged.open();
                views[v] (e);
                ticks (e, 4);
                (void) snapshot (e);

                // Counts every tick the dragged window has had, so the fresh window below runs
                // through the same number before being compared.
                int ticked = 4;
                // The first drag grows from 1.0 to 2.0; the second then shrinks from 2.0 to 0.8,
                // so both directions are stretched from the last size.
                for (const auto& drag : { std::vector<float> { 1.2f, 1.45f, 1.7f, 2.0f },
                                          std::vector<float> { 1.6f, 1.1f, 0.8f } })
                {
                    const float last = drag.back();
                    SCOPED_TRACE ("dragged to " + juce::String (last));
                    juce::Image draft;
                    for (const float scale : drag)
                    {
                        // The size is taken from the currently shown design height, so the window
                        // keeps the view's proportions at each scale.
                        e.setSize (windowSize (scale, e.shownDesignHeight()).x, windowSize (scale, e.shownDesignHeight()).y);
                        draft = snapshot (e);
                        // Each step of a drag, before any tick, must still be showing a stretched
                        // draft.
                        EXPECT_TRUE (e.canvasCache.isDraft()) << scale;
                    }
                    // Four ticks at the final size must be enough for the cache to settle.
                    ticks (e, 4);
                    ticked += 4;
                    EXPECT_FALSE (e.canvasCache.isDraft());
                    const auto settled = snapshot (e);

                    EditorRig fresh (last, art);
                    auto& f = fresh.open();
                    views[v] (f);
                    ticks (f, ticked);
                    const auto expected = snapshot (f);

                    ASSERT_EQ (settled.getBounds(), expected.getBounds());
                    // The last draft must differ from the fresh window, or the exact match below
                    // would not show that settling happened.
                    EXPECT_GT (largestChannelDifference (draft, expected), 0) << "the last step was no draft";
                    // The settled window must match the fresh one exactly, every channel of every
                    // pixel.
                    EXPECT_EQ (largestChannelDifference (settled, expected), 0);
                }
            }
    });
}
