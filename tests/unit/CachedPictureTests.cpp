/*
 * Tests CachedPicture, which paints a component's drawing through a kept image. Each test paints
 * components into images with renderAt or test::render and compares the pixels with
 * largestDifference. The first tests count renders as the key, area and pixel scale change. They
 * also check that the kept copy lands on the same device pixels as a direct drawing at fractional
 * canvas scales, and that a draft stretches the last rendering without rendering again.
 * PictureShelf must hand back one slot per component and layer and drop the slots of deleted
 * components. The last two tests change each styled control or widget after it has been painted
 * and require its next paint to match one built already changed.
 */
#include "LookTestSupport.h"

#include "look/CachedPicture.h"
#include "look/IceMeter.h"
#include "look/PowerButton.h"
#include "look/StyleProperties.h"
#include "look/TwoLineButton.h"
#include "look/VLMNLook.h"
#include "look/WantedCard.h"

#include <cmath>
#include <functional>
#include <memory>

using namespace vlmn;

namespace
{
    // The component painted alone at a pixel scale into a transparent image.
    juce::Image renderAt (juce::Component& c, float scale)
    {
        // The size is rounded up and kept at least 1 pixel each way, so a 40 x 24 component at 0.8
        // gives 32 x 20 (19.2 rounds up to 20), and a zero-size component still gets a 1 x 1
        // image; the final true clears it to transparent.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil ((float) c.getWidth() * scale)),
                           juce::jmax (1, (int) std::ceil ((float) c.getHeight() * scale)), true);
        juce::Graphics g (image);
        // The component paints in its own units while the context carries the pixel scale, so a
        // cached picture sees that scale and can render at device resolution.
        g.addTransform (juce::AffineTransform::scale (scale));
        // With false, the component's own alpha level is still applied to what it paints.
        c.paintEntireComponent (g, false);
        return image;
    }

    // Gives the largest difference in any channel of any pixel, 0 for identical images; images of
    // different bounds give 256, one more than any channel can differ, so they fail every
    // threshold the tests use.
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return 256;
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                // Alpha, red, green and blue are compared separately and as absolute values, since
                // either image may hold the larger value.
                for (const auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(),
                                      p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                    largest = juce::jmax (largest, std::abs (d));
            }
        return largest;
    }

    // Fine slanted strokes and a soft edge: a copy placed off the drawing's
    // pixels, or resampled, shows on them at once.
    void drawProbe (juce::Graphics& g, float inset)
    {
        g.setColour (juce::Colour (0xffd04010));
        // The fractional inset and size put the rectangle's edges part-way across pixels, so its
        // edges are anti-aliased and any shift of the copy changes them.
        g.fillRoundedRectangle (inset, inset, 30.3f, 17.7f, 4.0f);
        g.setColour (juce::Colour (0xc020e0f0));
        juce::Path p;
        // Six strokes 0.7 wide, 5 units apart, each slanting 6 units across over 19 down.
        for (int i = 0; i < 6; ++i)
            p.addLineSegment ({ 3.0f + 5.0f * (float) i, 2.0f, 9.0f + 5.0f * (float) i, 21.0f }, 0.7f);
        g.fillPath (p);
    }

    struct Probe : juce::Component
    {
        // When false the probe draws straight into the context, which gives the reference image
        // the cached copy is compared with.
        bool cached = true;
        float inset = 1.5f;
        CachedPicture picture;

        void paint (juce::Graphics& g) override
        {
            if (! cached)
            {
                drawProbe (g, inset);
                return;
            }
            // The inset goes into the key because the drawing function reads it; without it a
            // changed inset would keep showing the old picture.
            PictureKey key;
            key.numbers[0] = inset;
            // In the render-count test the picture renders again only when the key, the area or
            // the pixel scale differs from its last rendering.
            picture.draw (g, *this, getLocalBounds().toFloat(), key, [this] (juce::Graphics& pg) { drawProbe (pg, inset); });
        }
    };
}

// An opaque window: compared over a transparent one, the colours of nearly
// transparent edge pixels would carry the rounding of their tiny alpha.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff0c1929)); }
};

TEST (CachedPicture, RendersOnlyWhenItsInputsChange)
{
    Probe probe;
    probe.setSize (40, 24);

    // Each step holds a label, a change made before painting, the scale to paint at and the number
    // of new renders expected.
    struct Step { const char* what; std::function<void()> change; float scale; int renders; };
    // The steps share one probe and run in order, so each count depends on the steps before it:
    // "same scale again" renders nothing only because "pixel scale" has just rendered at 2, and
    // "back to scale 1" renders because the last rendering was at 2.
    const Step steps[] = {
        { "first paint", [] {}, 1.0f, 1 },
        { "nothing changed", [] {}, 1.0f, 0 },
        { "key", [&] { probe.inset = 2.0f; }, 1.0f, 1 },
        { "area", [&] { probe.setSize (44, 24); }, 1.0f, 1 },
        { "pixel scale", [] {}, 2.0f, 1 },
        { "same scale again", [] {}, 2.0f, 0 },
        { "back to scale 1", [] {}, 1.0f, 1 },
    };
    for (const auto& step : steps)
    {
        // Renders are counted as the rise in renderCount across this step, so renders of earlier
        // steps are not counted.
        const auto before = probe.picture.renderCount();
        step.change();
        renderAt (probe, step.scale);
        EXPECT_EQ (probe.picture.renderCount() - before, step.renders) << step.what;
    }
}

TEST (CachedPicture, CopyLandsOnTheDrawingsOwnPixels)
{
    // The probe sits at (3, 7) on a canvas that is scaled as the editor's
    // is: at 0.8 its origin lands at device (2.4, 5.6).
    for (const auto scale : { 1.0f, 0.8f, 0.748289f, 1.25f, 2.0f })
    {
        // Index 0 holds the direct drawing and index 1 the cached copy.
        juce::Image images[2];
        for (const bool cached : { false, true })
        {
            // The window, canvas and probe are built anew for each pass, so the cached pass starts
            // with an empty picture.
            Backdrop window;
            juce::Component canvas;
            Probe probe;
            probe.cached = cached;
            window.setBounds (0, 0, 120, 80);
            window.addAndMakeVisible (canvas);
            canvas.setBounds (0, 0, 60, 40);
            // Here the canvas transform, not a scale on the image, sets the device scale, so the
            // picture must find its scale and offset from the context it is given.
            canvas.setTransform (juce::AffineTransform::scale (scale));
            canvas.addAndMakeVisible (probe);
            probe.setBounds (3, 7, 40, 24);
            images[cached ? 1 : 0] = test::render (window);
        }
        // The framework's edges are not quite the same at another place on
        // the pixel grid (a rounded corner drawn 3 pixels further right
        // differs by up to 14 in a pixel), and the picture's stored colours
        // are rounded; a copy half a pixel off differs by far more.
        EXPECT_LE (largestDifference (images[0], images[1]), 24) << scale;
    }
}

namespace
{
    // The backdrop colour matches Backdrop's fill, so pixels outside the blocks in a draft can be
    // compared with it exactly.
    const juce::Colour red (0xffd02010), blue (0xff1040d0), backdrop (0xff0c1929);

    // Two flat blocks, red over the left half, blue over the right.
    struct Blocks : juce::Component
    {
        CachedPicture picture;

        void paint (juce::Graphics& g) override
        {
            // An empty key leaves only the area and the pixel scale to decide when a new rendering
            // is needed.
            picture.draw (g, *this, getLocalBounds().toFloat(), {}, [this] (juce::Graphics& pg)
            {
                // The seam is half the component's width: 16 units wide gives a seam 8 units in.
                const auto half = (float) getWidth() / 2.0f;
                pg.setColour (red);
                pg.fillRect (0.0f, 0.0f, half, (float) getHeight());
                pg.setColour (blue);
                pg.fillRect (half, 0.0f, half, (float) getHeight());
            });
        }
    };
}

// In the middle of a resize the last rendering is stretched to the new
// scale, on whole device pixels and without a seam or a shift: every pixel
// shows the block its centre lies in.
TEST (CachedPicture, ADraftShowsTheLastRenderingStretchedToItsNewPlace)
{
    Backdrop window;
    juce::Component canvas;
    Blocks blocks;
    window.setBounds (0, 0, 60, 30);
    window.addAndMakeVisible (canvas);
    canvas.setBounds (0, 0, 30, 15);
    canvas.addAndMakeVisible (blocks);
    blocks.setBounds (1, 2, 16, 4);

    // Rendered at scale 2: device (2, 4) to (34, 12), on whole pixels.
    canvas.setTransform (juce::AffineTransform::scale (2.0f));
    test::render (window);
    // ASSERT stops the test here, since the draft checks below depend on exactly one stored
    // rendering at scale 2.
    ASSERT_EQ (blocks.picture.renderCount(), 1);

    // Dragged to 2.9: the blocks span device 2.9 to 49.3 across and 5.8 to
    // 17.4 down, the seam at 2.9 + 8 x 2.9 = 26.1. Pixels up to 25 have
    // their centres left of it, 26 to 48 right of it. The pixels the edges
    // cut (columns 2 and 49, rows 5 and 17) are left to the framework's
    // clip, which rounds the edges; the rest must be exact. (Placed from
    // the start of the area rather than from the pixel it starts in, the
    // seam would move by the 0.9 pixel the area starts into it.)
    setDrawingDrafts (window, true);
    canvas.setTransform (juce::AffineTransform::scale (2.9f));
    const auto draft = test::render (window);
    EXPECT_EQ (blocks.picture.renderCount(), 1) << "a draft renders nothing";

    // The scan runs past the blocks' far edges at 49.3 across and 17.4 down, so the backdrop
    // around them is checked too.
    for (int y = 0; y <= 20; ++y)
        for (int x = 0; x <= 55; ++x)
        {
            // A pixel is cut by an edge when the edge falls inside it: 2.9 lies in column 2, 49.3
            // in column 49, 5.8 in row 5 and 17.4 in row 17.
            const bool edge = x == 2 || x == 49 || y == 5 || y == 17;
            const bool inside = x > 2 && x < 49 && y > 5 && y < 17;
            if (edge && ! inside)
                continue;
            // Column 25 has its centre at 25.5, left of the seam at 26.1, so it is red; column 26
            // has its centre at 26.5, so it is blue.
            const auto expected = ! inside ? backdrop : x <= 25 ? red : blue;
            EXPECT_EQ (draft.getPixelAt (x, y), expected) << x << ", " << y;
        }

    // Once the mark is taken off, the picture is rendered at the new scale.
    setDrawingDrafts (window, false);
    test::render (window);
    // The second render shows that the picture is rendered again once drafts end, because the
    // scale is no longer 2.
    EXPECT_EQ (blocks.picture.renderCount(), 2);
}

TEST (CachedPicture, ShelfKeepsPicturesPerComponentAndLayer)
{
    PictureShelf shelf;
    juce::Component a, b;
    // A slot is returned by reference, so equal addresses mean the same kept picture.
    EXPECT_EQ (&shelf.slot (a, 0), &shelf.slot (a, 0));
    EXPECT_NE (&shelf.slot (a, 0), &shelf.slot (a, 1));
    EXPECT_NE (&shelf.slot (a, 0), &shelf.slot (b, 0));

    // Pictures of deleted components are thrown away as the shelf grows.
    for (int i = 0; i < 200; ++i)
    {
        juce::Component passing;
        shelf.slot (passing, 0);
    }
    EXPECT_LT (shelf.size(), 60u);
    EXPECT_EQ (&shelf.slot (a, 0), &shelf.slot (a, 0));
}

namespace
{
    // One change to a control after it has been painted: the next paint must
    // show what a control built in the changed state shows.
    struct Change
    {
        const char* what;
        // make builds the control for the given look; change applies the one change and may alter
        // the look itself, such as the knob images.
        std::function<std::unique_ptr<juce::Component> (VLMNLook&)> make;
        std::function<void (juce::Component&, VLMNLook&)> change;
        // A change of pixel scale alone is written as an empty change function with differing
        // scales.
        float scaleBefore = 1.0f, scaleAfter = 1.0f;
    };

    std::unique_ptr<juce::Component> mainSlider (VLMNLook& look, const char* name = "freeze")
    {
        auto s = std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
        s->setName (name);
        s->getProperties().set (style::nanoMain, true);
        s->setLookAndFeel (&look);
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
        s->setRange (0.0, 100.0, 0.5);
        s->setValue (62.5, juce::dontSendNotification);
        s->setSize (96, 300);
        return s;
    }

    // Each name in properties is set to true on the slider before the look is attached.
    std::unique_ptr<juce::Component> knob (VLMNLook& look, std::initializer_list<const char*> properties, const char* name = "knob")
    {
        auto s = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
        s->setName (name);
        for (auto* p : properties)
            s->getProperties().set (p, true);
        s->setLookAndFeel (&look);
        s->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 66, 18);
        s->setRange (0.0, 1.0);
        s->setValue (0.3, juce::dontSendNotification);
        s->setSize (80, 92);
        return s;
    }

    std::unique_ptr<juce::Component> textButton (VLMNLook& look)
    {
        auto b = std::make_unique<juce::TextButton> ("PLAY");
        b->setLookAndFeel (&look);
        b->setSize (100, 26);
        return b;
    }

    std::unique_ptr<juce::Component> comboBox (VLMNLook& look)
    {
        auto c = std::make_unique<juce::ComboBox>();
        c->addItem ("FREE", 1);
        c->setSelectedId (1, juce::dontSendNotification);
        c->setLookAndFeel (&look);
        c->setSize (90, 24);
        return c;
    }

    std::unique_ptr<juce::Component> label (VLMNLook& look)
    {
        auto l = std::make_unique<juce::Label> ("status", "TAKE SAVED");
        l->setLookAndFeel (&look);
        l->setSize (160, 22);
        return l;
    }

    std::unique_ptr<juce::Component> powerButton (VLMNLook&)
    {
        auto b = std::make_unique<PowerButton>();
        b->setSize (30, 30);
        return b;
    }

    std::unique_ptr<juce::Component> poster (VLMNLook&)
    {
        auto c = std::make_unique<WantedCard>();
        c->setSize (190, 430);
        return c;
    }

    // Two flat halves of different colours, so placing this image in the look visibly changes a
    // knob's drawing.
    juce::Image knobFace()
    {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::orange);
        g.fillRect (0, 0, 64, 32);
        g.setColour (juce::Colours::teal);
        g.fillRect (0, 32, 64, 32);
        return image;
    }

    template <typename T>
    T& as (juce::Component& c) { return dynamic_cast<T&> (c); }

    void setProperty (juce::Component& c, const char* name) { c.getProperties().set (name, true); }
}

TEST (CachedPicture, ControlsFollowEveryChange)
{
    const auto main = [] (VLMNLook& look) { return mainSlider (look); };
    const auto drawn = [] (VLMNLook& look) { return knob (look, {}); };
    const auto steel = [] (VLMNLook& look) { return knob (look, { style::nanoMain, style::nanoMacro }, "mac_blend"); };

    const Change changes[] = {
        { "slider value", main, [] (juce::Component& c, VLMNLook&) { as<juce::Slider> (c).setValue (20.0); } },
        { "slider size", main, [] (juce::Component& c, VLMNLook&) { c.setSize (80, 260); } },
        { "slider pixel scale", main, [] (juce::Component&, VLMNLook&) {}, 1.0f, 1.5f },
        { "slider fractional scale", main, [] (juce::Component&, VLMNLook&) {}, 1.0f, 0.8f },
        { "slider scale ticks", main, [] (juce::Component& c, VLMNLook&) { setProperty (c, style::hideTicks); } },
        { "slider metal by name", main, [] (juce::Component& c, VLMNLook&) { c.setName ("mix"); } },
        { "gold value box", main, [] (juce::Component& c, VLMNLook&) { setProperty (c, style::nanoDrawer); } },
        { "knob value", drawn, [] (juce::Component& c, VLMNLook&) { as<juce::Slider> (c).setValue (0.9); } },
        { "knob size", drawn, [] (juce::Component& c, VLMNLook&) { c.setSize (60, 70); } },
        { "knob pixel scale", drawn, [] (juce::Component&, VLMNLook&) {}, 2.0f, 1.0f },
        { "knob range", drawn, [] (juce::Component& c, VLMNLook&)
          { as<juce::Slider> (c).setRotaryParameters (0.5f, 5.5f, true); } },
        { "knob turns steel", drawn, [] (juce::Component& c, VLMNLook&) { setProperty (c, style::nanoMain); } },
        { "knob picture placed", drawn, [] (juce::Component&, VLMNLook& look) { look.knobImage = knobFace(); } },
        { "steel value", steel, [] (juce::Component& c, VLMNLook&) { as<juce::Slider> (c).setValue (0.8); } },
        { "steel picture placed", steel, [] (juce::Component&, VLMNLook& look) { look.mainKnobImage = knobFace(); } },
        { "button text", textButton, [] (juce::Component& c, VLMNLook&) { as<juce::TextButton> (c).setButtonText ("STOP"); } },
        { "button toggled", textButton, [] (juce::Component& c, VLMNLook&)
          { as<juce::TextButton> (c).setToggleState (true, juce::dontSendNotification); } },
        { "button text colour", textButton, [] (juce::Component& c, VLMNLook&)
          { c.setColour (juce::TextButton::textColourOffId, juce::Colours::red); } },
        { "button disabled", textButton, [] (juce::Component& c, VLMNLook&) { c.setEnabled (false); } },
        { "button resting on the art", textButton, [] (juce::Component& c, VLMNLook&) { setProperty (c, style::artRest); } },
        { "gold combo box", comboBox, [] (juce::Component& c, VLMNLook&) { setProperty (c, style::nanoDrawer); } },
        { "combo box size", comboBox, [] (juce::Component& c, VLMNLook&) { c.setSize (120, 24); } },
        { "label text", label, [] (juce::Component& c, VLMNLook&)
          { as<juce::Label> (c).setText ("TAKE DISCARDED", juce::dontSendNotification); } },
        { "label colour", label, [] (juce::Component& c, VLMNLook&) { c.setColour (juce::Label::textColourId, juce::Colours::red); } },
        { "label placed right", label, [] (juce::Component& c, VLMNLook&)
          { as<juce::Label> (c).setJustificationType (juce::Justification::centredRight); } },
        { "label font", label, [] (juce::Component& c, VLMNLook&) { as<juce::Label> (c).setFont (juce::Font (18.0f)); } },
        { "power bypassed", powerButton, [] (juce::Component& c, VLMNLook&)
          { as<PowerButton> (c).setToggleState (true, juce::dontSendNotification); } },
        { "power on the art", powerButton, [] (juce::Component& c, VLMNLook&) { setProperty (c, style::artRest); } },
        { "poster glow", poster, [] (juce::Component& c, VLMNLook&) { as<WantedCard> (c).heldGlow = 1.0f; } },
        { "poster size", poster, [] (juce::Component& c, VLMNLook&) { c.setSize (200, 430); } },
        { "poster pixel scale", poster, [] (juce::Component&, VLMNLook&) {}, 1.0f, 0.8f },
    };

    for (const auto& c : changes)
    {
        // Each pass gets its own look for the control and for the fresh copy, so a change to one
        // look's images cannot reach the reference.
        VLMNLook look, freshLook;
        auto control = c.make (look);
        const auto before = renderAt (*control, c.scaleBefore);
        // The second paint makes the change fall on pictures that have already been kept and
        // reused, not only on a first rendering.
        renderAt (*control, c.scaleBefore);  // a second paint from the kept pictures
        c.change (*control, look);
        const auto after = renderAt (*control, c.scaleAfter);

        // The fresh control gets the change before it is ever painted, so the wanted image has no
        // cached history.
        auto fresh = c.make (freshLook);
        c.change (*fresh, freshLook);
        const auto wanted = renderAt (*fresh, c.scaleAfter);

        // The image must match exactly: any stale kept picture shows as a nonzero difference.
        EXPECT_EQ (largestDifference (after, wanted), 0) << c.what;
        // The before image must differ, or the case would pass even if the change had no effect on
        // the drawing.
        EXPECT_GT (largestDifference (before, after), 0) << c.what << ": the change does not show";

        control->setLookAndFeel (nullptr);
        fresh->setLookAndFeel (nullptr);
    }
}

TEST (CachedPicture, WidgetsFollowEveryChange)
{
    // Each change touches only the button or only the meter, and the other one serves as a check
    // that nothing else moved.
    struct WidgetChange { const char* what; std::function<void (TwoLineButton&, IceMeter&)> change; };
    const WidgetChange changes[] = {
        { "lines", [] (TwoLineButton& b, IceMeter&) { b.setLines ("STOP", "RECORDING"); } },
        { "top line set directly", [] (TwoLineButton& b, IceMeter&) { b.topLine = "STOP"; } },
        { "bottom line set directly", [] (TwoLineButton& b, IceMeter&) { b.bottomLine = "ON AIR"; } },
        { "toggled", [] (TwoLineButton& b, IceMeter&) { b.setToggleState (true, juce::dontSendNotification); } },
        { "size", [] (TwoLineButton& b, IceMeter&) { b.setSize (120, 50); } },
        { "levels", [] (TwoLineButton&, IceMeter& m) { m.setLevels (0.5f, 0.1f); } },
        { "meter size", [] (TwoLineButton&, IceMeter& m) { m.setSize (200, 13); } },
    };

    // The changed pair and the fresh pair start from the same sizes and levels.
    const auto build = [] (TwoLineButton& b, IceMeter& m)
    {
        b.setSize (140, 44);
        m.setSize (146, 13);
        m.setLevels (0.2f, 0.9f);
    };
    const auto renderBoth = [] (TwoLineButton& b, IceMeter& m)
    {
        return std::make_pair (renderAt (b, 1.0f), renderAt (m, 1.0f));
    };

    for (const auto& c : changes)
    {
        TwoLineButton button ("RECORD", "TO VAULT", true);
        IceMeter meter;
        build (button, meter);
        const auto before = renderBoth (button, meter);
        c.change (button, meter);
        const auto after = renderBoth (button, meter);

        TwoLineButton freshButton ("RECORD", "TO VAULT", true);
        IceMeter freshMeter;
        build (freshButton, freshMeter);
        c.change (freshButton, freshMeter);
        const auto wanted = renderBoth (freshButton, freshMeter);

        EXPECT_EQ (largestDifference (after.first, wanted.first), 0) << c.what;
        EXPECT_EQ (largestDifference (after.second, wanted.second), 0) << c.what;
        // The two differences are summed because only one of the two widgets changes in each case.
        EXPECT_GT (largestDifference (before.first, after.first) + largestDifference (before.second, after.second), 0)
            << c.what << ": the change does not show";
    }
}
