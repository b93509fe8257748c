#pragma once

// The editor's sizes, its scale and the place of every control, as pure
// functions of a few inputs: whether the texture picture exists, the panel
// flags, the stored scale and the screen. The editor applies the results;
// nothing here touches a component.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

namespace vlmn
{

// Design units: the canvas is laid out 1180 wide and scaled to the window.
inline constexpr int designWidth = 1180;
inline constexpr int drawerHeight = 252;
inline constexpr int fullVaultHeight = 800;

// The main area is 713 high over the texture picture. The drawn fallback
// layout reaches down to 800, so without the picture the drawers start there
// and every window height grows by the same 87.
inline constexpr int artMainHeight = 713;
inline constexpr int drawnMainHeight = 800;
int mainAreaHeight (bool hasTexture) noexcept;

// The canvas carries the main area and both drawers.
int canvasHeight (int mainHeight) noexcept;

struct PanelFlags
{
    bool advancedOpen = false;
    bool vaultOpen = false;
    bool vaultFull = false;
};

// The design height the window shows for the panel flags.
int designHeight (int mainHeight, PanelFlags flags) noexcept;

// The window size for a scale: each product taken in single precision and
// rounded to the nearest integer, halves away from zero.
juce::Point<int> windowSize (float scale, int designHeightUnits) noexcept;

// The scale at which the whole view of `designHeightUnits` fits a window of
// `size` pixels, so a window of another aspect never clips the view: width /
// 1180 when the view's height at that scale (rounded as windowSize rounds
// it) fits the window's height, else height / design height (single
// precision). 0 for a window without area.
float viewScaleFor (juce::Point<int> size, int designHeightUnits) noexcept;

// Where the view at `scale` sits in a window of `size`: centred across, at
// the top, on whole pixels. The drawers grow downwards, so a window taller
// than the view keeps its controls where they were and shows the spare
// height below them.
juce::Point<int> viewOffset (juce::Point<int> size, float scale, int designHeightUnits) noexcept;

// True when a window of `size` holds the view at `scale` to within a pixel
// each way, so there is no other size to ask the host for.
bool windowFitsView (juce::Point<int> size, float scale, int designHeightUnits) noexcept;

// What the editor asks its host for. A size the host answered with
// something else (or kept its own) is not asked for again while the window
// stays at that answer; a panel switch asks for its own size whatever the
// host said before.
struct HostSizeAsk
{
    juce::Point<int> refusedSize { -1, -1 }, answer { -1, -1 };

    bool worthAsking (juce::Point<int> wanted, juce::Point<int> current) const noexcept
    {
        return wanted != current && ! (wanted == refusedSize && current == answer);
    }

    void refused (juce::Point<int> wanted, juce::Point<int> got) noexcept
    {
        refusedSize = wanted;
        answer = got;
    }
};

struct ResizeLimits
{
    int minWidth, minHeight, maxWidth, maxHeight;
};

// From half to twice the design: the maximum height is that of both drawers
// open at scale 2, so a host that clamps a request to the limits and then
// keeps the aspect never shrinks the tallest view's width.
ResizeLimits resizeLimits (int mainHeight) noexcept;

inline constexpr float minimumScale = 0.5f;
inline constexpr float maximumScale = 2.0f;

// The main display's user area (the screen less its panels, logical pixels),
// the room the editor's sizes are fitted to; none without a display.
std::optional<juce::Rectangle<int>> primaryUserArea();

// The scale that fits one open drawer on the screen's user area (logical
// pixels), times 0.8; 0.8 when there is no display.
float fittedScale (std::optional<juce::Rectangle<int>> userArea, int mainHeight) noexcept;

// The scale a panel switch leaves: `scale` itself while the window it makes
// fits the room the first size is fitted to (the user area less 40 columns
// and 96 rows for the host's frame), else the largest scale that fits it,
// though never below the minimum. Never raises the scale; a host without a
// display lowers nothing.
float scaleFittingScreen (float scale, int designHeightUnits, std::optional<juce::Rectangle<int>> userArea) noexcept;

// The scale an editor opens with, from the stored "guiScale2" (outside
// input: any var) and the screen. A stored value outside 0.4 .. 2, or one
// that is not a positive number, gives the fitted scale; the result lies in
// 0.5 .. 2.
float restoredScale (const juce::var& stored, std::optional<juce::Rectangle<int>> userArea, int mainHeight) noexcept;

//==============================================================================
// Every control the layout places, in the layout's order.
enum class Slot
{
    power, presetBox, prevPreset, nextPreset, save, load, inputMeter, outputMeter, outTrim,
    freeze, speed, arm, clear, wantedCard, attack, decay, sustain, release, texture, drift, mix, chase,
    macro0, macro1, macro2, macro3, macro4, macro5, macro6, speedBlend, vault, advanced,
    sampleTime, syncDivKnob, sampleMode, stakeoutTrig, syncDivBox, quant, stakeoutBeat, engine,
    musical, musicalMode, pitchMode, mode, loopXfade, era, shuffle, safeRandom, driftStyle,
    record, cancelTake, source, recMode, manualLen,
    waveLane, takeList, nameBox, dragChip, play, stop, deleteTake, zoomWave, loop,
    exportSel, exportAll, setFolder, openFolder, expand, clearVault,
    count
};

inline constexpr int slotCount = (int) Slot::count;

inline Slot macroSlot (int index) noexcept { return (Slot) ((int) Slot::macro0 + index); }

struct LayoutInputs
{
    bool hasTexture = false;
    bool advancedOpen = false;
    bool vaultFull = false;
    bool vaultZoom = false;
};

// The result of one layout pass. A control without bounds is not placed in
// this arrangement and keeps the bounds it had (it is hidden there).
struct EditorLayout
{
    std::array<std::optional<juce::Rectangle<int>>, slotCount> bounds;

    juce::Rectangle<int> headerArea, freezeSection, cardSection, envelopeSection, motionSection,
        outputSection, macroSection, toggleStrip, captureLamp, powerLamp, advancedDrawer,
        advCaptureSection, advSpeedSection, advModeSection, advRandomSection, advCaptureLamp,
        recordArea, browserArea;

    // The card's capture-display box in the card's own coordinates; empty in
    // the drawn layout, whose poster has no such box.
    juce::Rectangle<int> captureBox;

    std::optional<juce::Rectangle<int>> operator[] (Slot s) const { return bounds[(size_t) s]; }
};

EditorLayout computeLayout (LayoutInputs inputs);

} // namespace vlmn
