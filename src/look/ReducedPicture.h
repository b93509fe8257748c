#pragma once

// A large picture made smaller by averaging the pixels each smaller pixel
// covers. The framework's image drawing interpolates between neighbouring
// pixels only, so a picture drawn at less than half its size skips pixels
// and its thin lines and lettering break up; drawn from the averaged copy at
// about one pixel per pixel, they stay whole.

#include <juce_graphics/juce_graphics.h>

namespace vlmn
{

// The picture averaged down to width x height (an ARGB picture), or the
// picture itself when it is not larger than that in either direction.
juce::Image reducedPicture (const juce::Image& source, int width, int height);

// The last reduction asked for, kept until a different picture or size is
// asked for: a window that keeps its size reduces its picture once.
class ReducedPictureCache
{
public:
    const juce::Image& get (const juce::Image& source, int width, int height);

private:
    juce::Image source, result;
    int width = 0, height = 0;
};

} // namespace vlmn
