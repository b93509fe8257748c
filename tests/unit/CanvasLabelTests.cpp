/*
 * Tests the functions in CanvasLabels that build lists of CanvasText (text, box, colour, font,
 * justification) for fixed header and strip lines, for macro names spread across a section, and
 * for labels placed from the bounds of their controls. The checks compare the texts in order as
 * one joined string and compare chosen boxes exactly.
 */
#include "editor/CanvasLabels.h"

#include <gtest/gtest.h>

using namespace vlmn;

namespace
{
// Texts are collected in list order so a whole list can be compared as one joined string.
juce::StringArray textsOf (const std::vector<CanvasText>& texts)
{
    juce::StringArray s;
    for (const auto& t : texts)
        s.add (t.text);
    return s;
}
} // namespace

TEST (CanvasLabels, VersionAndModelLines)
{
    EXPECT_EQ (versionText(), "VER 1.29.3");
    EXPECT_EQ (modelText(), juce::String::fromUTF8 ("MODEL VLMN  \xc2\xb7  V1.29.3"));
    // The middle dot is built from two UTF-8 bytes but counts as a single character of the 22.
    EXPECT_EQ (modelText().length(), 22);

    const auto header = fallbackHeaderTexts();
    EXPECT_EQ (textsOf (header).joinIntoString ("|"),
               "THE QUORVANE|VELLUMINE|VELLUMINE|CAPTURE. HOLD. REVEAL.|" + modelText() + "|INPUT|OUTPUT");
    // The title's shadow lies 2 units under the title, in the same face.
    EXPECT_EQ (header[1].box, header[2].box.translated (0, 2));
    // TextFont is compared as a whole: face, size, a flag and a number.
    EXPECT_EQ (header[1].font, (TextFont { Typeface::georgia, 33.0f, true, 0.04f }));
    EXPECT_EQ (header[0].colour, juce::Colour (0xff7fa2bd).brighter (0.2f));
    EXPECT_EQ (header[6].justification, juce::Justification::centredRight);

    const auto strip = artStripTexts();
    EXPECT_EQ (strip[0].box, juce::Rectangle<float> (505, 629, 150, 22));
    EXPECT_EQ (strip[2].text, modelText());
}

TEST (CanvasLabels, MacroNamesAcrossTheSection)
{
    // A seventh of the section's width each, truncated: 1156 / 7 = 165 in the
    // drawn layout, 1112 / 7 = 158 (158.86) in the one over the picture;
    // 30 units below the section's top.
    struct Case { juce::Rectangle<int> section; int xs[7]; int y; int width; };
    const Case cases[] = {
        { { 12, 604, 1156, 158 }, { 12, 177, 342, 507, 672, 837, 1002 }, 634, 165 },
        { { 34, 519, 1112, 105 }, { 34, 192, 350, 508, 666, 824, 982 }, 549, 158 },
    };
    const char* names[] = { "BLEND", "DAMAGE", "MOTION", "SPACE", "DUST", "FOCUS", "OUTPUT" };
    for (const auto& c : cases)
    {
        const auto texts = macroNames (c.section);
        ASSERT_EQ (texts.size(), 7u);
        // Each box starts at the section's left edge plus i widths: in the second case 34 + 3 ×
        // 158 = 508.
        for (int i = 0; i < 7; ++i)
        {
            const auto& t = texts[(size_t) i];
            EXPECT_EQ (t.text, names[i]);
            EXPECT_EQ (t.box, juce::Rectangle<float> ((float) c.xs[i], (float) c.y, (float) c.width, 13.0f)) << names[i];
            EXPECT_EQ (t.colour, juce::Colour (0xf2c9e4f8)) << names[i];  // 0xffc9e4f8 at alpha 0.95
            EXPECT_EQ (t.font, (TextFont { Typeface::sans, 11.0f, true, 0.16f })) << names[i];
            EXPECT_EQ (t.justification, juce::Justification::centred) << names[i];
        }
    }
}

TEST (CanvasLabels, DrawerComboLabelsFollowTheEngine)
{
    // The seven boxes come in the order of the labels in the full list.
    const DrawerComboBounds boxes { { 136, 791, 92, 26 }, { 136, 849, 92, 26 }, { 244, 791, 92, 26 },
                                    { 244, 849, 92, 26 }, { 702, 797, 104, 26 }, { 702, 875, 104, 24 },
                                    { 978, 911, 150, 24 } };
    struct Case { bool stakeout; bool beat; const char* texts; };
    const Case cases[] = {
        { false, false, "MODE|LENGTH|QUANTIZE|ENGINE|FREEZE MODE|MACRO ERA|DRIFT STYLE" },
        { false, true, "MODE|LENGTH|QUANTIZE|ENGINE|FREEZE MODE|MACRO ERA|DRIFT STYLE" },
        { true, false, "TRIGGER|RATE|ENGINE|FREEZE MODE|MACRO ERA|DRIFT STYLE" },
        { true, true, "TRIGGER|RATE|SHAPE|ENGINE|FREEZE MODE|MACRO ERA|DRIFT STYLE" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textsOf (drawerComboLabels (boxes, c.stakeout, c.beat)).joinIntoString ("|"), c.texts);

    const auto labels = drawerComboLabels (boxes, false, false);
    // Each label sits 15 units above its box and is 11 tall, so 791 − 15 = 776; the fifth is
    // widened by 8 on each side, so 702 − 8 = 694 and 104 + 16 = 120.
    EXPECT_EQ (labels[0].box, juce::Rectangle<float> (136, 776, 92, 11));
    EXPECT_EQ (labels[4].box, juce::Rectangle<float> (694, 782, 120, 11));
    EXPECT_EQ (labels[6].box, juce::Rectangle<float> (978, 896, 150, 11));
}

TEST (CanvasLabels, LabelsBesideTheirControls)
{
    const auto blend = speedBlendLabels ({ 248, 300, 62, 84 });
    // Both labels are 9 units wider on each side of the control (248 − 9 = 239, 62 + 18 = 80) and
    // stacked 11 apart starting 26 above it.
    EXPECT_EQ (blend[0].box, juce::Rectangle<float> (239, 274, 80, 11));
    EXPECT_EQ (blend[1].box, juce::Rectangle<float> (239, 285, 80, 11));

    const auto strip = toggleStripTexts ({ 0, 762, 1180, 38 });
    EXPECT_EQ (textsOf (strip).joinIntoString ("|"), "DETECT. CAPTURE. TRANSFORM.|FREEZE TIME. REVEAL TRUTH.|VER 1.29.3");
    EXPECT_EQ (strip[1].box, juce::Rectangle<float> (836, 772, 320, 14));

    const auto vault = vaultComboLabels ({ 228, 773, 168, 24 }, { 228, 825, 168, 24 }, { 228, 877, 168, 24 });
    EXPECT_EQ (textsOf (vault).joinIntoString ("|"), "SOURCE|RECORD MODE|FIXED LENGTH");
    EXPECT_EQ (vault[2].box, juce::Rectangle<float> (228, 862, 168, 11));

    // The hint starts 10 units in and 27 below the box's top (432 + 10 = 442, 913 + 27 = 940, 290
    // − 10 = 280); the second footer starts at the card's bottom, 725 + 228 = 953.
    const auto footers = vaultFooterTexts ({ 432, 913, 290, 24 }, { 420, 725, 748, 228 });
    // The hint starts past the card's corner screw; in the zoomed drawer it
    // lies above the screw and keeps the name box's left edge.
    EXPECT_EQ (footers[0].box, juce::Rectangle<float> (442, 940, 280, 10));
    EXPECT_EQ (vaultFooterTexts ({ 432, 895, 196, 24 }, { 420, 725, 748, 228 })[0].box,
               juce::Rectangle<float> (432, 922, 290, 10));
    EXPECT_EQ (footers[1].box, juce::Rectangle<float> (0, 953, 1180, 8));

    const auto knobs = drawerKnobLabels ({ 26, 777, 96, 118 }, { 818, 777, 96, 118 });
    // The label is widened by 8 on each side (26 − 8 = 18, 96 + 16 = 112) and sits 16 above the
    // knob's area.
    EXPECT_EQ (knobs[0].box, juce::Rectangle<float> (18, 761, 112, 12));
    EXPECT_EQ (knobs[1].text, "LOOP XFADE");

    // The note sits 4 units below its box (875 + 24 + 4 = 903) and is widened by 8 on each side.
    EXPECT_EQ (eraNote ({ 702, 875, 104, 24 }).box, juce::Rectangle<float> (694, 903, 120, 10));
    EXPECT_EQ (textsOf (behaviourLabels ({ 500, 817, 132, 24 }, { 490, 861, 152, 24 }, true)).joinIntoString ("|"),
               "BEHAVIOUR|PITCH BEHAVIOUR");
    const auto pitchOnly = behaviourLabels ({ 500, 817, 132, 24 }, { 490, 861, 152, 24 }, false);
    ASSERT_EQ (pitchOnly.size(), 1u);
    // Without the first box only the pitch label remains, widened by 10 on each side (490 − 10 =
    // 480, 152 + 20 = 172) and starting 13 above its box.
    EXPECT_EQ (pitchOnly[0].box, juce::Rectangle<float> (480, 848, 172, 10));

    // The footer ends at the area's bottom: 713 + 252 = 965, less its height of 11, gives 954.
    EXPECT_EQ (drawerFooter ({ 0, 713, 1180, 252 }).box, juce::Rectangle<float> (0, 954, 1180, 11));
    EXPECT_EQ (fullViewTitle().justification, juce::Justification::centredLeft);
}
