#include "look/MusicalSpeedSlider.h"

#include "engine/MusicalTime.h"

#include <cmath>

namespace vlmn
{

MusicalSpeedSlider::~MusicalSpeedSlider()
{
    // The function may capture the editor; let it go before the slider base.
    snapModeFunction = nullptr;
}

double MusicalSpeedSlider::snapValue (double attempted, DragMode mode)
{
    if (mode == notDragging || ! snapModeFunction)
        return attempted;

    switch (snapModeFunction())
    {
        case 1:
            return quantiseMusicalSpeed ((float) attempted, 1);
        case 2:
        {
            // 0..100 spans -24..+24 semitones about 50; move to the nearest whole one.
            const auto v = std::roundf (((float) attempted - 50.0f) * 12.0f / 25.0f) * 25.0f / 12.0f + 50.0f;
            return juce::jlimit (0.0f, 100.0f, v);
        }
        default:
            return attempted;
    }
}

} // namespace vlmn
