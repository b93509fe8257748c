/*
 * Draws the editor's controls in its own style and keeps each drawing as a picture between paints.
 * Each draw method builds a PictureKey from the values its drawing reads. It then hands a drawing
 * lambda to the shelf slot chosen by control and layer, and the kept picture is drawn again only
 * when the key changes. Style properties on the control, read through style::has, pick the
 * variant. A button in the resting art style draws nothing at all.
 */
#include "look/VLMNLook.h"

#include "look/DragBox.h"
#include "look/StyleProperties.h"

namespace vlmn
{

namespace
{
    // A button at rest: neither highlighted, nor pressed, nor toggled on.
    bool restsAsArt (const juce::Button& b, bool highlighted, bool down)
    {
        // Any one of the three active states makes the button draw normally even when it carries
        // the art style, so hover, press and toggled-on still show a face.
        return style::has (b, style::artRest) && ! highlighted && ! down && ! b.getToggleState();
    }
}

VLMNLook::VLMNLook()
{
    using C = juce::Colour;
    // The ids set here reach the framework's own label and button-text drawing through findColour,
    // so they also end up in the keys built below. Both highlight colours are the same colour at
    // 40% alpha.
    setColour (juce::Slider::textBoxTextColourId, C (0xffc9e4f8));
    setColour (juce::Slider::textBoxBackgroundColourId, C (0xff07111e));
    setColour (juce::Slider::textBoxOutlineColourId, C (0xff2a4a68));
    setColour (juce::Slider::textBoxHighlightColourId, C (0xff7fb9df).withAlpha (0.4f));
    setColour (juce::Label::textColourId, C (0xff7fa2bd));
    setColour (juce::ComboBox::backgroundColourId, C (0xff07111e));
    setColour (juce::ComboBox::textColourId, C (0xffc9e4f8));
    setColour (juce::ComboBox::outlineColourId, C (0xff2a4a68));
    setColour (juce::ComboBox::arrowColourId, C (0xff7fa2bd));
    setColour (juce::PopupMenu::backgroundColourId, C (0xff0c1929));
    setColour (juce::PopupMenu::textColourId, C (0xffc9e4f8));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, C (0xff2a4a68));
    setColour (juce::PopupMenu::highlightedTextColourId, C (0xffeaf4fc));
    setColour (juce::TextButton::buttonColourId, C (0xff0c1929));
    setColour (juce::TextButton::buttonOnColourId, C (0xff2a4a68));
    setColour (juce::TextButton::textColourOffId, C (0xff7fa2bd));
    setColour (juce::TextButton::textColourOnId, C (0xffc9e4f8));
    setColour (juce::TextEditor::backgroundColourId, C (0xff07111e));
    setColour (juce::TextEditor::textColourId, C (0xffc9e4f8));
    setColour (juce::TextEditor::highlightColourId, C (0xff7fb9df).withAlpha (0.4f));
    setColour (juce::CaretComponent::caretColourId, C (0xffc9e4f8));
}

VLMNLook::~VLMNLook() = default;

void VLMNLook::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                     bool highlighted, bool down)
{
    // Nothing is drawn here, so whatever lies under the button shows through. drawButtonText
    // returns on the same test, which keeps face and text in step.
    if (restsAsArt (button, highlighted, down))
        return;

    const auto width = button.getWidth();
    const auto height = button.getHeight();
    // A press counts as on, just as a toggled state does, so the face looks lit while the mouse is
    // held.
    const bool on = down || button.getToggleState();

    // The key holds exactly what the lambda reads: size, on and highlighted. The colour argument
    // plays no part in the face.
    PictureKey key;
    key.numbers = { (double) width, (double) height, on ? 1.0 : 0.0, highlighted ? 1.0 : 0.0 };
    pictures.slot (button, buttonFace).draw (g, button, boundsWithRings ({ width, height }), key,
                                             [&] (juce::Graphics& pg)
    {
        // The face is inset by 1 on each side. For an 80 x 24 button it is 78 x 22 at (1, 1), and
        // the dark shadow of the same size sits 1.5 lower, showing as a lip at the bottom. jmax
        // stops a button narrower than 2 from giving a negative size.
        const auto w = (float) juce::jmax (width - 2, 0);
        const auto h = (float) juce::jmax (height - 2, 0);

        pg.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
        pg.fillRoundedRectangle (1.0f, 2.5f, w, h, 7.0f);

        const juce::Colour top (on ? 0xff2a4a68 : 0xff16293d);
        const auto bottom = on ? juce::Colour (0xff0c1929) : juce::Colour (0xff0c1929).darker (0.2f);
        pg.setGradientFill (juce::ColourGradient (top, 1.0f, 1.0f, bottom, 1.0f, h + 1.0f, false));
        pg.fillRoundedRectangle (1.0f, 1.0f, w, h, 7.0f);

        // A faint 1-unit line just under the top edge, running from x 5 to 3 short of the face's
        // width.
        pg.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));
        pg.drawLine (5.0f, 2.2f, w - 3.0f, 2.2f, 1.0f);

        // Lit or hovered buttons get a full-strength outline; resting ones get one at 0.65 alpha.
        pg.setColour (juce::Colour (on ? 0xff7fb9df : 0xff3f6a92).withAlpha (on || highlighted ? 1.0f : 0.65f));
        pg.drawRoundedRectangle (1.0f, 1.0f, w, h, 7.0f, 1.2f);
    });
}

void VLMNLook::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (restsAsArt (button, highlighted, down))
        return;

    // The framework's text drawing, kept as a picture of everything it reads.
    const auto font = getTextButtonFont (button, button.getHeight());
    // Worked out only for the key: the on or off text colour by toggle state, at half alpha when
    // the button is disabled.
    const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                   : juce::TextButton::textColourOffId)
                            .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);
    PictureKey key;
    // ARGB values and flags go in as doubles. A 32-bit value fits a double exactly, so two
    // different colours never share a key number.
    key.numbers = { (double) button.getWidth(), (double) button.getHeight(), (double) colour.getARGB(),
                    font.getHeight(), (double) font.getStyleFlags(), font.getExtraKerningFactor(),
                    font.getHorizontalScale(), (double) button.getConnectedEdgeFlags() };
    // Text and typeface name are strings, so they go outside the numbers. Renaming the button or
    // changing its font redraws it.
    key.text = button.getButtonText();
    key.secondText = font.getTypefaceName();
    pictures.slot (button, buttonText).draw (g, button, button.getLocalBounds().toFloat(), key,
                                             [&] (juce::Graphics& pg)
                                             { juce::LookAndFeel_V2::drawButtonText (pg, button, highlighted, down); });
}

void VLMNLook::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                             juce::ComboBox& box)
{
    // Also true when a child of the box holds the keyboard focus.
    const bool focused = box.hasKeyboardFocus (true);
    const bool gold = style::has (box, style::nanoDrawer);

    PictureKey key;
    key.numbers = { (double) width, (double) height, focused ? 1.0 : 0.0, gold ? 1.0 : 0.0 };
    pictures.slot (box, comboFace).draw (g, box, boundsWithRings ({ width, height }), key,
                                         [&] (juce::Graphics& pg)
    {
        // The half-pixel inset puts the outline on pixel centres. For a 100 x 24 box the rectangle
        // is (0.5, 0.5, 99, 23).
        const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
        if (gold)
        {
            // The gold face is a vertical gradient with a third colour stop at 0.38 of the height.
            juce::ColourGradient fill (juce::Colour (0xff5d5544), 0.5f, 0.5f,
                                       juce::Colour (0xff25242a), 0.5f, (float) height - 0.5f, false);
            fill.addColour (0.38, juce::Colour (0xffb0a06e));
            pg.setGradientFill (fill);
        }
        else
        {
            pg.setColour (juce::Colour (0xff07111e));
        }
        pg.fillRoundedRectangle (r, 6.0f);

        // There are four outline colours: gold or plain, each with a brighter one for focus.
        const auto outline = gold ? (focused ? 0xfff0d99b : 0xffc6ae78) : (focused ? 0xff7fb9df : 0xff2a4a68);
        pg.setColour (juce::Colour (outline));
        pg.drawRoundedRectangle (r, 6.0f, 1.1f);

        juce::Path arrow;
        const auto mid = (float) height / 2.0f;
        // A downward triangle near the right edge, placed by width and height rather than by the
        // button-area arguments. For 100 x 24, mid is 12 and the corners are (83, 9.5), (91, 9.5)
        // and (87, 15.5), giving a shape 8 wide and 6 tall.
        arrow.addTriangle ((float) width - 17.0f, mid - 2.5f, (float) width - 9.0f, mid - 2.5f, (float) width - 13.0f, mid + 3.5f);
        pg.setColour (gold ? juce::Colour (0xff261f17) : juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0xe6));
        pg.fillPath (arrow);
    });
}

void VLMNLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A label whose parent is a Slider is treated as that slider's value box, the one
    // createSliderTextBox makes. Any other label takes the framework path.
    auto* slider = dynamic_cast<juce::Slider*> (label.getParentComponent());
    if (slider == nullptr)
    {
        // The framework's label drawing, kept as a picture of everything it reads.
        const auto font = getLabelFont (label);
        const auto border = getLabelBorderSize (label);
        PictureKey key;
        // Editing and enabled are packed into one number from 0 to 3. Editing adds 1 and enabled
        // adds 2, so each combination gets its own key.
        key.numbers = { (double) label.getWidth(), (double) label.getHeight(),
                        (double) label.findColour (juce::Label::backgroundColourId).getARGB(),
                        (double) label.findColour (juce::Label::textColourId).getARGB(),
                        (double) label.findColour (juce::Label::outlineColourId).getARGB(),
                        (label.isBeingEdited() ? 1.0 : 0.0) + (label.isEnabled() ? 2.0 : 0.0),
                        font.getHeight(), (double) font.getStyleFlags(), font.getExtraKerningFactor(),
                        font.getHorizontalScale(), (double) border.getTop(), (double) border.getLeft(),
                        (double) border.getBottom(), (double) border.getRight(),
                        (double) label.getJustificationType().getFlags(), label.getMinimumHorizontalScale() };
        key.text = label.getText();
        key.secondText = font.getTypefaceName();
        pictures.slot (label, plainLabel).draw (g, label, label.getLocalBounds().toFloat(), key,
                                                [&] (juce::Graphics& pg) { juce::LookAndFeel_V2::drawLabel (pg, label); });
        return;
    }

    // The style is read from the parent slider, not from the label. nanoDrawer takes precedence
    // when a slider carries both properties.
    const auto width = label.getWidth();
    const auto height = label.getHeight();
    // 0 plain, 1 gold, 2 bare text.
    const int boxStyle = style::has (*slider, style::nanoDrawer) ? 1 : style::has (*slider, style::artBox) ? 2 : 0;
    const bool editing = label.isBeingEdited();

    PictureKey key;
    // The text goes into key.text, and the lambda draws from that same field, so the drawn text
    // always matches the key.
    key.numbers = { (double) width, (double) height, (double) boxStyle, editing ? 1.0 : 0.0 };
    key.text = label.getText();
    pictures.slot (label, valueBox).draw (g, label, label.getLocalBounds().toFloat(), key, [&] (juce::Graphics& pg)
    {
        const juce::Rectangle<float> r (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0));
        juce::Colour text (0xffc9e4f8);

        // Style 2 skips both branches and draws the text alone, in the default colour.
        if (boxStyle == 1)
        {
            juce::ColourGradient fill (juce::Colour (0xff343338), 0.5f, 0.5f,
                                       juce::Colour (0xff151922), 0.5f, (float) height - 0.5f, false);
            fill.addColour (0.42, juce::Colour (0xff756544));
            pg.setGradientFill (fill);
            pg.fillRoundedRectangle (r, 5.0f);
            pg.setColour (juce::Colour (0xc7cbb57d));
            pg.drawRoundedRectangle (r, 5.0f, 1.0f);
            text = juce::Colour (0xfff0d99b);
        }
        else if (boxStyle == 0)
        {
            pg.setColour (juce::Colour (0xff07111e));
            pg.fillRoundedRectangle (r, 5.0f);
            pg.setColour (juce::Colour (0xff2a4a68).withAlpha ((juce::uint8) 0xe6));
            pg.drawRoundedRectangle (r, 5.0f, 1.0f);
        }

        // While editing, the label's text editor shows the text, so only the box is drawn behind
        // it.
        if (! editing)
        {
            pg.setColour (text);
            pg.setFont (juce::Font (12.5f, juce::Font::bold));
            pg.drawText (key.text, 0, 0, width, height, juce::Justification::centred, true);
        }
    });
}

int VLMNLook::getSliderThumbRadius (juce::Slider& slider)
{
    using S = juce::Slider;
    const auto sliderStyle = slider.getSliderStyle();
    // All four vertical styles share the same radius: 14 for nanoMain sliders and 20 for other
    // vertical ones. Horizontal and rotary styles keep the V4 value.
    if (sliderStyle == S::LinearVertical || sliderStyle == S::LinearBarVertical
        || sliderStyle == S::TwoValueVertical || sliderStyle == S::ThreeValueVertical)
        return style::has (slider, style::nanoMain) ? 14 : 20;

    return juce::LookAndFeel_V4::getSliderThumbRadius (slider);
}

juce::Label* VLMNLook::createSliderTextBox (juce::Slider& slider)
{
    // The Slider takes ownership of the returned label. DragBox is what passes drags on to the
    // slider.
    return new DragBox (slider);
}

juce::Slider::SliderLayout VLMNLook::getSliderLayout (juce::Slider& slider)
{
    const auto& props = slider.getProperties();
    // When the artBox property parses to a rectangle, it fixes the value box in that place. A
    // missing or unparsable property falls back to the V2 layout.
    if (props.contains (juce::Identifier (style::artBox)))
    {
        if (const auto box = style::artBoxRectangle (props[juce::Identifier (style::artBox)]))
        {
            juce::Slider::SliderLayout layout;
            layout.textBoxBounds = *box;
            // The slider gets the full-width strip above the box. A box at y 30 leaves the slider
            // (0, 0, width, 30); a box at y 0 or less leaves a strip of height 0.
            layout.sliderBounds = { 0, juce::jmin (box->getY(), 0), slider.getWidth(), juce::jmax (box->getY(), 0) };
            return layout;
        }
    }

    return juce::LookAndFeel_V2::getSliderLayout (slider);
}

} // namespace vlmn
