#pragma once

// A picture stretched to another size by taking, for every new pixel, the
// old pixel under its centre. While a window is being resized its pictures
// are shown stretched from the last size they were painted at; the
// framework's image drawing with a scale works out every pixel's place
// through its general transform, which costs more than a mouse move lasts
// for a whole window. Here the places come from one table per axis, each row
// is copied pixel by pixel through the column table, and a row that repeats
// the one above is copied whole. The stretched picture is then drawn at one
// pixel per device pixel, which the framework blits.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vlmn
{

// For each of `size` new pixels along one axis, the index of the old pixel
// (of `sourceSize`) under its centre, when new pixel j's centre lies at
// offset + (j + 0.5) * step old pixels. Indices outside the old picture are
// clamped to its first or last pixel.
std::vector<int> nearestIndices (int size, int sourceSize, double offset, double step);

// The same for the old picture spread evenly over the new size.
std::vector<int> nearestIndices (int size, int sourceSize);

// Fills `destination` with `source` stretched through the tables: pixel
// (x, y) becomes source pixel (columns[x], rows[y]). Both pictures must have
// the same pixel format, the tables one entry per destination column and row
// and only indices inside the source; false (and nothing drawn) otherwise.
bool stretchNearest (const juce::Image& source, juce::Image& destination,
                     const std::vector<int>& columns, const std::vector<int>& rows);

// Fills `destination` with all of `source` spread evenly over it.
bool stretchNearest (const juce::Image& source, juce::Image& destination);

// A picture of at least the size asked for, kept from one call to the next:
// the part of it at that size, which a stretch may fill. A window resized
// at every mouse move asks for a slightly different size each time, and a
// new picture each time would cost the memory's setting up again and again.
// Its pixels are left as the last call's filling left them.
class StretchBuffer
{
public:
    // `room`: the size that a new picture is made with at the least.
    juce::Image area (juce::Image::PixelFormat, int width, int height, juce::Point<int> room = {});

    // `source` stretched to width x height into this buffer, new pixel j of
    // an axis taking the source pixel under offset + (j + 0.5) * step; made
    // with room for a drag up to twice the source's size. Invalid when the
    // stretch is refused.
    juce::Image stretch (const juce::Image& source, int width, int height, juce::Point<double> offset,
                         juce::Point<double> step);

    // Drops the memory until the next call.
    void release() { buffer = {}; }

private:
    juce::Image buffer;
};

} // namespace vlmn
