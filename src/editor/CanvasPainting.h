#pragma once

// Drawing of the canvas's repeated pieces, as free functions of a graphics
// context and plain values: texts, the musical scale, section cards, control
// captions with their pictograms, and the power lamp of the drawn header.

#include "CanvasTexts.h"
#include "MusicalScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace vlmn
{

juce::Font canvasFont (const TextFont& font);

// True when the text shows whole in its box, nothing cut or squeezed, laid out
// as drawCanvasText lays it out with the view at `scale`.
bool showsWhole (const CanvasText& text, float scale);

// One line into its box, with an ellipsis when it does not fit; an empty
// text draws nothing.
void drawCanvasText (juce::Graphics& g, const CanvasText& text);

// The speed slider's value-to-position mapping for the scale marks.
SliderPosition sliderPositionOf (const juce::Slider& slider);

// Marks whose line, label or dot would reach into keepClear are left out.
void paintMusicalScale (juce::Graphics& g, const std::array<ScaleMark, numScaleMarks>& marks,
                        juce::Rectangle<float> keepClear = {});

// A section card's title gap: the title box and the two rules either side.
struct SectionCardTitle
{
    juce::Rectangle<int> box;
    juce::Line<float> leftRule;
    juce::Line<float> rightRule;
};

// titleWidth is the title's width in the card's title font.
SectionCardTitle sectionCardTitle (juce::Rectangle<int> area, float titleWidth) noexcept;
TextFont sectionCardTitleFont() noexcept;

// The centres of a card's four corner screws, 11 units in from each corner;
// each screw is 9 units round.
std::array<juce::Point<float>, 4> cardCornerScrews (juce::Rectangle<int> area) noexcept;
inline constexpr float screwDiameter = 9.0f;

// A bordered card with screws and, unless the title is empty, a title over a
// rule. sectionTexture may be null. The first form puts a screw in every
// corner; the second only at the centres given.
void drawSectionCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::Image& sectionTexture);
void drawSectionCard (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                      const juce::Image& sectionTexture, const std::vector<juce::Point<float>>& screws);

// The caption above a control and the pictogram of the given code under the
// caption (1 snowflake, 2 clock, 3 rising, 4 falling, 5 sustain, 6 release,
// 7 dots, 8 waves, 9 circles, 10 crosshair; any other code draws none).
CanvasText controlCaption (juce::Rectangle<int> control, const juce::String& text);
void drawControlCaption (juce::Graphics& g, juce::Rectangle<int> control, const juce::String& text,
                         int pictogram);

// The power lamp of the drawn header: lit red while processing, dark red
// when bypassed.
void paintPowerLamp (juce::Graphics& g, juce::Rectangle<int> lamp, bool bypassed);

} // namespace vlmn
