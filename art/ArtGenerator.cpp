// Paints the editor's four pictures and writes them as PNG files into the
// folder given as the first argument:
//   main-section.png   2752 x 1536 RGB   the main section as the main layout places it
//   drawer-panels.png  2752 x 1536 RGB   the drawer surface and the gold drawer knob
//   knob.png           137 x 137 RGBA    the face of an ordinary knob
//   slider-cap.png     54 x 36 RGBA      the cap of a plain slider
// Everything is placed with the editor's own layout and drawn with the
// editor's own drawing functions and typefaces; every surface comes from
// integer hashes, so two runs write the same bytes.

#include "ArtPlan.h"
#include "ArtSurfaces.h"

#include "editor/CanvasLabels.h"
#include "editor/CanvasPainting.h"
#include "editor/EditorGeometry.h"
#include "look/EditorArt.h"
#include "look/Fonts.h"
#include "look/WantedCard.h"

#include <iostream>

using namespace vlmn;
using namespace vlmn::art;

namespace
{
constexpr int pictureWidth = artPictureWidth;
constexpr int pictureHeight = artPictureHeight;
// The canvas stretches the first picture over the top 659 units of the design.
constexpr float pictureUnitsHigh = 659.0f;
constexpr float unitX = (float) pictureWidth / (float) designWidth;
constexpr float unitY = (float) pictureHeight / pictureUnitsHigh;

const juce::Colour ink { 0xff1d3a54 };
const juce::Colour titleGold { 0xffe7d1a0 };
const juce::Colour ruleGold { 0xa6c2a66e };

juce::AffineTransform designToPixels() { return juce::AffineTransform::scale (unitX, unitY); }

juce::Rectangle<int> pixelsOf (juce::Rectangle<float> design)
{
    return design.transformedBy (designToPixels()).getSmallestIntegerContainer();
}

void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box, juce::Colour colour,
           TextFont font, juce::Justification j = juce::Justification::centred)
{
    drawCanvasText (g, { s, box, colour, font, j });
}

// Letters cut into the panel: a dark lip above, a light lip below, then the
// paint.
void engravedText (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box, juce::Colour colour,
                   TextFont font, juce::Justification j = juce::Justification::centred)
{
    text (g, s, box.translated (0.0f, -0.6f), juce::Colours::black.withAlpha (0.55f), font, j);
    text (g, s, box.translated (0.0f, 0.7f), juce::Colours::white.withAlpha (0.10f), font, j);
    text (g, s, box, colour, font, j);
}

juce::PathStrokeType roundStroke (float thickness)
{
    return { thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

//==============================================================================
// Surfaces

// Dark blue-black anodised panel, lit from the top.
juce::Colour panelAt (int x, int y)
{
    const float v = (float) y / (float) pictureHeight;
    const auto base = juce::Colour (0xff111e2c).interpolatedWith (juce::Colour (0xff09121c), v);
    const float grain = brushedGrain (x, y, 5);
    const float dx = ((float) x / (float) pictureWidth - 0.5f) * 2.0f;
    const float vignette = 1.0f - 0.18f * dx * dx;
    return shade (base, (0.93f + 0.16f * grain) * vignette);
}

// The drawer surface: navy brushed metal, with no feature of its own, so that
// any clip of it can be stretched over a card.
juce::Colour drawerSurfaceAt (int x, int y)
{
    const float grain = brushedGrain (x, y, 41);
    const float clouds = cloudNoise ((float) x / 90.0f, (float) y / 90.0f, 57);
    return shade (juce::Colour (0xff15222f), 0.86f + 0.2f * grain + 0.08f * (clouds - 0.5f));
}

//==============================================================================
// Knob faces

// A disc of spun metal with a bevelled edge, drawn pixel by pixel into the
// image area (in pixels) around (cx, cy) with radius r. Pixels outside the
// disc keep what they had, blended over the edge.
void spunDisc (juce::Image& image, float cx, float cy, float r, juce::Colour metal, juce::Colour rim, int seed,
               bool indicator)
{
    const auto area = juce::Rectangle<float> (cx - r - 2.0f, cy - r - 2.0f, 2.0f * r + 4.0f, 2.0f * r + 4.0f)
                          .getSmallestIntegerContainer();
    forEachPixel (image, area, [=] (int x, int y, juce::Colour before)
    {
        const float dx = (float) x + 0.5f - cx, dy = (float) y + 0.5f - cy;
        const float d = std::sqrt (dx * dx + dy * dy);
        const float coverage = juce::jlimit (0.0f, 1.0f, r - d + 0.5f);
        if (coverage <= 0.0f)
            return before;

        auto c = shade (metal, spunFinish (dx, dy, r, seed));
        // Outer bevel: a knurled rim, lit at the top left, dark at the bottom right.
        const float rimWidth = 0.14f * r;
        if (d > r - rimWidth)
        {
            const float angle = std::atan2 (dy, dx);
            const float knurl = 0.5f + 0.5f * std::sin (angle * 48.0f);
            const float light = 0.5f - 0.5f * std::sin (angle + 0.78f);
            c = shade (rim, 0.7f + 0.55f * light + 0.18f * knurl);
        }
        // A soft dark step between the rim and the top.
        const float step = std::abs (d - (r - rimWidth));
        if (step < 1.6f)
            c = c.interpolatedWith (juce::Colours::black, 0.35f * (1.0f - step / 1.6f));
        // The indicator: a dark groove with a bright edge from the rim toward the centre at 12 o'clock.
        if (indicator && dy < -0.22f * r && dy > -(r - 0.5f * rimWidth))
        {
            if (std::abs (dx) < 0.045f * r)
                c = juce::Colour (0xff1b1610);
            else if (std::abs (dx - 0.07f * r) < 0.025f * r)
                c = c.brighter (0.35f);
        }
        return before.interpolatedWith (c, coverage);
    });
}

//==============================================================================
// The second picture: drawer panels and the gold knob

juce::Image paintDrawerPanels()
{
    juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    forEachPixel (image, image.getBounds(), [] (int x, int y, juce::Colour) { return drawerSurfaceAt (x, y); });

    {
        // Four panel frames, away from the clip that textures the canvas.
        juce::Graphics g (image);
        const juce::Rectangle<float> panels[] { { 40, 60, 980, 1400 }, { 1500, 60, 560, 360 },
                                                 { 1500, 760, 560, 700 }, { 2100, 60, 610, 1400 } };
        for (const auto& p : panels)
        {
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.drawRoundedRectangle (p.translated (0.0f, 5.0f), 22.0f, 6.0f);
            g.setColour (juce::Colour (0xffb49a70).withAlpha (0.6f));
            g.drawRoundedRectangle (p, 22.0f, 3.0f);
            g.setColour (juce::Colours::white.withAlpha (0.06f));
            g.drawLine (p.getX() + 28.0f, p.getY() + 3.0f, p.getRight() - 28.0f, p.getY() + 3.0f, 2.0f);
        }
        // The drawer knob's well.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.fillEllipse (110.0f, 256.0f, 300.0f, 300.0f);
    }

    // The gold drawer knob, filling the clip (120, 260, 280, 280).
    spunDisc (image, 260.0f, 400.0f, 139.0f, juce::Colour (0xffc9a55a), juce::Colour (0xff9c7a3a), 71, true);
    return image;
}

//==============================================================================
// The first picture: the main section

struct MainPlan
{
    EditorLayout layout = computeLayout ({ true, false, false, false });
    juce::Image sectionTexture;

    juce::Rectangle<int> at (Slot s) const { return layout[s].value_or (juce::Rectangle<int>()); }
};

void paintHeader (juce::Graphics& g, const MainPlan& plan)
{
    const auto header = plan.layout.headerArea.toFloat();
    g.setGradientFill ({ juce::Colour (0x3a2a4660), 0.0f, header.getY(), juce::Colour (0x10000000), 0.0f,
                         header.getBottom(), false });
    g.fillRect (header);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawLine (0.0f, 0.8f, header.getWidth(), 0.8f, 1.0f);
    g.setColour (juce::Colour (0xff2a4a68).withAlpha (0.8f));
    g.drawLine (0.0f, header.getBottom() - 1.5f, header.getWidth(), header.getBottom() - 1.5f, 1.0f);
    g.setColour (juce::Colour (0xff03060a));
    g.drawLine (0.0f, header.getBottom() - 0.5f, header.getWidth(), header.getBottom() - 0.5f, 1.0f);

    // Recesses behind the power button and the preset row.
    const auto power = plan.at (Slot::power).toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillEllipse (power.expanded (5.0f));
    g.setColour (juce::Colours::white.withAlpha (0.09f));
    g.drawEllipse (power.expanded (5.0f).translated (0.0f, 0.8f), 1.0f);

    const auto row = plan.at (Slot::presetBox).getUnion (plan.at (Slot::load)).toFloat().expanded (5.0f, 5.0f);
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillRoundedRectangle (row, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (row.getX() + 8.0f, row.getBottom() + 0.6f, row.getRight() - 8.0f, row.getBottom() + 0.6f, 1.0f);

    // The header's texts, and its title lit from above: the upper part brighter.
    for (const auto& t : headerTexts (plan.layout))
        engravedText (g, t.text, t.box, t.colour, t.font, t.justification);
    text (g, "VELLUMINE", designBox (380, 25, 420, 38), juce::Colour (0xff02050a).withAlpha (0.9f),
          georgiaSpec (34.0f, 0.05f));
    text (g, "VELLUMINE", designBox (380, 22, 420, 38), juce::Colour (0xff6c8aa4), georgiaSpec (34.0f, 0.05f));
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (380, 22, 420, 19);
        text (g, "VELLUMINE", designBox (380, 22, 420, 38), juce::Colour (0xffeef6fc), georgiaSpec (34.0f, 0.05f));
    }
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (380, 41, 420, 21);
        text (g, "VELLUMINE", designBox (380, 22, 420, 38), juce::Colour (0xffc4d8e8), georgiaSpec (34.0f, 0.05f));
    }

    // The shared dB scale between the two meters.
    for (const auto& mark : meterMarks (plan.at (Slot::inputMeter), plan.at (Slot::outputMeter)))
    {
        g.setColour (juce::Colour (0xff3d5a76).brighter (0.3f));
        g.drawLine (mark.upperTick, 0.8f);
        g.drawLine (mark.lowerTick, 0.8f);
        text (g, mark.number.text, mark.number.box, mark.number.colour, mark.number.font);
    }

    // The power lamp.
    const auto lamp = plan.layout.powerLamp.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (lamp.expanded (2.5f));
    g.setGradientFill ({ juce::Colour (0xffff8a6e), lamp.getX() + 3.0f, lamp.getY() + 2.0f, juce::Colour (0xff5a1410),
                         lamp.getRight(), lamp.getBottom(), true });
    g.fillEllipse (lamp);
    g.setColour (juce::Colours::white.withAlpha (0.55f));
    g.fillEllipse (lamp.getX() + 3.0f, lamp.getY() + 2.5f, 3.5f, 2.5f);
    g.setColour (juce::Colour (0xff0a121a));
    g.drawEllipse (lamp, 1.0f);
}

// A card's title in its gap between two rules; the rules stop short of
// whatever sits on the title line (the capture lamp).
void cardTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, float rightRuleStart = 0.0f)
{
    const auto font = sectionCardTitleFont();
    const auto place = sectionCardTitle (area, canvasFont (font).getStringWidthFloat (title));
    engravedText (g, title, place.box.toFloat(), titleGold, font);
    g.setColour (ruleGold);
    g.drawLine (place.leftRule, 1.0f);
    auto right = place.rightRule;
    if (rightRuleStart > right.getStartX())
        right = { rightRuleStart, right.getStartY(), right.getEndX(), right.getEndY() };
    g.drawLine (right, 1.0f);
}

// Caption and pictogram above a main slider, in the band between the card's
// title and the slider's top.
void paintSliderCaption (juce::Graphics& g, juce::Rectangle<int> slider, const juce::String& caption, int pictogram)
{
    const auto place = sliderCaption (slider, caption);
    text (g, caption, place.caption.box.translated (0.0f, 0.7f), juce::Colours::black.withAlpha (0.6f),
          place.caption.font);
    drawControlCaption (g, slider.translated (0, 11), caption, pictogram);
}

// Printed dial marks around a rotary control, leaving the top free for its name.
void dialMarks (juce::Graphics& g, juce::Point<float> centre, float inner, float outer)
{
    const float start = 1.2f * juce::MathConstants<float>::pi, end = 2.8f * juce::MathConstants<float>::pi;
    for (int i = 0; i <= 10; ++i)
    {
        if (i >= 4 && i <= 6)
            continue;
        const float t = start + (end - start) * (float) i / 10.0f;
        const float len = (i % 5 == 0) ? 1.0f : 0.6f;
        const auto p0 = centre.getPointOnCircumference (inner, t);
        const auto p1 = centre.getPointOnCircumference (inner + (outer - inner) * len, t);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawLine ({ p0.translated (0.0f, 0.7f), p1.translated (0.0f, 0.7f) }, 1.3f);
        g.setColour (juce::Colour (0xffb8c8d6).withAlpha (0.8f));
        g.drawLine ({ p0, p1 }, 1.0f);
    }
}

// A card's title read upwards along its left or right edge, for cards whose
// top is taken by their controls.
void standingTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, bool left)
{
    juce::Graphics::ScopedSaveState state (g);
    const auto m = area.toFloat();
    const float x = left ? m.getX() + 14.0f : m.getRight() - 11.0f;
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, x, m.getCentreY()));
    engravedText (g, title, { x - 40.0f, m.getCentreY() - 6.0f, 80.0f, 12.0f }, titleGold, sansSpec (10.5f, 0.28f));
}

void paintToggleStrip (juce::Graphics& g, const EditorLayout& l)
{
    // The toggle strip: a darker shelf with the two lines at its ends. The
    // version patch in its middle shows the surface from further left, so
    // the strip stays plain there. It lies under the macro card's lower edge.
    const auto strip = l.toggleStrip.toFloat();
    g.setGradientFill ({ juce::Colour (0x66000000), 0.0f, strip.getY(), juce::Colour (0x30000000), 0.0f,
                         strip.getBottom(), false });
    g.fillRect (strip);
    g.setColour (juce::Colours::white.withAlpha (0.06f));
    g.drawLine (0.0f, strip.getY() + 0.5f, strip.getWidth(), strip.getY() + 0.5f, 1.0f);
    for (const auto& t : stripTexts (l))
        engravedText (g, t.text, t.box, t.colour, t.font, t.justification);
}

void paintSections (juce::Graphics& g, const MainPlan& plan)
{
    const auto& l = plan.layout;
    paintToggleStrip (g, l);

    const auto cards = paintedCards (l);
    for (const auto& c : cards)
        drawSectionCard (g, c.area, {}, plan.sectionTexture, c.screws);

    // In the order of paintedCards: freeze, wanted card, envelope, motion, output, macros.
    cardTitle (g, cards[0].area, "FREEZE", (float) l.captureLamp.getRight() + 6.0f);
    cardTitle (g, cards[2].area, "ENVELOPE");
    cardTitle (g, cards[3].area, "MOTION");
    // The output card's top is taken by its captions, so its title stands
    // along its right edge instead.
    standingTitle (g, cards[4].area, "OUTPUT", false);

    // The capture lamp, unlit: a jewel in a bezel.
    const auto lamp = l.captureLamp.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillEllipse (lamp.expanded (2.0f));
    g.setGradientFill ({ juce::Colour (0xff3a6a92), lamp.getX() + 3.0f, lamp.getY() + 2.0f, juce::Colour (0xff0a1a2a),
                         lamp.getRight(), lamp.getBottom(), true });
    g.fillEllipse (lamp);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    g.fillEllipse (lamp.getX() + 3.0f, lamp.getY() + 2.5f, 3.0f, 2.0f);
    g.setColour (juce::Colour (0xff2a4a68));
    g.drawEllipse (lamp, 1.0f);

    const std::tuple<Slot, const char*, int> captions[] {
        { Slot::freeze, "FREEZE", 1 },   { Slot::speed, "SPEED", 2 },     { Slot::attack, "ATTACK", 3 },
        { Slot::decay, "DECAY", 4 },     { Slot::sustain, "SUSTAIN", 5 }, { Slot::release, "RELEASE", 6 },
        { Slot::texture, "TEXTURE", 7 }, { Slot::drift, "DRIFT", 8 },     { Slot::mix, "MIX", 9 },
        { Slot::chase, "CHASE", 10 },
    };
    for (const auto& [slot, caption, pictogram] : captions)
        paintSliderCaption (g, plan.at (slot), caption, pictogram);

    // Wells under the two capture buttons.
    for (const auto slot : { Slot::arm, Slot::clear })
    {
        const auto b = plan.at (slot).toFloat().expanded (3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (b, 9.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawLine (b.getX() + 8.0f, b.getBottom() + 0.6f, b.getRight() - 8.0f, b.getBottom() + 0.6f, 1.0f);
    }

    // The macro row: the name above each knob, dial marks around it, and the
    // row's title standing on its left end.
    const juce::String names[] { "BLEND", "DAMAGE", "MOTION", "SPACE", "DUST", "FOCUS", "OUTPUT" };
    for (int i = 0; i < 7; ++i)
    {
        const auto knob = plan.at (macroSlot (i));
        const juce::Point<float> centre ((float) knob.getCentreX(), (float) knob.getY() + 38.0f);
        dialMarks (g, centre, 37.0f, 42.0f);
        engravedText (g, names[i], { centre.x - 40.0f, (float) l.macroSection.getY() + 3.5f, 80.0f, 11.0f },
                      juce::Colour (0xffc9e4f8).withAlpha (0.95f), sansSpec (10.0f, 0.16f));
    }
    standingTitle (g, cards[5].area, "MACROS", true);
}


//==============================================================================
// The wanted poster, in the card's coordinates.

void paintPoster (juce::Graphics& g, juce::Image& image, juce::Rectangle<int> cardBounds, juce::Rectangle<int> box)
{
    const float w = (float) cardBounds.getWidth(), h = (float) cardBounds.getHeight();
    const float cx = w / 2.0f;
    juce::Graphics::ScopedSaveState state (g);
    g.setOrigin (cardBounds.getPosition());

    // Frame: a dark steel plate with screws.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (0.5f, 3.5f, w - 1.0f, h - 3.0f, 12.0f);
    g.setGradientFill ({ juce::Colour (0xff24405a), 0.0f, 0.0f, juce::Colour (0xff0b1827), 0.0f, h, false });
    g.fillRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, 12.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawLine (14.0f, 2.2f, w - 14.0f, 2.2f, 1.0f);
    g.setColour (juce::Colour (0xff3f6a92).withAlpha (0.8f));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 3.0f, 12.0f, 1.2f);
    for (const auto& [sx, sy] : { std::pair { 7.0f, 7.0f }, { w - 7.0f, 7.0f }, { 7.0f, h - 9.0f }, { w - 7.0f, h - 9.0f } })
        drawScrew (g, sx, sy);

    // Paper.
    const juce::Rectangle<float> paper (12.0f, 12.0f, w - 24.0f, h - 26.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (paper.translated (1.0f, 2.0f));
    g.setGradientFill ({ juce::Colour (0xffeef2f1), paper.getX(), paper.getY(), juce::Colour (0xffc9d5dc),
                         paper.getRight(), paper.getBottom(), false });
    g.fillRect (paper);
    {
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (paper.toNearestInt());
        juce::Random random (47);
        for (int i = 0; i < 30; ++i)
        {
            const float fx = random.nextFloat(), fy = random.nextFloat(), fw = random.nextFloat(),
                        fh = random.nextFloat(), fa = random.nextFloat();
            g.setColour ((i % 3 == 0 ? juce::Colour (0xffa88b58) : juce::Colour (0xff6e93b4))
                             .withAlpha (0.03f + 0.05f * fa));
            g.fillEllipse (paper.getX() + fx * paper.getWidth() - 20.0f, paper.getY() + fy * paper.getHeight() - 8.0f,
                           20.0f + 70.0f * fw, 8.0f + 30.0f * fh);
        }
        g.setGradientFill ({ juce::Colours::transparentBlack, paper.getCentreX(), paper.getCentreY(),
                             juce::Colour (0xff6e7f8c).withAlpha (0.35f), paper.getX(), paper.getY(), true });
        g.fillRect (paper);
        // A fold across the middle.
        g.setColour (juce::Colours::black.withAlpha (0.08f));
        g.drawLine (paper.getX(), 233.0f, paper.getRight(), 231.0f, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.drawLine (paper.getX(), 234.2f, paper.getRight(), 232.2f, 0.8f);
    }
    // Paper fibre, pixel by pixel.
    const auto paperPixels = pixelsOf (paper.translated ((float) cardBounds.getX(), (float) cardBounds.getY()));
    forEachPixel (image, paperPixels, [] (int x, int y, juce::Colour before)
    {
        const float fibre = 0.6f * valueNoise ((float) x / 3.0f, (float) y / 14.0f, 91) + 0.4f * hash01 (x, y, 93);
        const float blot = cloudNoise ((float) x / 60.0f, (float) y / 60.0f, 95);
        return shade (before, 0.95f + 0.07f * fibre + 0.05f * (blot - 0.5f));
    });
    // Tape at the two top corners.
    for (const float side : { -1.0f, 1.0f })
    {
        juce::Graphics::ScopedSaveState tape (g);
        const float tx = cx + side * (w / 2.0f - 22.0f);
        g.addTransform (juce::AffineTransform::rotation (side * 0.7f, tx, 14.0f));
        g.setColour (juce::Colour (0x66e8dfc4));
        g.fillRect (tx - 17.0f, 8.0f, 34.0f, 12.0f);
        g.setColour (juce::Colour (0x30ffffff));
        g.drawLine (tx - 17.0f, 8.5f, tx + 17.0f, 8.5f, 0.8f);
    }

    // Head lines.
    text (g, "WANTED", { 12.0f, 22.0f, w - 24.0f, 36.0f }, ink, georgiaSpec (33.0f, 0.14f));
    g.setColour (ink.withAlpha (0.8f));
    g.drawLine (32.0f, 61.0f, w - 32.0f, 61.0f, 1.4f);
    g.drawLine (32.0f, 64.0f, w - 32.0f, 64.0f, 0.7f);
    text (g, "FOR THE THEFT OF TIME", { 12.0f, 69.0f, w - 24.0f, 11.0f }, ink.withAlpha (0.85f), sansSpec (8.5f, 0.28f));
    text (g, "DEAD OR FROZEN", { 12.0f, 81.0f, w - 24.0f, 11.0f }, ink.withAlpha (0.7f), sansSpec (7.5f, 0.3f));

    // The photo: a print under the capture display's box, a snowflake before
    // a line-up chart.
    const auto photo = box.toFloat();
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.fillRect (photo.expanded (4.0f).translated (1.2f, 1.8f));
    g.setColour (juce::Colour (0xfff7f5ee));
    g.fillRect (photo.expanded (4.0f));
    g.setGradientFill ({ juce::Colour (0xff9fc3df), photo.getX(), photo.getY(), juce::Colour (0xff4f7fa8),
                         photo.getRight(), photo.getBottom(), false });
    g.fillRect (photo);
    for (int i = 1; i < 8; ++i)
    {
        const float y = photo.getY() + (float) i * photo.getHeight() / 8.0f;
        g.setColour (juce::Colour (0xff13314c).withAlpha (i % 2 == 0 ? 0.35f : 0.18f));
        g.drawLine (photo.getX(), y, photo.getX() + (i % 2 == 0 ? 14.0f : 8.0f), y, 0.8f);
        g.drawLine (photo.getRight() - (i % 2 == 0 ? 14.0f : 8.0f), y, photo.getRight(), y, 0.8f);
    }
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.strokePath (makeSnowflakePath (photo.getCentreX() + 1.0f, photo.getCentreY() + 1.5f, 33.0f), roundStroke (3.6f));
    g.setColour (juce::Colour (0xff13314c).withAlpha (0.92f));
    g.strokePath (makeSnowflakePath (photo.getCentreX(), photo.getCentreY(), 33.0f), roundStroke (2.2f));
    g.setColour (juce::Colours::white.withAlpha (0.18f));
    g.fillRect (photo.withHeight (photo.getHeight() * 0.42f));

    // Particulars beside the photo.
    const std::pair<const char*, const char*> lines[] {
        { "ALIAS", "THE ICE" }, { "LAST SEEN", "ON YOUR BUS" }, { "KNOWN FOR", "HOLDING" }, { "ARMED", "ALWAYS" } };
    float y = photo.getY() + 2.0f;
    for (const auto& [label, value] : lines)
    {
        text (g, label, { photo.getRight() + 10.0f, y, 90.0f, 9.0f }, ink.withAlpha (0.6f), sansSpec (7.0f, 0.2f),
              juce::Justification::centredLeft);
        text (g, value, { photo.getRight() + 10.0f, y + 9.0f, 90.0f, 11.0f }, ink, sansSpec (9.0f, 0.08f),
              juce::Justification::centredLeft);
        y += 24.0f;
    }

    // The name, the motto.
    text (g, "VELLUMINE", { 12.0f, 212.0f, w - 24.0f, 30.0f }, ink, georgiaSpec (25.0f, 0.08f));
    text (g, "HOLD IT. BEND IT. LET IT GO.", { 12.0f, 246.0f, w - 24.0f, 13.0f }, ink.withAlpha (0.85f),
          sansSpec (9.5f, 0.14f));

    // The "ON ICE" stamp, where the card's glows land.
    {
        juce::Graphics::ScopedSaveState stamp (g);
        g.addTransform (juce::AffineTransform::rotation (-0.05f, cx, 318.0f));
        const juce::Colour stampInk (0xff2f6d9c);
        g.setColour (stampInk.withAlpha (0.85f));
        g.drawRoundedRectangle (cx - 65.0f, 290.0f, 130.0f, 56.0f, 10.0f, 3.4f);
        g.drawRoundedRectangle (cx - 59.0f, 296.0f, 118.0f, 44.0f, 6.0f, 1.1f);
        text (g, "ON ICE", { cx - 59.0f, 296.0f, 118.0f, 44.0f }, stampInk.withAlpha (0.9f), georgiaSpec (23.0f, 0.1f));
    }
    // Worn ink: specks of paper over the stamp.
    {
        juce::Random random (53);
        for (int i = 0; i < 160; ++i)
        {
            const float sx = cx - 66.0f + 132.0f * random.nextFloat(), sy = 289.0f + 58.0f * random.nextFloat();
            const float size = 0.5f + 1.6f * random.nextFloat();
            g.setColour (juce::Colour (0xffe2e9ec).withAlpha (0.5f + 0.4f * random.nextFloat()));
            g.fillEllipse (sx, sy, size, size * 0.8f);
        }
    }

    text (g, "REWARD: 12 CENTS", { 12.0f, h - 36.0f, w - 24.0f, 14.0f }, ink.withAlpha (0.9f), sansSpec (11.0f, 0.3f));
}

juce::Image paintMainSection (const juce::Image& sectionTexture)
{
    juce::Image image (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    forEachPixel (image, image.getBounds(), [] (int x, int y, juce::Colour) { return panelAt (x, y); });

    MainPlan plan;
    plan.sectionTexture = sectionTexture;
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.addTransform (designToPixels());
        paintHeader (g, plan);
        paintSections (g, plan);
        paintPoster (g, image, plan.at (Slot::wantedCard), plan.layout.captureBox);
    }

    // Knob faces that the look cuts from the picture (macroFaceClip,
    // trimFaceClip). Each lies inside the part its knob covers on the canvas,
    // so it is never seen twice; the trim's fills its clip, which is the
    // trim's own face, and the macros' leave the panel round them.
    const auto disc = [&image] (juce::Rectangle<int> clip, float radius, juce::Colour metal, juce::Colour rim, int seed,
                                bool indicator)
    {
        const auto c = clip.toFloat().getCentre();
        spunDisc (image, c.x, c.y, radius, metal, rim, seed, indicator);
    };
    disc (macroFaceClip(), 66.0f, juce::Colour (0xff8f969c), juce::Colour (0xff50565c), 17, false);
    disc (trimFaceClip(), 0.5f * (float) trimFaceClip().getWidth(), juce::Colour (0xff9aa1a7),
          juce::Colour (0xff565c62), 23, true);
    return image;
}

//==============================================================================
// The canvas tints the first picture once (dark bluish and neutral pixels
// toward steel blue). The picture is painted as it should look after the
// tint, then each pixel the tint touches is moved back, so that the tint
// brings it where it was painted.
juce::Colour untinted (juce::Colour wanted)
{
    const juce::Colour steel (0xff155e99);
    auto guess = wanted;
    for (int round = 0; round < 8; ++round)
    {
        const float m = std::max ({ guess.getFloatRed(), guess.getFloatGreen(), guess.getFloatBlue() });
        const float t = (0.6f - m) * 0.17f + 0.1f;
        const auto back = [t] (juce::uint8 to, juce::uint8 target)
        {
            return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (((float) target - (float) to * t) / (1.0f - t)));
        };
        guess = juce::Colour (back (steel.getRed(), wanted.getRed()), back (steel.getGreen(), wanted.getGreen()),
                              back (steel.getBlue(), wanted.getBlue()), wanted.getAlpha());
    }
    const auto error = [&wanted] (juce::Colour c)
    {
        const auto t = tintPixel (c);
        return std::abs (t.getRed() - wanted.getRed()) + std::abs (t.getGreen() - wanted.getGreen())
               + std::abs (t.getBlue() - wanted.getBlue());
    };
    return error (guess) < error (wanted) ? guess : wanted;
}

void prepareForTint (juce::Image& image)
{
    forEachPixel (image, image.getBounds(), [] (int x, int y, juce::Colour c)
    { return isTintExcluded (x, y) ? c : untinted (c); });
}

//==============================================================================
// The two small pictures, with alpha.

juce::Image paintKnob()
{
    juce::Image image (juce::Image::ARGB, 137, 137, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (1.0f, 2.0f, 135.0f, 135.0f);
    }
    spunDisc (image, 68.5f, 67.5f, 66.0f, juce::Colour (0xff3c4a58), juce::Colour (0xff2a3440), 31, false);
    juce::Graphics g (image);
    g.setGradientFill ({ juce::Colours::white.withAlpha (0.22f), 40.0f, 20.0f, juce::Colours::transparentWhite, 68.0f,
                         80.0f, false });
    g.fillEllipse (18.0f, 14.0f, 80.0f, 50.0f);
    g.setColour (juce::Colour (0xff05090f));
    g.drawEllipse (2.5f, 1.5f, 132.0f, 132.0f, 1.6f);
    return image;
}

juce::Image paintSliderCap()
{
    juce::Image image (juce::Image::ARGB, 54, 36, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> body (1.0f, 1.0f, 52.0f, 33.0f);
    juce::ColourGradient metal (juce::Colour (0xfff0f3f6), 0.0f, body.getY(), juce::Colour (0xff4e555c), 0.0f,
                                body.getBottom(), false);
    metal.addColour (0.18, juce::Colour (0xff9aa2aa));
    metal.addColour (0.4, juce::Colour (0xffe4eaef));
    metal.addColour (0.62, juce::Colour (0xff7c848c));
    metal.addColour (0.82, juce::Colour (0xffaab1b8));
    g.setGradientFill (metal);
    g.fillRoundedRectangle (body, 4.5f);
    for (int k = -2; k <= 2; ++k)
    {
        const float y = body.getCentreY() + 5.0f * (float) k;
        g.setColour (juce::Colour (0xd9394048));
        g.drawLine (4.0f, y, 50.0f, y, 1.3f);
        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawLine (4.0f, y + 1.2f, 50.0f, y + 1.2f, 0.8f);
    }
    g.setColour (juce::Colour (0xff7fb9df));
    g.fillRect (3.0f, body.getCentreY() - 0.6f, 48.0f, 1.2f);
    g.setColour (juce::Colours::white.withAlpha (0.7f));
    g.drawLine (4.0f, 2.0f, 50.0f, 2.0f, 1.0f);
    g.setColour (juce::Colour (0xff161c23));
    g.drawRoundedRectangle (body, 4.5f, 1.2f);
    return image;
}

bool write (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFullPathName() << " " << image.getWidth() << " x " << image.getHeight() << "\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vellumine_art <folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const auto drawer = paintDrawerPanels();
    const auto sectionTexture = drawer.getClippedImage ({ 1050, 460, 220, 220 });
    auto main = paintMainSection (sectionTexture.createCopy());
    prepareForTint (main);

    const bool ok = write (main.convertedToFormat (juce::Image::RGB), folder.getChildFile ("main-section.png"))
                    && write (drawer.convertedToFormat (juce::Image::RGB), folder.getChildFile ("drawer-panels.png"))
                    && write (paintKnob(), folder.getChildFile ("knob.png"))
                    && write (paintSliderCap(), folder.getChildFile ("slider-cap.png"));
    return ok ? 0 : 1;
}
