// How VLMNLook draws its sliders: the vertical main sliders with their metal
// caps, the plain vertical style, and the knobs (picture faces with drawn
// fallbacks, since a build may carry no pictures at all).

#include "look/VLMNLook.h"

#include "engine/DspHelpers.h"
#include "look/StyleProperties.h"

namespace vlmn
{

namespace
{
    // Curved joins and rounded ends, so short strokes such as ticks, pointers and value arcs end
    // in round caps.
    const juce::PathStrokeType roundStroke (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    // Builds the segment as a path so that it is stroked with roundStroke's rounded ends.
    void strokeLine (juce::Graphics& g, float x1, float y1, float x2, float y2, float thickness)
    {
        juce::Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        g.strokePath (p, roundStroke (thickness));
    }

    // The angles are in radians, clockwise from twelve o'clock, as addCentredArc takes them. A
    // value arc at the slider's minimum has from equal to to, so it draws nothing.
    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float thickness)
    {
        if (from == to || radius <= 0.0f)
            return;  // an arc of no length draws nothing
        juce::Path p;
        p.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.strokePath (p, roundStroke (thickness));
    }

    int rounded (float v) { return (int) roundHalfAway (v); }

    // The main sliders with these names get the steel cap; every other main slider gets brass.
    bool isSteel (const juce::String& name)
    {
        return name == "texture" || name == "drift" || name == "mix" || name == "chase";
    }

    // The three stops of a cap's vertical gradient: its top edge, the point 0.44 of the way down,
    // and its bottom edge.
    struct Metal { juce::uint32 top, middle, bottom; };
    constexpr Metal steel { 0xffc7c3bd, 0xff75777a, 0xff46464c };
    constexpr Metal brass { 0xffe3cc78, 0xffa88d45, 0xff68562d };

    // A main slider's plate, slot and groove, and its scale unless left out.
    void drawMainTrack (juce::Graphics& g, float cx, float top, float L, bool ticks)
    {
        // The plate is 56 wide, centred on cx, and reaches 2 beyond the track at each end.
        g.setColour (juce::Colour (0xff111925));
        g.fillRoundedRectangle (cx - 28.0f, top - 2.0f, 56.0f, L + 4.0f, 4.0f);
        g.setColour (juce::Colour (0x994b5663));
        g.drawRoundedRectangle (cx - 28.0f, top - 2.0f, 56.0f, L + 4.0f, 4.0f, 0.8f);

        g.setColour (juce::Colour (0xcc000000));
        g.fillRoundedRectangle (cx - 8.0f, top, 16.0f, L, 5.0f);
        g.setColour (juce::Colour (0xdbb7bbc0));
        g.drawRoundedRectangle (cx - 7.0f, top + 1.0f, 14.0f, L - 2.0f, 4.0f, 0.9f);
        g.setColour (juce::Colour (0xff202833));
        g.fillRoundedRectangle (cx - 3.2f, top + 3.0f, 6.4f, L - 6.0f, 2.4f);

        // The musical scale takes the ticks' place while it is shown. The
        // ticks lie clear of the value bar, so they may come before it.
        if (ticks)
        {
            juce::Path tickPath;
            // Nine ticks split the track into eight equal steps. Even ticks are 8 long and odd
            // ones 5, so with L = 200 a long tick falls every 50 and a short one halfway between.
            // Each tick starts 17 from the centre, which puts it on the plate and clear of the
            // 16-wide slot.
            for (int i = 0; i <= 8; ++i)
            {
                const auto y = top + L * (float) i / 8.0f;
                const auto len = i % 2 == 0 ? 8.0f : 5.0f;
                tickPath.addLineSegment ({ cx - 17.0f - len, y, cx - 17.0f, y }, 0.9f);
                tickPath.addLineSegment ({ cx + 17.0f, y, cx + 17.0f + len, y }, 0.9f);
            }
            g.setColour (juce::Colour (0xffeaf4fc).withAlpha ((juce::uint8) 0xe6));
            // All eighteen segments share one colour, so a single fill draws them.
            g.fillPath (tickPath);
        }
    }

    // The width of a main slider's cap; none fits below 14.
    float mainCapWidth (float width) { return juce::jmin (width - 14.0f, 43.0f); }

    // The brushed metal cap of a main slider, 26 high, centred on the thumb.
    void drawMainCap (juce::Graphics& g, float cx, float sliderPos, float capW, const Metal& metal)
    {
        const auto capX = cx - capW / 2.0f;
        // The cap reaches 13 above and 13 below the thumb position.
        const auto capY = sliderPos - 13.0f;

        // The shadow is the cap's own shape, offset 1.8 right and 3 down.
        g.setColour (juce::Colour (0xa8000000));
        g.fillRoundedRectangle (capX + 1.8f, capY + 3.0f, capW, 26.0f, 4.0f);

        juce::ColourGradient body (juce::Colour (metal.top), capX, capY, juce::Colour (metal.bottom), capX, capY + 26.0f, false);
        body.addColour (0.44, juce::Colour (metal.middle));
        g.setGradientFill (body);
        g.fillRoundedRectangle (capX, capY, capW, 26.0f, 4.0f);

        g.setColour (juce::Colour (0xff1c1e21));
        g.drawRoundedRectangle (capX, capY, capW, 26.0f, 4.0f, 1.0f);

        {
            juce::Graphics::ScopedSaveState clip (g);
            // The grooves are clipped 2 inside the cap's edge on every side, which leaves 22 of
            // its 26 height. jmax keeps the width from going negative when a cap is narrower than
            // 4.
            g.reduceClipRegion (rounded (capX) + 2, rounded (capY) + 2, juce::jmax (rounded (capW) - 4, 0), 22);
            // Each set of grooves is parallel, so one path per set draws the
            // same as line by line, at a fraction of the cost.
            juce::Path dark, light;
            // Each dark groove rises 26 over a run of 26 to the right, so it spans the cap's full
            // height at 45°. Starting 26 left of the cap lets lines that enter from the lower left
            // still reach its left corner. For capW = 36 the loop makes 16 lines, 4 apart.
            for (auto u = capX - 26.0f; u < capX + capW; u += 4.0f)
                dark.addLineSegment ({ u, capY + 26.0f, u + 26.0f, capY }, 0.65f);
            // The light grooves mirror the dark ones, running down and to the left. This loop
            // therefore runs 26 past the right edge instead of starting before the left.
            for (auto u = capX; u < capX + capW + 26.0f; u += 4.0f)
                light.addLineSegment ({ u, capY, u - 26.0f, capY + 26.0f }, 0.55f);
            g.setColour (juce::Colour (0x9e000000));
            g.fillPath (dark);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x38));
            g.fillPath (light);
        }

        // A thin highlight 3 below the top edge and 5 in from each side.
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x61));
        g.drawLine (capX + 5.0f, capY + 3.0f, capX + capW - 5.0f, capY + 3.0f, 0.7f);
    }

    // The cap of a plain vertical slider: its picture, or a drawn chrome cap.
    void drawPlainCap (juce::Graphics& g, juce::Slider& slider, const juce::Image& picture,
                       float cx, float sliderPos, float width)
    {
        // The width follows the slider's width within 42 to 56. A width of 50 gives 31, raised to
        // 42; 80 gives 49.6; 100 gives 62, cut to 56.
        auto capW = juce::jlimit (42.0f, 56.0f, width * 0.62f);
        auto capH = 34.0f;
        if (style::has (slider, style::bigCap))
        {
            // With bigCap, a width of 100 gives 66, cut to 64, and the cap is 38 high.
            capW = juce::jlimit (42.0f, 64.0f, width * 0.66f);
            capH = 38.0f;
        }
        // An explicit capW replaces either width and is not clamped. A value that is not a finite
        // number leaves the computed width in place.
        if (const auto explicitWidth = style::finiteNumber (slider.getProperties()[juce::Identifier (style::capW)]))
            capW = (float) *explicitWidth;

        const auto capX = cx - capW / 2.0f;
        const auto capY = sliderPos - capH / 2.0f;

        if (picture.isValid())
        {
            g.setColour (juce::Colour (0x80000000));
            g.fillRoundedRectangle (capX, capY + 2.5f, capW, capH, 4.5f);
            // The shadow's colour left the context at half opacity, and drawImage draws at the
            // current opacity; resetting it keeps the picture solid.
            g.setOpacity (1.0f);
            // The picture is stretched to the cap box whatever its own proportions.
            g.drawImage (picture, { capX, capY, capW, capH }, juce::RectanglePlacement::stretchToFit);
            return;
        }

        g.setColour (juce::Colour (0xa6000000));
        g.fillRoundedRectangle (capX - 1.0f, capY + 2.0f, capW + 2.0f, capH + 2.0f, 4.5f);

        const auto midX = capX + capW / 2.0f;
        juce::ColourGradient body (juce::Colour (0xfff6f9fc), midX, capY, juce::Colour (0xff565e66), midX, capY + capH, false);
        body.addColour (0.16, juce::Colour (0xff9aa2aa));
        body.addColour (0.36, juce::Colour (0xffeaf0f5));
        body.addColour (0.56, juce::Colour (0xff7f878f));
        body.addColour (0.78, juce::Colour (0xffb6bdc4));
        g.setGradientFill (body);
        g.fillRoundedRectangle (capX, capY, capW, capH, 4.5f);

        for (int k = -2; k <= 2; ++k)
        {
            const auto gy = capY + capH / 2.0f + 5.0f * (float) k;
            g.setColour (juce::Colour (0xd9394048));
            g.drawLine (capX + 2.5f, gy, capX + capW - 2.5f, gy, 1.2f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x73));
            g.drawLine (capX + 2.5f, gy + 1.1f, capX + capW - 2.5f, gy + 1.1f, 0.8f);
        }

        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
        g.drawLine (capX + 3.0f, capY + 1.0f, capX + capW - 3.0f, capY + 1.0f, 1.0f);
        g.setColour (juce::Colour (0xff161c23));
        g.drawRoundedRectangle (capX, capY, capW, capH, 4.5f, 1.2f);
    }

    // The knob's square and one of its faces.
    struct KnobGeometry
    {
        // d is the side of the knob's square, bx and by its top-left corner, and cx and cy its
        // centre.
        float d, bx, by, cx, cy;

        struct Face { float x, y, size, cx, cy; };
        // The inset is a fraction of d taken from every side, so each face stays centred on the
        // knob. For d = 80 and an inset of 0.02, x = bx + 1.6 and size = 76.8.
        Face face (float inset) const
        {
            const auto x = bx + inset * d;
            const auto y = by + inset * d;
            const auto size = d - 2.0f * inset * d;
            return { x, y, size, x + size / 2.0f, y + size / 2.0f };
        }
    };

    juce::Path circle (const KnobGeometry::Face& f)
    {
        juce::Path p;
        p.addEllipse (f.x, f.y, f.size, f.size);
        return p;
    }

    // The face rounded to whole pixels; each picture is drawn into this rectangle and not the
    // fractional one.
    juce::Rectangle<int> integerSquare (const KnobGeometry::Face& f)
    {
        return { rounded (f.x), rounded (f.y), rounded (f.size), rounded (f.size) };
    }

    // The pointer of the steel knobs, drawn upright in the face's own
    // coordinates; the caller has rotated them.
    void drawSteelPointer (juce::Graphics& g, const KnobGeometry::Face& f, float alphaShadow, float alphaLine)
    {
        g.setColour (juce::Colour (0xff171b1f).withAlpha (alphaShadow));
        // The pointer runs from 18% to 49% of the face size below its top edge, from near the rim
        // to just short of the centre. Its shadow sits 0.55 right and 0.7 down.
        strokeLine (g, f.cx + 0.55f, f.y + 0.18f * f.size + 0.7f, f.cx + 0.55f, f.y + 0.49f * f.size + 0.7f, 2.35f);
        g.setColour (juce::Colour (0xffe8e7dc).withAlpha (alphaLine));
        strokeLine (g, f.cx, f.y + 0.18f * f.size, f.cx, f.y + 0.49f * f.size, 1.55f);
    }

    void drawSteelKnob (juce::Graphics& g, const KnobGeometry& k, const juce::Image& picture, float turn, bool pointer)
    {
        // Its shadow is the face's own shape, offset 1.8 right and 2.4 down.
        const auto f = k.face (0.02f);
        g.setColour (juce::Colours::black.withAlpha (0.64f));
        g.fillEllipse (f.x + 1.8f, f.y + 2.4f, f.size, f.size);
        g.setColour (juce::Colour (0xff15191f));
        g.fillEllipse (f.x, f.y, f.size, f.size);

        if (picture.isValid())
        {
            // The saved state restores the clip and the rotation before the rim outline is drawn,
            // so the outline is neither cut by the circle nor turned.
            juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (circle (f));
            // turn is zero at the middle of the range, so the picture as stored shows the middle
            // value and is rotated away from it.
            g.addTransform (juce::AffineTransform::rotation (turn, f.cx, f.cy));
            g.setOpacity (1.0f);
            g.drawImage (picture, integerSquare (f).toFloat(), juce::RectanglePlacement::stretchToFit);
            // Over a picture the pointer is faint and drawn only for nanoMacro sliders.
            if (pointer)
                drawSteelPointer (g, f, 0.46f, 0.52f);
        }
        else
        {
            // A diagonal gradient from the top-left to the bottom-right of the face.
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff99958a), f.x, f.y,
                                                     juce::Colour (0xff3f4247), f.x + f.size, f.y + f.size, false));
            g.fillEllipse (f.x, f.y, f.size, f.size);
            // A plain disc would show no value: every drawn steel knob carries
            // its pointer, at full strength.
            juce::Graphics::ScopedSaveState state (g);
            g.addTransform (juce::AffineTransform::rotation (turn, f.cx, f.cy));
            drawSteelPointer (g, f, 1.0f, 1.0f);
        }

        // The rim outline is drawn over both branches.
        g.setColour (juce::Colour (0xff3f6a92).withAlpha (0.72f));
        g.drawEllipse (f.x, f.y, f.size, f.size, 1.0f);
    }

    void drawScale (juce::Graphics& g, const KnobGeometry& k, float startAngle, float endAngle)
    {
        g.setColour (juce::Colour (0xff3d5a76).withAlpha (0.9f));
        // Eleven ticks spread evenly from the start angle to the end angle, each running from
        // 0.485 d to 0.545 d from the centre. Using sin for x and -cos for y puts angle 0 straight
        // up and turns clockwise, the same convention as addCentredArc.
        for (int i = 0; i <= 10; ++i)
        {
            const auto t = startAngle + (endAngle - startAngle) * (float) i / 10.0f;
            const auto s = std::sin (t), c = std::cos (t);
            strokeLine (g, k.cx + 0.485f * k.d * s, k.cy - 0.485f * k.d * c,
                           k.cx + 0.545f * k.d * s, k.cy - 0.545f * k.d * c, 1.0f);
        }
    }

    void drawDrawerPictureKnob (juce::Graphics& g, const KnobGeometry& k, const juce::Image& picture, float turn)
    {
        const auto f = k.face (0.035f);
        g.setColour (juce::Colour (0x7a000000));
        g.fillEllipse (f.x, f.y + 1.0f, f.size + 2.0f, f.size + 2.0f);
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (circle (f));
        // The face is centred on the knob, so turning about the knob's centre also turns the
        // picture about its own centre.
        g.addTransform (juce::AffineTransform::rotation (turn, k.cx, k.cy));
        g.setOpacity (1.0f);
        g.drawImage (picture, integerSquare (f).toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    void drawValueArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, juce::uint8 glowAlpha)
    {
        // A wide, faint stroke first, then a narrow, brighter one along the same arc, so the glow
        // lies under the line.
        g.setColour (juce::Colour (0xff7fb9df).withAlpha (glowAlpha));
        strokeArc (g, cx, cy, radius, from, to, 4.4f);
        g.setColour (juce::Colour (0xff7fb9df).brighter (0.25f));
        strokeArc (g, cx, cy, radius, from, to, 1.8f);
    }

    void drawPointer (juce::Graphics& g, float cx, float cy, float from, float to, float angle)
    {
        juce::Path p;
        // from and to are distances from the centre. The segment is built pointing straight up,
        // rotated by angle about the origin, and only then moved to the centre.
        p.startNewSubPath (0.0f, -from);
        p.lineTo (0.0f, -to);
        p.applyTransform (juce::AffineTransform::rotation (angle).translated (cx, cy));
        g.setColour (juce::Colour (0xffeaf4fc));
        g.strokePath (p, roundStroke (2.8f));
    }

    void drawPictureKnob (juce::Graphics& g, const KnobGeometry& k, const juce::Image& picture,
                          float startAngle, float angle)
    {
        // For d = 80 the face is 71.2 across, which puts the value arc at radius 38.6.
        const auto f = k.face (0.055f);
        g.setColour (juce::Colour (0x66000000));
        g.fillEllipse (f.x - 0.5f, f.y + 1.0f, f.size + 2.0f, f.size + 2.0f);
        g.setOpacity (1.0f);
        // This picture is not rotated; only the value arc and the pointer show the value.
        g.drawImage (picture, integerSquare (f).toFloat(), juce::RectanglePlacement::stretchToFit);
        drawValueArc (g, k.cx, k.cy, f.size / 2.0f + 3.0f, startAngle, angle, 0x4c);
        // The pointer runs from 0.09 to 0.3 of the face size out from the centre.
        drawPointer (g, k.cx, k.cy, 0.3f * f.size, 0.09f * f.size, angle);
    }

    void drawDrawnKnob (juce::Graphics& g, const KnobGeometry& k, float startAngle, float angle)
    {
        const auto f = k.face (0.045f);
        g.setColour (juce::Colour (0x66000000));
        g.fillEllipse (f.x, f.y + 1.5f, f.size + 1.0f, f.size + 1.0f);
        g.setColour (juce::Colour (0xff05090f));
        g.fillEllipse (f.x, f.y, f.size, f.size);

        // The inner disc is inset a further 0.07 d. For d = 80 the outer face is 72.8 across, the
        // disc 61.6, and ri is 30.8.
        const auto inner = k.face (0.045f + 0.07f);
        const auto gd = inner.size;
        const auto ri = gd / 2.0f;
        if (gd > 0.0f)
        {
            juce::ColourGradient disc (juce::Colour (0xff55697f), inner.cx, inner.y, juce::Colour (0xff04080d), inner.cx, inner.y + gd, false);
            disc.addColour (0.28, juce::Colour (0xff202d3b));
            disc.addColour (0.62, juce::Colour (0xff0b131c));
            g.setGradientFill (disc);
            g.fillEllipse (inner.x, inner.y, gd, gd);

            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
            // A highlight arc from -2.4 to 2.4 radians, passing through twelve o'clock.
            strokeArc (g, inner.cx, inner.cy, ri - 0.8f, -2.4f, 2.4f, 1.5f);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
            g.drawEllipse (inner.x + 0.8f, inner.y + 0.8f, gd - 1.6f, gd - 1.6f, 1.0f);

            // The gloss is an ellipse over the upper part of the disc, fading out downward.
            const auto glossY = inner.y + 0.2f * gd;
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x42), inner.cx, glossY,
                                                     juce::Colour (0x00ffffff), inner.cx, glossY + 0.38f * gd, false));
            g.fillEllipse (inner.x + 0.2f * gd, glossY, 0.6f * gd, 0.38f * gd);

            g.setColour (juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0x2e));
            strokeArc (g, inner.cx, inner.cy, ri - 0.6f, 3.5185838f, 4.8694687f, 2.0f);
        }

        g.setColour (juce::Colour (0xff03070c));
        g.drawEllipse (f.x, f.y, f.size, f.size, 1.4f);

        // The value arc sits 2.6 outside the inner disc, and the pointer runs from ri - 0.185 d to
        // ri - 0.045 d. For d = 80 that is an arc of radius 33.4 and a pointer from 16 to 27.2.
        drawValueArc (g, k.cx, k.cy, ri + 2.6f, startAngle, angle, 0x47);
        drawPointer (g, k.cx, k.cy, ri - 0.045f * k.d, ri - 0.185f * k.d, angle);
    }
}

void VLMNLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                 float sliderPos, float minSliderPos, float maxSliderPos,
                                 juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    // Only vertical sliders are drawn here; every other style goes to the base look.
    if (sliderStyle != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                sliderStyle, slider);
        return;
    }

    const auto cx = (float) x + (float) width / 2.0f;
    // A margin of 4 at each end leaves room for the caps' overhang.
    const auto top = (float) y + 4.0f;
    const auto bottom = (float) (y + height) - 4.0f;
    const auto L = bottom - top;
    if (L <= 0.0f)
        return;  // no room for a track
    const bool ticks = ! style::has (slider, style::hideTicks);
    // The same positions drawMainTrack uses: nine ticks, eight steps of L / 8.
    auto tickY = [top, L] (int i) { return top + L * (float) i / 8.0f; };

    if (style::has (slider, style::nanoMain))
    {
        // The plate, the slot and the scale do not move with the value: they
        // are kept as one picture, and the value bar and the cap laid over it.
        PictureKey trackKey;
        // These four numbers are everything drawMainTrack reads, so any change to the position,
        // the length or whether ticks are shown gives a different key.
        trackKey.numbers = { cx, top, L, ticks ? 1.0 : 0.0 };
        // The plate is grown by 2 on every side and rounded out to whole pixels, so its outline
        // falls inside the area.
        const auto plate = juce::Rectangle<float> (cx - 28.0f, top - 2.0f, 56.0f, L + 4.0f).expanded (2.0f);
        pictures.slot (slider, mainTrack).draw (g, slider, plate.getSmallestIntegerContainer().toFloat(), trackKey,
                                                [&] (juce::Graphics& pg) { drawMainTrack (pg, cx, top, L, ticks); });

        // The value bar moves with the value, so it is drawn directly on each paint rather than
        // kept. It runs from the thumb to 3 above the bottom, inside the groove.
        if (bottom - sliderPos > 2.0f && bottom - sliderPos - 3.0f > 0.0f)
        {
            g.setColour (juce::Colour (0xff3e85bc).withAlpha ((juce::uint8) 0xdb));
            g.fillRoundedRectangle (cx - 1.7f, sliderPos, 3.4f, bottom - sliderPos - 3.0f, 1.7f);
        }

        // A width of 50 gives a cap 36 wide, and 70 or more gives 43. At 14 or less the width is
        // zero or negative and no cap is drawn.
        const auto capW = mainCapWidth ((float) width);
        if (capW > 0.0f)
        {
            const bool steelCap = isSteel (slider.getName());
            PictureKey capKey;
            // These four numbers are everything drawMainCap reads.
            capKey.numbers = { cx, sliderPos, capW, steelCap ? 1.0 : 0.0 };
            // The cap with its shadow, 1.8 right and 3 down.
            const juce::Rectangle<float> capArea (cx - capW / 2.0f - 1.0f, sliderPos - 14.0f, capW + 4.0f, 31.0f);
            pictures.slot (slider, mainCap).draw (g, slider, capArea.getSmallestIntegerContainer().toFloat(), capKey,
                                                  [&] (juce::Graphics& pg)
                                                  { drawMainCap (pg, cx, sliderPos, capW, steelCap ? steel : brass); });
        }
        return;
    }

    if (ticks)
    {
        g.setColour (juce::Colour (0xff3d5a76).withAlpha ((juce::uint8) 0x47));
        for (int i = 0; i <= 8; ++i)
        {
            // Ticks 0, 4 and 8 (the ends and the middle) are 5 long; the rest are 3.
            const auto len = (i == 0 || i == 4 || i == 8) ? 5.0f : 3.0f;
            g.drawLine (cx - 16.0f - len, tickY (i), cx - 16.0f, tickY (i), 1.0f);
            g.drawLine (cx + 16.0f, tickY (i), cx + 16.0f + len, tickY (i), 1.0f);
        }
    }

    g.setColour (juce::Colour (0xff03070c));
    // A plain groove 6 wide runs the full track.
    g.fillRoundedRectangle (cx - 3.0f, top, 6.0f, L, 3.0f);
    g.setColour (juce::Colour (0x99000000));
    g.drawLine (cx - 2.0f, top + 1.2f, cx + 2.0f, top + 1.2f, 1.2f);
    g.setColour (juce::Colour (0xff2a4a68).withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (cx - 3.0f, top, 6.0f, L, 3.0f, 0.8f);

    // The fill runs from the thumb down to the bottom of the track, and is skipped when the thumb
    // is within 2 of it.
    if (bottom - sliderPos > 2.0f)
    {
        g.setColour (juce::Colour (0xff3e85bc).withAlpha ((juce::uint8) 0x29));
        g.fillRoundedRectangle (cx - 1.5f, sliderPos, 3.0f, bottom - sliderPos, 1.5f);
    }

    drawPlainCap (g, slider, thumbImage, cx, sliderPos, (float) width);
}

void VLMNLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                 float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                 juce::Slider& slider)
{
    // A margin of 3 on each side; jmax keeps the area from going negative in a tiny component.
    const auto areaW = (float) juce::jmax (width - 6, 0);
    const auto areaH = (float) juce::jmax (height - 6, 0);
    // The knob is a square as large as the smaller side allows. For width 106 and height 86 the
    // area is 100 by 80, so d = 80.
    const auto d = juce::jmin (areaW, areaH);
    if (d <= 0.0f)
        return;  // a knob of no size

    KnobGeometry k;
    k.d = d;
    // The square is centred along the longer side. In the example above, bx = x + 3 + 10 and by =
    // y + 3.
    k.bx = (float) x + 3.0f + (areaW - d) / 2.0f;
    k.by = (float) y + 3.0f + (areaH - d) / 2.0f;
    k.cx = k.bx + d / 2.0f;
    k.cy = k.by + d / 2.0f;

    // With start -2.4, end 2.4 and position 0.25, angle = -1.2, middle = 0 and turn = -1.2.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const auto middle = (rotaryStartAngle + rotaryEndAngle) / 2.0f;
    const auto turn = angle - middle;

    // A knob is kept whole as a picture of its size, range, style and value:
    // a repaint of the window copies it, and only a knob whose value moved is
    // drawn again. The kinds of knob share the picture's place; each keys its own.
    enum Kind { drawn = 1, withPicture, steel, steelWithPicture, drawerWithPicture };
    PictureKey key;
    // The square, the range and the angle are the inputs every kind shares. Slot 6 then takes the
    // kind and slot 7 the pointer choice.
    key.numbers = { k.bx, k.by, d, rotaryStartAngle, rotaryEndAngle, angle };
    // The square grown by the scale's reach (0.545 d from the centre), the
    // value arc's (0.445 d + 5.2) and the shadows'.
    const auto area = juce::Rectangle<float> (k.bx, k.by, d, d).expanded (0.05f * d + 6.0f)
                          .getSmallestIntegerContainer().toFloat();
    // One slot per slider serves every kind of knob.
    auto& picture = pictures.slot (slider, knob);

    if (style::has (slider, style::nanoMain))
    {
        // The slider named out_trim takes the trim picture; every other main knob takes the main
        // picture.
        const auto& face = slider.getName() == "out_trim" ? trimKnobImage : mainKnobImage;
        const bool pointer = style::has (slider, style::nanoMacro);
        // The kind depends on whether the picture is valid, so a drawn steel face and a picture
        // face get different keys.
        key.numbers[6] = face.isValid() ? steelWithPicture : steel;
        key.numbers[7] = pointer ? 1.0 : 0.0;
        // The key records which picture is drawn, as the face depends on it.
        key.picture = face;
        picture.draw (g, slider, area, key, [&] (juce::Graphics& pg) { drawSteelKnob (pg, k, face, turn, pointer); });
        return;
    }

    // The drawer style applies only when its picture is valid; otherwise the slider gets the
    // default knob below.
    if (style::has (slider, style::nanoDrawer) && drawerKnobImage.isValid())
    {
        key.numbers[6] = drawerWithPicture;
        key.picture = drawerKnobImage;
        picture.draw (g, slider, area, key, [&] (juce::Graphics& pg)
        {
            drawScale (pg, k, rotaryStartAngle, rotaryEndAngle);
            drawDrawerPictureKnob (pg, k, drawerKnobImage, turn);
        });
        return;
    }

    // The default knob uses the shared knob picture when valid and the fully drawn face otherwise.
    key.numbers[6] = knobImage.isValid() ? withPicture : drawn;
    key.picture = knobImage;
    picture.draw (g, slider, area, key, [&] (juce::Graphics& pg)
    {
        drawScale (pg, k, rotaryStartAngle, rotaryEndAngle);
        if (knobImage.isValid())
            drawPictureKnob (pg, k, knobImage, rotaryStartAngle, angle);
        else
            drawDrawnKnob (pg, k, rotaryStartAngle, angle);
    });
}

} // namespace vlmn
