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

// The reduction of one picture for one window. A window that keeps its size
// reduces its picture once. While its size changes at every mouse move (a
// corner drag), making a copy per size would hold the message thread far
// longer than a move lasts: the copy made last may then stand in, drawn
// stretched, until the size has held. Each window keeps its own, so two
// windows at different sizes each draw from their own copy.
class ReducedPictureCache
{
public:
    // The copy of the picture at width x height, made now when missing;
    // with `standIn`, the copy of this picture made last is returned instead
    // of making one (when there is one).
    const juce::Image& get (const juce::Image& source, int width, int height, bool standIn = false);

    // Copies made since construction.
    int reductionCount() const noexcept { return reductions; }

private:
    juce::Image source, result;
    int width = 0, height = 0;
    int reductions = 0;
};

} // namespace vlmn
