#pragma once

// The bypass switch of the header: a power symbol, lit while the plug-in
// runs, dark while it is bypassed. Clicking toggles it.

#include "look/CachedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vlmn
{

class PowerButton : public juce::Button
{
public:
    PowerButton();

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void paintSwitch (juce::Graphics&, bool highlighted, bool bypassed, bool onArt);

    // The switch for its state, kept between paints.
    CachedPicture switchPicture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

} // namespace vlmn
