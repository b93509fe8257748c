// What lies around the controls over the first picture: the picture's cards,
// screws, captions, meter scale and header against the main layout, and the
// canvas's readout box and vault texts measured by the ink of their glyphs.

#include "ArtPlan.h"

#include "editor/CanvasLabels.h"
#include "editor/CanvasPainting.h"
#include "look/EditorArt.h"

#include "support/MessageThread.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
EditorLayout artLayout (bool advancedOpen = false, bool vaultFull = false, bool vaultZoom = false)
{
    return computeLayout ({ true, advancedOpen, vaultFull, vaultZoom });
}

juce::Rectangle<int> at (const EditorLayout& l, Slot s) { return l[s].value_or (juce::Rectangle<int>()); }

// The outlines of a text's glyphs placed as Graphics::drawText places them.
juce::Rectangle<float> inkOf (const CanvasText& t)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (canvasFont (t.font), t.text, 0.0f, 0.0f, t.box.getWidth(), true);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), t.box.getX(), t.box.getY(), t.box.getWidth(), t.box.getHeight(),
                          t.justification);
    juce::Path outlines;
    glyphs.createPath (outlines);
    return outlines.getBounds();
}

juce::Rectangle<float> screwHead (juce::Point<float> centre)
{
    // 9 round with its outline of 1.
    return juce::Rectangle<float> (screwDiameter + 1.0f, screwDiameter + 1.0f).withCentre (centre);
}

float distance (juce::Rectangle<float> r, juce::Point<float> p)
{
    const float dx = juce::jmax (r.getX() - p.x, 0.0f, p.x - r.getRight());
    const float dy = juce::jmax (r.getY() - p.y, 0.0f, p.y - r.getBottom());
    return std::hypot (dx, dy);
}

// The picture's grid: 2752 pixels over 1180 units, 1536 over the 659 units
// the canvas stretches it over.
juce::Rectangle<float> pixelsToDesign (juce::Rectangle<int> r)
{
    const float ux = 2752.0f / 1180.0f, uy = 1536.0f / 659.0f;
    return { (float) r.getX() / ux, (float) r.getY() / uy, (float) r.getWidth() / ux, (float) r.getHeight() / uy };
}
} // namespace

TEST (ArtPlan, EveryControlLiesInsideItsCardAndNoScrewUnderAControl)
{
    const auto l = artLayout();
    const auto cards = art::paintedCards (l);
    ASSERT_EQ (cards.size(), 6u);

    for (const auto& card : cards)
    {
        // Inside the card's inner line, 2.5 in from its edge; a slider's
        // bounds hold its value box.
        for (const auto slot : card.controls)
            EXPECT_TRUE (card.area.toFloat().reduced (2.0f).contains (at (l, slot).toFloat()))
                << card.area.toString() << " holds " << at (l, slot).toString();

        // No screw lies under any control of the main area.
        for (const auto screw : card.screws)
            for (int s = 0; s <= (int) Slot::advanced; ++s)
                if (const auto b = l[(Slot) s])
                    EXPECT_FALSE (b->toFloat().intersects (screwHead (screw)))
                        << "screw at " << screw.toString() << " under " << b->toString();
    }

    // The cards keep apart, and each section of the layout still has its card.
    for (size_t i = 0; i < cards.size(); ++i)
        for (size_t j = i + 1; j < cards.size(); ++j)
            EXPECT_FALSE (cards[i].area.expanded (1).intersects (cards[j].area)) << i << " " << j;
    EXPECT_EQ (cards[3].area.getY(), l.motionSection.getY());
    EXPECT_EQ (cards[4].area.getBottom(), l.outputSection.getBottom());
}

TEST (ArtPlan, SpeedReadoutShowsWholeOverThePicture)
{
    onMessageThread ([]
    {
        const auto l = artLayout();
        const auto slider = at (l, Slot::speed);
        const auto caption = art::sliderCaption (slider, "SPEED");
        const auto clock = juce::Rectangle<float> (2.0f * art::clockReach, 2.0f * art::clockReach).withCentre (caption.pictogram);

        for (const int pitchMode : { 0, 1, 2 })
            for (const float speed : { 51.0f, 100.0f, 0.0f })
            {
                const auto readout = speedReadoutBox (slider, true, pitchMode, speedToSemitones (speed));
                // With its outline (1.2 thick on its edge).
                const auto outer = readout.box.expanded (0.6f);
                EXPECT_LE (outer.getBottom(), (float) slider.getY()) << pitchMode;  // the slider's plate starts there
                EXPECT_TRUE (readout.box.contains (clock)) << pitchMode << " " << clock.toString();
                EXPECT_FALSE (outer.intersects (inkOf (caption.caption))) << pitchMode;

                for (const auto& text : { readout.interval, readout.mode })
                    if (text.text.isNotEmpty())
                    {
                        const auto ink = inkOf (text);
                        EXPECT_TRUE (readout.box.reduced (1.0f).contains (ink))
                            << text.text << " " << ink.toString() << " in " << readout.box.toString();
                    }
                if (pitchMode >= 1)
                    EXPECT_LT (inkOf (readout.interval).getBottom(), inkOf (readout.mode).getY());
            }
    });
}

TEST (ArtPlan, MeterTicksKeepClearOfTheirNumbers)
{
    onMessageThread ([]
    {
        const auto l = artLayout();
        const auto in = at (l, Slot::inputMeter), out = at (l, Slot::outputMeter);
        const auto marks = art::meterMarks (in, out);
        ASSERT_EQ (marks.size(), 5u);
        for (const auto& m : marks)
        {
            const auto ink = inkOf (m.number);
            EXPECT_GE (m.upperTick.getStartY(), (float) in.getBottom()) << m.number.text;
            EXPECT_LE (m.lowerTick.getEndY(), (float) out.getY()) << m.number.text;
            EXPECT_GE (ink.getY() - m.upperTick.getEndY(), 1.0f) << m.number.text << " " << ink.toString();
            EXPECT_GE (m.lowerTick.getStartY() - ink.getBottom(), 1.0f) << m.number.text << " " << ink.toString();
        }
    });
}

TEST (ArtPlan, TrimFaceIsTheSquareItsKnobCovers)
{
    onMessageThread ([]
    {
        // The trim knob (1002, 6, 80, 78) keeps 16 below for its value box:
        // a knob square of d = min(80 - 6, 62 - 6) = 56 at (1014, 9), its
        // face inset by 0.02 d, 53.76 round from (1015.12, 10.12).
        const juce::Rectangle<float> face (1015.12f, 10.12f, 53.76f, 53.76f);
        const auto clip = pixelsToDesign (trimFaceClip());
        EXPECT_NEAR (clip.getX(), face.getX(), 0.5f);
        EXPECT_NEAR (clip.getY(), face.getY(), 0.5f);
        EXPECT_NEAR (clip.getWidth(), face.getWidth(), 0.5f);
        EXPECT_NEAR (clip.getHeight(), face.getHeight(), 0.5f);

        // Nothing of the meter's scale is caught in it.
        const auto l = artLayout();
        for (const auto& m : art::meterMarks (at (l, Slot::inputMeter), at (l, Slot::outputMeter)))
        {
            EXPECT_FALSE (clip.intersects (inkOf (m.number))) << m.number.text;
            EXPECT_FALSE (clip.contains (m.upperTick.getStart())) << m.number.text;
        }

        // The shipped picture's disc fills the face: spun metal (bright)
        // everywhere inside 0.8 of its radius, away from the groove at 12
        // o'clock; the panel round the knob is dark.
        const auto picture = EditorArt::shared().trimKnobFace();
        ASSERT_TRUE (picture.isValid());
        const auto c = picture.getBounds().toFloat().getCentre();
        const float r = 0.5f * (float) picture.getWidth();
        for (const float radius : { 0.3f * r, 0.55f * r, 0.8f * r })
            for (int k = 0; k < 12; ++k)
            {
                if (k == 0)
                    continue;  // the indicator groove
                const auto p = c.getPointOnCircumference (radius, juce::MathConstants<float>::twoPi * (float) k / 12.0f);
                const auto colour = picture.getPixelAt ((int) p.x, (int) p.y);
                EXPECT_GT (colour.getGreen(), 80) << p.toString() << " " << colour.toString();
            }
    });
}

TEST (ArtPlan, MainViewPrintsTheVersionTwice)
{
    const auto l = artLayout();
    std::vector<CanvasText> texts = art::headerTexts (l);
    for (const auto& t : art::stripTexts (l))
        texts.push_back (t);
    for (const auto& t : artStripTexts())
        texts.push_back (t);

    int versions = 0;
    for (const auto& t : texts)
        if (t.text.contains (JucePlugin_VersionString))
            ++versions;
    EXPECT_EQ (versions, 2);  // the patch "VER ..." and "MODEL VLMN · V..." on the strip
}

TEST (VaultTexts, HintClearsTheScrewAndTheFooterTheWindowEdge)
{
    onMessageThread ([]
    {
        struct Case { bool advanced, full, zoom; };
        for (const auto& c : { Case { false, false, false }, Case { true, false, false }, Case { false, false, true },
                               Case { false, true, false } })
        {
            const auto l = artLayout (c.advanced, c.full, c.zoom);
            const auto windowBottom = (float) designHeight (artMainHeight, { c.advanced, true, c.full });
            const auto texts = vaultFooterTexts (at (l, Slot::nameBox), l.browserArea);
            ASSERT_EQ (texts.size(), 2u);

            const auto hint = inkOf (texts[0]);
            for (const auto screw : cardCornerScrews (l.browserArea))
                EXPECT_GE (distance (hint, screw), 0.5f * (screwDiameter + 1.0f) + 3.0f)
                    << c.advanced << c.full << c.zoom << " " << hint.toString();

            const auto footer = inkOf (texts[1]);
            EXPECT_GE (footer.getY(), (float) l.browserArea.getBottom() + 1.0f) << footer.toString();
            EXPECT_LE (footer.getBottom(), windowBottom - 4.0f) << footer.toString() << " window " << windowBottom;
        }
    });
}
