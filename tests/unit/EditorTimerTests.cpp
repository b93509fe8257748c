// The editor's refresh timer and the widgets it keeps in step with the
// processor: the meters, the capture button's lines, the preset box and the
// advanced drawer's controls. Ticks are called directly.

#include "VaultEditorRig.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
void setOrFail (VellumineProcessor& p, const char* id, float value)
{
    ASSERT_TRUE (setParameter (p.parameters, id, value)) << id;
}

// A component's alpha is kept as a byte: 0.45 reads back as 115 / 255.
constexpr float dimmed = 115.0f / 255.0f;
} // namespace

struct EditorTimer : ::testing::Test
{
    void SetUp() override { freshVault(); }
};

TEST_F (EditorTimer, MetersShowThePublishedPeaks)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();

        // Position = 20 log10 (level) / 66 + 1, clamped to 0..1: 0.5 is
        // -6.02 dB (0.90878), 0.1 is -20 dB (0.69697), 0.001 is -60 dB
        // (0.09091); 1 and above fill the bar.
        rig.p().inputPeak[0].store (0.5f);
        rig.p().inputPeak[1].store (0.1f);
        rig.p().outputPeak[0].store (1.5f);
        rig.p().outputPeak[1].store (0.001f);
        rig.tick();
        EXPECT_NEAR (e.inputMeter.leftPosition, 0.90878f, 1e-5f);
        EXPECT_NEAR (e.inputMeter.rightPosition, 0.69697f, 1e-5f);
        EXPECT_EQ (e.outputMeter.leftPosition, 1.0f);
        EXPECT_NEAR (e.outputMeter.rightPosition, 0.09091f, 1e-5f);

        // Silence empties them on the next tick.
        for (auto* peak : { &rig.p().inputPeak, &rig.p().outputPeak })
            for (auto& channel : *peak)
                channel.store (0.0f);
        rig.tick();
        EXPECT_EQ (e.inputMeter.leftPosition, 0.0f);
        EXPECT_EQ (e.outputMeter.rightPosition, 0.0f);
    });
}

// A host that stops its engine during a loud passage leaves the last peaks
// published: the meters hold them a quarter second, then fall as on silence.
TEST_F (EditorTimer, MetersFallOnceNoBlockComes)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        std::uint32_t now = 0;
        e.stallClock = [&] { return now; };

        rig.render (1);
        const auto stamp = (std::uint32_t) rig.p().getLastAudioCallbackMs();
        for (auto* peak : { &rig.p().inputPeak, &rig.p().outputPeak })
            for (auto& channel : *peak)
                channel.store (1.0f);

        now = stamp + 250;
        rig.tick();
        EXPECT_EQ (e.inputMeter.leftPosition, 1.0f);
        EXPECT_EQ (e.outputMeter.rightPosition, 1.0f);

        // 58 ms into the fall the level is e^-1, -8.69 dB: 1 - 8.69 / 66.
        now = stamp + 308;
        rig.tick();
        EXPECT_NEAR (e.inputMeter.rightPosition, 0.86840f, 1e-4f);
        EXPECT_NEAR (e.outputMeter.leftPosition, 0.86840f, 1e-4f);

        // e^-7.6 is -66 dB: empty after 441 ms of falling.
        now = stamp + 700;
        rig.tick();
        for (const auto* meter : { &e.inputMeter, &e.outputMeter })
        {
            EXPECT_EQ (meter->leftPosition, 0.0f);
            EXPECT_EQ (meter->rightPosition, 0.0f);
        }

        // Blocks again: the meters show what they publish.
        rig.render (1);
        for (auto& channel : rig.p().inputPeak)
            channel.store (1.0f);
        now = (std::uint32_t) rig.p().getLastAudioCallbackMs() + 5;
        rig.tick();
        EXPECT_EQ (e.inputMeter.leftPosition, 1.0f);
    });
}

TEST_F (EditorTimer, TheCaptureButtonAsksForAReArmWhileTheEngineNeedsOne)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        rig.tick();
        EXPECT_EQ (e.armButton.topLine, "ARM");
        EXPECT_EQ (e.armButton.bottomLine, "CAPTURE");

        // Cleared while armed, the engine demands a re-arm.
        setOrFail (rig.p(), "arm", 1.0f);
        rig.render (2);
        setOrFail (rig.p(), "clear", 1.0f);
        rig.render (2);
        ASSERT_TRUE (rig.p().getEngineDisplay().needsRearm.load());
        rig.tick();
        EXPECT_EQ (e.armButton.topLine, "RE-ARM");
        EXPECT_EQ (e.armButton.bottomLine, "TAP OFF + ON");

        // ARM off ends the demand, and the button reads ARM again.
        setOrFail (rig.p(), "clear", 0.0f);
        setOrFail (rig.p(), "arm", 0.0f);
        rig.render (2);
        ASSERT_FALSE (rig.p().getEngineDisplay().needsRearm.load());
        rig.tick();
        EXPECT_EQ (e.armButton.topLine, "ARM");
        EXPECT_EQ (e.armButton.bottomLine, "CAPTURE");
    });
}

TEST_F (EditorTimer, ThePresetBoxFollowsAPresetAppliedElsewhere)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_EQ (e.presetBox.getSelectedId(), 1);

        // Applied without the box (a case file, another window): the box shows
        // it on the next tick (item id = index + 1), without applying it again.
        rig.p().applyFactoryPreset (5);
        setOrFail (rig.p(), "mix", 12.0f);  // changed after the preset
        rig.tick();
        EXPECT_EQ (e.presetBox.getSelectedId(), 6);
        EXPECT_EQ (rig.p().getFactoryPresetIndex(), 5);
        EXPECT_NEAR (rig.p().parameters.getRawParameterValue ("mix")->load(), 12.0f, 1e-4f);

        // An index that is no preset (a loaded case file) leaves the box empty.
        rig.p().setFactoryPresetIndex (-1);
        rig.tick();
        EXPECT_EQ (e.presetBox.getSelectedId(), 0);
    });
}

TEST_F (EditorTimer, DrawerControlsFollowTheModesAndTheHostTempo)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        e.setAdvancedOpen (true, false);
        ASSERT_NE (e.syncDivKnob, nullptr);

        // The sync-division combo is bright when the sample mode is SYNC, or
        // the Stakeout engine is triggered by the beat, and the host tells its
        // tempo; the division knob whenever the host tells its tempo.
        struct Case { const char* what; float sampleMode, engine, trigger; bool tempo; float box, knob; };
        const Case cases[] = {
            { "free, no tempo", 0.0f, 0.0f, 0.0f, false, dimmed, dimmed },
            { "free, tempo", 0.0f, 0.0f, 0.0f, true, dimmed, 1.0f },
            { "sync, no tempo", 1.0f, 0.0f, 0.0f, false, dimmed, dimmed },
            { "sync, tempo", 1.0f, 0.0f, 0.0f, true, 1.0f, 1.0f },
            { "Stakeout on the beat, tempo", 0.0f, 1.0f, 1.0f, true, 1.0f, 1.0f },
            { "Stakeout on the beat, no tempo", 0.0f, 1.0f, 1.0f, false, dimmed, dimmed },
            { "Stakeout shaper, tempo", 0.0f, 1.0f, 0.0f, true, dimmed, 1.0f },
            { "beat trigger under Freeze, tempo", 0.0f, 0.0f, 1.0f, true, dimmed, 1.0f },
        };
        for (const auto& c : cases)
        {
            setOrFail (rig.p(), "adv_sample_mode", c.sampleMode);
            setOrFail (rig.p(), "adv_engine", c.engine);
            setOrFail (rig.p(), "adv_stakeout_trig", c.trigger);
            rig.p().hostTempoKnown.store (c.tempo);
            rig.tick();
            EXPECT_NEAR (e.syncDivBox.getAlpha(), c.box, 1e-6f) << c.what;
            EXPECT_NEAR (e.syncDivKnob->getAlpha(), c.knob, 1e-6f) << c.what;
        }

        // The musical-mode box shows exactly while musical speed is on,
        // however the parameter got there.
        for (const bool musical : { true, false, true })
        {
            setOrFail (rig.p(), "adv_musical_speed", musical ? 1.0f : 0.0f);
            rig.tick();
            EXPECT_EQ (e.musicalModeBox.isVisible(), musical) << musical;
        }
    });
}

namespace
{
// What the audio thread publishes for the card, written by hand: no block is
// rendered between these ticks, so nothing overwrites it.
EngineDisplay& published (VellumineProcessor& p)
{
    return const_cast<EngineDisplay&> (p.getEngineDisplay());
}
} // namespace

TEST_F (EditorTimer, TheCardsCaptureDisplayFollowsTheEngineOverTheArt)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig (48000.0, 256, true);
        auto& e = rig.openVault();
        auto& card = e.wantedCard;
        auto& shown = published (rig.p());
        ASSERT_TRUE (card.artFlag);

        // Nothing held, not armed: nothing to show.
        rig.tick();
        EXPECT_EQ (card.shapeMode, 0);
        EXPECT_EQ (card.shapeSerial, -2);

        // Armed without a layer: the input history, oldest first. With the
        // write index at 10, value i is history[(i + 10) mod 96].
        for (int i = 0; i < 96; ++i)
            shown.inputHistory[(size_t) i].store ((float) i / 100.0f);
        shown.inputHistoryWriteIndex.store (10);
        setOrFail (rig.p(), "arm", 1.0f);
        rig.tick();
        EXPECT_EQ (card.shapeMode, 1);
        EXPECT_EQ (card.shapeSerial, 10);
        EXPECT_FLOAT_EQ (card.shapeValues[0], 0.10f);
        EXPECT_FLOAT_EQ (card.shapeValues[85], 0.95f);
        EXPECT_FLOAT_EQ (card.shapeValues[86], 0.0f);
        EXPECT_FLOAT_EQ (card.shapeValues[95], 0.09f);
        EXPECT_EQ (card.shapeDirection, 1.0f);
        EXPECT_EQ (card.shapePosition, 0.0f);

        // A held layer: its shape, generation, position and direction.
        for (auto& v : shown.heldShape)
            v.store (0.5f);
        shown.shapeGeneration.store (7);
        shown.layerPosition.store (0.3f);
        shown.directionDisplay.store (-1.0f);
        shown.layerAvailable.store (true);
        rig.tick();
        EXPECT_EQ (card.shapeMode, 2);
        EXPECT_EQ (card.shapeSerial, 7);
        EXPECT_FLOAT_EQ (card.shapePosition, 0.3f);
        EXPECT_EQ (card.shapeDirection, -1.0f);
        EXPECT_FLOAT_EQ (card.shapeValues[40], 0.5f);

        // The same generation moved by 0.003: nothing is copied; by 0.005:
        // everything is.
        for (auto& v : shown.heldShape)
            v.store (0.8f);
        shown.layerPosition.store (0.303f);
        rig.tick();
        EXPECT_FLOAT_EQ (card.shapePosition, 0.3f);
        EXPECT_FLOAT_EQ (card.shapeValues[40], 0.5f);
        shown.layerPosition.store (0.305f);
        rig.tick();
        EXPECT_FLOAT_EQ (card.shapePosition, 0.305f);
        EXPECT_FLOAT_EQ (card.shapeValues[40], 0.8f);

        // A new generation at the same position is copied too.
        for (auto& v : shown.heldShape)
            v.store (0.2f);
        shown.shapeGeneration.store (8);
        rig.tick();
        EXPECT_EQ (card.shapeSerial, 8);
        EXPECT_FLOAT_EQ (card.shapeValues[40], 0.2f);

        // Layer gone and ARM off: back to nothing, forwards.
        shown.layerAvailable.store (false);
        setOrFail (rig.p(), "arm", 0.0f);
        rig.tick();
        EXPECT_EQ (card.shapeMode, 0);
        EXPECT_EQ (card.shapeSerial, -2);
        EXPECT_EQ (card.shapeDirection, 1.0f);
        EXPECT_EQ (card.shapePosition, 0.0f);
    });
}

TEST_F (EditorTimer, WithoutTheArtTheCardShowsNoCaptureDisplay)
{
    onMessageThread ([&]
    {
        VaultEditorRig rig;
        auto& e = rig.openVault();
        ASSERT_FALSE (e.wantedCard.artFlag);
        auto& shown = published (rig.p());
        shown.layerAvailable.store (true);
        shown.shapeGeneration.store (3);
        rig.tick();
        EXPECT_EQ (e.wantedCard.shapeMode, 0);
        EXPECT_EQ (e.wantedCard.shapeSerial, -1);
        shown.layerAvailable.store (false);
    });
}
