/*
 * Checks the editor's control rules as plain functions over tables of values, with no editor
 * built. The rules cover stepping through factory presets with wrap-around, which preset a menu
 * choice applies, how two settings choose a speed snap mode, and which sections each drawer
 * control repaints with the drawer open or closed.
 */
#include "editor/ControlRules.h"

#include <gtest/gtest.h>

using namespace vlmn;

TEST (ControlRules, PresetStepsWrapAndStartFromNoPreset)
{
    struct Case
    {
        int current, delta, expected;
    };
    // With 15 presets the indices run from 0 to 14, and a step wraps at both ends. A current index
    // outside that range, such as -1, 15 or 99, counts as no preset, so +1 lands on 0 and -1 on
    // 14.
    const Case cases[] = {
        { 0, -1, 14 }, { 14, +1, 0 }, { 3, +1, 4 }, { 3, -1, 2 },
        // After a case file no preset is applied: ">" gives "INIT", "<" the last one.
        { -1, +1, 0 }, { -1, -1, 14 }, { 15, +1, 0 }, { 99, -1, 14 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (steppedFactoryPreset (c.current, c.delta, 15), c.expected) << c.current << " " << c.delta;

    // With no presets at all the step gives -1.
    EXPECT_EQ (steppedFactoryPreset (0, 1, 0), -1);
}

TEST (ControlRules, ChoosingThePresetAlreadyAppliedDoesNothing)
{
    // Item n applies preset n - 1, so item 5 is refused while preset 4 is applied, and item 0
    // applies nothing.
    EXPECT_EQ (presetToApplyForSelection (5, 4), -1);
    EXPECT_EQ (presetToApplyForSelection (5, 3), 4);
    EXPECT_EQ (presetToApplyForSelection (0, 3), -1);
    EXPECT_EQ (presetToApplyForSelection (1, -1), 0) << "INIT can be chosen after a case file";
    EXPECT_EQ (presetToApplyForSelection (15, -1), 14);
}

TEST (ControlRules, SpeedSnapsOnlyWithMusicalOn)
{
    // The first argument turns snapping on; 0.49 is still off. The second then picks the mode: 0
    // gives 0, 1 and 1.9 give 1, and 2 gives 2.
    EXPECT_EQ (speedSnapMode (0.0f, 2.0f), 0);
    EXPECT_EQ (speedSnapMode (0.49f, 1.0f), 0);
    EXPECT_EQ (speedSnapMode (1.0f, 0.0f), 0);
    EXPECT_EQ (speedSnapMode (1.0f, 1.0f), 1);
    EXPECT_EQ (speedSnapMode (1.0f, 1.9f), 1);
    EXPECT_EQ (speedSnapMode (1.0f, 2.0f), 2);
}

TEST (ControlRules, DrawerControlsRepaintTheirSections)
{
    using C = DrawerControl;
    using R = DrawerReaction;
    // visibility, capture, speed, mode, freeze
    const std::tuple<C, R, R> cases[] = {
        { C::sampleModeBox,   { true,  true,  false, false, false }, { true,  false, false, false, false } },
        { C::syncDivBox,      { false, true,  false, false, false }, { false, false, false, false, false } },
        { C::sampleTimeKnob,  { false, true,  false, false, false }, { false, false, false, false, false } },
        { C::syncDivKnob,     { false, true,  false, false, false }, { false, false, false, false, false } },
        { C::musicalModeBox,  { false, false, true,  false, true  }, { false, false, false, false, true  } },
        { C::pitchModeBox,    { false, false, true,  false, true  }, { false, false, false, false, true  } },
        { C::eraBox,          { false, false, false, true,  false }, { false, false, false, false, false } },
        { C::engineBox,       { true,  true,  false, false, true  }, { true,  false, false, false, true  } },
        { C::stakeoutTrigBox, { true,  true,  false, false, false }, { true,  false, false, false, false } },
        { C::stakeoutBeatBox, { false, true,  false, false, false }, { false, false, false, false, false } },
    };

    // In every row the closed reaction keeps only the visibility and freeze flags of the open one,
    // so capture, speed and mode repaint only while the drawer is open.
    for (const auto& [control, open, closed] : cases)
    {
        EXPECT_EQ (drawerReaction (control, true), open) << (int) control;
        EXPECT_EQ (drawerReaction (control, false), closed) << (int) control;
    }
}
