/*
 * Shrinks a picture by area averaging: each output pixel is the coverage-weighted mean of the
 * source pixels under it. The work goes across first, then down, on premultiplied ARGB values.
 * tapsFor finds the covered source pixels and their weights for one axis. reducedPicture applies
 * them in two passes through a float buffer. ReducedPictureCache keeps the last result, so a
 * repeat request for the same picture and size costs nothing.
 */
#include "ReducedPicture.h"

#include <cmath>
#include <vector>

namespace vlmn
{
namespace
{
// The source pixels one output pixel covers along one axis, each with the
// share of it that lies inside.
struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

std::vector<Taps> tapsFor (int sourceSize, int size)
{
    std::vector<Taps> taps ((size_t) size);
    const double step = (double) sourceSize / (double) size;
    for (int i = 0; i < size; ++i)
    {
        // Worked: 5 source pixels into 2 give step 2.5. Output 0 covers 0 to 2.5, so taps 0, 1 and
        // 2 weigh 0.4, 0.4 and 0.2; output 1 covers 2.5 to 5, so taps 2, 3 and 4 weigh 0.2, 0.4
        // and 0.4.
        const double start = i * step, end = std::min ((double) sourceSize, (i + 1) * step);
        auto& t = taps[(size_t) i];
        t.first = (int) std::floor (start);
        for (int s = t.first; s < sourceSize && (double) s < end; ++s)
        {
            const double covered = std::min (end, (double) s + 1.0) - std::max (start, (double) s);
            // Each weight is divided by the span, so the weights of one output pixel sum to one.
            t.weights.push_back ((float) (covered / (end - start)));
        }
    }
    return taps;
}
} // namespace

juce::Image reducedPicture (const juce::Image& source, int width, int height)
{
    // An invalid picture, a size of zero or less, or a request no smaller than the source on
    // either side all return the source itself.
    if (! source.isValid() || width <= 0 || height <= 0
        || (width >= source.getWidth() && height >= source.getHeight()))
        return source;

    // A side asked larger than the source is held at the source's size, so only the other side
    // shrinks.
    width = std::min (width, source.getWidth());
    height = std::min (height, source.getHeight());
    // JUCE stores ARGB pixels premultiplied, so the averages below weigh colour by alpha as well
    // as coverage.
    const auto argb = source.getFormat() == juce::Image::ARGB ? source : source.convertedToFormat (juce::Image::ARGB);
    const int sourceWidth = argb.getWidth(), sourceHeight = argb.getHeight();
    const auto across = tapsFor (sourceWidth, width);
    const auto down = tapsFor (sourceHeight, height);

    // Across first, into premultiplied channels of full height.
    std::vector<float> rows ((size_t) width * (size_t) sourceHeight * 4);
    {
        const juce::Image::BitmapData in (argb, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < sourceHeight; ++y)
        {
            const auto* line = in.getLinePointer (y);
            float* out = rows.data() + (size_t) y * (size_t) width * 4;
            for (int x = 0; x < width; ++x, out += 4)
            {
                const auto& t = across[(size_t) x];
                float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
                for (size_t k = 0; k < t.weights.size(); ++k)
                {
                    const auto* p = reinterpret_cast<const juce::PixelARGB*> (line + (t.first + (int) k) * in.pixelStride);
                    const float w = t.weights[k];
                    a += w * p->getAlpha();
                    r += w * p->getRed();
                    g += w * p->getGreen();
                    b += w * p->getBlue();
                }
                // Channels are kept in the order alpha, red, green, blue, the same order the
                // second pass reads them back.
                out[0] = a, out[1] = r, out[2] = g, out[3] = b;
            }
        }
    }

    juce::Image result (juce::Image::ARGB, width, height, false);
    const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
    const auto channel = [] (float v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v)); };
    for (int y = 0; y < height; ++y)
    {
        const auto& t = down[(size_t) y];
        for (int x = 0; x < width; ++x)
        {
            float sum[4] {};
            for (size_t k = 0; k < t.weights.size(); ++k)
            {
                const float* p = rows.data() + ((size_t) (t.first + (int) k) * (size_t) width + (size_t) x) * 4;
                for (int c = 0; c < 4; ++c)
                    sum[c] += t.weights[k] * p[c];
            }
            auto* pixel = reinterpret_cast<juce::PixelARGB*> (out.getPixelPointer (x, y));
            const auto alpha = channel (sum[0]);
            // Rounding can leave a colour channel one step above alpha, which a premultiplied
            // pixel must not exceed, so each channel is held to alpha.
            pixel->setARGB (alpha, std::min (alpha, channel (sum[1])), std::min (alpha, channel (sum[2])),
                            std::min (alpha, channel (sum[3])));
        }
    }
    return result;
}

const juce::Image& ReducedPictureCache::get (const juce::Image& picture, int w, int h, bool standIn)
{
    const bool current = picture == source && w == width && h == height;
    // With standIn set, a cached result of the same picture is returned even for another size,
    // which saves a reduction. Otherwise any change of picture or size builds the result again.
    if (! current && ! (standIn && picture == source && result.isValid()))
    {
        source = picture;
        width = w;
        height = h;
        result = reducedPicture (picture, w, h);
        // Every rebuild is counted, including those that return the source unchanged.
        ++reductions;
    }
    return result;
}

} // namespace vlmn
