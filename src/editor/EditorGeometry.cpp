/*
 * Turns a few inputs into the editor's sizes, scales and control rectangles without touching any
 * component. Heights are built from the main area (713 units over the texture picture, 800 drawn)
 * plus 252-unit drawers, and windowSize turns a scale and design height into whole pixels.
 * viewScaleFor, viewOffset and windowFitsView go the other way, from a host's window back to a
 * scale and a placement. restoredScale, fittedScale and scaleFittingScreen fit scales to the
 * screen's user area. computeLayout picks the art or drawn main layout, puts the advanced drawer
 * right below it, then places either the vault drawer or the full vault view; a slot left unset
 * means that control is not placed in this arrangement.
 */
#include "EditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

int mainAreaHeight (bool hasTexture) noexcept
{
    return hasTexture ? artMainHeight : drawnMainHeight;
}

int canvasHeight (int mainHeight) noexcept
{
    // Both drawers count whatever the flags say, e.g. 713 + 2 × 252 = 1217 with the picture.
    return mainHeight + 2 * drawerHeight;
}

int designHeight (int mainHeight, PanelFlags flags) noexcept
{
    // The full vault view replaces everything else, so neither the main height nor the other flags
    // matter.
    if (flags.vaultFull)
        return fullVaultHeight;

    // Each open drawer adds 252: the art main area with both open gives 1217, the drawn one with
    // only the vault gives 1052.
    return mainHeight + (flags.advancedOpen ? drawerHeight : 0) + (flags.vaultOpen ? drawerHeight : 0);
}

juce::Point<int> windowSize (float scale, int designHeightUnits) noexcept
{
    const float width = scale * (float) designWidth;
    const float height = scale * (float) designHeightUnits;
    // For example, scale 0.75 with design height 965 gives 885 × 723.75, which rounds to 885 ×
    // 724.
    return { (int) std::lround (width), (int) std::lround (height) };
}

float viewScaleFor (juce::Point<int> size, int designHeightUnits) noexcept
{
    // Without this guard a zero design height would divide by zero below.
    if (size.x <= 0 || size.y <= 0 || designHeightUnits <= 0)
        return 0.0f;

    // The width's scale while the view's height, rounded as windowSize
    // rounds it, still fits: a host size made from a scale gives that scale
    // back. Else the height limits.
    const float byWidth = (float) size.x / (float) designWidth;
    // A window of 885 × 724 for height 965 gives byWidth 0.75, and windowSize gives back 724 ≤
    // 724, so 0.75 returns. A window of 1180 × 800 gives byWidth 1.0, whose 965 rows do not fit,
    // so the scale is 800 / 965 ≈ 0.829.
    if (windowSize (byWidth, designHeightUnits).y <= size.y)
        return byWidth;

    return (float) size.y / (float) designHeightUnits;
}

juce::Point<int> viewOffset (juce::Point<int> size, float scale, int designHeightUnits) noexcept
{
    const auto view = windowSize (scale, designHeightUnits);
    // Integer division centres across: a 1000-wide window with an 885-wide view sits 57 in. A view
    // wider than the window is clamped to 0 rather than pushed left. The vertical offset is always
    // 0.
    return { std::max (0, (size.x - view.x) / 2), 0 };
}

bool windowFitsView (juce::Point<int> size, float scale, int designHeightUnits) noexcept
{
    const auto view = windowSize (scale, designHeightUnits);
    // The one-pixel tolerance absorbs the rounding in windowSize, so a size that differs only by
    // rounding does not lead to another request.
    return std::abs (size.x - view.x) <= 1 && std::abs (size.y - view.y) <= 1;
}

ResizeLimits resizeLimits (int mainHeight) noexcept
{
    // The minimum is fixed whatever the main height. The maximum is truncated: 2 × 1180 = 2360
    // wide, and 2 × 1217 = 2434 high with the picture or 2 × 1304 = 2608 without it.
    return { 590, 356, (int) (maximumScale * (float) designWidth), (int) (maximumScale * (float) canvasHeight (mainHeight)) };
}

std::optional<juce::Rectangle<int>> primaryUserArea()
{
    // Without a primary display there is no user area, and every caller then falls back to its
    // default.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return std::nullopt;
}

namespace
{
// The window room on the user area: the host's title bar and borders need
// the rest.
juce::Point<int> windowRoom (juce::Rectangle<int> userArea) noexcept
{
    // For example, a 1920 × 1040 user area leaves 1880 × 944.
    return { userArea.getWidth() - 40, userArea.getHeight() - 96 };
}

// The largest scale whose view of `designHeightUnits` fits `room`.
float scaleForRoom (juce::Point<int> room, int designHeightUnits) noexcept
{
    // The smaller of the two ratios makes both dimensions fit.
    return std::min ((float) room.x / (float) designWidth, (float) room.y / (float) designHeightUnits);
}
} // namespace

float fittedScale (std::optional<juce::Rectangle<int>> userArea, int mainHeight) noexcept
{
    float fit = 1.0f;

    // The 1.0 cap keeps a large screen from opening the editor above design size. For example,
    // room 1880 × 944 with 965 units (art main plus one drawer) gives min (1.59, 0.978), times 0.8
    // ≈ 0.783.
    if (userArea.has_value())
        fit = std::min (1.0f, scaleForRoom (windowRoom (*userArea), mainHeight + drawerHeight));

    return 0.8f * fit;
}

float scaleFittingScreen (float scale, int designHeightUnits, std::optional<juce::Rectangle<int>> userArea) noexcept
{
    if (! userArea.has_value() || designHeightUnits <= 0)
        return scale;

    const auto room = windowRoom (*userArea);
    const auto window = windowSize (scale, designHeightUnits);
    if (window.x <= room.x && window.y <= room.y)
        return scale;

    // std::min never raises the scale. The floor at minimumScale means that on a very small screen
    // the window may still exceed the room.
    return std::min (scale, std::max (minimumScale, scaleForRoom (room, designHeightUnits)));
}

float restoredScale (const juce::var& stored, std::optional<juce::Rectangle<int>> userArea, int mainHeight) noexcept
{
    // Only numbers and numeric text count; anything else reads as 0.
    float s = (stored.isString() || stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
                  ? (float) (double) stored
                  : 0.0f;

    // A value between 0.4 and 0.5 passes this check and is raised to 0.5 by the clamp below, e.g.
    // 0.45 opens at 0.5.
    if (s < 0.4f || s > maximumScale)
        s = 0.0f;

    // A value that is not a number fails every comparison and lands here too.
    if (! (s > 0.0f))
        s = fittedScale (userArea, mainHeight);

    // fittedScale can fall below 0.5 on a small user area, so the result is clamped as well.
    return std::clamp (s, minimumScale, maximumScale);
}

//==============================================================================
namespace
{
using R = juce::Rectangle<int>;

// Only slots written here get bounds; all others stay empty, and layoutChildren then leaves those
// controls alone.
void put (EditorLayout& l, Slot s, int x, int y, int w, int h) { l.bounds[(size_t) s] = R (x, y, w, h); }

void layoutArtMain (EditorLayout& l)
{
    l.headerArea = { 0, 0, 1180, 91 };
    l.freezeSection = { 34, 97, 300, 398 };
    l.cardSection = { 339, 97, 257, 398 };
    l.envelopeSection = { 600, 97, 360, 398 };
    l.motionSection = { 964, 97, 186, 222 };
    l.outputSection = { 964, 323, 186, 172 };
    l.macroSection = { 34, 519, 1112, 105 };
    l.toggleStrip = { 0, 626, 1180, 33 };
    l.captureLamp = { 226, 105, 12, 12 };
    l.powerLamp = { 1127, 20, 13, 13 };

    put (l, Slot::power, 44, 29, 34, 34);
    put (l, Slot::presetBox, 88, 31, 160, 26);
    put (l, Slot::prevPreset, 252, 31, 27, 26);
    put (l, Slot::nextPreset, 283, 31, 27, 26);
    put (l, Slot::save, 315, 31, 54, 26);
    put (l, Slot::load, 374, 31, 54, 26);
    put (l, Slot::inputMeter, 851, 24, 140, 12);
    put (l, Slot::outputMeter, 851, 51, 140, 12);
    put (l, Slot::outTrim, 1002, 6, 80, 78);
    put (l, Slot::freeze, 70, 166, 98, 270);
    put (l, Slot::speed, 202, 166, 98, 270);
    put (l, Slot::arm, 58, 442, 127, 45);
    put (l, Slot::clear, 190, 442, 127, 45);
    // The card fills its section less 8 on each side: 347, 105, 241 × 382.
    l.bounds[(size_t) Slot::wantedCard] = l.cardSection.reduced (8);

    const Slot envelope[] { Slot::attack, Slot::decay, Slot::sustain, Slot::release };
    // The sliders are 84 wide but sit 83 apart (x 607, 690, 773, 856), so neighbours share one
    // column.
    for (int i = 0; i < 4; ++i)
        put (l, envelope[i], 607 + 83 * i, 166, 84, 313);

    put (l, Slot::texture, 967, 166, 78, 172);
    put (l, Slot::drift, 1052, 166, 78, 172);
    put (l, Slot::mix, 967, 392, 78, 93);
    put (l, Slot::chase, 1052, 392, 78, 93);

    const auto& m = l.macroSection;
    // Each 104-wide knob is centred on its seventh of the section: 1112 / 7 = 158 and 1112 / 14 =
    // 79, so the first starts at 34 + 79 − 52 = 61.
    for (int i = 0; i < 7; ++i)
        put (l, macroSlot (i), m.getX() + (m.getWidth() / 7) * i + m.getWidth() / 14 - 52, 533, 104, 94);

    put (l, Slot::speedBlend, 294, 662, 88, 48);
    put (l, Slot::vault, 412, 668, 160, 34);
    put (l, Slot::advanced, 584, 668, 160, 34);

    // Only the art layout sets this box; the drawn layout leaves it empty.
    l.captureBox = { 18, 102, 104, 96 };
}

void layoutDrawnMain (EditorLayout& l)
{
    l.headerArea = { 0, 0, 1180, 96 };
    l.freezeSection = { 12, 104, 300, 492 };
    l.cardSection = { 320, 104, 236, 492 };
    l.envelopeSection = { 564, 104, 372, 492 };
    l.motionSection = { 944, 104, 224, 276 };
    l.outputSection = { 944, 388, 224, 208 };
    l.macroSection = { 12, 604, 1156, 158 };
    l.toggleStrip = { 0, 762, 1180, 38 };
    // The lamp sits 42 right of the freeze section's centre: 12 + 150 + 42 = 204, at y 115.
    l.captureLamp = { l.freezeSection.getX() + l.freezeSection.getWidth() / 2 + 42, l.freezeSection.getY() + 11, 12, 12 };
    l.powerLamp = { 1124, 28, 30, 30 };

    put (l, Slot::power, 12, 32, 32, 32);
    put (l, Slot::presetBox, 56, 36, 170, 26);
    put (l, Slot::prevPreset, 230, 36, 24, 26);
    put (l, Slot::nextPreset, 256, 36, 24, 26);
    put (l, Slot::save, 286, 36, 50, 26);
    put (l, Slot::load, 340, 36, 50, 26);
    put (l, Slot::inputMeter, 852, 26, 146, 13);
    put (l, Slot::outputMeter, 852, 54, 146, 13);
    put (l, Slot::outTrim, 1002, 2, 96, 92);

    const auto& f = l.freezeSection;
    put (l, Slot::freeze, f.getX() + 20, 188, 96, 340);
    put (l, Slot::speed, f.getX() + 124, 188, 96, 340);
    put (l, Slot::speedBlend, f.getX() + 236, 300, 62, 84);
    // Both buttons sit 62 above the section's bottom: 596 − 62 = 534.
    put (l, Slot::arm, f.getX() + 16, f.getBottom() - 62, 128, 50);
    put (l, Slot::clear, f.getX() + 156, f.getBottom() - 62, 128, 50);

    const auto& c = l.cardSection;
    put (l, Slot::wantedCard, c.getX() + 8, c.getY() + 30, c.getWidth() - 16, c.getHeight() - 56);

    const auto& e = l.envelopeSection;
    // The pitch is (372 − 24) / 4 = 87. The 88-wide sliders get (87 − 88) / 2 = 0 in integer
    // division, so they start at 576 + 87i and overlap by one column.
    const int pitch = (e.getWidth() - 24) / 4;
    const Slot envelope[] { Slot::attack, Slot::decay, Slot::sustain, Slot::release };
    for (int i = 0; i < 4; ++i)
        put (l, envelope[i], pitch * i + (pitch - 88) / 2 + e.getX() + 12, 188, 88, 384);

    put (l, Slot::texture, l.motionSection.getX() + 12, 188, 96, 172);
    put (l, Slot::drift, l.motionSection.getX() + 116, 188, 96, 172);
    put (l, Slot::mix, l.outputSection.getX() + 12, 470, 96, 108);
    put (l, Slot::chase, l.outputSection.getX() + 116, 470, 96, 108);

    const auto& m = l.macroSection;
    for (int i = 0; i < 7; ++i)
        put (l, macroSlot (i), (m.getWidth() / 7) * i + m.getWidth() / 14 - 47 + m.getX(), m.getY() + 42, 94, 102);

    put (l, Slot::vault, 420, l.toggleStrip.getY() + 4, 160, 30);
    put (l, Slot::advanced, 600, l.toggleStrip.getY() + 4, 160, 30);
}

// The advanced drawer hangs below the main area; `top` is its upper edge.
void layoutAdvancedDrawer (EditorLayout& l, int top)
{
    // `top` is the main area's height, so the drawer is placed even while closed; designHeight
    // decides whether it shows.
    l.advancedDrawer = { 0, top, 1180, drawerHeight };
    l.advCaptureSection = { 12, top + 12, 434, 228 };
    l.advSpeedSection = { 454, top + 12, 224, 228 };
    l.advModeSection = { 686, top + 12, 244, 228 };
    l.advRandomSection = { 938, top + 12, 230, 228 };

    const auto cap = l.advCaptureSection.getPosition();
    const auto spd = l.advSpeedSection.getPosition();
    const auto mod = l.advModeSection.getPosition();
    const auto rnd = l.advRandomSection.getPosition();

    l.advCaptureLamp = { cap.x + 342, cap.y + 72, 13, 13 };

    // Pairs that share one place; at most one of each is visible.
    put (l, Slot::sampleTime, cap.x + 14, cap.y + 52, 96, 118);
    // updateAdvancedVisibility shows sampleTime only without sync and syncDivKnob only with it.
    // The boxes sharing a place below swap on the engine choice.
    put (l, Slot::syncDivKnob, cap.x + 14, cap.y + 52, 96, 118);
    put (l, Slot::sampleMode, cap.x + 124, cap.y + 66, 92, 26);
    put (l, Slot::stakeoutTrig, cap.x + 124, cap.y + 66, 92, 26);
    put (l, Slot::syncDivBox, cap.x + 124, cap.y + 124, 92, 26);
    put (l, Slot::quant, cap.x + 232, cap.y + 66, 92, 26);
    put (l, Slot::stakeoutBeat, cap.x + 232, cap.y + 66, 92, 26);
    put (l, Slot::engine, cap.x + 232, cap.y + 124, 92, 26);

    put (l, Slot::musical, spd.x + 30, spd.y + 38, 164, 36);
    put (l, Slot::musicalMode, spd.x + 46, spd.y + 92, 132, 24);
    put (l, Slot::pitchMode, spd.x + 36, spd.y + 136, 152, 24);

    put (l, Slot::mode, mod.x + 16, mod.y + 72, 104, 26);
    put (l, Slot::loopXfade, mod.x + 132, mod.y + 52, 96, 118);
    put (l, Slot::era, mod.x + 16, mod.y + 150, 104, 24);

    put (l, Slot::shuffle, rnd.x + 24, rnd.y + 52, 182, 54);
    put (l, Slot::safeRandom, rnd.x + 40, rnd.y + 122, 150, 30);
    put (l, Slot::driftStyle, rnd.x + 40, rnd.y + 186, 150, 24);
}

void layoutRecordArea (EditorLayout& l, int r)
{
    // `r` is the record area's top; the controls use two fixed columns at x 40 and 228.
    put (l, Slot::record, 40, r + 38, 168, 48);
    put (l, Slot::cancelTake, 40, r + 94, 168, 24);
    put (l, Slot::source, 228, r + 48, 168, 24);
    put (l, Slot::recMode, 228, r + 100, 168, 24);
    put (l, Slot::manualLen, 228, r + 152, 168, 24);
}

void layoutVaultDrawer (EditorLayout& l, int y, bool zoomed)
{
    l.recordArea = { 12, y, 400, 228 };
    l.browserArea = { 420, y, 748, 228 };
    layoutRecordArea (l, y);

    // The zoomed branch returns without placing the take list, delete, export, folder and expand
    // controls; setVaultZoom hides them while zoomed.
    if (zoomed)
    {
        put (l, Slot::waveLane, 432, y + 30, 724, 130);
        put (l, Slot::nameBox, 432, y + 170, 196, 24);
        put (l, Slot::dragChip, 634, y + 170, 118, 24);
        put (l, Slot::play, 758, y + 170, 92, 24);
        put (l, Slot::stop, 854, y + 170, 92, 24);
        put (l, Slot::loop, 950, y + 170, 92, 24);
        put (l, Slot::zoomWave, 1046, y + 170, 110, 24);
        return;
    }

    put (l, Slot::waveLane, 432, y + 30, 450, 46);
    put (l, Slot::takeList, 432, y + 82, 450, 100);
    put (l, Slot::nameBox, 432, y + 188, 290, 24);
    put (l, Slot::dragChip, 732, y + 188, 150, 24);

    const Slot left[] { Slot::play, Slot::stop, Slot::deleteTake, Slot::zoomWave, Slot::loop };
    const Slot right[] { Slot::exportSel, Slot::exportAll, Slot::setFolder, Slot::openFolder, Slot::expand };
    // Two columns of five 26-high buttons at a 32-unit pitch: the last starts at y + 158 and ends
    // at y + 184, inside the 228-high area.
    for (int i = 0; i < 5; ++i)
    {
        put (l, left[i], 894, y + 30 + 32 * i, 126, 26);
        put (l, right[i], 1030, y + 30 + 32 * i, 126, 26);
    }
}

void layoutFullVault (EditorLayout& l)
{
    // The full view starts at the top, since setVaultFull hides the main controls. Only this
    // layout places clearVault and it leaves out zoomWave, which setVaultFull hides.
    l.recordArea = { 12, 12, 420, 240 };
    l.browserArea = { 12, 264, 1156, 522 };
    layoutRecordArea (l, 12);

    put (l, Slot::expand, 956, 30, 200, 36);
    put (l, Slot::waveLane, 36, 294, 1108, 296);
    put (l, Slot::play, 36, 604, 110, 26);
    put (l, Slot::stop, 152, 604, 110, 26);
    put (l, Slot::loop, 268, 604, 110, 26);
    put (l, Slot::nameBox, 394, 604, 300, 26);
    put (l, Slot::dragChip, 706, 604, 150, 26);
    put (l, Slot::takeList, 36, 648, 700, 128);
    put (l, Slot::deleteTake, 760, 648, 140, 26);
    put (l, Slot::setFolder, 760, 680, 140, 26);
    put (l, Slot::openFolder, 760, 712, 140, 26);
    put (l, Slot::exportSel, 908, 648, 140, 26);
    put (l, Slot::exportAll, 908, 680, 140, 26);
    put (l, Slot::clearVault, 908, 712, 140, 26);
}
} // namespace

EditorLayout computeLayout (LayoutInputs inputs)
{
    EditorLayout l;

    // The main layout must come first: the full vault overrides only the record and browser areas
    // and its own slots, so the main section rectangles remain set.
    if (inputs.hasTexture)
        layoutArtMain (l);
    else
        layoutDrawnMain (l);

    const int main = mainAreaHeight (inputs.hasTexture);
    layoutAdvancedDrawer (l, main);

    if (inputs.vaultFull)
        layoutFullVault (l);
    else
        layoutVaultDrawer (l, inputs.advancedOpen ? main + drawerHeight + 12 : main + 12, inputs.vaultZoom);

    return l;
}

} // namespace vlmn
