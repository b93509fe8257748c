// The editor's controls on a real processor: value boxes, presets, CLEAR
// held, MUSICAL, SHUFFLE, the drawer repaints, SAVE and LOAD through the
// chooser seam with the question before a file is replaced, and CLEAR VAULT
// with its question answered in its own window (run under a display).

#include "StateTestSupport.h"
#include "HostileNames.h"
#include "VaultFixtures.h"

#include "support/EditorClick.h"
#include "support/MessageThread.h"
#include "support/TestSupport.h"

#include "look/StyleProperties.h"
#include "processor/FactoryPresets.h"
#include "vault/CaseFiles.h"
#include "vault/ClearVaultTexts.h"
#include "vault/TakeList.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

using namespace vlmn;
using namespace vlmn::test;

namespace
{

// Sets a parameter through the processor's state and asserts that the write succeeded, naming the
// parameter if it did not. Because this is a void helper, a failing ASSERT returns only from the
// helper, and the calling test carries on.
void setValueOf (VellumineProcessor& p, Param param, float value)
{
    ASSERT_TRUE (setParameter (p.parameters, parameterId (param), value)) << parameterId (param);
}

// The parameter a slider is bound to, for messages: its value box's first text.
juce::String parameterIdOf (juce::Slider& slider)
{
    // Joins the texts the slider formats for its minimum and its maximum. For the speed slider
    // this gives "0.25x..4.00x", so a failure message identifies the control by its range.
    return slider.getTextFromValue (slider.getMinimum()) + ".." + slider.getTextFromValue (slider.getMaximum());
}

// The open question window, if any.
juce::AlertWindow* openQuestion()
{
    // Walks the modal stack from index 0 and returns the first component that is an AlertWindow.
    // Modal components of other types are skipped, and nullptr means that no question is open.
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            return alert;
    return nullptr;
}

juce::StringArray buttonTextsOf (juce::AlertWindow& alert)
{
    // Collects the captions of the window's TextButton children in child order. Tests compare this
    // list with the expected buttons in order.
    juce::StringArray texts;
    for (auto* child : alert.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

// Presses a button of the open question the way the user would, then lets
// the message loop deliver the answer and delete the window. Called from the
// test's thread, outside the message thread.
void answerQuestion (const juce::String& buttonText)
{
    // Finding and pressing the button happens on the message thread. A SafePointer is handed back
    // so that the window's later deletion shows up as null rather than as a dangling pointer. A
    // missing window or button is recorded with EXPECT, and an empty pointer makes the wait below
    // end at once.
    const auto alert = onMessageThread ([&]
    {
        auto* open = openQuestion();
        EXPECT_NE (open, nullptr);
        if (open == nullptr)
            return juce::Component::SafePointer<juce::AlertWindow>();
        EXPECT_TRUE (buttonTextsOf (*open).contains (buttonText)) << buttonText;
        open->triggerButtonClick (buttonText);
        return juce::Component::SafePointer<juce::AlertWindow> (open);
    });

    // Polls at most 50 times, reading the SafePointer on the message thread each time and letting
    // the loop run briefly between checks. The final check reports a window that is still open
    // after all passes.
    for (int pass = 0; pass < 50 && onMessageThread ([&] { return alert != nullptr; }); ++pass)
        letMessageThreadRun (5);
    EXPECT_TRUE (onMessageThread ([&] { return alert == nullptr; })) << "the question is still open";
}

// Lets the answer of a question dismissed by other means arrive.
void letQuestionsClose()
{
    // The same bounded wait as in answerQuestion, but for any modal component. It is used when a
    // window goes away because the editor closed, not because a button was pressed.
    for (int pass = 0; pass < 50 && onMessageThread ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }) > 0; ++pass)
        letMessageThreadRun (5);
    // Five empty round trips to the message thread follow the wait. They give work posted while
    // the windows went away turns in which to run before the test reads any results.
    for (int pass = 0; pass < 5; ++pass)
        onMessageThread ([] {});
}

juce::String flightLog (VellumineProcessor& p)
{
    // Flushes first so that entries written just before the call are in the file read next.
    p.flushFlightRecorder();
    return p.getFlightLogFile().loadFileAsString();
}

std::string bytesOf (const juce::File& f)
{
    // Reads the whole file as raw bytes; an absent file gives an empty string, which the replace
    // test rules out right after its first save.
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block.toString().toStdString();
}
} // namespace

// Fixture that owns one EditorRig per test. p() and e() dereference that rig, so they are only
// valid after open() and before the rig is reset.
struct EditorControlTest : ::testing::Test
{
    void SetUp() override
    {
        // Every test starts with a fresh vault and no case-file folder. The save test relies on
        // this when it expects the folder not to exist yet.
        freshVault();
        caseFileFolder().deleteRecursively();
    }

    void TearDown() override
    {
        // The rig, and the editor with it, is destroyed on the message thread. Any question
        // windows are then let close before the folder is removed, so that no late answer writes
        // into the next test.
        onMessageThread ([&] { rig.reset(); });
        letQuestionsClose();
        caseFileFolder().deleteRecursively();
    }

    VellumineEditor& open (float scale = 0.8f)
    {
        // Builds the rig on the message thread and hands the editor back by pointer out of the
        // lambda. A new rig replaces any earlier one.
        return *onMessageThread ([&]
        {
            rig = std::make_unique<EditorRig> (scale);
            return &rig->open();
        });
    }

    VellumineProcessor& p() { return rig->p(); }
    VellumineEditor& e() { return rig->e(); }

    std::unique_ptr<EditorRig> rig;
};

TEST_F (EditorControlTest, ValueBoxesShowTheirOwnTexts)
{
    onMessageThread ([&]
    {
        auto& ed = open();

        struct Case
        {
            juce::Slider* slider;
            double value;
            const char* text;
        };

        // Freeze shows whole percents rounded half up: 36.5 gives "37 %" and 37.5 gives "38 %".
        // Speed doubles every 25 units from 0.25x at 0, so 62.5 gives 0.25 × 2^2.5 ≈ 1.41x. Sample
        // time switches from ms to s at 1000, yet 999.6 still reads "1000 ms". The division gives
        // "4 Bars" at 15.6 and "1/32" at -1.
        const Case cases[] {
            { ed.freezeSlider.get(), 36.5, "37 %" },     { ed.freezeSlider.get(), 37.5, "38 %" },
            { ed.attackSlider.get(), 37.5, "37.5" },     { ed.mixSlider.get(), 100.0, "100.0" },
            { ed.chaseSlider.get(), 0.0, "0.0" },        { ed.macroKnobs[0].get(), 64.5, "65" },
            { ed.macroKnobs[6].get(), 64.0, "64" },      { ed.speedBlendKnob.get(), 64.5, "65" },
            { ed.outTrimKnob.get(), -6.0, "-6.0 dB" },   { ed.speedSlider.get(), 0.0, "0.25x" },
            { ed.speedSlider.get(), 25.0, "0.50x" },     { ed.speedSlider.get(), 50.0, "1.00x" },
            { ed.speedSlider.get(), 62.5, "1.41x" },     { ed.speedSlider.get(), 75.0, "2.00x" },
            { ed.speedSlider.get(), 100.0, "4.00x" },    { ed.sampleTimeKnob.get(), 250.0, "250 ms" },
            { ed.sampleTimeKnob.get(), 999.6, "1000 ms" }, { ed.sampleTimeKnob.get(), 1000.0, "1.00 s" },
            { ed.syncDivKnob.get(), 15.6, "4 Bars" },    { ed.syncDivKnob.get(), -1.0, "1/32" },
            { ed.syncDivKnob.get(), 8.0, "1/4" },        { ed.loopXfadeKnob.get(), 12.0, "12 ms" },
        };

        // Checks the texts each slider formats itself, independent of what its box currently
        // shows.
        for (const auto& c : cases)
            EXPECT_EQ (c.slider->getTextFromValue (c.value), c.text) << c.value;

        // The boxes show the texts from the start and follow the parameters.
        EXPECT_EQ (valueBoxText (*ed.speedSlider), "1.00x");
        // With no parameter touched, the division box reads "1 Bar". The two writes after this
        // show that the boxes follow the processor's parameters without any slider being moved.
        EXPECT_EQ (valueBoxText (*ed.syncDivKnob), "1 Bar");
        setValueOf (p(), Param::freeze, 37.5f);
        EXPECT_EQ (valueBoxText (*ed.freezeSlider), "38 %");
        setValueOf (p(), Param::outTrim, -6.0f);
        EXPECT_EQ (valueBoxText (*ed.outTrimKnob), "-6.0 dB");
    });
}

TEST_F (EditorControlTest, EveryValueTextFitsItsBox)
{
    onMessageThread ([&]
    {
        auto& ed = open();
        // The fifteen named controls plus every macro knob; the non-finite text test below builds
        // the same list.
        std::vector<juce::Slider*> sliders { ed.freezeSlider.get(), ed.speedSlider.get(), ed.attackSlider.get(),
                                             ed.decaySlider.get(), ed.sustainSlider.get(), ed.releaseSlider.get(),
                                             ed.textureSlider.get(), ed.driftSlider.get(), ed.mixSlider.get(),
                                             ed.chaseSlider.get(), ed.speedBlendKnob.get(), ed.outTrimKnob.get(),
                                             ed.sampleTimeKnob.get(), ed.syncDivKnob.get(), ed.loopXfadeKnob.get() };
        for (auto& knob : ed.macroKnobs)
            sliders.push_back (knob.get());

        // The value boxes' font (VLMNLook::drawLabel), and room for the
        // rounded frame on both sides.
        const juce::Font font (12.5f, juce::Font::bold);
        constexpr float frame = 6.0f;

        for (auto* slider : sliders)
        {
            const auto low = slider->getMinimum();
            const auto step = slider->getInterval();
            juce::String widest;
            // Samples 2001 evenly spaced positions along the slider's length, both ends included.
            // Each value is snapped to the slider's interval, measured from its minimum, so only
            // values the control can hold get formatted. With interval 0.5 and minimum 0, 64.62
            // becomes 0.5 × round(129.24) = 64.5.
            for (int i = 0; i <= 2000; ++i)
            {
                auto value = slider->proportionOfLengthToValue (i / 2000.0);
                if (step > 0.0)
                    value = low + step * std::round ((value - low) / step);
                const auto text = slider->getTextFromValue (value);
                // Keeps the text that is widest in pixels in the box's font, which need not be the
                // longest in characters.
                if (font.getStringWidthFloat (text) > font.getStringWidthFloat (widest))
                    widest = text;
            }

            // The widest text must fit the text box's width less the frame allowance. The message
            // names the slider and its range.
            EXPECT_LE (font.getStringWidthFloat (widest), (float) slider->getTextBoxWidth() - frame)
                << slider->getName() << " " << parameterIdOf (*slider) << ": \"" << widest << "\"";
        }
    });
}

TEST_F (EditorControlTest, TypedValuesAreReadByTheControlsParsers)
{
    onMessageThread ([&]
    {
        auto& ed = open();

        struct Typed
        {
            const char* text;
            float stored;
        };

        // The speed parameter keeps a 0.5 grid: 1.5x parses to 64.62 and is
        // stored as 64.5.
        for (const auto& t : { Typed { "2x", 75.0f }, Typed { "1.5", 64.5f }, Typed { "2 X", 75.0f },
                               Typed { "0.1", 0.0f }, Typed { "2", 75.0f }, Typed { "-3", 50.0f },
                               Typed { "0.5", 25.0f }, Typed { "abc", 50.0f }, Typed { "10", 100.0f } })
        {
            // Each text is typed after the previous one. "0.1" lies below 0.25x and lands at 0,
            // and "10" lies above 4.00x and lands at 100. "-3" and "abc" both land at 50, the
            // 1.00x position, whatever the value was before.
            ASSERT_TRUE (typeInto (ed, *ed.speedSlider, t.text));
            EXPECT_FLOAT_EQ (valueOf (p(), Param::speed), t.stored) << t.text;
        }
        // This is the raw parse before grid rounding: 50 + 25 × log2(1.5) = 50 + 25 × 0.58496 ≈
        // 64.6241. It fits speed doubling every 25 units, with 1.00x at 50.
        EXPECT_NEAR (ed.speedSlider->getValueFromText ("1.5"), 64.6241, 1e-4);
        // The last text typed, "10", left the slider at its top.
        EXPECT_EQ (valueBoxText (*ed.speedSlider), "4.00x");

        // The drawer's knobs, once the drawer shows them.
        EXPECT_FALSE (typeInto (ed, *ed.sampleTimeKnob, "2 s"));
        ASSERT_TRUE (click (ed, ed.advancedButton));
        // Units are read in any case, with or without a space. Seconds are stored as milliseconds,
        // so "2S" stores 2000, and a bare number counts as milliseconds.
        for (const auto& t : { Typed { "2 sec", 2000.0f }, Typed { "250MS", 250.0f }, Typed { "2S", 2000.0f },
                               Typed { "250", 250.0f } })
        {
            ASSERT_TRUE (typeInto (ed, *ed.sampleTimeKnob, t.text));
            EXPECT_FLOAT_EQ (valueOf (p(), Param::advSampleTime), t.stored) << t.text;
        }

        // In FREE mode the division knob is hidden, so typing into it fails until SYNC is chosen.
        EXPECT_FALSE (typeInto (ed, *ed.syncDivKnob, "1/4"));
        ed.sampleModeBox.setSelectedId (2, juce::sendNotificationSync);  // SYNC shows the division knob
        // Names are read with surrounding spaces and in any case. "1/16t" stores 1, and the box
        // then shows it as "1/16T". "1/3" is expected at 15, the same value that "4 BARS" gives.
        for (const auto& t : { Typed { "1/4", 8.0f }, Typed { " 1 bar ", 13.0f }, Typed { "4 BARS", 15.0f },
                               Typed { "1/3", 15.0f }, Typed { "1/16t", 1.0f } })
        {
            ASSERT_TRUE (typeInto (ed, *ed.syncDivKnob, t.text));
            EXPECT_FLOAT_EQ (valueOf (p(), Param::advSyncDiv), t.stored) << t.text;
        }
        EXPECT_EQ (valueBoxText (*ed.syncDivKnob), "1/16T");
    });
}

// Typed into any value box, a text that is no finite number changes
// nothing: not the control, not its parameter, not the state the host saves.
TEST_F (EditorControlTest, TextsThatAreNoFiniteNumberChangeNoValueBox)
{
    onMessageThread ([&]
    {
        auto& ed = open();
        // The drawer is opened so that its knobs can be reached at all.
        ASSERT_TRUE (click (ed, ed.advancedButton));
        std::vector<juce::Slider*> sliders { ed.freezeSlider.get(), ed.speedSlider.get(), ed.attackSlider.get(),
                                             ed.decaySlider.get(), ed.sustainSlider.get(), ed.releaseSlider.get(),
                                             ed.textureSlider.get(), ed.driftSlider.get(), ed.mixSlider.get(),
                                             ed.chaseSlider.get(), ed.speedBlendKnob.get(), ed.outTrimKnob.get(),
                                             ed.sampleTimeKnob.get(), ed.syncDivKnob.get(), ed.loopXfadeKnob.get() };
        for (auto& knob : ed.macroKnobs)
            sliders.push_back (knob.get());

        // Records each slider that accepted at least one text in either mode. Comparing its size
        // with the slider count afterwards shows that no control was missed in both modes.
        std::set<juce::Slider*> typed;
        // The sample-time knob shows in FREE, the division knob in SYNC.
        for (const int sampleMode : { 1, 2 })
        {
            // Sliders that show in both modes are tested in both passes. The two mode-bound knobs
            // are tested only in the pass where they show.
            ed.sampleModeBox.setSelectedId (sampleMode, juce::sendNotificationSync);
            for (auto* slider : sliders)
            {
                // Away from the default, so that neither end of the range nor
                // the default could pass for "unchanged".
                slider->setValue (slider->proportionOfLengthToValue (0.3), juce::sendNotificationSync);
                // The value is read back after the set, because the slider may have snapped the 30
                // % position to its interval.
                const auto value = slider->getValue();
                // The processor's state is snapshotted once per slider. A change caused by any
                // text is therefore caught against the state just before that slider's texts.
                const auto before = snapshot (p());

                for (const auto* text : { "nan", "inf", "-inf", "1e999", "-1e999", "NaN s", "inf x" })
                {
                    // A refused typeInto means the slider is hidden in this mode, and its
                    // remaining texts are skipped in this pass.
                    if (! typeInto (ed, *slider, text))
                        break;
                    typed.insert (slider);
                    EXPECT_EQ (slider->getValue(), value) << slider->getName() << " \"" << text << "\"";
                    // The snapshot catches a change to anything it holds, not only the slider's
                    // own parameter.
                    EXPECT_EQ (snapshot (p()), before) << slider->getName() << " \"" << text << "\"";
                }
            }
        }
        EXPECT_EQ (typed.size(), sliders.size());

        // As a last check, the state block the host saves is searched, case-insensitively, for
        // quoted values that are nan or end in inf.
        const auto saved = savedBlock (p()).toString();
        EXPECT_FALSE (saved.containsIgnoreCase ("\"nan\"") || saved.containsIgnoreCase ("inf\"")) << saved;
    });
}

TEST_F (EditorControlTest, ClearIsOneWhileHeldWithoutAGesture)
{
    // The host log is made inside the first message-thread block and read after the wait, so it is
    // declared outside both lambdas.
    std::unique_ptr<HostLog> ears;
    onMessageThread ([&]
    {
        auto& ed = open();
        ears = std::make_unique<HostLog> (p());

        juce::Component& button = ed.clearButton;
        // mouseDown and mouseUp are called directly on the button at its centre, not through the
        // click helper, so that the pressed and the released states can be checked apart.
        const auto centre = mouseEventAt (button, button.getLocalBounds().getCentre());
        ASSERT_TRUE (isVisibleInEditor (ed, button));
        button.mouseDown (centre);
        // While the button is held, exactly one host-visible write has happened, and it is 1.
        EXPECT_EQ (valueOf (p(), Param::clear), 1.0f);
        EXPECT_EQ (ears->valuesOf ((int) Param::clear), std::vector { 1.0f });
        button.mouseUp (centre);
    });

    // A click too quick to be drawn is shown pressed for a moment by the
    // framework; the parameter follows the button and ends at 0.
    letMessageThreadRun (250);
    onMessageThread ([&]
    {
        const auto written = ears->valuesOf ((int) Param::clear);
        // At least a press and a release were written, and the last one must be 0. Neither write
        // was wrapped in a begin/end gesture.
        ASSERT_GE (written.size(), 2u);
        EXPECT_EQ (written.back(), 0.0f);
        EXPECT_EQ (valueOf (p(), Param::clear), 0.0f);
        EXPECT_EQ (ears->gestures(), 0);
        EXPECT_FALSE (e().clearButton.getToggleState());
        // The log is released on the message thread, where it was made.
        ears.reset();
    });
}

TEST_F (EditorControlTest, PresetArrowsWrapAndTheBoxAppliesOnlyANewChoice)
{
    onMessageThread ([&]
    {
        auto& ed = open();
        // There are fifteen factory presets, indices 0 to 14. The box uses ids one above the
        // index, and id 0 means that no item is shown.
        const int last = (int) getFactoryPresets().size() - 1;
        ASSERT_EQ (last, 14);
        ASSERT_EQ (p().getFactoryPresetIndex(), 0);

        // From index 0, "<" wraps to the last preset, and ">" from the last wraps back to 0.
        ASSERT_TRUE (click (ed, ed.prevPresetButton));
        EXPECT_EQ (p().getFactoryPresetIndex(), last);
        EXPECT_EQ (ed.presetBox.getSelectedId(), last + 1);

        ASSERT_TRUE (click (ed, ed.nextPresetButton));
        EXPECT_EQ (p().getFactoryPresetIndex(), 0);
        EXPECT_EQ (ed.presetBox.getSelectedId(), 1);

        ASSERT_TRUE (click (ed, ed.nextPresetButton));
        EXPECT_EQ (p().getFactoryPresetIndex(), 1);
        EXPECT_EQ (ed.presetBox.getSelectedId(), 2);

        // The box applies what the user picks...
        ed.presetBox.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_EQ (p().getFactoryPresetIndex(), 3);

        // ...but not the preset already applied: no parameter is written.
        ed.presetBox.setSelectedId (1, juce::dontSendNotification);
        // The box now shows id 1 while the processor still holds index 3. Picking id 4 below is
        // therefore new to the box but names the preset already applied. The log starts only after
        // this point, so it records only that pick.
        HostLog ears (p());
        ed.presetBox.setSelectedId (4, juce::sendNotificationSync);
        EXPECT_TRUE (ears.changes() == 0);
        EXPECT_EQ (ears.gestures(), 0);

        // With no preset applied (after a case file), ">" goes to the first
        // and "<" to the last.
        p().setFactoryPresetIndex (-1);
        ASSERT_TRUE (click (ed, ed.nextPresetButton));
        EXPECT_EQ (p().getFactoryPresetIndex(), 0);
        p().setFactoryPresetIndex (-1);
        ASSERT_TRUE (click (ed, ed.prevPresetButton));
        EXPECT_EQ (p().getFactoryPresetIndex(), last);
    });
}

TEST_F (EditorControlTest, MusicalHidesTheSpeedTicksAndSnapsOnlyWhenOn)
{
    onMessageThread ([&]
    {
        auto& ed = open();
        ASSERT_TRUE (click (ed, ed.advancedButton));

        std::vector<juce::Rectangle<int>> repainted;
        // Records, in order, each canvas area the editor asks to repaint.
        ed.onCanvasAreaRepaint = [&] (juce::Rectangle<int> area) { repainted.push_back (area); };
        // The speed slider must be the MUSICAL-aware subclass for its snap mode to be read.
        auto* speed = dynamic_cast<MusicalSpeedSlider*> (ed.speedSlider.get());
        ASSERT_NE (speed, nullptr);
        ed.musicalModeBox.setSelectedId (3, juce::sendNotificationSync);  // HARD SNAP
        // With MUSICAL off, the snap mode is 0 even though HARD SNAP is chosen. With MUSICAL on,
        // the same choice reads 2, and SOFT LATCH reads 1.
        EXPECT_EQ (speed->snapModeFunction(), 0);

        repainted.clear();
        ASSERT_TRUE (click (ed, ed.musicalButton));
        EXPECT_EQ (valueOf (p(), Param::advMusicalSpeed), 1.0f);
        EXPECT_TRUE (ed.speedSlider->getProperties().contains (style::hideTicks));
        // Each switch repaints exactly two areas, the drawer's speed section and then the main
        // freeze section.
        EXPECT_EQ (repainted, (std::vector { ed.advSpeedSection, ed.freezeSection }));
        EXPECT_EQ (speed->snapModeFunction(), 2);
        ed.musicalModeBox.setSelectedId (2, juce::sendNotificationSync);  // SOFT LATCH
        EXPECT_EQ (speed->snapModeFunction(), 1);

        repainted.clear();
        ASSERT_TRUE (click (ed, ed.musicalButton));
        EXPECT_FALSE (ed.speedSlider->getProperties().contains (style::hideTicks));
        EXPECT_EQ (repainted, (std::vector { ed.advSpeedSection, ed.freezeSection }));
        EXPECT_EQ (speed->snapModeFunction(), 0);

        // Automation moves the switch too, drawer closed or not.
        ASSERT_TRUE (click (ed, ed.advancedButton));
        setValueOf (p(), Param::advMusicalSpeed, 1.0f);
        EXPECT_TRUE (ed.speedSlider->getProperties().contains (style::hideTicks));
    });

    // A window opened with MUSICAL on starts without the ticks.
    onMessageThread ([&]
    {
        // Reopening builds a new editor on the same processor. Because the parameter is still 1,
        // the new editor starts with the ticks hidden.
        rig->close();
        auto& ed = rig->open();
        EXPECT_TRUE (ed.speedSlider->getProperties().contains (style::hideTicks));
    });
}

TEST_F (EditorControlTest, ShuffleRandomisesTheSound)
{
    onMessageThread ([&]
    {
        auto& ed = open();
        // The drawer is opened before the shuffle button is clicked.
        ASSERT_TRUE (click (ed, ed.advancedButton));
        const auto before = allValues (p());
        HostLog ears (p());

        ASSERT_TRUE (click (ed, ed.shuffleButton));
        EXPECT_NE (allValues (p()), before);
        // Apart from changing the values, the shuffle must reach the host inside at least one
        // gesture.
        EXPECT_GT (ears.gestures(), 0);
    });
}

TEST_F (EditorControlTest, DrawerControlsRepaintTheirSections)
{
    onMessageThread ([&]
    {
        auto& ed = open();
        std::vector<juce::Rectangle<int>> repainted;
        ed.onCanvasAreaRepaint = [&] (juce::Rectangle<int> area) { repainted.push_back (area); };

        // Drawer closed: only the main panel's freeze section.
        setValueOf (p(), Param::advEngine, 1.0f);
        EXPECT_EQ (repainted, std::vector { ed.freezeSection });
        repainted.clear();
        setValueOf (p(), Param::macEra, 1.0f);
        EXPECT_TRUE (repainted.empty());

        ASSERT_TRUE (click (ed, ed.advancedButton));
        // Opening the drawer lays out its sections, so their rectangles are no longer empty and
        // can be compared.
        ASSERT_FALSE (ed.advCaptureSection.isEmpty());

        // Open: the drawer's sections too, and the engine's own controls.
        struct Case
        {
            Param param;
            float value;
            std::vector<juce::Rectangle<int>> areas;
        };

        // Cases run in order, and each expects exactly these areas in this order. The sync
        // division repaints the capture section twice. The sample-mode case leaves the value 1
        // behind, which the visibility checks after the loop depend on.
        const Case cases[] {
            { Param::advEngine, 0.0f, { ed.advCaptureSection, ed.freezeSection } },
            { Param::macEra, 0.0f, { ed.advModeSection } },
            { Param::advPitchMode, 2.0f, { ed.advSpeedSection, ed.freezeSection } },
            { Param::advMusicalMode, 2.0f, { ed.advSpeedSection, ed.freezeSection } },
            { Param::advSampleTime, 1200.0f, { ed.advCaptureSection } },
            { Param::advSampleMode, 1.0f, { ed.advCaptureSection } },
            { Param::advSyncDiv, 5.0f, { ed.advCaptureSection, ed.advCaptureSection } },  // box and knob
            { Param::advStakeoutBeat, 1.0f, { ed.advCaptureSection } },
            { Param::advStakeoutTrig, 1.0f, { ed.advCaptureSection } },
        };

        for (const auto& c : cases)
        {
            repainted.clear();
            setValueOf (p(), c.param, c.value);
            EXPECT_EQ (repainted, c.areas) << parameterId (c.param);
        }

        // With sample mode 1, the division knob shows and the sample-time knob is hidden. Engine 1
        // then shows both stakeout boxes and hides the division knob.
        EXPECT_TRUE (ed.syncDivKnob->isVisible());
        EXPECT_FALSE (ed.sampleTimeKnob->isVisible());
        setValueOf (p(), Param::advEngine, 1.0f);
        EXPECT_TRUE (ed.stakeoutTrigBox.isVisible());
        EXPECT_TRUE (ed.stakeoutBeatBox.isVisible());
        EXPECT_FALSE (ed.syncDivKnob->isVisible());
    });
}

//==============================================================================
namespace
{
// Stands in for the framework's chooser: keeps what it was asked to open
// and the handler the user's choice goes to.
struct FakeChooser
{
    void install (VellumineEditor& editor)
    {
        // Replaces the editor's chooser launcher. Each launch overwrites the stored spec and
        // handler and adds one to the count.
        editor.launchCaseFileChooser = [this] (const CaseFileChooserSpec& s, std::function<void (const juce::File&)> h)
        {
            spec = s;
            handler = std::move (h);
            ++launches;
        };
    }

    void choose (const juce::File& f)
    {
        ASSERT_TRUE (handler != nullptr);
        // The handler is taken out before it runs. Choosing twice for one launch therefore fails
        // the assertion, and a handler that launches a new chooser while running keeps that new
        // handler.
        auto h = std::exchange (handler, nullptr);
        h (f);
    }

    CaseFileChooserSpec spec;
    std::function<void (const juce::File&)> handler;
    int launches = 0;
};
} // namespace

// The editor with the fake chooser in place of the framework's.
struct CaseFileEditorTest : EditorControlTest
{
    // Installs the fake right after opening, before any SAVE or LOAD click can reach the
    // framework's chooser.
    VellumineEditor& openWithChooser()
    {
        auto& ed = open();
        chooser.install (ed);
        return ed;
    }

    FakeChooser chooser;
    // Set from caseFileFolder() when the fixture is built; this is the same folder that SetUp and
    // TearDown delete.
    const juce::File folder = caseFileFolder();
};

TEST_F (CaseFileEditorTest, SaveAndLoadGoThroughTheChooserInTheCaseFileFolder)
{

    onMessageThread ([&]
    {
        auto& ed = openWithChooser();
        // The folder is absent before the click; clicking SAVE creates it so that the chooser can
        // start there.
        EXPECT_FALSE (folder.exists());

        setValueOf (p(), Param::mix, 37.5f);
        ASSERT_TRUE (click (ed, ed.saveButton));
        EXPECT_EQ (chooser.launches, 1);
        EXPECT_EQ (chooser.spec.title, "Save case file");
        EXPECT_EQ (chooser.spec.folder, folder);
        EXPECT_EQ (chooser.spec.pattern, "*.vlmncase");
        // These are JUCE FileBrowserComponent flags. saveMode (2) plus canSelectFiles (4) gives 6,
        // and for LOAD below, openMode (1) plus canSelectFiles (4) gives 5.
        EXPECT_EQ (chooser.spec.flags, 6);
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (folder, juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                               .getChildFile ("Documents/Quorvane/Vellumine Presets"));

        // A chosen name with another extension is saved with ".vlmncase" in its place. No question
        // opens, because no file was replaced.
        chooser.choose (folder.getChildFile ("Live.txt"));
        EXPECT_TRUE (folder.getChildFile ("Live.vlmncase").existsAsFile());
        EXPECT_FALSE (folder.getChildFile ("Live.txt").exists());
        EXPECT_EQ (openQuestion(), nullptr);

        // A cancelled chooser changes nothing.
        ASSERT_TRUE (click (ed, ed.saveButton));
        // An empty File is a cancelled choice; the folder still holds only the one saved file.
        chooser.choose ({});
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);

        // Mix is moved away first, so that the load visibly restores 37.5.
        setValueOf (p(), Param::mix, 80.0f);
        ASSERT_TRUE (click (ed, ed.loadButton));
        EXPECT_EQ (chooser.spec.title, "Load case file");
        EXPECT_EQ (chooser.spec.flags, 5);
        chooser.choose (folder.getChildFile ("Live.vlmncase"));
        EXPECT_FLOAT_EQ (valueOf (p(), Param::mix), 37.5f);
        // The division is expected at 13, the value the box shows as "1 Bar".
        EXPECT_FLOAT_EQ (valueOf (p(), Param::advSyncDiv), 13.0f);

        // The loaded state is no preset: the box names none, and ">" applies
        // the first.
        EXPECT_EQ (p().getFactoryPresetIndex(), -1);
        EXPECT_EQ (ed.presetBox.getSelectedId(), 0);
        EXPECT_EQ (ed.presetBox.getText(), "");

        // The window's own writes reach the loaded state.
        ed.wantedCard.onToggle (false);
        juce::MemoryBlock block;
        // The state is read back the way a host would, through getStateInformation and the XML
        // held in the binary block.
        p().getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("capDisplay"), "0");

        ASSERT_TRUE (click (ed, ed.nextPresetButton));
        EXPECT_EQ (p().getFactoryPresetIndex(), 0);
    });
}

TEST_F (CaseFileEditorTest, ARefusedCaseFileSaysSoAndChangesNothing)
{

    onMessageThread ([&]
    {
        auto& ed = openWithChooser();
        folder.createDirectory();
        // A well-formed XML file whose root is Preset is tried, along with /dev/zero and a file
        // that does not exist.
        const auto wrongRoot = folder.getChildFile ("Other.vlmncase");
        ASSERT_TRUE (wrongRoot.replaceWithText ("<?xml version=\"1.0\"?>\n<Preset><PARAM id=\"mix\" value=\"10\"/></Preset>"));
        const auto before = allValues (p());

        for (const auto& f : { wrongRoot, juce::File ("/dev/zero"), folder.getChildFile ("missing.vlmncase") })
        {
            // The status is cleared for each file, so any message comes from this attempt.
            ed.vaultStatus = {};
            ASSERT_TRUE (click (ed, ed.loadButton));
            chooser.choose (f);
            EXPECT_EQ (allValues (p()), before) << f.getFullPathName();
            EXPECT_EQ (p().getFactoryPresetIndex(), 0);
            // Only files that exist are required to say why they were refused. For the missing
            // one, only the unchanged state is checked.
            if (f.existsAsFile())
            {
                EXPECT_TRUE (ed.vaultStatus.startsWith ("CASE FILE NOT LOADED")) << ed.vaultStatus;
            }
        }
    });
}

TEST_F (CaseFileEditorTest, ReplacingACaseFileAsksFirst)
{
    // The target path is computed outside the blocks because the test thread reads its bytes
    // between message-thread calls.
    const auto target = folder.getChildFile ("Live.vlmncase");
    std::string savedBytes;

    onMessageThread ([&]
    {
        auto& ed = openWithChooser();
        setValueOf (p(), Param::mix, 20.0f);
        ASSERT_TRUE (click (ed, ed.saveButton));
        // "Live" has no extension, so ".vlmncase" is added and the target is written.
        chooser.choose (folder.getChildFile ("Live"));
        savedBytes = bytesOf (target);
        ASSERT_FALSE (savedBytes.empty());

        setValueOf (p(), Param::mix, 90.0f);
        ASSERT_TRUE (click (ed, ed.saveButton));
        // "Live.v2" has its extension replaced, so it names the same target and the replace
        // question opens.
        chooser.choose (folder.getChildFile ("Live.v2"));

        // The choice returns with the question open and nothing written.
        auto* question = openQuestion();
        ASSERT_NE (question, nullptr);
        // The question is the editor's replaceAlert, shown in its own desktop window with the
        // default look and feel. The choice has returned, yet no bytes have changed.
        EXPECT_EQ (question, ed.replaceAlert.getComponent());
        EXPECT_EQ (question->getName(), "Replace case file?");
        EXPECT_EQ (buttonTextsOf (*question), (juce::StringArray { "REPLACE", "CANCEL" }));
        EXPECT_EQ (&question->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
        EXPECT_TRUE (question->isOnDesktop());
        EXPECT_EQ (bytesOf (target), savedBytes);
        EXPECT_FALSE (folder.getChildFile ("Live.v2").exists());
    });

    // Answered from the test thread, because answerQuestion waits for the window to go by letting
    // the message loop run.
    answerQuestion ("CANCEL");
    EXPECT_EQ (bytesOf (target), savedBytes);

    onMessageThread ([&]
    {
        ASSERT_TRUE (click (e(), e().saveButton));
        chooser.choose (folder.getChildFile ("Live.v2"));
    });
    answerQuestion ("REPLACE");
    // After REPLACE the file holds the second save, and loading it restores mix 90.
    EXPECT_NE (bytesOf (target), savedBytes);
    onMessageThread ([&]
    {
        setValueOf (p(), Param::mix, 50.0f);
        ASSERT_TRUE (loadCaseFile (p(), target));
        EXPECT_FLOAT_EQ (valueOf (p(), Param::mix), 90.0f);
    });

    // Closed under an open question: nothing is written and no window stays.
    const auto replaced = bytesOf (target);
    onMessageThread ([&]
    {
        setValueOf (p(), Param::mix, 5.0f);
        ASSERT_TRUE (click (e(), e().saveButton));
        chooser.choose (target);
        ASSERT_NE (openQuestion(), nullptr);
        // The editor is closed with the question still open.
        rig->close();
    });
    letQuestionsClose();
    EXPECT_EQ (onMessageThread ([] { return openQuestion(); }), nullptr);
    EXPECT_EQ (bytesOf (target), replaced);
}

namespace
{
// Picks `name` in the editor's own chooser (selects its row, or types it
// into the save box) and presses the action button, as a user does; then
// lets the chosen file arrive. From the test's thread.
void chooseInOwnChooser (VellumineEditor& editor, const juce::String& title, const juce::File& expectedFolder,
                         const juce::String& name, const juce::String& expectedRows)
{
    onMessageThread ([&]
    {
        // The editor's own panel, not a native dialog, must be visible, carry the given title and
        // show the expected folder.
        auto* panel = editor.chooserPanel.get();
        ASSERT_NE (panel, nullptr);
        ASSERT_TRUE (isVisibleInEditor (editor, *panel));
        EXPECT_EQ (panel->getName(), title);
        EXPECT_EQ (panel->getFolder(), expectedFolder);
        juce::StringArray rows;
        for (const auto& r : panel->getRows())
            rows.add (r.name);
        // The rows joined with "|" must match exactly, so any extra entry fails the check.
        EXPECT_EQ (rows.joinIntoString ("|"), expectedRows);

        // The name box shows only when saving; otherwise the row with that name is selected in the
        // list.
        if (panel->nameBox.isVisible())
            panel->nameBox.setText (name);
        else
            panel->list.selectRow (rows.indexOf (name));
        // Inside the window, over the canvas: the user can reach it.
        EXPECT_TRUE (editor.getLocalBounds().contains (editor.getLocalArea (panel, panel->getLocalBounds())));
        // Clicks the action button the way a user would. Outside the block, the function then
        // waits for the result to arrive.
        ASSERT_TRUE (click (editor, panel->actionButton));
    });
    letQuestionsClose();
}
} // namespace

// No native dialog here (the test machines have neither zenity nor kdialog):
// the editor's own chooser opens, lists the case files whose names are text
// and leaves the others alone.
TEST_F (EditorControlTest, TheOwnChooserSavesLoadsAndClosesWithTheWindow)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "On Windows the framework shows the system's own file dialog, which a test cannot drive";
#else
    // When a native dialog program exists, the framework uses it and the editor's own chooser
    // would not open.
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native file dialog program is installed";

    const auto folder = caseFileFolder();
    const auto saved = folder.getChildFile ("Live.vlmncase");
    folder.createDirectory();
    // Files with hostile names are created in the folder before the editor opens. The chooser must
    // not list them and must leave them in place.
    RawNamedFiles hostile;
    hostile.createCaseFileNames (folder);
    hostile.createAll (folder, "x", ".vlmncase");

    onMessageThread ([&]
    {
        auto& ed = open();
        setValueOf (p(), Param::mix, 37.5f);
        ASSERT_TRUE (click (ed, ed.saveButton));
        // There is no framework chooser object and no modal window, because the own chooser is a
        // panel inside the editor.
        EXPECT_EQ (ed.caseFileChooser, nullptr);
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    });
    // The save list is empty, since no plain case file exists yet and the hostile names are not
    // listed.
    chooseInOwnChooser (e(), "Save case file", folder, "Live.txt", "");
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Live.txt").exists());
    // The panel is gone once the save completes.
    EXPECT_EQ (onMessageThread ([&] { return e().chooserPanel.get(); }), nullptr);

    onMessageThread ([&]
    {
        setValueOf (p(), Param::mix, 80.0f);
        ASSERT_TRUE (click (e(), e().loadButton));
    });
    // After the save, Live.vlmncase is the only row listed.
    chooseInOwnChooser (e(), "Load case file", folder, "Live.vlmncase", "Live.vlmncase");
    EXPECT_FLOAT_EQ (onMessageThread ([&] { return valueOf (p(), Param::mix); }), 37.5f);

    // Closed with its chooser open: the chooser goes with the window, and
    // its choice never comes.
    onMessageThread ([&]
    {
        ASSERT_TRUE (click (e(), e().loadButton));
        ASSERT_NE (e().chooserPanel, nullptr);
        // Selecting, acting and closing all happen in one block, so the message loop gets no turn
        // between them.
        e().chooserPanel->list.selectRow (0);
        e().chooserPanel->act();
        rig->close();
    });
    letQuestionsClose();
    // All hostile files survive, and they are removed here.
    EXPECT_TRUE (hostile.allStillThere());
    hostile.removeAll();
#endif
}

//==============================================================================
struct ClearVaultEditorTest : EditorControlTest
{
    void SetUp() override
    {
        EditorControlTest::SetUp();
        // The trash is emptied before and after each test, so the trash test reads only its own
        // files.
        VaultAndTrashTest::emptyTrash();
    }

    void TearDown() override
    {
        EditorControlTest::TearDown();
        VaultAndTrashTest::emptyTrash();
    }

    // `count` takes in the vault, the oldest trimmed, and the editor in the
    // full vault view, where CLEAR VAULT is.
    void openWithTakes (int count)
    {
        const auto vault = getVaultFolder();
        // Take i is written with 4410 as writeTake's length and aged (count − i + 1) × 60000 in
        // setAge's units. Take 1 is therefore the oldest: with count 2, take 1 gets 120000 and
        // take 2 gets 60000.
        for (int i = 1; i <= count; ++i)
        {
            writeTake (vault.getChildFile (takeFileName (i, 0)), 4410);
            setAge (vault.getChildFile (takeFileName (i, 0)), (count - i + 1) * 60000);
        }

        onMessageThread ([&]
        {
            auto& ed = open();
            // Scans the vault into the processor's take list. The last entry gets start 0.25 and
            // the edit is saved, so an edits file exists for the archive to carry.
            scanTakes (p().getTakes(), {});
            if (count > 0)
            {
                p().getTakes().back().start = 0.25f;
                p().saveTakeEdits();
            }
            // VAULT and then expand must reach the full vault view. The list is refreshed, row 0
            // is selected, and a name is typed without notification, so the browser has content
            // for the clear to remove.
            ASSERT_TRUE (click (ed, ed.vaultButton));
            ASSERT_TRUE (click (ed, ed.expandButton));
            ASSERT_TRUE (ed.isVaultFull());
            ed.takeList.updateContent();
            ed.takeList.selectRow (0);
            ed.nameBox.setText ("Vellumine_001_WET", false);
        });
    }

    // CLEAR VAULT; its question is then open.
    void askToClear (int count)
    {
        onMessageThread ([&]
        {
            // The click must open the question and return before any answer is given.
            ASSERT_TRUE (click (e(), e().clearVaultButton));
            auto* question = openQuestion();
            ASSERT_NE (question, nullptr);
            EXPECT_EQ (question, e().clearAlert.getComponent());
            EXPECT_EQ (question->getName(), "Clear the Evidence Vault?");
            // The question shows a question icon and three buttons in this order, in its own
            // desktop window with the default look and feel.
            EXPECT_EQ (question->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
            EXPECT_EQ (buttonTextsOf (*question), (juce::StringArray { "ARCHIVE + CLEAR", "MOVE TO TRASH", "CANCEL" }));
            EXPECT_EQ (&question->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
            EXPECT_TRUE (question->isOnDesktop());
            // The click returned before any answer.
            EXPECT_EQ ((int) p().getTakes().size(), count);
        });
    }

    void expectBrowserEmpty()
    {
        onMessageThread ([&]
        {
            // After a clear, nothing of the browser remains: no takes, rows, selection, name or
            // waveform peaks.
            EXPECT_TRUE (p().getTakes().empty());
            EXPECT_EQ (e().getNumRows(), 0);
            EXPECT_EQ (e().takeList.getNumSelectedRows(), 0);
            EXPECT_TRUE (e().nameBox.isEmpty());
            EXPECT_TRUE (e().waveLane.peaks.empty());
        });
    }
};

TEST_F (ClearVaultEditorTest, ArchiveClearsTheVaultAndTheBrowser)
{
    openWithTakes (2);
    askToClear (2);
    answerQuestion ("ARCHIVE + CLEAR");

    // The status line counts the archived takes.
    EXPECT_EQ (onMessageThread ([&] { return e().vaultStatus; }), "ARCHIVED 2 TAKES");
    expectBrowserEmpty();
    EXPECT_TRUE (flightLog (p()).contains ("CLEAR-ALL  a=2 b=0"));

    // There must be exactly one archive folder, named "Archive" plus a date and a time with dots
    // between hours, minutes and seconds. It must hold both takes and the edits file.
    const auto archives = getVaultFolder().findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    EXPECT_TRUE (std::regex_match (archives[0].getFileName().toStdString(),
                                   std::regex (R"(Archive \d{4}-\d{2}-\d{2} \d{2}\.\d{2}\.\d{2})")))
        << archives[0].getFileName();
    EXPECT_TRUE (archives[0].getChildFile ("Vellumine_001_WET.wav").existsAsFile());
    EXPECT_TRUE (archives[0].getChildFile ("Vellumine_002_WET.wav").existsAsFile());
    EXPECT_TRUE (archives[0].getChildFile ("vlmn_edits.json").loadFileAsString().contains ("Vellumine_001_WET"));
}

TEST_F (ClearVaultEditorTest, TrashMovesTheTakesOrTellsWhyNot)
{
    openWithTakes (1);
    askToClear (1);
    answerQuestion ("MOVE TO TRASH");
    EXPECT_EQ (onMessageThread ([&] { return e().vaultStatus; }), "MOVED TO TRASH: 1");
    expectBrowserEmpty();
    // The takes follow the freedesktop trash layout: the file goes under files/ and a matching
    // .trashinfo under info/.
    EXPECT_TRUE (trashFolder().getChildFile ("files/Vellumine_001_WET.wav").existsAsFile());
    EXPECT_TRUE (trashFolder().getChildFile ("info/Vellumine_001_WET.wav.trashinfo").existsAsFile());

    // No trash to move to: the processor's sentence, the takes kept.
    onMessageThread ([&] { rig.reset(); });
    VaultAndTrashTest::emptyTrash();
    makeTrashUnusable();
    // The trash path is now a plain file, so nothing can be moved into a trash there.
    ASSERT_TRUE (trashFolder().existsAsFile());
    freshVault();
    openWithTakes (1);
    askToClear (1);
    answerQuestion ("MOVE TO TRASH");
    const auto status = onMessageThread ([&] { return e().vaultStatus; });
    EXPECT_TRUE (status.contains ("STAY IN THE VAULT")) << status;
    // The processor's sentence is shown in upper case, and the take stays in the list.
    EXPECT_EQ (status, status.toUpperCase());
    EXPECT_EQ (onMessageThread ([&] { return p().getTakes().size(); }), 1u);
    EXPECT_TRUE (flightLog (p()).contains ("CLEAR-ALL  a=0 b=1"));
}

TEST_F (ClearVaultEditorTest, RefusedWhileRecordingOrWhenEmpty)
{
    // With a count of 0, no take is written and none is trimmed.
    openWithTakes (0);
    onMessageThread ([&]
    {
        // With no takes, CLEAR VAULT answers in the status line and opens no question.
        ASSERT_TRUE (click (e(), e().clearVaultButton));
        EXPECT_EQ (e().vaultStatus, "VAULT IS ALREADY EMPTY");
        EXPECT_EQ (openQuestion(), nullptr);
    });

    onMessageThread ([&] { rig.reset(); });
    openWithTakes (1);
    onMessageThread ([&]
    {
        auto& recorder = p().getTakeRecorder();
        // Both started and rolling refuse the clear. The status is cleared before each click, so
        // the message comes from that click.
        for (const auto state : { CaptureState::started, CaptureState::rolling })
        {
            recorder.state.store (state);
            e().vaultStatus = {};
            ASSERT_TRUE (click (e(), e().clearVaultButton));
            EXPECT_EQ (e().vaultStatus, "STOP RECORDING FIRST");
            EXPECT_EQ (openQuestion(), nullptr);
        }
        // The recorder is set back to idle before the rig is torn down.
        recorder.state.store (CaptureState::idle);
    });
    // None of the refused attempts reached the flight log.
    EXPECT_FALSE (flightLog (p()).contains ("CLEAR-ALL"));
}

TEST_F (ClearVaultEditorTest, CancelOrClosingTheWindowLeavesTheVaultAlone)
{
    openWithTakes (2);
    askToClear (2);
    answerQuestion ("CANCEL");
    EXPECT_EQ (onMessageThread ([&] { return p().getTakes().size(); }), 2u);
    // CANCEL leaves the status line empty.
    EXPECT_EQ (onMessageThread ([&] { return e().vaultStatus; }), "");

    // The window closes under the open question: it goes, unanswered.
    askToClear (2);
    // The window is closed under the open question.
    onMessageThread ([&] { rig->close(); });
    letQuestionsClose();
    EXPECT_EQ (onMessageThread ([] { return openQuestion(); }), nullptr);
    EXPECT_EQ (onMessageThread ([&] { return p().getTakes().size(); }), 2u);
    EXPECT_TRUE (getVaultFolder().getChildFile ("Vellumine_001_WET.wav").existsAsFile());
    EXPECT_TRUE (getVaultFolder().findChildFiles (juce::File::findDirectories, false, "Archive *").isEmpty());
    EXPECT_FALSE (flightLog (p()).contains ("CLEAR-ALL"));

    // A new window sees the vault as it was.
    onMessageThread ([&]
    {
        // A new editor on the same processor lists both takes.
        auto& ed = rig->open();
        EXPECT_EQ (ed.getNumRows(), 2);
    });
}
