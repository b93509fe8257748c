/*
 * Tests musicalScaleMarks, which places tick marks beside a vertical speed slider at musical
 * intervals, and the canvas painting of those marks over a real slider. Speed relates to semitones
 * as speed = semitones x 25 / 12 + 50, so 50 is unison and 0 and 100 are two octaves down and up.
 * A position function maps a value to a y inside the slider; the tests use a linear track and
 * sliderPositionOf on real sliders. The marks come back in a fixed order, plain ones first, and
 * the mark of the interval nearest the current speed gets the accent colour, a thicker line and,
 * if labelled, a dot.
 */
#include "editor/CanvasPainting.h"
#include "editor/CanvasScene.h"
#include "editor/MusicalScale.h"
#include "look/MusicalSpeedSlider.h"
#include "look/StyleProperties.h"
#include "look/VLMNCanvas.h"
#include "look/VLMNLook.h"

#include "support/PictureOutput.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vlmn;

namespace
{
// A vertical track from y 10 (value 100) to y 260 (value 0).
float trackPosition (double value)
{
    // Value 100 maps to 10, value 0 to 260, at 2.5 pixels per unit.
    return (float) (10.0 + (100.0 - value) * 2.5);
}

// Mark positions are absolute: x starts at 202 and y gains the slider's top of 166.
const juce::Rectangle<int> slider { 202, 166, 98, 270 };

// Throws when no mark has the interval, so a missing mark fails the test instead of returning a
// bad reference.
const ScaleMark& markFor (const std::array<ScaleMark, numScaleMarks>& marks, int semitones)
{
    for (const auto& m : marks)
        if (m.semitones == semitones)
            return m;
    throw std::runtime_error ("no mark");
}
} // namespace

TEST (MusicalScale, MarksSitAtTheirSpeeds)
{
    const auto marks = musicalScaleMarks (slider, 50.0f, trackPosition);

    const int order[] = { -9, -5, -4, -3, 3, 4, 5, 9, -24, -12, -7, 0, 7, 12, 24 };
    for (size_t i = 0; i < marks.size(); ++i)
    {
        const auto& m = marks[i];
        EXPECT_EQ (m.semitones, order[i]);
        // E.g. +12 semitones is value 75, at 10 + 25 x 2.5 = 72.5, so y = 238.5.
        const float y = 166.0f + trackPosition (order[i] * 25.0 / 12.0 + 50.0);
        EXPECT_FLOAT_EQ (m.line.getStartY(), y) << order[i];
        EXPECT_FLOAT_EQ (m.line.getEndY(), y) << order[i];

        // Indices below plainScaleMarks.size() are the plain marks, all later ones carry labels.
        const bool labelled = i >= plainScaleMarks.size();
        // Labelled ticks run from x 260 to 270 (58 to 68 into the slider), plain ones from 262 to
        // 268.
        EXPECT_FLOAT_EQ (m.line.getStartX(), labelled ? 260.0f : 262.0f);
        EXPECT_FLOAT_EQ (m.line.getEndX(), labelled ? 270.0f : 268.0f);
        EXPECT_EQ (m.label.text.isEmpty(), ! labelled);
        if (labelled)
        {
            // The label box is 10 high and starts at the truncated mark y minus 5, e.g. 233 for y
            // 238.5, and runs to the slider's right edge at 300.
            EXPECT_EQ (m.label.box, juce::Rectangle<float> (272.0f, (float) ((int) y - 5), 28.0f, 10.0f));
            EXPECT_EQ (m.label.justification, juce::Justification::centredLeft);
        }
    }

    EXPECT_EQ (markFor (marks, -24).label.text, "-2Oct");
    EXPECT_EQ (markFor (marks, 12).label.text, "+Oct");
    EXPECT_EQ (markFor (marks, 0).label.text, "Uni");
}

TEST (MusicalScale, TheMarkInUseStandsOut)
{
    struct Case { float speed; int current; };
    // The mark in use is the speed's semitone count, rounded, with speeds outside 0 to 100 held to
    // ±24; 52.1 is 1.008 semitones, which rounds to 1, and no mark has that.
    const Case cases[] = {
        { 75.0f, 12 },
        { 50.0f, 0 },
        { 50.9f, 0 },      // 0.432 semitones
        { 56.25f, 3 },     // a plain mark
        { 40.625f, -5 },   // -4.5 rounds away from zero
        { 100.0f, 24 },
        { 130.0f, 24 },    // held to the scale's end
        { -30.0f, -24 },
        { 52.1f, 1 },      // no mark for one semitone
    };
    for (const auto& c : cases)
    {
        const auto marks = musicalScaleMarks (slider, c.speed, trackPosition);
        for (const auto& m : marks)
        {
            const bool inUse = m.semitones == c.current;
            const bool labelled = m.label.text.isNotEmpty();
            // The accent colour 0xff7fb9df appears only on the mark in use; the dot only when that
            // mark is labelled.
            EXPECT_EQ (m.colour == juce::Colour (0xff7fb9df), inUse) << c.speed << " " << m.semitones;
            EXPECT_EQ (! m.dot.isEmpty(), inUse && labelled) << c.speed << " " << m.semitones;
            if (labelled)
            {
                EXPECT_FLOAT_EQ (m.thickness, inUse ? 2.2f : 1.6f);
                EXPECT_FLOAT_EQ (m.label.font.height, inUse ? 8.5f : 7.5f);
                EXPECT_EQ (m.label.colour, inUse ? juce::Colour (0xff7fb9df) : juce::Colour (0x8cc9e4f8));
            }
            else
            {
                EXPECT_FLOAT_EQ (m.thickness, inUse ? 1.6f : 1.0f);
                EXPECT_EQ (m.colour, inUse ? juce::Colour (0xff7fb9df) : juce::Colour (0xe63d5a76));
            }
        }
    }

    const auto octave = markFor (musicalScaleMarks (slider, 75.0f, trackPosition), 12);
    const float y = 166.0f + trackPosition (75.0);
    // The 5x5 dot is centred on the octave line, just left of the tick's start at x 260.
    EXPECT_EQ (octave.dot, juce::Rectangle<float> (255.0f, y - 2.5f, 5.0f, 5.0f));
    EXPECT_EQ (octave.dotColour, juce::Colour (0x597fb9df));
}

TEST (MusicalScale, FollowsARealSlidersTrack)
{
    juce::Slider speed (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    // The 20-pixel text box below takes space from the track, so the lowest mark must stay at or
    // above 166 + 270 - 20.
    speed.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
    speed.setRange (0.0, 100.0);
    speed.setBounds (slider);

    const auto marks = musicalScaleMarks (slider, 50.0f, sliderPositionOf (speed));
    const float top = markFor (marks, 24).line.getStartY();
    const float unison = markFor (marks, 0).line.getStartY();
    const float bottom = markFor (marks, -24).line.getStartY();
    EXPECT_LT (top, unison);
    EXPECT_LT (unison, bottom);
    // Unison lying halfway between the octave marks, within half a pixel, shows the track is
    // linear in value.
    EXPECT_NEAR (unison, (top + bottom) / 2.0f, 0.5f);
    EXPECT_GE (top, 166.0f);
    EXPECT_LE (bottom, 166.0f + 270.0f - 20.0f);

    // A rotary slider has no track: every mark sits at the slider's top.
    speed.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // For a rotary style the position function gives an offset of 0 for every value.
    for (const auto& m : musicalScaleMarks (slider, 50.0f, sliderPositionOf (speed)))
        EXPECT_FLOAT_EQ (m.line.getStartY(), 166.0f);
}

TEST (MusicalScale, DrawnOverTheSpeedSlidersCap)
{
    // The speed slider as the window has it: a "nanoMain" slider whose ticks
    // are hidden, on the canvas, with its cap at speed 75 (+1 octave).
    VLMNLook look;
    VLMNCanvas canvas;
    canvas.setBounds (0, 0, 300, 560);
    MusicalSpeedSlider speed;
    speed.setSliderStyle (juce::Slider::LinearVertical);
    speed.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
    speed.setName ("speed");
    speed.getProperties().set (style::nanoMain, true);
    speed.getProperties().set (style::hideTicks, true);
    speed.setLookAndFeel (&look);
    speed.setRange (0.0, 100.0);
    speed.setValue (75.0, juce::dontSendNotification);
    // The slider is 96 wide at x 136, so its centre line is at x 184.
    speed.setBounds (136, 188, 96, 340);
    canvas.addAndMakeVisible (speed);

    CanvasScene scene;
    scene.musical = true;
    scene.displaySpeed = 75.0f;
    scene.speedSlider = speed.getBounds();
    scene.speedPosition = sliderPositionOf (speed);
    canvas.onPaint = [] (juce::Graphics& g) { g.fillAll (editorGround); };

    // x = 198 is the centre line plus 14, the nanoMain vertical thumb radius in the Look tests, so
    // it lies on the cap.
    const int x = 136 + 48 + 14;
    // The row of the cap's centre at value 75, the same row as the +1 octave mark.
    const int y = (int) (188.0f + speed.getPositionOfValue (75.0));

    // Without the scale the cap covers the mark's place...
    const auto bare = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
    EXPECT_NE (bare.getPixelAt (x, y), juce::Colour (0xff7fb9df));
    EXPECT_NE (bare.getPixelAt (x, y), editorGround);

    // ...and the scale, drawn over the children, crosses it.
    canvas.onPaintOverChildren = [&scene] (juce::Graphics& g) { paintCanvasOverChildren (g, scene); };
    const auto withScale = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (withScale.getPixelAt (x, y), juce::Colour (0xff7fb9df));
    vlmn::test::keepPicture (withScale, "speed-slider-scale.png");

    speed.setLookAndFeel (nullptr);
}
