#pragma once

// Drawings that stay the same from one paint to the next are rendered once
// into an image at the device's pixel size and copied on every later paint: a
// window that is exposed or resized repaints every control, and drawing each
// control's rounded shapes, gradients, strokes and texts anew every time is
// most of that frame's cost.
//
// A picture is rendered again whenever anything it depends on changes: its
// key (every input of the drawing other than its area), its area, the pixel
// scale, or the fraction of a device pixel its area starts at. The last keeps
// the copy on whole device pixels, so it lands exactly where the drawing
// itself would have, at any scale, without resampling.

#include "NearestStretch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>
#include <utility>

namespace vlmn
{

// Everything a drawing depends on besides its area: numbers (sizes, flags,
// colours as 32-bit words, a value), up to two texts and a picture drawn in
// it. Two equal keys must mean the same drawing. The picture counts by its
// pixel data, which the key holds on to, so a replaced picture never passes
// for the old one; a picture must not be drawn into once it is in use.
struct PictureKey
{
    std::array<double, 16> numbers {};
    juce::String text, secondText;
    juce::Image picture;

    bool operator== (const PictureKey& other) const noexcept
    {
        return numbers == other.numbers && text == other.text && secondText == other.secondText
            && picture.getPixelData() == other.picture.getPixelData();
    }
    bool operator!= (const PictureKey& other) const noexcept { return ! operator== (other); }
};

// Where the origin of a component's coordinates lands in device pixels, as the
// component tree tells it: its position in its top-level component times the
// pixel scale. Painted anywhere else (a part of a window grabbed into an image
// at an odd offset), the copy is merely resampled.
juce::Point<float> deviceOrigin (const juce::Component&, float pixelScale);

// A control's bounds with room for the shadows and rings that reach up to 2
// units beyond them: a parent clips them away, but a control painted on its
// own shows them, and its picture must too.
inline juce::Rectangle<float> boundsWithRings (juce::Rectangle<int> bounds) { return bounds.expanded (2).toFloat(); }

// While a window is being resized its scale changes at every mouse move, and
// rendering every picture again at each new scale holds the message thread
// longer than a move lasts. A window in the middle of a resize marks itself
// drafting: the pictures inside it then show their last rendering stretched
// to the new area (as long as nothing else about them changed) and render at
// the exact scale at the first paint after the mark is taken off.
void setDrawingDrafts (juce::Component& window, bool drafting);
bool drawsDrafts (const juce::Component&);

class CachedPicture
{
public:
    // Paints the picture of `area` (in g's coordinates, which are those of
    // `owner`) into g, rendering it with `paint (juce::Graphics&)` first when
    // it is missing or stale. `paint` draws in the same coordinates as g; what
    // it draws outside `area` is lost, so the area must hold the whole drawing.
    template <typename Paint>
    void draw (juce::Graphics& g, const juce::Component& owner, juce::Rectangle<float> area,
               const PictureKey& key, Paint&& paint)
    {
        switch (prepare (g, owner, area, key))
        {
            case Step::drawDirectly:
                paint (g);
                return;
            case Step::render:
            {
                juce::Graphics ig (image);
                ig.addTransform (renderTransform());
                paint (ig);
                break;
            }
            case Step::copy:
                break;
            case Step::stretch:
                stretchTo (g, area);
                return;
        }
        copyTo (g);
    }

    // Renders since construction: a repaint that found its picture current
    // adds none.
    int renderCount() const noexcept { return renders; }

    // Drops the image (its memory) until the next paint.
    void release() { image = {}; draft.release(); }

private:
    enum class Step { copy, render, drawDirectly, stretch };

    Step prepare (juce::Graphics&, const juce::Component&, juce::Rectangle<float>, const PictureKey&);
    juce::AffineTransform renderTransform() const;
    void copyTo (juce::Graphics&) const;
    void stretchTo (juce::Graphics&, juce::Rectangle<float> area);

    juce::Image image;
    // The draft of the last stretch (kept for the next drag), and where it
    // goes: the new scale, the fraction of a device pixel its area starts at
    // and its size in pixels.
    StretchBuffer draft;
    float draftScale = 0.0f;
    juce::Point<float> draftPhase;
    int draftWidth = 0, draftHeight = 0;
    PictureKey currentKey;
    juce::Rectangle<float> currentArea;
    float currentScale = 0.0f;
    juce::Point<float> phase;
    int renders = 0;
};

// The pictures of a look-and-feel, one per component and layer. A component
// that is deleted leaves its pictures behind until the shelf next grows; they
// are then thrown away.
class PictureShelf
{
public:
    CachedPicture& slot (juce::Component& owner, int layer);

    size_t size() const noexcept { return slots.size(); }

private:
    struct Slot
    {
        juce::Component::SafePointer<juce::Component> owner;
        CachedPicture picture;
    };

    std::map<std::pair<const juce::Component*, int>, Slot> slots;
    size_t sizeAfterSweep = 0;
};

} // namespace vlmn
