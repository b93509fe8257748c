#pragma once

// What the editor's preset buttons, preset box, speed slider and drawer
// controls do, as pure functions of what they see; the editor's callbacks
// carry the results out.

namespace vlmn
{

// The factory preset "<" (delta -1) or ">" (delta +1) applies, from the
// preset now applied, among `count` presets: one step with wrap-around. With
// no preset applied (after a case file was loaded) ">" goes to the first and
// "<" to the last.
int steppedFactoryPreset (int currentIndex, int delta, int count) noexcept;

// The factory preset to apply when the preset box shows item `selectedId`
// (item id = index + 1), or -1 when nothing is to be applied: no item, or the
// preset already applied.
int presetToApplyForSelection (int selectedId, int currentIndex) noexcept;

// How the speed slider snaps while dragged: 0 not at all, 1 the soft musical
// latch, 2 whole semitones. Raw values of "adv_musical_speed" (an on/off
// switch) and "adv_musical_mode" (an item index).
int speedSnapMode (float musicalSpeed, float musicalMode) noexcept;

// The drawer controls whose changes repaint parts of the canvas.
enum class DrawerControl
{
    sampleModeBox, syncDivBox, sampleTimeKnob, syncDivKnob, musicalModeBox, pitchModeBox,
    eraBox, engineBox, stakeoutTrigBox, stakeoutBeatBox,
};

// What one change of a drawer control sets off, in this order: the drawer's
// visibility update, then the repaints of the named design areas.
struct DrawerReaction
{
    bool updateVisibility = false;
    bool advCaptureSection = false;
    bool advSpeedSection = false;
    bool advModeSection = false;
    bool freezeSection = false;

    bool operator== (const DrawerReaction&) const = default;
};

// The drawer's own sections are repainted only while the drawer is open; the
// main panel's freeze section whenever its readouts depend on the control.
DrawerReaction drawerReaction (DrawerControl control, bool advancedOpen) noexcept;

} // namespace vlmn
