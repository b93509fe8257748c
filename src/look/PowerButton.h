#pragma once

// The bypass switch of the header: a power symbol, lit while the plug-in
// runs, dark while it is bypassed. Clicking toggles it.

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
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};

} // namespace vlmn
