// The picture provider: decoding, the size check, the tint and the clips,
// fed with synthetic pictures; and the serif typeface.

#include "look/EditorArt.h"
#include "look/Fonts.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace vlmn;

namespace
{
juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour c)
{
    juce::Image image (format, w, h, false);
    image.clear (image.getBounds(), c);
    return image;
}

juce::Image largePicture (juce::Colour c, juce::Image::PixelFormat format = juce::Image::RGB)
{
    return filled (format, artPictureWidth, artPictureHeight, c);
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

void expectColour (juce::Colour actual, int r, int g, int b, int tolerance = 0)
{
    EXPECT_NEAR (actual.getRed(), r, tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getGreen(), g, tolerance) << actual.toDisplayString (true);
    EXPECT_NEAR (actual.getBlue(), b, tolerance) << actual.toDisplayString (true);
}
} // namespace

TEST (EditorArt, TintMovesDarkBluishAndNeutralPixelsTowardSteelBlue)
{
    expectColour (tintPixel (juce::Colour (0xff000000)), 4, 19, 31);
    expectColour (tintPixel (juce::Colour (0xff808080)), 115, 124, 130, 1);

    // Left alone: reddish, cyan and bright (m >= 0.6) ones.
    for (const auto c : { juce::Colour (0xff802020), juce::Colour (0xff207070), juce::Colour (0xff9a9a9a) })
        EXPECT_EQ (tintPixel (c), c) << c.toDisplayString (true);

    // Just below m = 0.6 still moves, by 0.1.
    const auto nearBright = tintPixel (juce::Colour (0xff989898));
    EXPECT_NE (nearBright, juce::Colour (0xff989898));
}

TEST (EditorArt, TextureIsATintedCopyOutsideTheExcludedParts)
{
    const auto source = largePicture (juce::Colour (0xff000000));
    const auto texture = makeTintedTexture (source);
    ASSERT_TRUE (texture.isValid());
    EXPECT_EQ (texture.getFormat(), juce::Image::ARGB);

    for (const auto p : { juce::Point<int> (82, 0), juce::Point<int> (2670, 1535), juce::Point<int> (760, 246),
                          juce::Point<int> (1000, 245), juce::Point<int> (1405, 500), juce::Point<int> (1000, 1165) })
        expectColour (texture.getPixelAt (p.x, p.y), 4, 19, 31);

    // The margins and the poster's block keep their colours.
    for (const auto p : { juce::Point<int> (81, 0), juce::Point<int> (2671, 10), juce::Point<int> (761, 246),
                          juce::Point<int> (1404, 1164), juce::Point<int> (1000, 500) })
        expectColour (texture.getPixelAt (p.x, p.y), 0, 0, 0);

    // The source is untouched: the tint works on a private copy.
    expectColour (source.getPixelAt (1000, 500), 0, 0, 0);
}

TEST (EditorArt, PixelFormatsReadAsTheirColours)
{
    // A single-channel picture is grey (not a white mask); an ARGB one is
    // read unpremultiplied.
    auto grey = filled (juce::Image::SingleChannel, artPictureWidth, artPictureHeight, juce::Colours::transparentBlack);
    {
        juce::Image::BitmapData data (grey, juce::Image::BitmapData::writeOnly);
        *data.getPixelPointer (100, 10) = 0x80;
    }
    const auto fromGrey = makeTintedTexture (grey);
    expectColour (fromGrey.getPixelAt (100, 10), 115, 124, 130, 1);
    EXPECT_EQ (fromGrey.getPixelAt (100, 10).getAlpha(), 255);

    const auto translucent = makeTintedTexture (largePicture (juce::Colour (0x80808080), juce::Image::ARGB));
    const auto pixel = translucent.getPixelAt (100, 10);
    // Premultiplied storage at alpha 0x80 keeps about seven bits per channel.
    expectColour (pixel, 115, 124, 130, 4);
    EXPECT_NEAR (pixel.getAlpha(), 0x80, 1);
}

TEST (EditorArt, LargePicturesOfAnotherSizeCountAsMissing)
{
    EXPECT_FALSE (makeTintedTexture ({}).isValid());
    EXPECT_FALSE (makeTintedTexture (filled (juce::Image::RGB, 2751, 1536, juce::Colours::black)).isValid());
    EXPECT_FALSE (makeTintedTexture (filled (juce::Image::RGB, 2752, 1537, juce::Colours::black)).isValid());

    const auto art = EditorArt::fromImages (filled (juce::Image::RGB, 100, 100, juce::Colours::black),
                                            filled (juce::Image::RGB, 100, 100, juce::Colours::black), {}, {});
    EXPECT_FALSE (art.getTexture().isValid());
    EXPECT_FALSE (art.getSecondPicture().isValid());
    EXPECT_FALSE (art.getSectionTexture().isValid());
    EXPECT_FALSE (art.drawerKnobFace().isValid());
    EXPECT_FALSE (art.mainKnobFace().isValid());
    EXPECT_FALSE (art.trimKnobFace().isValid());
}

TEST (EditorArt, SourcesDecodeAndClipToTheirPlaces)
{
    // A first picture with one marked pixel in each clip; the second a
    // different marker.
    auto first = largePicture (juce::Colour (0xffa0a0a0));
    first.setPixelAt (175, 1255, juce::Colour (0xffff0000));
    first.setPixelAt (2367, 23, juce::Colour (0xff00ff00));
    auto second = largePicture (juce::Colour (0xff202020));
    second.setPixelAt (120, 260, juce::Colour (0xff0000ff));
    second.setPixelAt (1050, 460, juce::Colour (0xffffff00));

    PictureSources sources;
    sources.firstLarge = encodePng (first);
    sources.secondLarge = encodePng (second);
    sources.knob = encodePng (filled (juce::Image::ARGB, 137, 137, juce::Colours::white));
    sources.thumb = encodePng (filled (juce::Image::ARGB, 54, 36, juce::Colours::white));

    const auto art = EditorArt::fromSources (sources);
    ASSERT_TRUE (art.getTexture().isValid());
    EXPECT_EQ (art.getKnob().getBounds(), juce::Rectangle<int> (0, 0, 137, 137));
    EXPECT_EQ (art.getThumb().getBounds(), juce::Rectangle<int> (0, 0, 54, 36));

    const auto main = art.mainKnobFace();
    EXPECT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 155, 155));
    expectColour (main.getPixelAt (0, 0), 255, 0, 0);
    const auto trim = art.trimKnobFace();
    EXPECT_EQ (trim.getBounds(), juce::Rectangle<int> (0, 0, 126, 126));
    expectColour (trim.getPixelAt (0, 0), 0, 255, 0);
    const auto drawer = art.drawerKnobFace();
    EXPECT_EQ (drawer.getBounds(), juce::Rectangle<int> (0, 0, 280, 280));
    expectColour (drawer.getPixelAt (0, 0), 0, 0, 255);
    const auto section = art.getSectionTexture();
    EXPECT_EQ (section.getBounds(), juce::Rectangle<int> (0, 0, 220, 220));
    expectColour (section.getPixelAt (0, 0), 255, 255, 0);

    // Bytes that no format reads give null pictures, not a failure.
    PictureSources broken;
    broken.firstLarge.append ("not a picture", 13);
    EXPECT_FALSE (EditorArt::fromSources (broken).getTexture().isValid());
}

TEST (EditorArt, TheProgramCarriesItsFourPicturesInTheirKinds)
{
    // The sizes and kinds the editor's layout and look are built on: the two
    // large pictures opaque, the knob face and slider cap with alpha.
    const auto sources = embeddedPictures();
    const std::tuple<const juce::MemoryBlock*, int, int, bool> pictures[] {
        { &sources.firstLarge, 2752, 1536, false },
        { &sources.secondLarge, 2752, 1536, false },
        { &sources.knob, 137, 137, true },
        { &sources.thumb, 54, 36, true },
    };
    for (const auto& [bytes, width, height, alpha] : pictures)
    {
        const auto image = decodePicture (*bytes);
        ASSERT_TRUE (image.isValid()) << width << " x " << height;
        EXPECT_EQ (image.getWidth(), width);
        EXPECT_EQ (image.getHeight(), height);
        EXPECT_EQ (image.hasAlphaChannel(), alpha) << width << " x " << height;
    }

    // Prepared once and shared: the texture, the section texture and every
    // knob face exist.
    const auto& art = EditorArt::shared();
    EXPECT_EQ (&art, &EditorArt::shared());
    EXPECT_TRUE (art.getTexture().isValid());
    EXPECT_EQ (art.getSectionTexture().getBounds(), juce::Rectangle<int> (0, 0, 220, 220));
    EXPECT_TRUE (art.drawerKnobFace().isValid());
    EXPECT_TRUE (art.mainKnobFace().isValid());
    EXPECT_TRUE (art.trimKnobFace().isValid());
    EXPECT_TRUE (art.getKnob().isValid());
    EXPECT_TRUE (art.getThumb().isValid());
}

TEST (EditorFonts, SerifIsAnInstalledBoldFamily)
{
    const auto family = serifFamily();
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (family)) << family;

    const auto font = georgiaFont (22.0f);
    EXPECT_EQ (font.getTypefaceName(), family);
    EXPECT_TRUE (font.isBold());
    EXPECT_FLOAT_EQ (font.getHeight(), 22.0f);

    // The face really is bold: it is wider than the plain face of the family.
    const juce::Font plain (family, 22.0f, juce::Font::plain);
    EXPECT_GT (font.getStringWidthFloat ("VELLUMINE"), plain.getStringWidthFloat ("VELLUMINE"));
}
