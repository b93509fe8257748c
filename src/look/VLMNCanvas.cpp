#include "look/VLMNCanvas.h"

namespace vlmn
{

VLMNCanvas::~VLMNCanvas()
{
    // The callbacks capture the editor; release them before the component base.
    onPaint = nullptr;
    onPaintOverChildren = nullptr;
}

void VLMNCanvas::paint (juce::Graphics& g)
{
    if (onPaint)
        onPaint (g);
}

void VLMNCanvas::paintOverChildren (juce::Graphics& g)
{
    if (onPaintOverChildren)
        onPaintOverChildren (g);
}

} // namespace vlmn
