#pragma once

// The editor's content component: it carries every control and paints the
// window's art through a callback; a second callback draws over the children.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vlmn
{

class VLMNCanvas : public juce::Component
{
public:
    VLMNCanvas() = default;
    ~VLMNCanvas() override;

    std::function<void (juce::Graphics&)> onPaint;
    // Drawn after the children, e.g. a scale that lies over a slider.
    std::function<void (juce::Graphics&)> onPaintOverChildren;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VLMNCanvas)
};

} // namespace vlmn
