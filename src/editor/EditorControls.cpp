// What the controls of the main panel and the advanced drawer show and do:
// the texts of the sliders' value boxes and the parsers of what is typed into
// them, the preset box and its arrows, CLEAR held, MUSICAL, SHUFFLE and the
// repaints the drawer controls set off. The texts and rules themselves are
// pure functions (ValueTexts, ControlRules); this file installs them.

#include "VellumineEditor.h"

#include "ValueTexts.h"

#include "../processor/FactoryPresets.h"
#include "../processor/VellumineProcessor.h"
#include "../look/StyleProperties.h"

namespace vlmn
{

namespace
{
using TextOfValue = juce::String (*) (double);

void showValuesAs (juce::Slider& slider, TextOfValue text)
{
    slider.textFromValueFunction = text;
    slider.updateText();
}

void parseTypedTextWith (juce::Slider& slider, std::function<double (const juce::String&)> parser)
{
    slider.valueFromTextFunction = std::move (parser);
}

// Whatever parser a value box has (the parameter's or one of ours), a typed
// text that is not a finite number leaves the control where it is.
void keepTypedValuesFinite (juce::Slider* slider)
{
    if (slider == nullptr || slider->valueFromTextFunction == nullptr)
        return;

    slider->valueFromTextFunction = [parser = std::move (slider->valueFromTextFunction), slider] (const juce::String& text)
    { return finiteTypedValue (parser, text, slider->getValue()); };
}
} // namespace

void VellumineEditor::wireControls()
{
    // Value texts; the attachments' own parsers stay unless replaced below.
    for (auto* s : { attackSlider.get(), decaySlider.get(), sustainSlider.get(), releaseSlider.get(),
                     textureSlider.get(), driftSlider.get(), mixSlider.get(), chaseSlider.get() })
        showValuesAs (*s, oneDecimalText);
    showValuesAs (*freezeSlider, percentText);
    showValuesAs (*speedSlider, speedRatioText);
    parseTypedTextWith (*speedSlider, parseSpeedRatio);
    showValuesAs (*speedBlendKnob, wholeNumberText);
    for (auto& knob : macroKnobs)
        showValuesAs (*knob, wholeNumberText);
    showValuesAs (*outTrimKnob, decibelText);
    showValuesAs (*sampleTimeKnob, timeText);
    parseTypedTextWith (*sampleTimeKnob, parseTime);
    showValuesAs (*syncDivKnob, divisionText);
    parseTypedTextWith (*syncDivKnob, [knob = syncDivKnob.get()] (const juce::String& text)
                        { return parseDivision (text, knob->getValue()); });
    showValuesAs (*loopXfadeKnob, millisecondsText);

    for (auto* s : { attackSlider.get(), decaySlider.get(), sustainSlider.get(), releaseSlider.get(),
                     textureSlider.get(), driftSlider.get(), mixSlider.get(), chaseSlider.get(), freezeSlider.get(),
                     speedSlider.get(), speedBlendKnob.get(), outTrimKnob.get(), sampleTimeKnob.get(),
                     syncDivKnob.get(), loopXfadeKnob.get() })
        keepTypedValuesFinite (s);
    for (auto& knob : macroKnobs)
        keepTypedValuesFinite (knob.get());

    if (auto* speed = dynamic_cast<MusicalSpeedSlider*> (speedSlider.get()))
        speed->snapModeFunction = [this]
        { return speedSnapMode (choiceIndexOf (Param::advMusicalSpeed), choiceIndexOf (Param::advMusicalMode)); };

    // CLEAR/EVIDENCE is held, not toggled: "clear" is 1 exactly while the
    // button is down, and no gesture surrounds the writes.
    clearButton.onStateChange = [this]
    {
        if (auto* parameter = processorRef.parameters.getParameter (parameterId (Param::clear)))
            parameter->setValueNotifyingHost (clearButton.getState() == juce::Button::buttonDown ? 1.0f : 0.0f);
    };

    presetBox.onChange = [this]
    {
        const auto index = presetToApplyForSelection (presetBox.getSelectedId(), processorRef.getFactoryPresetIndex());
        if (index >= 0)
            processorRef.applyFactoryPreset (index);
    };
    prevPresetButton.onClick = [this] { stepFactoryPreset (-1); };
    nextPresetButton.onClick = [this] { stepFactoryPreset (+1); };

    // The musical scale drawn over the speed slider replaces its ticks while
    // MUSICAL is on. Also run once here: the attachment showed the stored
    // switch before this callback existed.
    const auto musicalTicks = [this]
    {
        if (musicalButton.getToggleState())
            speedSlider->getProperties().set (style::hideTicks, true);
        else
            speedSlider->getProperties().remove (style::hideTicks);
        speedSlider->repaint();
        repaintCanvasArea (advSpeedSection);
        repaintCanvasArea (freezeSection);
    };
    musicalButton.onClick = musicalTicks;
    musicalTicks();

    shuffleButton.onClick = [this] { processorRef.randomiseParameters(); };

    // The drawer controls also run these when a parameter changes elsewhere
    // (automation, a preset): the attachments notify synchronously.
    const std::pair<juce::ComboBox*, DrawerControl> boxes[] {
        { &sampleModeBox, DrawerControl::sampleModeBox },     { &syncDivBox, DrawerControl::syncDivBox },
        { &musicalModeBox, DrawerControl::musicalModeBox },   { &pitchModeBox, DrawerControl::pitchModeBox },
        { &eraBox, DrawerControl::eraBox },                   { &engineBox, DrawerControl::engineBox },
        { &stakeoutTrigBox, DrawerControl::stakeoutTrigBox }, { &stakeoutBeatBox, DrawerControl::stakeoutBeatBox },
    };
    for (const auto& [box, control] : boxes)
        box->onChange = [this, control = control] { drawerControlChanged (control); };
    sampleTimeKnob->onValueChange = [this] { drawerControlChanged (DrawerControl::sampleTimeKnob); };
    syncDivKnob->onValueChange = [this] { drawerControlChanged (DrawerControl::syncDivKnob); };

    wireCaseFileButtons();
    clearVaultButton.onClick = [this] { clearVaultClicked(); };
}

void VellumineEditor::stepFactoryPreset (int delta)
{
    const auto index = steppedFactoryPreset (processorRef.getFactoryPresetIndex(), delta,
                                             (int) getFactoryPresets().size());
    if (index < 0)
        return;

    processorRef.applyFactoryPreset (index);
    presetBox.setSelectedId (index + 1, juce::dontSendNotification);
}

void VellumineEditor::drawerControlChanged (DrawerControl control)
{
    const auto reaction = drawerReaction (control, advancedOpen);

    if (reaction.updateVisibility)
        updateAdvancedVisibility();
    if (reaction.advCaptureSection)
        repaintCanvasArea (advCaptureSection);
    if (reaction.advSpeedSection)
        repaintCanvasArea (advSpeedSection);
    if (reaction.advModeSection)
        repaintCanvasArea (advModeSection);
    if (reaction.freezeSection)
        repaintCanvasArea (freezeSection);
}

void VellumineEditor::repaintCanvasArea (juce::Rectangle<int> designArea)
{
    if (onCanvasAreaRepaint != nullptr)
        onCanvasAreaRepaint (designArea);
    canvas.repaint (designArea);
}

} // namespace vlmn
