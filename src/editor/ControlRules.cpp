/*
 * Turns what the preset arrows, the preset box, the speed switches or a drawer control report into
 * a plain decision: an index, a snap mode or a set of repaint flags. The functions keep no state;
 * the editor's callbacks read the processor's values, pass them in and act on what comes back.
 */
#include "ControlRules.h"

namespace vlmn
{

int steppedFactoryPreset (int currentIndex, int delta, int count) noexcept
{
    if (count <= 0)
        return -1;

    // An index outside 0..count-1, such as -1 after a case file was loaded, starts from an end:
    // with count 8, delta +1 gives 0 and delta -1 gives 7; in range, index 7 with +1 wraps to
    // (7+8+1)%8 = 0.
    if (currentIndex < 0 || currentIndex >= count)
        return delta > 0 ? 0 : count - 1;

    // The remainder of signed division stays non-negative for one step.
    return (currentIndex + count + delta) % count;
}

int presetToApplyForSelection (int selectedId, int currentIndex) noexcept
{
    // Id 0 means no item; id 4 while index 3 is applied gives -1, id 5 gives 4.
    if (selectedId <= 0 || selectedId - 1 == currentIndex)
        return -1;
    return selectedId - 1;
}

int speedSnapMode (float musicalSpeed, float musicalMode) noexcept
{
    // The negated comparison also sends NaN to 0.
    if (! (musicalSpeed >= 0.5f))
        return 0;

    // Truncation of the item index; the parameter holds 0, 1 or 2.
    if (! (musicalMode >= 0.0f))
        return 0;
    // Anything from 2 up gives 2; 1.7 truncates to 1.
    return musicalMode >= 2.0f ? 2 : (int) musicalMode;
}

DrawerReaction drawerReaction (DrawerControl control, bool advancedOpen) noexcept
{
    DrawerReaction r;
    using C = DrawerControl;

    switch (control)
    {
        case C::sampleModeBox:
            r.updateVisibility = true;
            r.advCaptureSection = advancedOpen;
            break;
        case C::syncDivBox:
        case C::sampleTimeKnob:
        case C::syncDivKnob:
        case C::stakeoutBeatBox:
            r.advCaptureSection = advancedOpen;
            break;
        case C::musicalModeBox:
        case C::pitchModeBox:
            r.advSpeedSection = advancedOpen;
            r.freezeSection = true;
            break;
        case C::eraBox:
            r.advModeSection = advancedOpen;
            break;
        case C::engineBox:
            r.updateVisibility = true;
            r.advCaptureSection = advancedOpen;
            r.freezeSection = true;
            break;
        case C::stakeoutTrigBox:
            r.updateVisibility = true;
            r.advCaptureSection = advancedOpen;
            break;
    }

    return r;
}

} // namespace vlmn
