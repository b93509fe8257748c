#pragma once

// Pictures the painting tests draw, written out for a person to look at when
// VELLUMINE_PNG_DIR names an absolute folder; nothing is written otherwise.

#include <juce_graphics/juce_graphics.h>

namespace vlmn::test
{

inline void keepPicture (const juce::Image& image, const juce::String& name)
{
    const auto dir = juce::SystemStats::getEnvironmentVariable ("VELLUMINE_PNG_DIR", {});
    if (dir.isEmpty() || ! juce::File::isAbsolutePath (dir))
        return;
    const auto file = juce::File (dir).getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

} // namespace vlmn::test
