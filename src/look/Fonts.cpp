/*
 * Supplies the editor's fonts, picking the serif family once per run from the installed typefaces.
 */
#include "Fonts.h"

namespace vlmn
{

juce::String serifFamily()
{
    // The installed typefaces are listed on the first call only.
    static const juce::String family = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        return installed.contains ("Georgia") ? juce::String ("Georgia") : juce::String ("DejaVu Serif");
    }();
    return family;
}

juce::Font georgiaFont (float h)
{
    return juce::Font (serifFamily(), h, juce::Font::bold);
}

juce::Font sansFont (float h, int styleFlags)
{
    return juce::Font (h, styleFlags);
}

} // namespace vlmn
