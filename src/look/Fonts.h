#pragma once

// The editor's two typefaces: the default sans-serif and a bold serif.

#include <juce_graphics/juce_graphics.h>

namespace vlmn
{

// The serif family used: "Georgia" when installed, else "DejaVu Serif". A
// family that is not installed would give an unnamed face without bold.
juce::String serifFamily();

// The bold serif at height h.
juce::Font georgiaFont (float h);

// The default sans-serif with the given height and style flags.
juce::Font sansFont (float h, int styleFlags = juce::Font::plain);

} // namespace vlmn
