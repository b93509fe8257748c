// The editor's sizes, scale and layout as pure functions of their inputs.

#include "editor/EditorGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace vlmn;

namespace
{
using R = juce::Rectangle<int>;

// Builds a display user area at the origin; wrapping it in an optional lets the cases pass
// std::nullopt to stand for "no display known".
std::optional<R> screen (int w, int h) { return R (0, 0, w, h); }
} // namespace

// restoredScale takes the stored property, the display area and the main-area height. It returns a
// number that is kept or lifted to the 0.5–2 range, parsed from a numeric string such as "1.5", or
// else a scale fitted to the screen. Stored values too far out of range, non-finite values,
// non-numeric strings, void and arrays all fall back to that fitted value.
TEST (EditorScale, RestoreFollowsTheStoredValueOrTheScreen)
{
    // The drawn layout's main area is 800 units high and the picture layout's is 713, so the
    // screen-fitted value differs per layout.
    const int drawn = mainAreaHeight (false), art = mainAreaHeight (true);

    struct Case
    {
        juce::var stored;
        std::optional<R> area;
        int main;
        float expected;
    };

    // The fitted values match 0.8 times the smaller of roomWidth / 1180 and roomHeight / (main +
    // 252), kept within 0.5–0.8, where the room is the screen less 40 columns and 96 rows. For
    // 1920 x 1080 that is 0.8 * 984 / 1052 = 0.748289. At 1280 x 680 it is 0.8 * 584 / 1052 =
    // 0.444, lifted to 0.5.
    const Case cases[] {
        { 0, std::nullopt, drawn, 0.8f },
        { 0, screen (1920, 1080), drawn, 0.748289f },
        { 0, screen (1920, 1040), drawn, 0.717871f },
        { 0, screen (1920, 1040), art, 0.782591f },
        { 0, screen (1280, 680), drawn, 0.5f },
        { 0, screen (1280, 680), art, 0.5f },
        { 0, screen (900, 1600), drawn, 0.8f * 860.0f / 1180.0f },   // the width limits
        { 0, screen (4000, 3000), drawn, 0.8f },                     // never above 0.8
        { 0.45, screen (1920, 1080), drawn, 0.5f },
        { 2.0, screen (1920, 1080), drawn, 2.0f },
        { 1.101695, screen (1920, 1080), drawn, 1.101695f },
        { 2.5, screen (1920, 1080), drawn, 0.748289f },
        { 0.3, screen (1920, 1080), drawn, 0.748289f },
        { -1.0, screen (1920, 1080), drawn, 0.748289f },
        { std::numeric_limits<double>::quiet_NaN(), screen (1920, 1080), drawn, 0.748289f },
        { std::numeric_limits<double>::infinity(), screen (1920, 1080), drawn, 0.748289f },
        { "abc", screen (1920, 1080), drawn, 0.748289f },
        { "1.5", screen (1920, 1080), drawn, 1.5f },
        { juce::var(), screen (1920, 1080), drawn, 0.748289f },
        { juce::var (juce::Array<juce::var> { 1.0 }), screen (1920, 1080), drawn, 0.748289f },
    };

    // The tolerance of 1e-6 allows for float rounding in the expected constants. The stored value
    // and main height are streamed so a failing case can be identified.
    for (const auto& c : cases)
        EXPECT_NEAR (restoredScale (c.stored, c.area, c.main), c.expected, 1.0e-6f)
            << c.stored.toString() << " main " << c.main;
}

// windowSize multiplies 1180 by the design height at the scale and rounds halves away from zero,
// so 0.5 * 713 = 356.5 gives 357.
TEST (EditorScale, WindowSizesPerViewRoundHalvesAwayFromZero)
{
    struct Case
    {
        float scale;
        bool art;
        PanelFlags flags;
        int width, height;
    };

    // The flags are read here as advanced drawer, vault drawer and full vault. Each open drawer
    // adds 252 units, so the drawn layout with one drawer gives 0.8 * 1052 = 841.6, rounded to
    // 842. Full vault replaces everything with 800 units, which is 640 at 0.8, whatever the other
    // flags say.
    const Case cases[] {
        // The drawn layout's main area is 800 high.
        { 0.8f, false, {}, 944, 640 },
        { 0.8f, false, { true, false, false }, 944, 842 },
        { 0.8f, false, { false, true, false }, 944, 842 },
        { 0.8f, false, { true, true, false }, 944, 1043 },
        { 0.8f, false, { true, true, true }, 944, 640 },
        { 0.8f, true, {}, 944, 570 },
        { 0.8f, true, { true, false, false }, 944, 772 },
        { 0.8f, true, { true, true, false }, 944, 974 },
        { 0.8f, true, { false, false, true }, 944, 640 },
        { 0.5f, true, {}, 590, 357 },   // 356.5
        { 0.748289f, false, {}, 883, 599 },
        { 0.782591f, true, {}, 923, 558 },
        { 1.2f, false, { true, false, false }, 1416, 1262 },
        { 1.101695f, false, {}, 1300, 881 },
        { 1.0f, false, { true, true, false }, 1180, 1304 },
        { 2.0f, false, { true, true, false }, 2360, 2608 },
        { 2.0f, true, { true, true, false }, 2360, 2434 },
    };

    for (const auto& c : cases)
    {
        // designHeight turns the main-area height and the panel flags into design units, and
        // windowSize scales them to pixels. The two are chained here just as the editor would
        // chain them.
        const auto size = windowSize (c.scale, designHeight (mainAreaHeight (c.art), c.flags));
        EXPECT_EQ (size, juce::Point<int> (c.width, c.height)) << c.scale << " art " << c.art;
    }
}

// scaleFittingScreen only ever lowers the scale. Each step takes the smaller of the current scale,
// roomHeight / viewHeight and roomWidth / 1180, and never goes below the 0.5 minimum.
TEST (EditorScale, ADrawerThatWouldPushTheWindowPastTheScreenLowersTheScale)
{
    // Every panel switch in turn on small screens, each step starting from
    // the scale the one before left. The window must fit the room the first
    // size is fitted to: the user area less 40 columns and 96 rows. Over the
    // pictures the views are 713 (closed), 965 (one drawer), 1217 (both) and
    // 800 (full vault) high.
    struct Step
    {
        const char* change;
        int height;
        float expected;
    };

    // Each screen runs its steps in sequence because every step's input is the scale the previous
    // step returned.
    const struct
    {
        std::optional<R> area;
        float start;
        std::vector<Step> steps;
    } screens[] {
        // 1280 x 720: room 1240 x 624.
        { screen (1280, 720), 0.6f,
          { { "closed, 0.6 x 713 = 427.8 fits", 713, 0.6f },
            { "advanced open, 579 fits", 965, 0.6f },
            { "vault open too, 730.2 does not: 624 / 1217", 1217, 0.5127362f },
            { "advanced closed: never raised", 965, 0.5127362f },
            { "full vault", 800, 0.5127362f },
            { "back with both drawers, exactly 624 rows", 1217, 0.5127362f },
            { "both closed", 713, 0.5127362f } } },
        // 1024 x 600: room 984 x 504; two drawers would need less than the
        // smallest scale, which the resize limits keep.
        { screen (1024, 600), 0.8f,
          { { "closed, 570.4 does not fit: 504 / 713", 713, 0.7068724f },
            { "vault open, 682.1 does not: 504 / 965", 965, 0.5222798f },
            { "advanced open too: 504 / 1217 is below 0.5", 1217, 0.5f },
            { "vault closed", 965, 0.5f },
            { "full vault", 800, 0.5f } } },
        // 1920 x 1080 after enlarging to 1.1: room 1880 x 984.
        { screen (1920, 1080), 1.1f,
          { { "closed, 784.3 fits", 713, 1.1f },
            { "vault open, 1061.5 does not: 984 / 965", 965, 1.0196891f },
            { "advanced open too, 1240.9 does not: 984 / 1217", 1217, 0.8085456f },
            { "full vault", 800, 0.8085456f } } },
        // Too wide for the screen at 2: 1880 / 1180 limits before the height.
        { screen (1920, 3000), 2.0f, { { "advanced open", 965, 1.5932204f } } },
        // Without a display nothing is known to fit or not.
        { std::nullopt, 2.0f, { { "both drawers", 1217, 2.0f } } },
    };

    for (const auto& s : screens)
    {
        float scale = s.start;
        for (const auto& step : s.steps)
        {
            // Feeding back the returned scale models the editor: after a drawer closes the scale
            // stays reduced rather than growing back.
            scale = scaleFittingScreen (scale, step.height, s.area);
            EXPECT_NEAR (scale, step.expected, 1.0e-6f) << step.change;
            // At the minimum scale the window may legitimately overflow the room, so the fit is
            // only asserted above it and when a display exists.
            if (s.area.has_value() && scale > minimumScale)
                EXPECT_LE (windowSize (scale, step.height).y, s.area->getHeight() - 96) << step.change;
        }
    }
}

TEST (EditorScale, ResizeLimitsHoldTheTallestViewAtTwiceTheDesign)
{
    for (const bool art : { false, true })
    {
        const int main = mainAreaHeight (art);
        const auto limits = resizeLimits (main);
        EXPECT_EQ (limits.minWidth, 590);
        EXPECT_EQ (limits.minHeight, 356);
        EXPECT_EQ (limits.maxWidth, 2360);
        // canvasHeight is the main area plus both drawers, so the maximum height equals windowSize
        // at 2 with advanced and vault open.
        EXPECT_EQ (limits.maxHeight, 2 * canvasHeight (main));
        EXPECT_EQ (limits.maxHeight, windowSize (2.0f, designHeight (main, { true, true, false })).y);
    }
    // Worked numbers: 800 + 2 * 252 = 1304 for the drawn layout, doubled to 2608; 713 + 504 = 1217
    // for the picture layout.
    EXPECT_EQ (resizeLimits (mainAreaHeight (false)).maxHeight, 2608);
    EXPECT_EQ (canvasHeight (mainAreaHeight (false)), 1304);
    EXPECT_EQ (canvasHeight (mainAreaHeight (true)), 1217);
}

// A window of any aspect shows the whole view: scaled by the dimension that
// limits it, centred across, at the top; the size to ask the host for is the
// view's own.
TEST (EditorScale, AWindowOfAnyAspectShowsTheWholeView)
{
    // Each case gives the window size the host chose, the view's design height, and the scale,
    // pixel size, horizontal offset and fit flag the editor should derive from them.
    struct Case
    {
        const char* what;
        int width, height, designHeightUnits;
        float scale;
        int viewWidth, viewHeight, offsetX;
        bool fits;
    };

    const Case cases[] {
        { "the design at scale 1", 1180, 800, 800, 1.0f, 1180, 800, 0, true },
        { "wide and short: the height limits", 1416, 640, 800, 0.8f, 944, 640, 236, false },
        { "tall: the width limits, spare height below", 944, 1043, 800, 0.8f, 944, 640, 0, false },
        { "a square over both drawers of the picture layout", 1300, 1300, 1217, 1300.0f / 1217.0f, 1260, 1300, 20, false },
        { "drawers closed in a window the host kept", 826, 736, 800, 0.7f, 826, 560, 0, false },
        { "the height shrunk, the width kept", 944, 700, 1304, 700.0f / 1304.0f, 633, 700, 155, false },
        { "a thin strip", 2000, 100, 713, 100.0f / 713.0f, 165, 100, 917, false },
        { "the full-window vault in a short window", 1180, 700, 800, 0.875f, 1033, 700, 73, false },
        { "a pixel of rounding is a fit", 1300, 882, 800, 1300.0f / 1180.0f, 1300, 881, 0, true },
        { "a pixel less across is a fit too", 943, 640, 800, 943.0f / 1180.0f, 943, 639, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const juce::Point<int> size { c.width, c.height };
        // viewScaleFor takes min(width / 1180, height / designHeight). For 1416 x 640 over 800
        // units the height ratio 0.8 beats the width ratio 1.2.
        const float scale = viewScaleFor (size, c.designHeightUnits);
        EXPECT_FLOAT_EQ (scale, c.scale);

        // The view's own pixel size is what the editor requests from the host, and it must never
        // exceed the window in either direction.
        const auto view = windowSize (scale, c.designHeightUnits);
        EXPECT_EQ (view, juce::Point<int> (c.viewWidth, c.viewHeight));
        EXPECT_LE (view.x, c.width);
        EXPECT_LE (view.y, c.height);
        // The offset centres the view horizontally and keeps it at y 0. For example (1416 - 944) /
        // 2 = 236, and the thin strip gives (2000 - 165) / 2 = 917 after rounding down.
        EXPECT_EQ (viewOffset (size, scale, c.designHeightUnits), juce::Point<int> (c.offsetX, 0));
        // A window counts as fitting when it is at most a pixel larger than the view in either
        // direction, so 1300 x 882 around a 1300 x 881 view fits, while 176 spare rows do not.
        EXPECT_EQ (windowFitsView (size, scale, c.designHeightUnits), c.fits);
    }

    // A window without area has no scale (the editor keeps the one it had).
    for (const auto size : { juce::Point<int> (0, 600), juce::Point<int> (900, 0), juce::Point<int> (-5, 600) })
        EXPECT_EQ (viewScaleFor (size, 800), 0.0f) << size.toString();
}

// HostSizeAsk remembers one refused pair of wanted size and host answer. It suppresses a request
// only when that exact pair recurs, and never asks when the host already gave the wanted size.
TEST (EditorScale, ASizeTheHostRefusedIsNotAskedForAgainAtTheSameAnswer)
{
    const juce::Point<int> wanted { 944, 640 }, answer { 1416, 640 };

    // A fresh HostSizeAsk has no refusal stored, so the first differing answer is worth asking
    // about.
    HostSizeAsk ask;
    EXPECT_TRUE (ask.worthAsking (wanted, answer));
    EXPECT_FALSE (ask.worthAsking (wanted, wanted)) << "nothing to ask for";

    // refused must be called with the same pair later passed to worthAsking for the suppression to
    // match.
    ask.refused (wanted, answer);
    EXPECT_FALSE (ask.worthAsking (wanted, answer));
    EXPECT_TRUE (ask.worthAsking (wanted, { 1500, 640 })) << "the host gave another size since";
    EXPECT_TRUE (ask.worthAsking ({ 944, 842 }, answer)) << "another view";
}

//==============================================================================
TEST (EditorLayout, MainAreaSetsFollowThePicture)
{
    // The single-field initialiser selects the picture layout; the other flags default to off.
    // Indexing with a Slot yields an optional rectangle.
    const auto art = computeLayout ({ true });
    EXPECT_EQ (*art[Slot::wantedCard], R (347, 105, 241, 382));
    EXPECT_EQ (art.captureBox, R (18, 102, 104, 96));
    EXPECT_EQ (*art[Slot::release], R (856, 166, 84, 313));
    EXPECT_EQ (*art[Slot::macro6], R (1009, 533, 104, 94));
    EXPECT_EQ (*art[Slot::advanced], R (584, 668, 160, 34));
    EXPECT_EQ (art.captureLamp, R (226, 105, 12, 12));

    const auto drawn = computeLayout ({ false });
    EXPECT_EQ (*drawn[Slot::wantedCard], R (328, 134, 220, 436));
    // The capture box exists only over the picture, so the drawn layout leaves it empty rather
    // than absent.
    EXPECT_TRUE (drawn.captureBox.isEmpty());
    EXPECT_EQ (*drawn[Slot::speedBlend], R (248, 300, 62, 84));
    EXPECT_EQ (*drawn[Slot::arm], R (28, 534, 128, 50));
    EXPECT_EQ (*drawn[Slot::clear], R (168, 534, 128, 50));
    EXPECT_EQ (*drawn[Slot::attack], R (576, 188, 88, 384));
    EXPECT_EQ (*drawn[Slot::release], R (837, 188, 88, 384));
    EXPECT_EQ (*drawn[Slot::drift], R (1060, 188, 96, 172));
    EXPECT_EQ (*drawn[Slot::chase], R (1060, 470, 96, 108));
    EXPECT_EQ (*drawn[Slot::macro0], R (47, 646, 94, 102));
    EXPECT_EQ (*drawn[Slot::macro6], R (1037, 646, 94, 102));
    EXPECT_EQ (*drawn[Slot::vault], R (420, 766, 160, 30));
    EXPECT_EQ (drawn.captureLamp, R (204, 115, 12, 12));
}

// The advanced drawer starts right at the main area's bottom, so every drawer control sits at a
// fixed offset from it. sampleTime is at +64, musical at +50, driftStyle at +198 and the lamp at
// +84.
TEST (EditorLayout, DrawersStartBelowTheMainArea)
{
    struct Case
    {
        bool art;
        int drawerTop, sampleTimeY, musicalY, driftStyleY, lampY, vaultClosedAdvY, vaultOpenAdvY;
    };

    // The vault rows start 12 units below whatever is above them: 713 + 12 = 725 with the advanced
    // drawer closed, and 713 + 252 + 12 = 977 with it open.
    const Case cases[] {
        { true, 713, 777, 763, 911, 797, 725, 977 },
        { false, 800, 864, 850, 998, 884, 812, 1064 },
    };

    for (const auto& c : cases)
    {
        // The drawer rectangles are laid out even with the advanced flag off, so their positions
        // are checked without opening it.
        const auto l = computeLayout ({ c.art, false });
        EXPECT_EQ (l.advancedDrawer, R (0, c.drawerTop, 1180, 252));
        EXPECT_EQ (l.advCaptureSection.getY(), c.drawerTop + 12);
        EXPECT_EQ (l[Slot::sampleTime]->getY(), c.sampleTimeY);
        EXPECT_EQ (l[Slot::musical]->getY(), c.musicalY);
        EXPECT_EQ (l[Slot::driftStyle]->getY(), c.driftStyleY);
        EXPECT_EQ (l.advCaptureLamp, R (354, c.lampY, 13, 13));
        // The record area and play button keep their horizontal place; only their vertical
        // position moves with the drawer.
        EXPECT_EQ (l.recordArea, R (12, c.vaultClosedAdvY, 400, 228));
        EXPECT_EQ (*l[Slot::play], R (894, c.vaultClosedAdvY + 30, 126, 26));

        const auto below = computeLayout ({ c.art, true });
        EXPECT_EQ (below.browserArea, R (420, c.vaultOpenAdvY, 748, 228));
        EXPECT_EQ (*below[Slot::play], R (894, c.vaultOpenAdvY + 30, 126, 26));
        EXPECT_EQ (*below[Slot::record], R (40, c.vaultOpenAdvY + 38, 168, 48));
        EXPECT_EQ (*below[Slot::manualLen], R (228, c.vaultOpenAdvY + 152, 168, 24));
    }

    // These picture-layout drawer and vault positions use the default flags, which put the vault
    // at the closed-drawer position 777 - 64 + 12 = 725.
    const auto art = computeLayout ({ true });
    EXPECT_EQ (*art[Slot::loopXfade], R (818, 777, 96, 118));
    EXPECT_EQ (*art[Slot::shuffle], R (962, 777, 182, 54));
    EXPECT_EQ (*art[Slot::pitchMode], R (490, 861, 152, 24));
    EXPECT_EQ (*art[Slot::era], R (702, 875, 104, 24));
    EXPECT_EQ (*art[Slot::engine], R (244, 849, 92, 26));
    EXPECT_EQ (*art[Slot::expand], R (1030, 883, 126, 26));
}

// Each pair is given identical bounds in both layouts, so the two controls occupy the same place.
TEST (EditorLayout, PairsThatShareAPlaceHaveOneBounds)
{
    for (const bool art : { false, true })
    {
        const auto l = computeLayout ({ art });
        // Both bounds are dereferenced unconditionally, so these slots must always be present in
        // both layouts.
        EXPECT_EQ (*l[Slot::sampleTime], *l[Slot::syncDivKnob]);
        EXPECT_EQ (*l[Slot::sampleMode], *l[Slot::stakeoutTrig]);
        EXPECT_EQ (*l[Slot::quant], *l[Slot::stakeoutBeat]);
    }
}

// The fourth flag selects the zoomed wave lane, which takes the space of the take list and its
// buttons. Those slots come back as empty optionals rather than zero rectangles.
TEST (EditorLayout, ZoomAndFullView)
{
    const auto zoomed = computeLayout ({ true, false, false, true });
    EXPECT_EQ (*zoomed[Slot::waveLane], R (432, 755, 724, 130));
    EXPECT_EQ (*zoomed[Slot::zoomWave], R (1046, 895, 110, 24));
    EXPECT_EQ (*zoomed[Slot::play], R (758, 895, 92, 24));
    for (const auto s : { Slot::takeList, Slot::deleteTake, Slot::exportSel, Slot::exportAll, Slot::setFolder,
                          Slot::openFolder, Slot::expand, Slot::clearVault })
        EXPECT_FALSE (zoomed[s].has_value()) << (int) s;

    for (const bool art : { false, true })
    {
        // The full vault ignores the advanced and zoom flags: every vault slot is compared index
        // by index with a layout that has both set.
        const auto full = computeLayout ({ art, false, true, false });
        const auto fullZoomed = computeLayout ({ art, true, true, true });
        EXPECT_EQ (full.recordArea, R (12, 12, 420, 240));
        EXPECT_EQ (full.browserArea, R (12, 264, 1156, 522));
        EXPECT_EQ (*full[Slot::record], R (40, 50, 168, 48));
        EXPECT_EQ (*full[Slot::clearVault], R (908, 712, 140, 26));
        EXPECT_FALSE (full[Slot::zoomWave].has_value());

        // Slot indices from record to slotCount are the vault's; the loop relies on the enum
        // keeping the vault slots last and contiguous.
        for (int i = (int) Slot::record; i < slotCount; ++i)
            EXPECT_EQ (full.bounds[(size_t) i], fullZoomed.bounds[(size_t) i]) << i;

        // Everything of the full view lies inside its 800 units.
        for (int i = (int) Slot::record; i < slotCount; ++i)
        {
            if (full.bounds[(size_t) i])
            {
                EXPECT_LE (full.bounds[(size_t) i]->getBottom(), fullVaultHeight) << i;
            }
        }
    }
}

// The enum order divides the slots into main-area slots below sampleTime, drawer slots from
// sampleTime to driftStyle, and vault slots from record onward. Each group must stay inside its
// own band of design units.
TEST (EditorLayout, EveryViewKeepsItsControlsInsideItsHeight)
{
    for (const bool art : { false, true })
    {
        const int main = mainAreaHeight (art);
        for (const bool adv : { false, true })
            for (const bool zoom : { false, true })
            {
                const auto l = computeLayout ({ art, adv, false, zoom });
                // The main-area and drawer slots are dereferenced without a check, so
                // computeLayout must fill them for every flag combination.
                for (int i = 0; i < (int) Slot::sampleTime; ++i)
                {
                    const auto b = *l.bounds[(size_t) i];
                    EXPECT_LE (b.getBottom(), main) << i << " art " << art;
                    EXPECT_GE (b.getX(), 0);
                    EXPECT_LE (b.getRight(), designWidth) << i;
                }
                for (int i = (int) Slot::sampleTime; i <= (int) Slot::driftStyle; ++i)
                {
                    const auto b = *l.bounds[(size_t) i];
                    EXPECT_GE (b.getY(), main) << i;
                    EXPECT_LE (b.getBottom(), main + drawerHeight) << i;
                }
                // The vault band starts at the main area's bottom, pushed down by drawerHeight
                // when the advanced drawer is open.
                const int vaultTop = adv ? main + drawerHeight : main;
                // Vault slots may be absent, for instance under zoom, so only the present ones are
                // checked.
                for (int i = (int) Slot::record; i < slotCount; ++i)
                    if (const auto b = l.bounds[(size_t) i])
                    {
                        EXPECT_GE (b->getY(), vaultTop) << i;
                        EXPECT_LE (b->getBottom(), vaultTop + drawerHeight) << i;
                        EXPECT_LE (b->getRight(), designWidth) << i;
                    }
            }
    }
}
