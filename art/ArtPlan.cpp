/*
 * Works out what the picture draws around the controls, reading only the editor layout: the cards
 * and their screws, the captions over the sliders, the meter scale, and the texts of the header
 * and the strip. paintedCards first stretches the motion and macro sections down past their
 * controls. It then moves the output section below the stretched motion section. Each area then
 * goes through card, which drops the corner screws that a control would cover. Each function
 * returns new values and keeps no state between calls.
 */
#include "ArtPlan.h"

#include "editor/CanvasLabels.h"
#include "editor/CanvasPainting.h"

#include <algorithm>

namespace vlmn::art
{
namespace
{
using J = juce::Justification;

// The colour of most header texts and of the meter numbers.
const juce::Colour steel { 0xff7fa2bd };

// Unites the bounds of those slots that the layout places, skipping the rest. If it places none,
// the result is an empty rectangle with a bottom of 0, so the jmax in paintedCards keeps any
// section bottom below 5.
juce::Rectangle<int> lowestOf (const EditorLayout& layout, std::initializer_list<Slot> slots)
{
    juce::Rectangle<int> all;
    for (const auto s : slots)
        if (const auto b = layout[s])
            all = all.isEmpty() ? *b : all.getUnion (*b);
    return all;
}

// A screw is kept only when no placed control's bounds intersect its head. The head is a square of
// screwDiameter centred on the screw. A control the layout does not place never covers a screw.
PaintedCard card (const EditorLayout& layout, juce::Rectangle<int> area, std::vector<Slot> controls)
{
    PaintedCard c { area, std::move (controls), {} };
    for (const auto screw : cardCornerScrews (area))
    {
        const auto head = juce::Rectangle<float> (screwDiameter, screwDiameter).withCentre (screw);
        bool covered = false;
        for (const auto s : c.controls)
            if (const auto b = layout[s]; b && b->toFloat().intersects (head))
                covered = true;
        if (! covered)
            c.screws.push_back (screw);
    }
    return c;
}
} // namespace

// Example: a motion section ends at 300 and its lowest value box ends at 298, so the card ends at
// 303. An output section starting at 305 then starts at max(305, 307) = 307.
std::vector<PaintedCard> paintedCards (const EditorLayout& l)
{
    // A card ends 5 units below the lowest value box it holds; the output
    // card keeps the layout's gap of 4 under the motion card.
    constexpr int margin = 5, gap = 4;
    auto motion = l.motionSection;
    motion.setBottom (juce::jmax (motion.getBottom(), lowestOf (l, { Slot::texture, Slot::drift }).getBottom() + margin));
    auto output = l.outputSection;
    // The output top only ever moves down, and its bottom stays put, so the output card can only
    // shrink.
    output.setTop (juce::jmax (output.getY(), motion.getBottom() + gap));
    auto macros = l.macroSection;
    macros.setBottom (juce::jmax (macros.getBottom(),
                                  lowestOf (l, { Slot::macro0, Slot::macro1, Slot::macro2, Slot::macro3, Slot::macro4,
                                                 Slot::macro5, Slot::macro6 }).getBottom() + margin));

    // The freeze, card and envelope cards use their layout sections unchanged.
    return {
        card (l, l.freezeSection, { Slot::freeze, Slot::speed, Slot::arm, Slot::clear }),
        card (l, l.cardSection, { Slot::wantedCard }),
        card (l, l.envelopeSection, { Slot::attack, Slot::decay, Slot::sustain, Slot::release }),
        card (l, motion, { Slot::texture, Slot::drift }),
        card (l, output, { Slot::mix, Slot::chase }),
        card (l, macros, { Slot::macro0, Slot::macro1, Slot::macro2, Slot::macro3, Slot::macro4, Slot::macro5,
                           Slot::macro6 }),
    };
}

SliderCaption sliderCaption (juce::Rectangle<int> slider, const juce::String& text)
{
    // Example: a slider with its top at 100 gives a caption rectangle starting at 111 and a
    // pictogram centre at 87.
    const auto shifted = slider.translated (0, 11);
    return { controlCaption (shifted, text), { (float) shifted.getCentreX(), (float) shifted.getY() - 24.0f } };
}

std::vector<MeterMark> meterMarks (juce::Rectangle<int> in, juce::Rectangle<int> out)
{
    // The numbers sit in the 15 units between the meters with a short tick
    // either side, each tick clear of the numbers' tops and bottoms.
    std::vector<MeterMark> marks;
    for (const int d : { -48, -36, -24, -12, 0 })
    {
        // Maps -66 dB to the input meter's left edge and 0 dB to its right edge. On a meter 330
        // wide starting at 0, -12 lands at (-12/66 + 1) * 330 = 270.
        const float x = (float) in.getX() + ((float) d / 66.0f + 1.0f) * (float) in.getWidth();
        const float top = (float) in.getBottom(), bottom = (float) out.getY();
        // Each tick is 1.8 long and stays 0.8 off its meter. The number's box runs from 3.5 to
        // 11.5 below the input meter, clear of the upper tick, which ends at 2.6.
        marks.push_back ({ { x, top + 0.8f, x, top + 2.6f },
                           { x, bottom - 2.6f, x, bottom - 0.8f },
                           { juce::String (d), { x - 10.0f, top + 3.5f, 20.0f, 8.0f }, steel, sansSpec (8.0f, 0.0f, true),
                             J::centred } });
    }
    return marks;
}

std::vector<CanvasText> headerTexts (const EditorLayout& l)
{
    // A slot the layout does not place yields an empty rectangle at the origin, so texts measured
    // from it land near the top left.
    const auto at = [&l] (Slot s) { return l[s].value_or (juce::Rectangle<int>()); };
    // The row around the preset box and load button, grown by 5 on each side; CASE FILE sits 14
    // above it.
    const auto row = at (Slot::presetBox).getUnion (at (Slot::load)).toFloat().expanded (5.0f, 5.0f);
    const auto in = at (Slot::inputMeter), out = at (Slot::outputMeter), trim = at (Slot::outTrim);
    const auto lamp = l.powerLamp.toFloat();

    // The title block keeps its name, its motto and nothing more: the
    // version is the canvas's to print, on the strip.
    return {
        { "CASE FILE", { row.getX() + 4.0f, row.getY() - 14.0f, 120.0f, 10.0f }, steel, sansSpec (8.0f, 0.24f),
          J::centredLeft },
        { "THE QUORVANE", designBox (420, 8, 340, 13), steel.brighter (0.2f), sansSpec (11.0f, 0.3f), J::centred },
        { "CAPTURE. HOLD. REVEAL.", designBox (420, 62, 340, 14), canvasColours::ice, sansSpec (12.0f, 0.32f),
          J::centred },
        { "INPUT", designBox (in.getX() - 56, in.getY(), 50, in.getHeight()), steel, sansSpec (10.0f, 0.12f),
          J::centredRight },
        { "OUTPUT", designBox (out.getX() - 56, out.getY(), 50, out.getHeight()), steel, sansSpec (10.0f, 0.12f),
          J::centredRight },
        { "TRIM", designBox (trim.getRight() + 2, 39, 36, 10), steel, sansSpec (8.5f, 0.16f), J::centredLeft },
        { "LIVE", { lamp.getCentreX() - 18.0f, lamp.getBottom() + 4.0f, 36.0f, 9.0f }, steel, sansSpec (7.5f, 0.2f),
          J::centred },
    };
}

std::vector<CanvasText> stripTexts (const EditorLayout& l)
{
    // The strip's version is the canvas's own patch in the middle.
    auto texts = toggleStripTexts (l.toggleStrip);
    // Drops every text equal to versionText(). The remaining texts keep the order toggleStripTexts
    // gave them.
    texts.erase (std::remove_if (texts.begin(), texts.end(), [] (const CanvasText& t) { return t.text == versionText(); }),
                 texts.end());
    return texts;
}

} // namespace vlmn::art
