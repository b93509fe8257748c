#include "EditorArt.h"

// The assembler file the build makes from cmake/EmbeddedPictures.S.in puts
// each picture's bytes between these two symbols.
extern "C"
{
extern const unsigned char vlmnPictureMainSection[], vlmnPictureMainSectionEnd[];
extern const unsigned char vlmnPictureDrawerPanels[], vlmnPictureDrawerPanelsEnd[];
extern const unsigned char vlmnPictureKnob[], vlmnPictureKnobEnd[];
extern const unsigned char vlmnPictureSliderCap[], vlmnPictureSliderCapEnd[];
}

namespace vlmn
{
namespace
{
juce::MemoryBlock bytesBetween (const unsigned char* begin, const unsigned char* end)
{
    return { begin, (size_t) (end - begin) };
}
} // namespace

PictureSources embeddedPictures()
{
    return { bytesBetween (vlmnPictureMainSection, vlmnPictureMainSectionEnd),
             bytesBetween (vlmnPictureDrawerPanels, vlmnPictureDrawerPanelsEnd),
             bytesBetween (vlmnPictureKnob, vlmnPictureKnobEnd),
             bytesBetween (vlmnPictureSliderCap, vlmnPictureSliderCapEnd) };
}

} // namespace vlmn
