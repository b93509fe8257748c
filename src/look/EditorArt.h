#pragma once

// The editor's pictures: two large pictures of the window's art, a knob face
// and a slider cap, carried in the module as PNG bytes (EmbeddedPictures.cpp)
// and decoded, tinted and clipped here once per run. A picture that does not
// decode leaves its users on their drawn look; tests feed synthetic pictures
// and none at all through fromImages.

#include <juce_graphics/juce_graphics.h>

namespace vlmn
{

// Size of both large pictures; a large picture of any other size counts as
// missing, since every clip and exclusion below is placed on this grid.
inline constexpr int artPictureWidth = 2752;
inline constexpr int artPictureHeight = 1536;

// The clips of the texture picture that the look turns as knob faces: the
// macro knobs' face, and the trim's, which is the very square the trim knob's
// face covers on the canvas (its face, 53.76 units round from (1015.12,
// 10.12), on the picture's grid), so the disc painted there fills the face
// and nothing of it shows twice.
inline juce::Rectangle<int> macroFaceClip() noexcept { return { 175, 1255, 155, 155 }; }
inline juce::Rectangle<int> trimFaceClip() noexcept { return { 2367, 23, 126, 126 }; }

// The encoded pictures the program carries.
struct PictureSources
{
    juce::MemoryBlock firstLarge, secondLarge, knob, thumb;
};

// The encoded pictures this build carries, copied out of the module.
PictureSources embeddedPictures();

// Tries every image format the framework knows; a null image when none reads it.
juce::Image decodePicture (const juce::MemoryBlock& bytes);

// Pixels of the first large picture the tint leaves alone: the margins and
// the block the poster sits in.
bool isTintExcluded (int x, int y) noexcept;

// One pixel of the tint: dark bluish and neutral colours move toward steel
// blue (the darker, the more); reddish, cyan and bright ones stay.
juce::Colour tintPixel (juce::Colour c) noexcept;

// The texture picture: a private, tinted ARGB copy of the first large
// picture; null when that picture is missing or not 2752 x 1536. RGB pixels
// read as opaque, single-channel ones as opaque grey.
juce::Image makeTintedTexture (const juce::Image& firstLarge);

class EditorArt
{
public:
    // Decodes and prepares the sources once; the large pictures are checked
    // for their size.
    static EditorArt fromSources (const PictureSources& sources);
    static EditorArt fromImages (const juce::Image& firstLarge, const juce::Image& secondLarge,
                                 const juce::Image& knob, const juce::Image& thumb);

    // The program's own pictures, prepared on first use (message thread) and
    // shared by every editor until the program exits.
    static const EditorArt& shared();

    const juce::Image& getTexture() const noexcept { return texture; }
    const juce::Image& getSecondPicture() const noexcept { return secondArt; }
    const juce::Image& getSectionTexture() const noexcept { return sectionTexture; }
    const juce::Image& getKnob() const noexcept { return knob; }
    const juce::Image& getThumb() const noexcept { return thumb; }

    // The look's knob faces cut from the large pictures; null when the
    // picture they come from is missing.
    juce::Image drawerKnobFace() const;
    juce::Image mainKnobFace() const;
    juce::Image trimKnobFace() const;

private:
    juce::Image texture, secondArt, sectionTexture, knob, thumb;
};

} // namespace vlmn
