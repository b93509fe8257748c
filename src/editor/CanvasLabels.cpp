/*
 * Builds the editor's fixed labels as CanvasText values and draws nothing itself. Each function
 * takes the bounds of the control or area the text sits beside and returns the text, its box,
 * colour, font spec and justification. Boxes come from designBox with offsets from the given
 * rectangles, and fonts come from sansSpec or georgiaSpec. A few lists change with flags (the
 * engine, musical speed) or with whether a box meets a card's screw. The version and model strings
 * are reused in several lists.
 */
#include "CanvasLabels.h"

namespace vlmn
{
namespace
{
using J = juce::Justification;

const juce::Colour cream { 0xffe6d1a0 };
const juce::Colour vaultGold { 0xffc6b587 };
const juce::Colour footerGold { 0xff9a8966 };
} // namespace

juce::String versionText()
{
    // Adjacent string literals: JucePlugin_VersionString has to expand to a literal, and the two
    // join at compile time into one string that becomes a juce::String on return.
    return "VER " JucePlugin_VersionString;
}

// The " V" literal and the version join first; the + that follows works because
// middleDotSeparator() returns a juce::String.
juce::String modelText()
{
    // Two spaces either side of the dot.
    return "MODEL VLMN " + middleDotSeparator() + " V" JucePlugin_VersionString;
}

// The title appears twice: first at y 24 in a dark, part-transparent colour, then at y 22 in
// paper. Drawn in list order, the first copy shows 2 units lower, behind the second.
std::vector<CanvasText> fallbackHeaderTexts()
{
    const auto steel = canvasColours::steel;
    const auto title = georgiaSpec (33.0f, 0.04f);
    return {
        { "THE QUORVANE", designBox (420, 8, 340, 13), steel.brighter (0.2f), sansSpec (11.0f, 0.3f), J::centred },
        { "VELLUMINE", designBox (380, 24, 420, 38), juce::Colour (0xff04090f).withAlpha (0.85f), title, J::centred },
        { "VELLUMINE", designBox (380, 22, 420, 38), canvasColours::paper, title, J::centred },
        { "CAPTURE. HOLD. REVEAL.", designBox (420, 62, 340, 14), canvasColours::ice, sansSpec (12.0f, 0.32f), J::centred },
        { modelText(), designBox (420, 76, 340, 12), steel, sansSpec (9.0f, 0.18f), J::centred },
        { "INPUT", designBox (796, 26, 52, 13), steel, sansSpec (10.0f, 0.12f), J::centredRight },
        { "OUTPUT", designBox (796, 54, 52, 13), steel, sansSpec (10.0f, 0.12f), J::centredRight },
    };
}

// Every box here uses fixed design coordinates, not any passed bounds.
std::vector<CanvasText> artStripTexts()
{
    return {
        { versionText(), designBox (505, 629, 150, 22), juce::Colour (0xff8da2b8).withAlpha (0.85f),
          sansSpec (9.5f, 0.18f), J::centred },
        { "SPEED BLEND", designBox (192, 679, 94, 12), cream.withAlpha (0.78f), sansSpec (8.5f, 0.12f), J::centredRight },
        { modelText(), designBox (916, 679, 240, 12), cream.withAlpha (0.66f), sansSpec (8.5f, 0.12f), J::centredRight },
    };
}

CanvasText fullViewTitle()
{
    return { "VELLUMINE  /  EVIDENCE VAULT EDITOR", designBox (452, 42, 480, 14), cream.withAlpha (0.74f),
             sansSpec (11.0f, 0.24f), J::centredLeft };
}

// Both 80-wide boxes are centred on the knob's centre x, with SPEED 26 and BLEND 15 above its top.
// Each box is 11 high, so BLEND ends 4 units above the knob. For example, a knob at x 200 and
// width 60 gives cx 230 and boxes from 190 to 270.
std::vector<CanvasText> speedBlendLabels (juce::Rectangle<int> knob)
{
    const int cx = knob.getX() + knob.getWidth() / 2;
    const auto colour = canvasColours::frost.withAlpha (0.9f);
    return { { "SPEED", designBox (cx - 40, knob.getY() - 26, 80, 11), colour, sansSpec (9.0f, 0.08f), J::centred },
             { "BLEND", designBox (cx - 40, knob.getY() - 15, 80, 11), colour, sansSpec (9.0f, 0.08f), J::centred } };
}

std::vector<CanvasText> macroNames (juce::Rectangle<int> macroSection)
{
    static const char* const names[] = { "BLEND", "DAMAGE", "MOTION", "SPACE", "DUST", "FOCUS", "OUTPUT" };
    // Seven equal columns by integer division, so up to 6 units of width are left over at the
    // right. A width of 700 gives columns of 100 at x, x+100 … x+600. The names array and the
    // loop's count of 7 must stay in step.
    const int cw = macroSection.getWidth() / 7;

    std::vector<CanvasText> texts;
    for (int i = 0; i < 7; ++i)
        texts.push_back ({ names[i], designBox (macroSection.getX() + i * cw, macroSection.getY() + 30, cw, 13),
                           canvasColours::frost.withAlpha (0.95f), sansSpec (11.0f, 0.16f), J::centred });
    return texts;
}

std::vector<CanvasText> toggleStripTexts (juce::Rectangle<int> toggleStrip)
{
    // Only y follows the strip. The mottos keep fixed x positions at 24 and 836.
    const int ys = toggleStrip.getY() + 10;
    return {
        { "DETECT. CAPTURE. TRANSFORM.", designBox (24, ys, 320, 14), canvasColours::steel, sansSpec (11.0f, 0.22f),
          J::centredLeft },
        { "FREEZE TIME. REVEAL TRUTH.", designBox (836, ys, 320, 14), canvasColours::steel, sansSpec (11.0f, 0.22f),
          J::centredRight },
        { versionText(), designBox (770, ys, 120, 14), canvasColours::dim.brighter (0.1f), sansSpec (10.5f, 0.0f, false),
          J::centred },
    };
}

std::vector<CanvasText> vaultComboLabels (juce::Rectangle<int> sourceBox, juce::Rectangle<int> recModeBox,
                                          juce::Rectangle<int> manualLenBox)
{
    // Each label starts at its combo's left edge and is 168 wide. It sits 15 above the combo with
    // a height of 11, so it ends 4 units above the box.
    const auto above = [] (const char* text, juce::Rectangle<int> box)
    {
        return CanvasText { text, designBox (box.getX(), box.getY() - 15, 168, 11), vaultGold, sansSpec (9.5f, 0.14f),
                            J::centred };
    };
    return { above ("SOURCE", sourceBox), above ("RECORD MODE", recModeBox), above ("FIXED LENGTH", manualLenBox) };
}

std::vector<CanvasText> vaultFooterTexts (juce::Rectangle<int> nameBox, juce::Rectangle<int> browserArea)
{
    // Under the name box; where that reaches the browser card's corner screw
    // (9 units round, 11 in from the corner, so 15.5 in at its right) the
    // hint starts 6 units past it.
    auto hint = juce::Rectangle<int> (nameBox.getX(), nameBox.getBottom() + 3, 290, 10);
    // The screw's 10-unit square sits 6 in from the browser's left edge and 16 up from its bottom.
    const auto screw = juce::Rectangle<int> (browserArea.getX() + 6, browserArea.getBottom() - 16, 10, 10);
    // setLeft keeps the right edge, so the hint narrows instead of moving. With the browser at x
    // 20 and bottom 500, the screw spans x 26..36 and y 484..494. A name box at x 24 with bottom
    // 485 gives a hint at x 24..314, y 488..498. That meets the screw, so the hint starts at 42
    // and is 272 wide.
    if (hint.intersects (screw))
        hint.setLeft (screw.getRight() + 6);

    // The line under the card has 12 units to the drawer's bottom edge (14 in
    // the full view): in a smaller face, just under the card's edge, it keeps
    // clear of the window's edge by more than it keeps from the card.
    return {
        { "TYPE + ENTER TO RENAME", hint.toFloat(), canvasColours::dim, sansSpec (8.5f, 0.1f), J::centredLeft },
        { "EVERY TAKE IS A 24-BIT WAV IN THE VAULT FOLDER / DRAG THE CHIP INTO YOUR DAW",
          designBox (0, browserArea.getBottom(), 1180, 8), canvasColours::dim, sansSpec (8.0f, 0.24f), J::centred },
    };
}

std::vector<CanvasText> drawerKnobLabels (juce::Rectangle<int> sampleTimeKnob, juce::Rectangle<int> loopXfadeKnob)
{
    // Each label is 112 wide, starting 8 left of the knob. It sits 16 above the knob with a height
    // of 12, so it ends 4 units above.
    const auto above = [] (const char* text, juce::Rectangle<int> knob)
    {
        return CanvasText { text, designBox (knob.getX() - 8, knob.getY() - 16, 112, 12), cream, sansSpec (10.5f, 0.16f),
                            J::centred };
    };
    return { above ("SAMPLE TIME", sampleTimeKnob), above ("LOOP XFADE", loopXfadeKnob) };
}

std::vector<CanvasText> drawerComboLabels (const DrawerComboBounds& boxes, bool stakeout, bool beatBoxVisible)
{
    // dx and w let the freeze-mode and era labels start 8 to the left at 120 wide, and drift style
    // take 150.
    const auto above = [] (const juce::String& text, juce::Rectangle<int> box, int dx, int w)
    {
        return CanvasText { text, designBox (box.getX() + dx, box.getY() - 15, w, 11), canvasColours::drawerGold,
                            sansSpec (9.5f, 0.14f), J::centred };
    };

    std::vector<CanvasText> labels;
    labels.push_back (above (stakeout ? "TRIGGER" : "MODE", boxes.sampleMode, 0, 92));
    labels.push_back (above (stakeout ? "RATE" : "LENGTH", boxes.syncDiv, 0, 92));
    // Under Stakeout with the beat box hidden, boxes.quant gets no label, so the list holds six
    // entries instead of seven.
    if (! stakeout)
        labels.push_back (above ("QUANTIZE", boxes.quant, 0, 92));
    else if (beatBoxVisible)
        labels.push_back (above ("SHAPE", boxes.quant, 0, 92));
    labels.push_back (above ("ENGINE", boxes.engine, 0, 92));
    labels.push_back (above ("FREEZE MODE", boxes.mode, -8, 120));
    labels.push_back (above ("MACRO ERA", boxes.era, -8, 120));
    labels.push_back (above ("DRIFT STYLE", boxes.driftStyle, 0, 150));
    return labels;
}

CanvasText eraNote (juce::Rectangle<int> eraBox)
{
    // Uses the same -8 offset and 120 width as the era label, so note and label line up. It starts
    // 4 units below the box.
    return { "KV: MOTION 50 / FOCUS 0 = FLAT", designBox (eraBox.getX() - 8, eraBox.getBottom() + 4, 120, 10),
             canvasColours::drawerGold, sansSpec (8.5f, 0.0f, false), J::centred };
}

std::vector<CanvasText> behaviourLabels (juce::Rectangle<int> musicalModeBox, juce::Rectangle<int> pitchModeBox,
                                         bool musical)
{
    std::vector<CanvasText> labels;
    // Both labels are 10 high and 13 above their box, so they end 3 units above it.
    if (musical)
        labels.push_back ({ "BEHAVIOUR", designBox (musicalModeBox.getX(), musicalModeBox.getY() - 13, 132, 10),
                            canvasColours::drawerGold, sansSpec (8.5f, 0.12f), J::centred });
    labels.push_back ({ "PITCH BEHAVIOUR", designBox (pitchModeBox.getX() - 10, pitchModeBox.getY() - 13, 172, 10),
                        canvasColours::drawerGold, sansSpec (8.5f, 0.12f), J::centred });
    return labels;
}

CanvasText drawerFooter (juce::Rectangle<int> advancedDrawer)
{
    // Below the drawer's cards, which end 12 units above its bottom: a line
    // 16 units up would run through their borders.
    return { "EVIDENCE DRAWER / DEFAULTS = THE KV PEDAL, UNTOUCHED",
             designBox (0, advancedDrawer.getBottom() - 11, 1180, 11), footerGold, sansSpec (9.5f, 0.24f), J::centred };
}

} // namespace vlmn
