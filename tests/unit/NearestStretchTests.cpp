// The stretch that stands in for a picture while its window is resized:
// every new pixel takes the old pixel under its centre, and nothing else.

#include "look/NearestStretch.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vlmn;

namespace
{
// A different colour for every pixel, translucent in an ARGB picture.
juce::Colour colourOf (int x, int y, juce::Image::PixelFormat format)
{
    return juce::Colour ((juce::uint8) (20 + 30 * x), (juce::uint8) (10 + 25 * y), (juce::uint8) 200,
                         (juce::uint8) (format == juce::Image::ARGB ? 0xc0 : 0xff));
}

juce::Image numbered (int w, int h, juce::Image::PixelFormat format)
{
    juce::Image image (format, w, h, false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, colourOf (x, y, format));
    return image;
}
} // namespace

TEST (NearestStretch, EachIndexIsTheOldPixelUnderTheNewCentre)
{
    const struct
    {
        const char* name;
        int size, sourceSize;
        double offset, step;   // step 0: spread evenly (sourceSize / size)
        std::vector<int> expected;
    } cases[] {
        { "one to one", 1, 1, 0.0, 0.0, { 0 } },
        { "one pixel spread over five", 5, 1, 0.0, 0.0, { 0, 0, 0, 0, 0 } },
        // Five into one: the centre lies at 0.5 x 5 = 2.5.
        { "five into one", 1, 5, 0.0, 0.0, { 2 } },
        // Doubled: centres at 0.25, 0.75, 1.25, 1.75.
        { "doubled", 4, 2, 0.0, 0.0, { 0, 0, 1, 1 } },
        // Three over seven: centres at (j + 0.5) x 3 / 7 = 0.21, 0.64, 1.07,
        // 1.5, 1.93, 2.36, 2.79.
        { "three over seven", 7, 3, 0.0, 0.0, { 0, 0, 1, 1, 1, 2, 2 } },
        // Seven into three: centres at 1.17, 3.5, 5.83.
        { "seven into three", 3, 7, 0.0, 0.0, { 1, 3, 5 } },
        // Five into two: centres at 1.25, 3.75.
        { "five into two", 2, 5, 0.0, 0.0, { 1, 3 } },
        // Shifted back half a pixel: centres at 0, 1, 2, 3; the last lies
        // past the old picture and takes its last pixel.
        { "shifted back", 4, 3, -0.5, 1.0, { 0, 1, 2, 2 } },
        // Shifted on: centres at 1.7, 2.7, 3.7.
        { "shifted on", 3, 4, 1.2, 1.0, { 1, 2, 3 } },
        // Entirely before the old picture: its first pixel.
        { "before the picture", 2, 3, -5.0, 1.0, { 0, 0 } },
        // A third of a pixel back at 0.8 old pixels a new one: centres at
        // 0.07, 0.87, 1.67, 2.47, 3.27.
        { "offset and step", 5, 3, -1.0 / 3.0, 0.8, { 0, 0, 1, 2, 2 } },
        { "nothing", 0, 4, 0.0, 0.0, {} },
    };
    for (const auto& c : cases)
    {
        const auto indices = c.step == 0.0 ? nearestIndices (c.size, c.sourceSize)
                                           : nearestIndices (c.size, c.sourceSize, c.offset, c.step);
        EXPECT_EQ (indices, c.expected) << c.name;
    }
}

TEST (NearestStretch, EveryPixelIsTheOldPixelUnderItsCentre)
{
    const struct
    {
        const char* name;
        int sourceW, sourceH, w, h;
        std::vector<int> columns, rows;   // worked out as in the test above
    } cases[] {
        { "one pixel", 1, 1, 3, 2, { 0, 0, 0 }, { 0, 0 } },
        { "to one pixel", 5, 3, 1, 1, { 2 }, { 1 } },
        // Wider and lower at once, both odd.
        { "three by seven to seven by three", 3, 7, 7, 3, { 0, 0, 1, 1, 1, 2, 2 }, { 1, 3, 5 } },
        // Halved: centres at 1 and 3.
        { "halved", 4, 4, 2, 2, { 1, 3 }, { 1, 3 } },
        { "doubled across only", 2, 3, 4, 3, { 0, 0, 1, 1 }, { 0, 1, 2 } },
        // Rows repeat: doubled down.
        { "doubled down", 3, 2, 3, 4, { 0, 1, 2 }, { 0, 0, 1, 1 } },
    };
    for (const auto format : { juce::Image::RGB, juce::Image::ARGB })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (format == juce::Image::RGB ? " RGB" : " ARGB"));
            const auto source = numbered (c.sourceW, c.sourceH, format);
            juce::Image stretched (format, c.w, c.h, true);
            ASSERT_TRUE (stretchNearest (source, stretched));
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    EXPECT_EQ (stretched.getPixelAt (x, y), source.getPixelAt (c.columns[(size_t) x], c.rows[(size_t) y]))
                        << x << ", " << y;
        }
}

TEST (NearestStretch, GivenTablesPlaceThePixels)
{
    const auto source = numbered (3, 2, juce::Image::RGB);
    juce::Image stretched (juce::Image::RGB, 4, 3, true);
    const std::vector<int> columns { 2, 0, 0, 1 }, rows { 1, 1, 0 };
    ASSERT_TRUE (stretchNearest (source, stretched, columns, rows));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (stretched.getPixelAt (x, y), colourOf (columns[(size_t) x], rows[(size_t) y], juce::Image::RGB));
}

// A stretch that cannot be done leaves the picture as it was.
TEST (NearestStretch, RefusesWhatDoesNotFit)
{
    const auto source = numbered (3, 2, juce::Image::RGB);
    const struct
    {
        const char* name;
        juce::Image source;
        juce::Image::PixelFormat format;
        std::vector<int> columns, rows;
    } cases[] {
        { "another pixel format", source, juce::Image::ARGB, { 0, 1 }, { 0, 1 } },
        { "a column table too short", source, juce::Image::RGB, { 0 }, { 0, 1 } },
        { "a row table too long", source, juce::Image::RGB, { 0, 1 }, { 0, 1, 1 } },
        { "a column past the picture", source, juce::Image::RGB, { 0, 3 }, { 0, 1 } },
        { "a row before the picture", source, juce::Image::RGB, { 0, 1 }, { -1, 1 } },
        { "no picture", juce::Image(), juce::Image::RGB, { 0, 1 }, { 0, 1 } },
    };
    for (const auto& c : cases)
    {
        juce::Image stretched (c.format, 2, 2, false);
        stretched.clear (stretched.getBounds(), juce::Colours::green);
        EXPECT_FALSE (stretchNearest (c.source, stretched, c.columns, c.rows)) << c.name;
        EXPECT_EQ (stretched.getPixelAt (1, 1), juce::Colours::green) << c.name;
    }
    juce::Image none;
    EXPECT_FALSE (stretchNearest (source, none));
}

// The buffer hands out parts of one picture while they fit in it.
TEST (NearestStretch, TheBufferKeepsItsPictureWhileTheSizeFits)
{
    StretchBuffer buffer;
    auto first = buffer.area (juce::Image::RGB, 10, 8);
    ASSERT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 10, 8));
    EXPECT_EQ (first.getFormat(), juce::Image::RGB);
    first.setPixelAt (9, 7, juce::Colours::red);

    // Larger, but within twice the first size: the same pixels.
    const auto larger = buffer.area (juce::Image::RGB, 20, 16);
    ASSERT_EQ (larger.getBounds(), juce::Rectangle<int> (0, 0, 20, 16));
    EXPECT_EQ (larger.getPixelAt (9, 7), juce::Colours::red);

    // Room asked for ahead.
    StretchBuffer roomy;
    roomy.area (juce::Image::ARGB, 4, 4, { 50, 40 }).setPixelAt (3, 3, juce::Colours::blue);
    const auto grown = roomy.area (juce::Image::ARGB, 50, 40);
    EXPECT_EQ (grown.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (grown.getPixelAt (3, 3), juce::Colours::blue);

    EXPECT_FALSE (buffer.area (juce::Image::RGB, 0, 5).isValid());
}
