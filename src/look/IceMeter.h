#pragma once

// A two-bar segmented level meter: the left level in the upper bar, the right
// in the lower one, each in thirty segments from -66 dB to full scale.

#include "look/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class IceMeter : public juce::Component
{
public:
    IceMeter() = default;

    // Linear peak levels (1.0 = full scale). Stores and repaints only when a
    // bar position moves by more than 0.004; the editor calls this every tick.
    void setLevels (float left, float right);

    // 0 dBFS fills the bar, -66 dB and below leave it empty; levels at or below
    // 0.0001 (-80 dB) count as 0.0001.
    static float levelToPosition (float level);

    // How many of the thirty segments a bar position lights.
    static int litSegments (float position);

    void paint (juce::Graphics&) override;

    // The bar positions last stored, 0..1.
    float leftPosition = 0.0f;
    float rightPosition = 0.0f;

private:
    // A bar depends only on its size and its number of lit segments: each is
    // kept as a picture until one of them changes.
    CachedPicture leftBar, rightBar;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IceMeter)
};

} // namespace vlmn
