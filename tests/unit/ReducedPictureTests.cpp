// The averaged copy a large picture is drawn from when it shows smaller:
// every smaller pixel is the mean of what it covers, so thin lines keep
// their weight instead of falling between the samples.

#include "look/ReducedPicture.h"

#include <gtest/gtest.h>

using namespace vlmn;

namespace
{
juce::Image blackPicture (int w, int h, juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image image (format, w, h, false);
    image.clear (image.getBounds(), juce::Colours::black);
    return image;
}
} // namespace

TEST (ReducedPicture, EachPixelIsTheMeanOfWhatItCovers)
{
    const struct
    {
        const char* name;
        int sourceW, sourceH, w, h;
        juce::Rectangle<int> white;  // white in the source, black elsewhere
        juce::Point<int> at;         // a pixel of the result
        int expected;                // its grey level: 255 x the white share it covers
    } cases[] {
        // Halving: 2 x 2 pixels into one, one of them white.
        { "quarter", 4, 4, 2, 2, { 0, 0, 1, 1 }, { 0, 0 }, 64 },
        // A one-pixel line in a 2752-wide picture shown 1180 wide: each
        // output pixel covers 2752 / 1180 = 2.332 source columns, so the
        // line at column 7 lies wholly in output column 3 (6.996 .. 9.329)
        // and gives it 1 / 2.332 of white.
        { "thin line", 2752, 8, 1180, 8, { 7, 0, 1, 8 }, { 3, 4 }, 109 },
        // A pixel split between two outputs: column 2 of 5 shown 2 wide
        // spans 2 .. 3, cut at 2.5, so each output gets half of it over
        // 2.5 columns: 0.2 of white.
        { "split", 5, 1, 2, 1, { 2, 0, 1, 1 }, { 1, 0 }, 51 },
        // Rows as well as columns.
        { "rows", 1, 4, 1, 2, { 0, 3, 1, 1 }, { 0, 1 }, 128 },
    };
    for (const auto& c : cases)
    {
        auto source = blackPicture (c.sourceW, c.sourceH);
        source.clear (c.white, juce::Colours::white);
        const auto reduced = reducedPicture (source, c.w, c.h);
        ASSERT_EQ (reduced.getBounds(), juce::Rectangle<int> (0, 0, c.w, c.h)) << c.name;
        const auto pixel = reduced.getPixelAt (c.at.x, c.at.y);
        EXPECT_NEAR (pixel.getRed(), c.expected, 1) << c.name;
        EXPECT_NEAR (pixel.getBlue(), c.expected, 1) << c.name;
        EXPECT_EQ (pixel.getAlpha(), 255) << c.name;
    }
}

TEST (ReducedPicture, KeepsPicturesThatAreNotLargerAndReadsRgb)
{
    const auto small = blackPicture (10, 10);
    EXPECT_EQ (reducedPicture (small, 10, 10), small);
    EXPECT_EQ (reducedPicture (small, 20, 12), small);
    EXPECT_FALSE (reducedPicture ({}, 5, 5).isValid());

    // An opaque RGB picture comes back as opaque ARGB of its colours.
    auto rgb = blackPicture (4, 2, juce::Image::RGB);
    rgb.clear ({ 0, 0, 4, 2 }, juce::Colour (0xff204060));
    const auto reduced = reducedPicture (rgb, 2, 1);
    ASSERT_EQ (reduced.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (reduced.getPixelAt (1, 0), juce::Colour (0xff204060));
}

TEST (ReducedPicture, TheCacheReducesOncePerPictureAndSize)
{
    ReducedPictureCache cache;
    const auto a = blackPicture (8, 8), b = blackPicture (8, 8);
    const auto first = cache.get (a, 4, 4);
    EXPECT_EQ (cache.get (a, 4, 4), first);   // the same pixels, not a new copy
    const auto smaller = cache.get (a, 2, 2);
    EXPECT_NE (smaller, first);
    EXPECT_EQ (smaller.getBounds(), juce::Rectangle<int> (0, 0, 2, 2));
    // Another picture of the same size is reduced anew.
    const auto other = cache.get (b, 2, 2);
    EXPECT_NE (other, smaller);
    EXPECT_EQ (cache.get (b, 2, 2), other);
}
