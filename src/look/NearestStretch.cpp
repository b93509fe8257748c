/*
 * Builds per-axis tables of nearest source indices and copies pixels through them into a
 * destination image. It also keeps a reusable buffer that holds one picture across calls.
 * nearestIndices turns an offset and step into clamped indices. stretchNearest checks formats,
 * sizes and index ranges before touching any pixel, then copies row by row. StretchBuffer::area
 * hands out a region of the asked size, and stretch joins the two. Images handed out earlier share
 * the buffer's pixels, so a later stretch that keeps the buffer writes into them too.
 */
#include "NearestStretch.h"

#include <cmath>
#include <cstring>

namespace vlmn
{

std::vector<int> nearestIndices (int size, int sourceSize, double offset, double step)
{
    // A negative size gives an empty table, and the loop does not run.
    std::vector<int> indices ((size_t) std::max (0, size));
    // With an empty source, last is 0 and every index is 0; stretchNearest's range check then
    // refuses the table.
    const double last = (double) std::max (0, sourceSize - 1);
    for (int j = 0; j < size; ++j)
        indices[(size_t) j] = (int) juce::jlimit (0.0, last, std::floor (offset + ((double) j + 0.5) * step));
    return indices;
}

std::vector<int> nearestIndices (int size, int sourceSize)
{
    // The step is old size over new size; a size of zero or less gets step 0 instead of a division
    // by zero.
    return nearestIndices (size, sourceSize, 0.0, size > 0 ? (double) sourceSize / (double) size : 0.0);
}

namespace
{
template <int bytes>
void copyRow (const juce::uint8* from, juce::uint8* to, const int* columns, int width)
{
    for (int x = 0; x < width; ++x, to += bytes)
        std::memcpy (to, from + (size_t) columns[x] * bytes, bytes);
}

bool inside (const std::vector<int>& indices, int size)
{
    for (const int i : indices)
        if (i < 0 || i >= size)
            return false;
    return true;
}
} // namespace

bool stretchNearest (const juce::Image& source, juce::Image& destination,
                     const std::vector<int>& columns, const std::vector<int>& rows)
{
    // Every check comes before the pixels are locked, so a refused call leaves the destination
    // untouched.
    if (! source.isValid() || ! destination.isValid() || source.getFormat() != destination.getFormat()
        || columns.size() != (size_t) destination.getWidth() || rows.size() != (size_t) destination.getHeight()
        || ! inside (columns, source.getWidth()) || ! inside (rows, source.getHeight()))
        return false;

    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData out (destination, juce::Image::BitmapData::writeOnly);
    // The row copies below step both images by one stride, so differing strides are refused.
    if (in.pixelStride != out.pixelStride)
        return false;

    const int width = destination.getWidth();
    const size_t rowBytes = (size_t) width * (size_t) out.pixelStride;
    for (int y = 0; y < destination.getHeight(); ++y)
    {
        auto* to = out.getLinePointer (y);
        // Upscaled, most rows repeat the one above: one copy of the row.
        if (y > 0 && rows[(size_t) y] == rows[(size_t) y - 1])
        {
            // The destination's previous row is already stretched, so it is copied whole rather
            // than built again through the column table.
            std::memcpy (to, out.getLinePointer (y - 1), rowBytes);
            continue;
        }
        const auto* from = in.getLinePointer (rows[(size_t) y]);
        // The usual strides get a copy of compile-time size; any other stride copies runs of the
        // runtime stride.
        switch (out.pixelStride)
        {
            case 1: copyRow<1> (from, to, columns.data(), width); break;
            case 3: copyRow<3> (from, to, columns.data(), width); break;
            case 4: copyRow<4> (from, to, columns.data(), width); break;
            default:
                for (int x = 0; x < width; ++x)
                    std::memcpy (to + (size_t) x * (size_t) out.pixelStride,
                                 from + (size_t) columns[(size_t) x] * (size_t) in.pixelStride, (size_t) out.pixelStride);
        }
    }
    return true;
}

bool stretchNearest (const juce::Image& source, juce::Image& destination)
{
    if (! source.isValid() || ! destination.isValid())
        return false;
    return stretchNearest (source, destination, nearestIndices (destination.getWidth(), source.getWidth()),
                           nearestIndices (destination.getHeight(), source.getHeight()));
}

juce::Image StretchBuffer::area (juce::Image::PixelFormat format, int width, int height, juce::Point<int> room)
{
    // A size of zero or less gets a null image and leaves the buffer as it was.
    if (width <= 0 || height <= 0)
        return {};
    // A new picture is made only when the format changes or either side no longer fits; a smaller
    // request keeps the larger buffer.
    if (! buffer.isValid() || buffer.getFormat() != format || buffer.getWidth() < width || buffer.getHeight() < height)
    {
        // With room for larger sizes to come, and at least twice the size
        // asked for, so that a drag that widens the window at every move
        // keeps finding room. The memory is set up as its rows are first
        // written, a little more at each larger size, rather than all at once
        // for a new picture every few moves.
        buffer = juce::Image (format, std::max (2 * width, room.x), std::max (2 * height, room.y), false);
    }
    // An exact fit returns the buffer itself rather than a clipped view of it.
    if (buffer.getWidth() == width && buffer.getHeight() == height)
        return buffer;
    return buffer.getClippedImage ({ 0, 0, width, height });
}

juce::Image StretchBuffer::stretch (const juce::Image& source, int width, int height, juce::Point<double> offset,
                                    juce::Point<double> step)
{
    auto stretched = area (source.getFormat(), width, height, { 2 * source.getWidth(), 2 * source.getHeight() });
    // A refused stretch returns null but keeps the buffer allocated, its pixels untouched.
    if (! stretchNearest (source, stretched, nearestIndices (width, source.getWidth(), offset.x, step.x),
                          nearestIndices (height, source.getHeight(), offset.y, step.y)))
        return {};
    return stretched;
}

} // namespace vlmn
