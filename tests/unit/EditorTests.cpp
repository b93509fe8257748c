// The plug-in's editor on a real processor: its controls, views, sizes and
// what it keeps in the state.

#include "StateTestSupport.h"
#include "VaultFixtures.h"

#include "support/EditorClick.h"
#include "support/MessageThread.h"
#include "support/TestSupport.h"

#include "processor/FactoryPresets.h"
#include "vault/TakeEdits.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{

// Every visible control of every slot lies inside the window; main controls
// above the main area, drawer controls below it.
void expectViewFits (VellumineEditor& e, const char* view)
{
    // The main area's pixel bottom is its design height times the editor's scale, e.g. 800 units
    // at 0.8 gives 640 pixels; drawers sit below that line.
    const auto window = e.getLocalBounds();
    const float mainBottom = (float) e.mainAreaHeight() * e.getScale();

    // Each slot must have a component, visible or not, so a null pointer stops the check for that
    // view at once.
    for (int i = 0; i < slotCount; ++i)
    {
        auto* c = e.componentAt ((Slot) i);
        ASSERT_NE (c, nullptr) << i;
        // Hidden controls, such as those of a closed drawer, have no place to check and are
        // skipped.
        if (! isVisibleInEditor (e, *c))
            continue;

        const auto area = windowBoundsOf (e, *c);
        EXPECT_TRUE (window.contains (area)) << view << ": slot " << i << " at " << area.toString() << " outside "
                                             << window.toString();
        // In the full vault view the main area and the drawers do not apply, so only the window
        // containment above is checked.
        if (e.isVaultFull())
            continue;
        // Slots ordered before sampleTime are main controls and the rest drawer controls; one
        // pixel of slack absorbs rounding of the scaled bounds.
        if (i < (int) Slot::sampleTime)
            EXPECT_LE ((float) area.getBottom(), mainBottom + 1.0f) << view << ": slot " << i;
        else
            EXPECT_GE ((float) area.getY(), mainBottom - 1.0f) << view << ": slot " << i;
    }
}
} // namespace

// Each test starts from an emptied vault folder, so takes written by one test never show up in
// another.
struct EditorTest : ::testing::Test
{
    void SetUp() override { freshVault(); }
};

// The whole click path through every view is checked for both layouts: the drawn one and the
// picture one.
TEST_F (EditorTest, EveryViewIsReachableByClicksAndFitsItsWindow)
{
    onMessageThread ([&]
    {
        struct Case
        {
            // Expected pixel heights at scale 0.8: the drawn main area is 800 units (640 px), each
            // drawer adds 252 (800+252=1052 gives 842, 1304 gives 1043); the picture main area is
            // 713 (570, 772, 974); the full view is always 800 units (640).
            bool art;
            int closed, oneDrawer, both, full;
        };

        for (const auto& c : { Case { false, 640, 842, 1043, 640 }, Case { true, 570, 772, 974, 640 } })
        {
            EditorRig rig (0.8f, c.art);
            auto& e = rig.open();
            EXPECT_EQ (e.mainAreaHeight(), c.art ? 713 : 800);

            const auto expectSize = [&] (int height, const char* view)
            {
                EXPECT_EQ (e.getWidth(), 944) << view;
                EXPECT_EQ (e.getHeight(), height) << view;
                ASSERT_NE (e.getConstrainer(), nullptr);
                // The constrainer's ratio follows the shown design height: 1180/800 when full,
                // otherwise the main area plus 252 per open drawer, e.g. 1180/1052 with one
                // drawer.
                const double designHeightUnits = e.isVaultFull() ? 800.0
                                                                  : (double) (e.mainAreaHeight() + (e.isAdvancedOpen() ? 252 : 0)
                                                                              + (e.isVaultOpen() ? 252 : 0));
                EXPECT_DOUBLE_EQ (e.getConstrainer()->getFixedAspectRatio(), 1180.0 / designHeightUnits) << view;
                expectViewFits (e, view);
            };

            expectSize (c.closed, "closed");
            ASSERT_TRUE (click (e, e.advancedButton));
            expectSize (c.oneDrawer, "advanced");
            ASSERT_TRUE (click (e, e.vaultButton));
            expectSize (c.both, "both");
            // Closing advanced while the vault stays open leaves one drawer, so the height is the
            // same as with advanced alone.
            ASSERT_TRUE (click (e, e.advancedButton));
            expectSize (c.oneDrawer, "vault");
            // Zooming the wave changes what the vault drawer shows, not its size.
            ASSERT_TRUE (click (e, e.zoomWaveButton));
            expectSize (c.oneDrawer, "zoomed");
            EXPECT_EQ (e.zoomWaveButton.getButtonText(), "EXIT ZOOM");
            // Zoom is left before expanding, so the full view is entered from the plain vault
            // drawer.
            ASSERT_TRUE (click (e, e.zoomWaveButton));
            ASSERT_TRUE (click (e, e.expandButton));
            expectSize (c.full, "full");
            // Leaving the full view comes back to the vault drawer that was open before it.
            ASSERT_TRUE (click (e, e.expandButton));
            expectSize (c.oneDrawer, "back from full");
            ASSERT_TRUE (click (e, e.vaultButton));
            // Closing the last drawer returns to the first height, so every step of the path can
            // be undone.
            expectSize (c.closed, "closed again");
        }
    });
}

// A freshly opened editor with default state is checked against its known starting shape.
TEST_F (EditorTest, ConstructionLeavesTheDrawersClosedAndTheSpecialControlsHidden)
{
    onMessageThread ([&]
    {
        EditorRig rig;
        auto& e = rig.open();

        EXPECT_EQ (e.getWidth(), 944);
        EXPECT_EQ (e.getHeight(), 640);
        EXPECT_TRUE (e.isResizable());
        EXPECT_TRUE (e.isTimerRunning());
        // A 33 ms timer gives about thirty ticks a second; later tests drive those ticks by hand
        // through timerCallback.
        EXPECT_EQ (e.getTimerInterval(), 33);
        // The canvas always holds the whole design, main area plus both drawers (800 + 504 = 1304
        // units), unscaled; the window shows only a scaled part of it.
        EXPECT_EQ (e.canvas.getBounds(), juce::Rectangle<int> (0, 0, 1180, 1304));

        const auto* limits = e.getConstrainer();
        ASSERT_NE (limits, nullptr);
        // Width limits are half and twice the 1180-unit design width; the largest height is twice
        // 1304.
        EXPECT_EQ (limits->getMinimumWidth(), 590);
        EXPECT_EQ (limits->getMaximumWidth(), 2360);
        EXPECT_EQ (limits->getMinimumHeight(), 356);
        EXPECT_EQ (limits->getMaximumHeight(), 2608);

        e.forEachMainComponent ([&] (juce::Component& c) { EXPECT_TRUE (c.isVisible()) << c.getName(); });
        e.forEachAdvancedComponent ([&] (juce::Component& c) { EXPECT_FALSE (c.isVisible()) << c.getName(); });
        e.forEachVaultComponent ([&] (juce::Component& c) { EXPECT_FALSE (c.isVisible()) << c.getName(); });
        EXPECT_FALSE (e.renameBox.isVisible());
        EXPECT_FALSE (e.clearVaultButton.isVisible());
        EXPECT_FALSE (e.stakeoutBeatBox.isVisible());
        EXPECT_EQ (e.advancedButton.getButtonText(), "ADVANCED");
        EXPECT_EQ (e.vaultButton.getButtonText(), "VAULT");

        // The drawn layout: the card paints its own poster and has no box.
        EXPECT_FALSE (e.wantedCard.artFlag);
        // The drawn layout has no capture box, so a click on the card there has nothing to hit.
        EXPECT_TRUE (e.wantedCard.captureBox.isEmpty());
        EXPECT_TRUE (e.wantedCard.displayFlag);
        // The loop button starts on and agrees with the processor, so a preview loops by default.
        EXPECT_TRUE (e.loopButton.getToggleState());
        EXPECT_TRUE (rig.p().isPreviewLooping());
    });
}

// Each control's look, text box, properties and parameter binding are listed, then checked case by
// case.
TEST_F (EditorTest, ControlInventory)
{
    onMessageThread ([&]
    {
        EditorRig rig;
        auto& e = rig.open();

        struct SliderCase
        {
            juce::Slider* slider;
            Param param;
            const char* name;
            bool vertical;
            int boxWidth, boxHeight;
            // The exact set of marker properties the control carries; the count check below
            // rejects any extra one.
            std::vector<const char*> properties;
        };

        const std::vector<SliderCase> sliders {
            { e.freezeSlider.get(), Param::freeze, "freeze", true, 74, 20, { "nanoMain" } },
            { e.speedSlider.get(), Param::speed, "speed", true, 74, 20, { "nanoMain" } },
            { e.attackSlider.get(), Param::attack, "attack", true, 74, 20, { "nanoMain" } },
            { e.decaySlider.get(), Param::decay, "decay", true, 74, 20, { "nanoMain" } },
            { e.sustainSlider.get(), Param::sustain, "sustain", true, 74, 20, { "nanoMain" } },
            { e.releaseSlider.get(), Param::release, "release", true, 74, 20, { "nanoMain" } },
            { e.textureSlider.get(), Param::texture, "texture", true, 74, 20, { "nanoMain" } },
            { e.driftSlider.get(), Param::drift, "drift", true, 74, 20, { "nanoMain" } },
            { e.mixSlider.get(), Param::mix, "mix", true, 74, 20, { "nanoMain" } },
            { e.chaseSlider.get(), Param::chase, "chase", true, 74, 20, { "nanoMain" } },
            { e.speedBlendKnob.get(), Param::speedBlend, "", false, 56, 16, { "nanoDrawer" } },
            { e.outTrimKnob.get(), Param::outTrim, "out_trim", false, 66, 16, { "nanoMain" } },
            { e.sampleTimeKnob.get(), Param::advSampleTime, "", false, 66, 18, { "nanoDrawer" } },
            { e.syncDivKnob.get(), Param::advSyncDiv, "", false, 66, 18, { "nanoDrawer" } },
            { e.loopXfadeKnob.get(), Param::advLoopXfade, "", false, 66, 18, { "nanoDrawer" } },
            { e.macroKnobs[0].get(), Param::macBlend, "", false, 60, 18, { "nanoMain", "nanoMacro" } },
            { e.macroKnobs[3].get(), Param::macSpace, "", false, 60, 18, { "nanoMain", "nanoMacro" } },
            { e.macroKnobs[6].get(), Param::macOutput, "", false, 60, 18, { "nanoMain", "nanoMacro" } },
        };

        // Seven macro knobs exist; only the first, fourth and last are listed, as samples of the
        // row.
        ASSERT_EQ (e.macroKnobs.size(), 7u);
        EXPECT_NE (dynamic_cast<MusicalSpeedSlider*> (e.speedSlider.get()), nullptr);

        for (const auto& c : sliders)
        {
            ASSERT_NE (c.slider, nullptr) << c.name;
            const auto id = parameterId (c.param);
            EXPECT_EQ (c.slider->getName(), c.name) << id;
            EXPECT_EQ (c.slider->getSliderStyle(),
                       c.vertical ? juce::Slider::LinearVertical : juce::Slider::RotaryHorizontalVerticalDrag) << id;
            EXPECT_EQ (c.slider->getTextBoxPosition(), juce::Slider::TextBoxBelow) << id;
            // The double negative asks that the value box stays editable by typing.
            EXPECT_FALSE (c.slider->isTextBoxEditable() == false) << id;
            EXPECT_EQ (c.slider->getTextBoxWidth(), c.boxWidth) << id;
            EXPECT_EQ (c.slider->getTextBoxHeight(), c.boxHeight) << id;
            EXPECT_EQ (&c.slider->getLookAndFeel(), &e.look) << id;
            for (const auto* property : c.properties)
                EXPECT_TRUE (c.slider->getProperties().contains (property)) << id << " " << property;
            // Equal counts together with the contains checks mean the properties match the list
            // exactly.
            EXPECT_EQ (c.slider->getProperties().size(), (int) c.properties.size()) << id;

            // Bound both ways.
            auto* parameter = rig.p().parameters.getParameter (id);
            // Driving the parameter must move the slider; the 0.07 tolerance allows for the
            // slider's own rounding of the value.
            parameter->setValueNotifyingHost (0.75f);
            EXPECT_NEAR (parameter->convertTo0to1 ((float) c.slider->getValue()), 0.75f, 0.07f) << id;
            // Moving the slider to a quarter of its length with a synchronous notification must
            // write the parameter before the next line reads it back.
            c.slider->setValue (c.slider->proportionOfLengthToValue (0.25), juce::sendNotificationSync);
            EXPECT_NEAR (c.slider->valueToProportionOfLength (valueOf (rig.p(), c.param)), 0.25, 0.07) << id;
        }

        struct ComboCase
        {
            juce::ComboBox* box;
            Param param;
            juce::StringArray items;
        };

        // The sync division is bound twice, to this box and to syncDivKnob, so either control
        // moves the same parameter.
        const std::vector<ComboCase> combos {
            { &e.sampleModeBox, Param::advSampleMode, { "FREE", "SYNC" } },
            { &e.syncDivBox, Param::advSyncDiv, { "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4", "1/4D",
                                                  "1/2T", "1/2", "1/2D", "1 Bar", "2 Bars", "4 Bars" } },
            { &e.quantBox, Param::advQuant, { "OFF", "BEAT", "BAR" } },
            { &e.modeBox, Param::advMode, { "NORMAL", "REVERSE", "SWELL", "STUTTER", "GHOST" } },
            { &e.musicalModeBox, Param::advMusicalMode, { "DISPLAY", "SOFT LATCH", "HARD SNAP" } },
            { &e.pitchModeBox, Param::advPitchMode, { "SPEED + PITCH", "JUST PITCH", "JUST SPEED" } },
            { &e.eraBox, Param::macEra, { "CUSTOM", "KV (HQ)" } },
            { &e.driftStyleBox, Param::advDriftStyle, { "SCAN (KV)", "BREATHE" } },
            { &e.engineBox, Param::advEngine, { "FREEZE", "STAKEOUT" } },
            { &e.stakeoutTrigBox, Param::advStakeoutTrig, { "SHAPER", "BEAT" } },
            { &e.stakeoutBeatBox, Param::advStakeoutBeat, { "PUMP", "PULSE" } },
            { &e.sourceBox, Param::vaultSource, { "WET ONLY", "FULL OUTPUT" } },
            { &e.recModeBox, Param::vaultRecMode, { "MANUAL", "FIXED LENGTH", "FOLLOW SAMPLE TIME" } },
            { &e.manualLenBox, Param::vaultManualLen, { "1 S", "2 S", "4 S", "8 S", "1 BAR", "2 BARS", "4 BARS" } },
        };

        for (const auto& c : combos)
        {
            const auto id = parameterId (c.param);
            ASSERT_EQ (c.box->getNumItems(), c.items.size()) << id;
            for (int i = 0; i < c.items.size(); ++i)
            {
                EXPECT_EQ (c.box->getItemText (i), c.items[i]) << id;
                // Item IDs are the index plus one, since a ComboBox uses ID 0 for no selection.
                EXPECT_EQ (c.box->getItemId (i), i + 1) << id;
            }
            EXPECT_TRUE (c.box->getProperties().contains ("nanoDrawer")) << id;
            EXPECT_EQ (c.box->findColour (juce::ComboBox::textColourId), juce::Colour (0xff251f18)) << id;
            EXPECT_EQ (&c.box->getLookAndFeel(), &e.look) << id;

            // The parameter is set to the last choice; the box must follow with ID last+1, e.g.
            // the GHOST mode becomes ID 5.
            const int last = c.items.size() - 1;
            ASSERT_TRUE (setParameter (rig.p().parameters, id, (float) last)) << id;
            EXPECT_EQ (c.box->getSelectedId(), last + 1) << id;
            // Choosing the first item by hand must write the first choice, 0, back to the
            // processor.
            c.box->setSelectedId (1, juce::sendNotificationSync);
            EXPECT_EQ (valueOf (rig.p(), c.param), 0.0f) << id;
        }

        // The preset box lists the factory presets in their order, starts on the first one and is
        // not a drawer control.
        ASSERT_EQ (e.presetBox.getNumItems(), (int) getFactoryPresets().size());
        for (int i = 0; i < e.presetBox.getNumItems(); ++i)
            EXPECT_EQ (e.presetBox.getItemText (i), getFactoryPresets()[(size_t) i].name);
        EXPECT_EQ (e.presetBox.getSelectedId(), 1);
        EXPECT_FALSE (e.presetBox.getProperties().contains ("nanoDrawer"));

        struct ButtonCase
        {
            juce::Button* button;
            const char* caption;
            // The toggles field tells whether a click flips the button's state; styled tells
            // whether the button uses the editor's own look.
            bool toggles;
            bool styled;
        };

        const std::vector<ButtonCase> buttons {
            { &e.powerButton, "power", true, false }, { &e.armButton, "ARM", true, false },
            { &e.clearButton, "CLEAR", false, false }, { &e.prevPresetButton, "<", false, true },
            { &e.nextPresetButton, ">", false, true }, { &e.saveButton, "SAVE", false, true },
            { &e.loadButton, "LOAD", false, true }, { &e.advancedButton, "ADVANCED", true, true },
            { &e.musicalButton, "MUSICAL", true, true }, { &e.safeRandomButton, "SAFE RANDOM", true, true },
            { &e.shuffleButton, "SHUFFLE", false, false }, { &e.vaultButton, "VAULT", true, true },
            { &e.recordButton, "RECORD", false, false }, { &e.cancelTakeButton, "CANCEL TAKE", false, true },
            { &e.playButton, "PLAY", false, true }, { &e.stopButton, "STOP", false, true },
            { &e.deleteButton, "DELETE", false, true }, { &e.exportSelButton, "EXPORT SEL", false, true },
            { &e.exportAllButton, "EXPORT ALL", false, true }, { &e.setFolderButton, "SET FOLDER", false, true },
            { &e.openFolderButton, "OPEN FOLDER", false, true }, { &e.zoomWaveButton, "ZOOM WAVE", false, true },
            { &e.loopButton, "LOOP", true, true }, { &e.expandButton, "EXPAND", false, true },
            { &e.clearVaultButton, "CLEAR VAULT", false, true },
        };

        for (const auto& c : buttons)
        {
            EXPECT_EQ (c.button->getButtonText(), c.caption);
            EXPECT_EQ (c.button->getClickingTogglesState(), c.toggles) << c.caption;
            // Styling is checked as pointer identity with the editor's look object, both ways.
            EXPECT_EQ (&c.button->getLookAndFeel() == &e.look, c.styled) << c.caption;
        }

        EXPECT_EQ (e.armButton.bottomLine, "CAPTURE");
        EXPECT_TRUE (e.armButton.redToggle);
        EXPECT_TRUE (e.recordButton.redToggle);
        EXPECT_FALSE (e.clearButton.redToggle);
        EXPECT_FALSE (e.shuffleButton.redToggle);

        // Button bindings, both ways.
        const std::pair<juce::Button*, Param> bound[] { { &e.powerButton, Param::bypass }, { &e.armButton, Param::arm },
                                                        { &e.musicalButton, Param::advMusicalSpeed },
                                                        { &e.safeRandomButton, Param::advSafeRandom } };
        // Each parameter set to on must light its button, and a button switched off by hand must
        // write 0.
        for (const auto& [button, param] : bound)
        {
            const auto id = parameterId (param);
            ASSERT_TRUE (setParameter (rig.p().parameters, id, 1.0f));
            EXPECT_TRUE (button->getToggleState()) << id;
            button->setToggleState (false, juce::sendNotificationSync);
            EXPECT_EQ (valueOf (rig.p(), param), 0.0f) << id;
        }

        // The take list's name, row height, outline, colour and the name box's hint are fixed
        // details of the vault browser.
        EXPECT_EQ (e.takeList.getName(), "evidence");
        EXPECT_EQ (e.takeList.getRowHeight(), 24);
        EXPECT_EQ (e.takeList.getOutlineThickness(), 1);
        EXPECT_EQ (e.takeList.findColour (juce::ListBox::backgroundColourId), juce::Colour (0xff07111e));
        EXPECT_EQ (e.nameBox.getTextToShowWhenEmpty(), "select a capture, type a name, press enter");
    });
}

// Entering the full view with both drawers open, then leaving it, must restore the drawers as they
// were.
TEST_F (EditorTest, FullViewReplacesTheMainControlsAndComesBackWithTheDrawers)
{
    onMessageThread ([&]
    {
        EditorRig rig;
        auto& e = rig.open();
        ASSERT_TRUE (click (e, e.advancedButton));
        ASSERT_TRUE (click (e, e.vaultButton));
        ASSERT_TRUE (click (e, e.expandButton));

        EXPECT_TRUE (e.isVaultFull());
        EXPECT_FALSE (e.isAdvancedOpen());
        EXPECT_FALSE (e.isVaultOpen());
        EXPECT_EQ (e.expandButton.getButtonText(), "BACK TO PLUGIN");
        e.forEachMainComponent ([&] (juce::Component& c) { EXPECT_FALSE (c.isVisible()) << c.getName(); });
        e.forEachAdvancedComponent ([&] (juce::Component& c) { EXPECT_FALSE (c.isVisible()) << c.getName(); });
        // In the full view every vault control shows except the zoom button.
        e.forEachVaultComponent ([&] (juce::Component& c)
                                 { EXPECT_EQ (c.isVisible(), &c != &e.zoomWaveButton) << c.getName(); });
        EXPECT_TRUE (e.clearVaultButton.isVisible());
        expectViewFits (e, "full");

        // The switches inside the full view write no panel property.
        EXPECT_TRUE ((bool) stateProperty (rig.p(), "advOpen"));
        EXPECT_TRUE ((bool) stateProperty (rig.p(), "vaultOpen"));

        ASSERT_TRUE (click (e, e.expandButton));
        EXPECT_FALSE (e.isVaultFull());
        EXPECT_TRUE (e.isAdvancedOpen());
        EXPECT_TRUE (e.isVaultOpen());
        EXPECT_FALSE (e.clearVaultButton.isVisible());
        EXPECT_EQ (e.expandButton.getButtonText(), "EXPAND");
        // Both drawers open again: 1304 units at 0.8 round to 1043 pixels.
        EXPECT_EQ (e.getHeight(), 1043);

        // Entered with the advanced drawer closed, it comes back with the vault only.
        ASSERT_TRUE (click (e, e.advancedButton));
        ASSERT_TRUE (click (e, e.expandButton));
        ASSERT_TRUE (click (e, e.expandButton));
        EXPECT_FALSE (e.isAdvancedOpen());
        EXPECT_TRUE (e.isVaultOpen());
    });
}

// Zoom is switched on in code while the vault drawer is closed, then the drawer is opened to see
// the zoom kept.
TEST_F (EditorTest, ZoomWithTheVaultClosedHidesTheListSide)
{
    onMessageThread ([&]
    {
        EditorRig rig;
        auto& e = rig.open();
        e.setVaultZoom (true);

        // The zoom is written to the state even though no vault drawer is showing.
        EXPECT_TRUE ((bool) stateProperty (rig.p(), "vaultZoom"));
        for (auto* c : std::initializer_list<juce::Component*> { &e.takeList, &e.deleteButton, &e.exportSelButton, &e.exportAllButton,
                                                                 &e.setFolderButton, &e.openFolderButton, &e.expandButton })
            EXPECT_FALSE (c->isVisible()) << c->getName();
        // With the drawer closed, zoom changes no size: the window stays at the closed 640 pixels.
        EXPECT_EQ (e.getHeight(), 640);

        // Opening the vault keeps the zoom: the wave lane fills the browser.
        ASSERT_TRUE (click (e, e.vaultButton));
        EXPECT_TRUE (e.isVaultZoomed());
        // Zoomed, the wave lane takes the browser's whole width, where the take list would
        // otherwise be.
        EXPECT_EQ (e.waveLane.getBounds(), juce::Rectangle<int> (432, 842, 724, 130));
        EXPECT_FALSE (e.takeList.isVisible());
        EXPECT_FALSE (e.expandButton.isVisible());
        expectViewFits (e, "zoomed");
    });
}

TEST_F (EditorTest, StakeoutShowsItsOwnDrawerControls)
{
    onMessageThread ([&]
    {
        EditorRig rig;
        auto& e = rig.open();
        ASSERT_TRUE (click (e, e.advancedButton));

        // Three parameter values, then the expected visibility of each engine-dependent drawer
        // control.
        struct Case
        {
            float sampleMode, engine, trigger;
            bool sampleTime, syncDiv, sampleModeBox, quant, trig, beat;
        };

        // Free mode shows the sample-time knob, sync mode the division knob; the stakeout engine
        // hides both along with the mode and quantise boxes and shows its trigger box; the beat
        // box needs the beat trigger as well.
        const Case cases[] {
            { 0, 0, 0, true, false, true, true, false, false },
            { 1, 0, 0, false, true, true, true, false, false },
            { 0, 1, 0, false, false, false, false, true, false },
            { 1, 1, 1, false, false, false, false, true, true },
        };

        for (const auto& c : cases)
        {
            // Parameters are set by ID before the checks, so visibility must follow parameter
            // changes without any click.
            ASSERT_TRUE (setParameter (rig.p().parameters, "adv_sample_mode", c.sampleMode));
            ASSERT_TRUE (setParameter (rig.p().parameters, "adv_engine", c.engine));
            ASSERT_TRUE (setParameter (rig.p().parameters, "adv_stakeout_trig", c.trigger));
            EXPECT_EQ (e.sampleTimeKnob->isVisible(), c.sampleTime);
            EXPECT_EQ (e.syncDivKnob->isVisible(), c.syncDiv);
            EXPECT_EQ (e.sampleModeBox.isVisible(), c.sampleModeBox);
            EXPECT_EQ (e.quantBox.isVisible(), c.quant);
            EXPECT_EQ (e.stakeoutTrigBox.isVisible(), c.trig);
            EXPECT_EQ (e.stakeoutBeatBox.isVisible(), c.beat);
        }

        // Closed, the drawer shows nothing, whatever the engine.
        ASSERT_TRUE (click (e, e.advancedButton));
        EXPECT_FALSE (e.stakeoutTrigBox.isVisible());
        EXPECT_FALSE (e.stakeoutBeatBox.isVisible());
    });
}

TEST_F (EditorTest, CardStoresItsDisplaySwitch)
{
    onMessageThread ([&]
    {
        // Only the picture layout gives the card a capture box to click.
        EditorRig rig (0.8f, true);
        auto& e = rig.open();
        ASSERT_TRUE (e.wantedCard.artFlag);
        EXPECT_EQ (e.wantedCard.captureBox, juce::Rectangle<int> (18, 102, 104, 96));

        // The point (60, 150) lies inside the capture box (x 18 to 122, y 102 to 198), so the
        // press lands on it.
        const auto event = mouseEventAt (e.wantedCard, { 60, 150 });
        e.wantedCard.mouseDown (event);
        // The press switches the display off and writes capDisplay as false straight into the
        // processor's state.
        EXPECT_FALSE ((bool) stateProperty (rig.p(), "capDisplay"));
        rig.close();

        // Reopening the editor on the same processor must read the switch back from the state.
        rig.open();
        EXPECT_FALSE (rig.e().wantedCard.displayFlag);
    });
}

namespace
{
// Where the view lies in the window: the canvas's shown design area.
juce::Rectangle<int> shownView (VellumineEditor& e)
{
    // Maps the canvas's visible design area into editor coordinates, so the canvas's scaling is
    // applied.
    return e.getLocalArea (&e.canvas, e.visibleDesignArea().toFloat()).toNearestInt();
}

// The part of the editor the host's window shows: after a host kept its
// window, the editor keeps the size it asked for and only this part shows.
juce::Rectangle<int> shownPart (VellumineEditor& e)
{
    // Builds a rectangle at the origin whose width and height are the two coordinates shownArea
    // returns.
    const auto area = e.shownArea();
    return { area.x, area.y };
}

// The whole view inside the shown part of the window, as large as it lets
// it be (touching both sides or the top and bottom), centred across, at the
// top.
void expectWholeViewShown (VellumineEditor& e, const juce::String& when)
{
    const auto window = shownPart (e);
    SCOPED_TRACE (when + " in " + window.toString());
    const auto view = shownView (e);
    // The view must lie inside the shown part and fill it in one direction within a pixel.
    EXPECT_TRUE (window.contains (view)) << view.toString();
    EXPECT_TRUE (std::abs (view.getWidth() - window.getWidth()) <= 1 || std::abs (view.getHeight() - window.getHeight()) <= 1)
        << view.toString();
    EXPECT_EQ (view.getY(), 0);
    // Equal margins left and right, within a pixel, mean the view is centred across; the view's
    // top is always at 0.
    EXPECT_LE (std::abs (view.getX() - (window.getRight() - view.getRight())), 1) << view.toString();
    expectViewFits (e, when.toRawUTF8());
}

// The window a host gives the editor, as the framework's VST3 client builds
// it: the editor is its child, and a size the editor takes is a request to
// the host. This host refuses every request (its window keeps its size and
// the editor is not told), or answers each request at once with a window at
// least `minWidth` wide that never gets shorter, into which it sizes the
// editor (a toolbar above the view and a window manager that keeps height),
// or grants each request a little later (when the test delivers it).
struct HostWindow final : juce::Component
{
    enum class Answer { refuses, keepsWidthAndHeight, grantsLater };

    // The window starts at least minWidth wide and as tall as the editor, then fits the editor
    // into itself.
    HostWindow (VellumineEditor& e, Answer a, int minimumWidth) : editor (e), answer (a), minWidth (minimumWidth)
    {
        setSize (std::max (minWidth, e.getWidth()), e.getHeight());
        addAndMakeVisible (editor);
        sizeEditor();
    }

    // Removing the editor lets it outlive this window, since the rig owns and later deletes it.
    ~HostWindow() override { removeChildComponent (&editor); }

    // Called for every change of the editor's bounds, the host's own sizing of it included.
    void childBoundsChanged (juce::Component*) override
    {
        // The host's own sizing of the editor is no request, so the answering flag filters it out.
        if (answering)
            return;
        requests.push_back ({ editor.getWidth(), editor.getHeight() });
        if (answer == Answer::grantsLater)
            pending = requests.back();
        // A refusing host records the request and does nothing, so the editor keeps the size it
        // gave itself while the window keeps its own.
        if (answer != Answer::keepsWidthAndHeight)
            return;
        // Width never below minWidth, height never shrinks: with minWidth 1000, a request for 944
        // x 842 gives 1000 x 842, and a later 944 x 640 leaves it at 1000 x 842.
        setSize (std::max (minWidth, editor.getWidth()), std::max (getHeight(), editor.getHeight()));
        sizeEditor();
    }

    // Grants the last pending request by sizing the window to it; without one this does nothing.
    void deliver()
    {
        if (! pending.has_value())
            return;
        setSize (pending->x, pending->y);
        pending.reset();
        sizeEditor();
    }

    void sizeEditor()
    {
        // The flag is on only while the window sets the editor's bounds, and the scoped setter
        // restores it afterwards.
        const juce::ScopedValueSetter<bool> inAnswer (answering, true);
        editor.setBounds (getLocalBounds());
    }

    VellumineEditor& editor;
    Answer answer;
    int minWidth;
    bool answering = false;
    // Every size the editor asked for, in order; pending holds only the latest one the host has
    // not yet granted.
    std::vector<juce::Point<int>> requests;
    std::optional<juce::Point<int>> pending;
};
} // namespace

// A host size of another aspect: the view fits whole, and the next tick asks
// for the view's own size.
TEST_F (EditorTest, AHostSizeOfAnotherAspectShowsTheWholeViewAndAsksForItsOwn)
{
    onMessageThread ([&]
    {
        // Both layouts run, since their main areas differ (800 and 713 units).
        for (const bool art : { false, true })
        {
            SCOPED_TRACE (art ? "picture layout" : "drawn layout");
            EditorRig rig (0.8f, art);
            auto& e = rig.open();
            const int closed = art ? 713 : 800;

            struct Step
            {
                int width, height;
                float scale;
            };
            // Wide and short: the height limits; tall: the width limits.
            for (const auto& step : { Step { 1416, 640, 640.0f / (float) closed }, Step { 944, 1043, 0.8f } })
            {
                e.setSize (step.width, step.height);
                EXPECT_FLOAT_EQ (e.getScale(), step.scale);
                // The fitted scale is stored at once as the editor scale in the processor's state.
                EXPECT_NEAR ((double) stateProperty (rig.p(), "guiScale2"), step.scale, 1.0e-6);
                expectWholeViewShown (e, "host size " + juce::String (step.width) + "x" + juce::String (step.height));

                // Beside or below the view: the editor's background, never
                // what the canvas holds there (a closed drawer).
                const auto outside = shownView (e).getX() > 0 ? juce::Point<int> (2, e.getHeight() / 2)
                                                               : juce::Point<int> (e.getWidth() / 2, e.getHeight() - 3);
                const auto snapshot = e.createComponentSnapshot (e.getLocalBounds());
                EXPECT_EQ (snapshot.getPixelAt (outside.x, outside.y).getARGB(), 0xff070e17u) << outside.toString();
                // The canvas is opaque: a repaint of it alone leaves nothing
                // of the window behind it, so it fills below the view itself.
                const auto below = juce::Rectangle<int> (0, e.visibleDesignArea().getBottom(), 1180, 20);
                const auto canvasBelow = e.canvas.createComponentSnapshot (below);
                EXPECT_EQ (canvasBelow.getPixelAt (590, 10).getARGB(), 0xff070e17u);

                // One tick asks for the view's own size, e.g. 944 x 640 for the drawn layout at
                // 0.8, after which the view fills the editor exactly.
                e.timerCallback();
                EXPECT_EQ (e.getBounds().getBottomRight(), windowSize (step.scale, closed)) << "the view's own size";
                EXPECT_EQ (shownView (e), e.getLocalBounds());
            }

            // A size a pixel off the view's own, from rounding, is left alone.
            const auto own = windowSize (0.8f, closed);
            // One pixel narrower than the view's own size is treated as rounding, and the tick
            // leaves the width unchanged.
            e.setSize (own.x - 1, own.y);
            e.timerCallback();
            EXPECT_EQ (e.getWidth(), own.x - 1);
        }
    });
}

// A host that refuses the sizes the editor asks for, or answers with a
// window of its own shape: after every drawer change and every tick the view
// shows whole inside the window the editor got, and the editor stops asking
// once the host has answered a request.
TEST_F (EditorTest, AHostThatRefusesTheSizeGetsTheViewFittedIntoItsWindow)
{
    onMessageThread ([&]
    {
        struct Host
        {
            HostWindow::Answer answer;
            int minWidth;
            const char* what;
        };

        // Each layout meets each of the three host behaviours.
        for (const bool art : { false, true })
            for (const auto& kind : { Host { HostWindow::Answer::refuses, 1000, "refusing host" },
                                      Host { HostWindow::Answer::keepsWidthAndHeight, 1000, "host keeping its width and height" },
                                      Host { HostWindow::Answer::grantsLater, 0, "host granting later" } })
            {
                SCOPED_TRACE (juce::String (art ? "picture layout, " : "drawn layout, ") + kind.what);
                EditorRig rig (0.8f, art);
                auto& e = rig.open();
                HostWindow host (e, kind.answer, kind.minWidth);

                // The host has six ticks to answer a request, and a refusal
                // may bring one more request: two thirds of a second of ticks
                // settle them.
                const auto settle = [&]
                {
                    // Twenty ticks at 33 ms are about two thirds of a second, and each is followed
                    // by a chance for a late host to grant.
                    for (int i = 0; i < 20; ++i)
                    {
                        e.timerCallback();
                        host.deliver();
                    }
                };
                const auto check = [&] (const char* when)
                {
                    settle();
                    EXPECT_TRUE (host.getLocalBounds().contains (shownPart (e))) << when << ": shown inside the host's window";
                    expectWholeViewShown (e, when);

                    // A second settle must add no requests: once the host has answered, the editor
                    // stops asking.
                    const auto asked = host.requests.size();
                    settle();
                    EXPECT_EQ (host.requests.size(), asked) << when << ": asks again and again";
                    EXPECT_TRUE (host.getLocalBounds().contains (shownPart (e))) << when;
                    expectWholeViewShown (e, juce::String (when) + ", after the ticks");
                    if (kind.answer == HostWindow::Answer::grantsLater)
                    {
                        // A host that grants later must end with the editor at its own size for
                        // the shown design height at 0.8.
                        EXPECT_EQ (e.getBounds().getBottomRight(), windowSize (0.8f, e.shownDesignHeight())) << when;
                    }
                };

                check ("opened");
                const auto first = host.requests.size();
                ASSERT_TRUE (click (e, e.vaultButton));
                // Opening a drawer must ask the host for the new size.
                EXPECT_GT (host.requests.size(), first) << "the drawer asks for its size";
                check ("vault drawer opened");
                ASSERT_TRUE (click (e, e.advancedButton));
                check ("both drawers");
                const auto beforeClosing = host.requests.size();
                ASSERT_TRUE (click (e, e.vaultButton));
                ASSERT_TRUE (click (e, e.advancedButton));
                // Each of the two closings asks separately, so at least two new requests follow.
                EXPECT_GE (host.requests.size(), beforeClosing + 2) << "every drawer asks again";
                check ("drawers closed");
            }
    });
}

TEST_F (EditorTest, ScaleAndDrawersSurviveASaveAndRestore)
{
    onMessageThread ([&]
    {
        juce::MemoryBlock saved;
        {
            EditorRig rig;
            auto& e = rig.open();
            ASSERT_TRUE (click (e, e.advancedButton));
            // Scale 1416/1180 = 1.2; with advanced open, 1052 units at 1.2 is 1262.4, so 1262
            // rows.
            e.setSize (1416, 1262);
            EXPECT_FLOAT_EQ (e.getScale(), 1.2f);
            rig.close();
            // The state is read after the editor closes, so whatever the editor writes on closing
            // is in it.
            rig.p().getStateInformation (saved);
        }

        // On a screen that holds it (1262 rows).
        const RoomyScreen roomy;
        EditorRig restored (0.0f);
        // The state is restored before an editor exists, so the editor opens straight at the
        // stored scale and with the stored drawers.
        restored.p().setStateInformation (saved.getData(), (int) saved.getSize());
        auto& e = restored.open();
        EXPECT_EQ (e.getWidth(), 1416);
        EXPECT_EQ (e.getHeight(), 1262);
        // A stored open advanced drawer shows as the toggled HIDE ADVANCED button.
        EXPECT_EQ (e.advancedButton.getButtonText(), "HIDE ADVANCED");
        EXPECT_TRUE (e.advancedButton.getToggleState());
    });
}

TEST_F (EditorTest, AStoredFullViewOpensTheFullVault)
{
    onMessageThread ([&]
    {
        // A state that carries "vaultFull" (nothing of ours writes it) with
        // both drawers stored open, at scale 0.8.
        juce::MemoryBlock saved;
        {
            VellumineProcessor p;
            p.getStateInformation (saved);
        }
        // The default state is decoded to a tree, edited, and encoded again in the processor's own
        // binary form.
        auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        auto tree = juce::ValueTree::fromXml (*xml);
        tree.setProperty ("vaultFull", true, nullptr);
        tree.setProperty ("advOpen", true, nullptr);
        tree.setProperty ("vaultOpen", true, nullptr);
        tree.setProperty ("guiScale2", 0.8, nullptr);
        juce::MemoryBlock stored;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), stored);

        // On a screen that holds both drawers at 0.8 (1043 rows).
        const RoomyScreen roomy;
        EditorRig rig (0.0f);
        rig.p().setStateInformation (stored.getData(), (int) stored.getSize());
        auto& e = rig.open();

        // The full view: 1180 x 800 units at 0.8 is 944 x 640 pixels; the
        // drawers closed beneath it, the main controls hidden, CLEAR VAULT shown.
        EXPECT_TRUE (e.isVaultFull());
        EXPECT_FALSE (e.isAdvancedOpen());
        EXPECT_FALSE (e.isVaultOpen());
        // 1180 x 800 units at 0.8 gives 944 x 640, whatever drawers the state holds.
        EXPECT_EQ (e.getWidth(), 944);
        EXPECT_EQ (e.getHeight(), 640);
        EXPECT_EQ (e.expandButton.getButtonText(), "BACK TO PLUGIN");
        EXPECT_TRUE (e.clearVaultButton.isVisible());
        e.forEachMainComponent ([&] (juce::Component& c) { EXPECT_FALSE (c.isVisible()) << c.getName(); });

        // Opening it wrote no panel property; leaving it brings back both
        // drawers (800 + 504 units: 1043 pixels).
        EXPECT_TRUE ((bool) stateProperty (rig.p(), "advOpen"));
        EXPECT_TRUE ((bool) stateProperty (rig.p(), "vaultOpen"));
        ASSERT_TRUE (click (e, e.expandButton));
        EXPECT_FALSE (e.isVaultFull());
        EXPECT_TRUE (e.isAdvancedOpen());
        EXPECT_TRUE (e.isVaultOpen());
        // Both drawers come back: 1304 units at 0.8 round to 1043.
        EXPECT_EQ (e.getHeight(), 1043);
    });
}

TEST_F (EditorTest, ARestoreWhileTheEditorIsOpenKeepsItsLaterWrites)
{
    onMessageThread ([&]
    {
        EditorRig rig;
        auto& e = rig.open();

        // The host restores another state: the processor's tree is a new object.
        juce::MemoryBlock other;
        {
            VellumineProcessor donor;
            donor.setEditorProperty ("guiScale2", 0.9f);
            donor.getStateInformation (other);
        }
        // After the restore the processor's tree is a new object, so the editor's later writes
        // must reach that one.
        rig.p().setStateInformation (other.getData(), (int) other.getSize());
        EXPECT_NEAR ((double) stateProperty (rig.p(), "guiScale2"), 0.9, 1.0e-6);

        e.setSize (1300, 881);
        // 1300/1180 is about 1.1017, and 800 units at that scale round to 881, so the size sets a
        // whole-view scale that is written to the new tree.
        EXPECT_NEAR ((double) stateProperty (rig.p(), "guiScale2"), 1300.0 / 1180.0, 1.0e-6);
        ASSERT_TRUE (click (e, e.vaultButton));
        EXPECT_TRUE ((bool) stateProperty (rig.p(), "vaultOpen"));
    });
}

TEST_F (EditorTest, HidingTheVaultOrClosingTheEditorStopsAPreview)
{
    onMessageThread ([&]
    {
        // The preview is stopped once by hiding the vault drawer and once by closing the editor.
        for (const bool byClosing : { false, true })
        {
            // A one-second stereo 32-bit take at 48 kHz, every sample 0.25, under a name the vault
            // lists.
            const auto take = writeWavFile (getVaultFolder().getChildFile ("Vellumine_001_OUT.wav"), 48000.0, 48000, 2, 32,
                                            [] (int, int) { return 0.25f; });
            EditorRig rig;
            // The processor is prepared so that processBlock can play the preview.
            rig.p().setPlayConfigDetails (2, 2, 48000.0, 256);
            rig.p().prepareToPlay (48000.0, 256);
            auto& e = rig.open();
            ASSERT_TRUE (click (e, e.vaultButton));
            ASSERT_EQ (rig.p().getTakes().size(), 1u);

            rig.p().previewTake (0);
            // The preview loads in the background; polling for up to about five seconds lets it
            // finish before playing.
            for (int i = 0; i < 5000 && rig.p().isPreviewLoading(); ++i)
            {
                juce::Thread::sleep (1);
                rig.p().pollPreviewLoader();
            }

            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            const auto render = [&] (int blocks)
            {
                for (int i = 0; i < blocks; ++i)
                {
                    buffer.clear();
                    rig.p().processBlock (buffer, midi);
                }
            };

            // Four blocks start the preview, so it must not be idle before the stop.
            render (4);
            ASSERT_FALSE (rig.p().isPreviewIdle());

            if (byClosing)
                rig.close();
            else
                ASSERT_TRUE (click (e, e.vaultButton));

            // Forty blocks of 256 samples, about 0.21 s, give the preview room to come to rest
            // after the stop.
            render (40);
            EXPECT_TRUE (rig.p().isPreviewIdle()) << (byClosing ? "closed" : "hidden");
            // The file is deleted so the next round finds exactly one take again.
            take.deleteFile();
        }
    });
}

TEST_F (EditorTest, EditsNotYetSavedAreWrittenWhenTheEditorCloses)
{
    onMessageThread ([&]
    {
        // A 0.1 s take, so the vault lists one take to edit.
        writeWavFile (getVaultFolder().getChildFile ("Vellumine_001_OUT.wav"), 48000.0, 4800, 2, 32, [] (int, int) { return 0.1f; });

        EditorRig rig;
        auto& e = rig.open();
        ASSERT_TRUE (click (e, e.vaultButton));
        ASSERT_EQ (rig.p().getTakes().size(), 1u);

        // What the wave lane's edit does to the selected take.
        rig.p().getTakes()[0].start = 0.25f;
        e.editsDirty = true;
        rig.close();

        // The edits file holds, per take file name, a start under the key "s"; closing must have
        // written 0.25 there.
        const auto edits = readEditsFile (getVaultFolder());
        EXPECT_NEAR ((double) edits["Vellumine_001_OUT.wav"]["s"], 0.25, 1.0e-6) << juce::JSON::toString (edits);
    });
}

TEST_F (EditorTest, AStoredScaleOutsideItsRangeGivesTheScreenFittedOne)
{
    onMessageThread ([&]
    {
        // The screen-fitted default: 0.8 of the scale at which one open drawer
        // of the drawn layout (800 + 252 units high) fits the display's user
        // area less 40 pixels across and 96 down, never above 1, then raised
        // to 0.5; the window shows the 800-unit main area.
        float fit = 1.0f;
        // The fit is the smaller of width (less 40) over 1180 and height (less 96) over 1052,
        // capped at 1.
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            fit = std::min ({ 1.0f, (float) (display->userArea.getWidth() - 40) / 1180.0f,
                              (float) (display->userArea.getHeight() - 96) / 1052.0f });
        const float fittedScale = std::max (0.5f, 0.8f * fit);
        // The default window shows the 800-unit main area at the fitted scale, rounded to whole
        // pixels.
        const juce::Point<int> fitted ((int) std::lround (fittedScale * 1180.0f), (int) std::lround (fittedScale * 800.0f));

        // The screen the tests run on (scripts/test.sh): 984 / 1052 = 0.93536
        // fits, times 0.8 is 0.74829: 883 x 599 pixels.
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        // On a 1920 x 1080 user area the height limits: 984/1052 is 0.93536, which beats
        // (1920-40)/1180 = 1.593.
        if (display != nullptr && display->userArea == juce::Rectangle<int> (0, 0, 1920, 1080))
        {
            EXPECT_EQ (fitted, juce::Point<int> (883, 599));
        }

        struct Case
        {
            juce::var stored;
            juce::Point<int> size;
        };

        // No value, a string, 2.5 and 0.3 all fall back to the fitted size; 0.45 opens at the 0.5
        // floor (590 x 400) and 2.0 at the 2.0 ceiling (2360 x 1600).
        const Case cases[] { { juce::var(), fitted }, { "abc", fitted }, { 2.5, fitted }, { 0.3, fitted },
                             { 0.45, { 590, 400 } }, { 2.0, { 2360, 1600 } } };

        for (const auto& c : cases)
        {
            // A stored scale is taken as it is on a screen that holds it.
            const auto roomy = c.size != fitted ? std::make_unique<RoomyScreen>() : nullptr;
            EditorRig rig (0.0f);
            if (! c.stored.isVoid())
                rig.p().setEditorProperty ("guiScale2", c.stored);
            auto& e = rig.open();
            EXPECT_EQ (e.getBounds().getBottomRight(), c.size) << c.stored.toString();
            // Afterwards the stored scale is always the window width over 1180, e.g. 590/1180 =
            // 0.5 for the 0.45 case.
            EXPECT_NEAR ((double) stateProperty (rig.p(), "guiScale2"), (double) c.size.x / 1180.0, 1.0e-6) << c.stored.toString();
        }
    });
}
