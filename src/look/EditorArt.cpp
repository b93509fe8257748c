/*
 * Turns the four encoded pictures into the editor's images. Each picture is decoded first. The
 * first large picture is copied to ARGB and tinted pixel by pixel outside the excluded areas, the
 * second yields a section clip, and the knob and thumb pass through as they are. fromSources
 * decodes the pictures and hands them to fromImages, where the size check gates both large
 * pictures. shared builds the program's set once in a function-local static. The face getters clip
 * from the stored large pictures on each call, so they give null when those pictures were
 * rejected.
 */
#include "EditorArt.h"

#include <cmath>

namespace vlmn
{

juce::Image decodePicture (const juce::MemoryBlock& bytes)
{
    // An empty block gives a null image without trying any format.
    if (bytes.isEmpty())
        return {};

    return juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
}

bool isTintExcluded (int x, int y) noexcept
{
    // Columns left of 82 or right of 2670 are excluded in every row; inside that band only the
    // block from 761 to 1404 across and 246 to 1164 down, edges included, is excluded.
    if (x < 82 || x > 2670)
        return true;

    return x >= 761 && x <= 1404 && y >= 246 && y <= 1164;
}

juce::Colour tintPixel (juce::Colour c) noexcept
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();

    // Worked: (0.5, 0.3, 0.4) counts as reddish, since 0.5 > 0.432 and 0.5 > 0.258, so it comes
    // back unchanged.
    const bool reddish = r > 1.08f * b && r > 0.86f * g;
    const bool cyan = g > 1.18f * r && b > 1.18f * r;
    if (reddish || cyan)
        return c;

    const float m = std::max ({ r, g, b });
    // Only colours whose brightest channel is under 0.6, and whose blue or green is close enough
    // to red, go on. Grey (0.3, 0.3, 0.3) passes: m = 0.3 and b = 0.3 >= 0.252.
    if (! (m < 0.6f && (b >= 0.84f * r || g >= 0.92f * r)))
        return c;

    // The share moved runs from 0.1 at m = 0.6 up to 0.202 at m = 0; for m = 0.3 it is 0.151.
    const float t = (0.6f - m) * 0.17f + 0.1f;
    const auto toward = [t] (juce::uint8 from, int to)
    {
        // Each channel moves the fraction t of the way to its target, then is rounded and clamped
        // to a byte; from 77 toward 21 with t = 0.151 gives round(68.54) = 69.
        return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((float) from + ((float) to - (float) from) * t));
    };

    return juce::Colour (toward (c.getRed(), 0x15), toward (c.getGreen(), 0x5e), toward (c.getBlue(), 0x99), c.getAlpha());
}

namespace
{
bool isLargePicture (const juce::Image& image)
{
    return image.isValid() && image.getWidth() == artPictureWidth && image.getHeight() == artPictureHeight;
}

// A private ARGB copy whose pixels read as the picture's colours.
juce::Image privateArgbCopy (const juce::Image& source)
{
    // juce::Image copies share pixel data, so a plain assignment would let the in-place tint write
    // into the caller's picture.
    if (source.getFormat() == juce::Image::ARGB)
        return source.createCopy();

    if (source.getFormat() == juce::Image::RGB)
        return source.convertedToFormat (juce::Image::ARGB);

    // A single-channel picture is grey, not a white mask.
    juce::Image copy (juce::Image::ARGB, source.getWidth(), source.getHeight(), false);
    const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (copy, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
        {
            // A single-channel pixel's one byte goes to red, green and blue, with full alpha.
            const auto v = *in.getPixelPointer (x, y);
            out.setPixelColour (x, y, juce::Colour (v, v, v));
        }
    return copy;
}
} // namespace

juce::Image makeTintedTexture (const juce::Image& firstLarge)
{
    if (! isLargePicture (firstLarge))
        return {};

    auto image = privateArgbCopy (firstLarge);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
        for (int x = 82; x <= std::min (2670, data.width - 1); ++x)
        {
            if (isTintExcluded (x, y))
                continue;

            const auto before = data.getPixelColour (x, y);
            const auto after = tintPixel (before);
            // Pixels the tint leaves as they were are not written back.
            if (after != before)
                data.setPixelColour (x, y, after);
        }

    return image;
}

EditorArt EditorArt::fromImages (const juce::Image& firstLarge, const juce::Image& secondLarge,
                                 const juce::Image& knobPicture, const juce::Image& thumbPicture)
{
    EditorArt art;
    art.texture = makeTintedTexture (firstLarge);

    if (isLargePicture (secondLarge))
    {
        art.secondArt = secondLarge;
        art.sectionTexture = secondLarge.getClippedImage ({ 1050, 460, 220, 220 });
    }

    // The small pictures are not checked, so a failed decode leaves them null.
    art.knob = knobPicture;
    art.thumb = thumbPicture;
    return art;
}

EditorArt EditorArt::fromSources (const PictureSources& sources)
{
    return fromImages (decodePicture (sources.firstLarge), decodePicture (sources.secondLarge),
                       decodePicture (sources.knob), decodePicture (sources.thumb));
}

const EditorArt& EditorArt::shared()
{
    // A function-local static is built on the first call only, with its initialisation made
    // thread-safe by the language, and lives until exit.
    static const EditorArt art = fromSources (embeddedPictures());
    return art;
}

juce::Image EditorArt::drawerKnobFace() const
{
    return secondArt.isValid() ? secondArt.getClippedImage ({ 120, 260, 280, 280 }) : juce::Image();
}

juce::Image EditorArt::mainKnobFace() const
{
    return texture.isValid() ? texture.getClippedImage (macroFaceClip()) : juce::Image();
}

juce::Image EditorArt::trimKnobFace() const
{
    return texture.isValid() ? texture.getClippedImage (trimFaceClip()) : juce::Image();
}

} // namespace vlmn
