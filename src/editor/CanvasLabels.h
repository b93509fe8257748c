#pragma once

// The canvas's fixed labels: the drawn header, the strip texts, the names
// over knobs and combos, and the drawers' footers. Each comes with its box,
// colour and font from the bounds it sits on, so the painting draws them and
// the tests read them.

#include "CanvasTexts.h"

#include <vector>

namespace vlmn
{

// "VER 1.29.3" and "MODEL VLMN  ·  V1.29.3", from the project's version.
juce::String versionText();
juce::String modelText();

// The drawn header (without the picture): maker, title shadow, title,
// motto, model line, and the two meter names.
std::vector<CanvasText> fallbackHeaderTexts();

// Over the picture: the version in its patch and the bottom strip's texts.
std::vector<CanvasText> artStripTexts();

// The title line of the full-window vault view.
CanvasText fullViewTitle();

// "SPEED" over "BLEND" above the speed-blend knob of the drawn layout.
std::vector<CanvasText> speedBlendLabels (juce::Rectangle<int> knob);

// The seven macro names across the macro section.
std::vector<CanvasText> macroNames (juce::Rectangle<int> macroSection);

// The drawn layout's strip of the VAULT and ADVANCED buttons.
std::vector<CanvasText> toggleStripTexts (juce::Rectangle<int> toggleStrip);

// "SOURCE", "RECORD MODE", "FIXED LENGTH" above the vault's combos.
std::vector<CanvasText> vaultComboLabels (juce::Rectangle<int> sourceBox, juce::Rectangle<int> recModeBox,
                                          juce::Rectangle<int> manualLenBox);

// The rename hint under the name box and the line under the browser.
std::vector<CanvasText> vaultFooterTexts (juce::Rectangle<int> nameBox, juce::Rectangle<int> browserArea);

// "SAMPLE TIME" and "LOOP XFADE" above the drawer's knobs.
std::vector<CanvasText> drawerKnobLabels (juce::Rectangle<int> sampleTimeKnob, juce::Rectangle<int> loopXfadeKnob);

// The combos of the advanced drawer that carry a label.
struct DrawerComboBounds
{
    juce::Rectangle<int> sampleMode, syncDiv, quant, engine, mode, era, driftStyle;

    bool operator== (const DrawerComboBounds&) const = default;
};

// The labels depend on the engine: under Stakeout the first three read
// "TRIGGER", "RATE" and (only while the beat-shape box shows) "SHAPE".
std::vector<CanvasText> drawerComboLabels (const DrawerComboBounds& boxes, bool stakeout, bool beatBoxVisible);

// The note under the era box while the KV era is chosen.
CanvasText eraNote (juce::Rectangle<int> eraBox);

// "BEHAVIOUR" (only with musical speed) and "PITCH BEHAVIOUR".
std::vector<CanvasText> behaviourLabels (juce::Rectangle<int> musicalModeBox, juce::Rectangle<int> pitchModeBox,
                                         bool musical);

// The advanced drawer's footer line.
CanvasText drawerFooter (juce::Rectangle<int> advancedDrawer);

} // namespace vlmn
