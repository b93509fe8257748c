#pragma once

// Everything the canvas paints behind (and, for the musical scale, over) the
// controls, as functions of one plain record of values. The editor gathers
// the record from its members, the processor and the parameters; nothing
// here reads either, so the whole canvas can be painted and tested alone.

#include "CanvasLabels.h"
#include "CanvasTexts.h"
#include "MusicalScale.h"

#include "../look/NearestStretch.h"
#include "../look/ReducedPicture.h"

namespace vlmn
{

// The editor's own fill behind the canvas.
inline const juce::Colour editorGround { 0xff070e17 };

struct CanvasScene
{
    // View and pictures.
    bool vaultFull = false;
    bool vaultOpen = false;
    bool advancedOpen = false;
    bool vaultZoom = false;       // the vault drawer shows the large wave
    int mainAreaHeight = 800;     // 713 with the texture picture, 800 without
    juce::Image textureImage;     // null: the drawn fallback
    juce::Image sectionTexture;   // may be null

    // Design areas.
    juce::Rectangle<int> headerArea, freezeSection, cardSection, envelopeSection, motionSection, outputSection,
        macroSection, toggleStrip, captureLamp, powerLamp, advancedDrawer, advCaptureSection, advSpeedSection,
        advModeSection, advRandomSection, advCaptureLamp, recordArea, browserArea;

    // Control bounds.
    juce::Rectangle<int> freezeSlider, speedSlider, attackSlider, decaySlider, sustainSlider, releaseSlider,
        textureSlider, driftSlider, mixSlider, chaseSlider, speedBlendKnob, vaultButton, cancelTakeButton,
        sourceBox, recModeBox, manualLenBox, nameBox, sampleTimeKnob, loopXfadeKnob, musicalModeBox, pitchModeBox;
    DrawerComboBounds drawerCombos;
    bool beatBoxVisible = false;

    // Parameters and combo selections.
    bool musical = false;
    int pitchMode = 0;
    bool stakeout = false;
    bool kvEra = false;
    bool armOn = false;
    bool bypassed = false;
    bool fullOutputSource = false;   // the source box on "FULL OUTPUT"
    bool beatTrigger = false;        // the Stakeout trigger box on "BEAT"
    bool syncSelected = false;       // the sample-mode box on "SYNC"

    // Processor values.
    float heldLevel = 0.0f;
    float displaySpeed = 50.0f;
    bool captureTriggerPending = false;
    bool hostTempoKnown = false;
    juce::String hostTrackName;
    bool recording = false;
    double secondsRecorded = 0.0;
    bool usingFallbackTempo = false;
    SyncStatus sync;
    juce::String recordModeText;

    // The refresh timer's animation.
    unsigned int tickCount = 0;
    float recordGlow = 0.0f;
    float recordBlinkPhase = 0.0f;
    juce::String vaultStatus;

    // The speed slider's value-to-position mapping (may be empty: marks at its top).
    SliderPosition speedPosition;
};

bool hasArt (const CanvasScene& scene) noexcept;

// The parts that change only with the view, the scale, a parameter or a
// text: backgrounds, cards, captions, labels, drawers. The large picture is
// drawn from the averaged copy that `reduced` keeps; without one, a copy is
// made for this paint alone. A draft (a frame in the middle of a resize)
// draws its pictures at the framework's low resampling quality and lets the
// copy of the last size stand in.
void paintCanvasStatic (juce::Graphics& g, const CanvasScene& scene, ReducedPictureCache* reduced = nullptr,
                        bool draft = false);

// The parts that move with the audio and the timer: lamps, the recording dot,
// the readouts, the record display and the statuses. Drawn over the static
// parts; none of them overlaps a static part painted later in the one-pass
// order, so the two layers give the same picture.
void paintCanvasLive (juce::Graphics& g, const CanvasScene& scene);

// Both layers in one pass, without a cache.
void paintCanvasScene (juce::Graphics& g, const CanvasScene& scene);

// Over the controls: the musical scale across the speed slider while musical
// speed is on (not in the full-window view).
void paintCanvasOverChildren (juce::Graphics& g, const CanvasScene& scene);

// True when two scenes give the same static layer.
bool sameStaticLayer (const CanvasScene& a, const CanvasScene& b);

// Keeps the static layer in an image at device pixel size and paints the
// live layer over it. The image is rebuilt when the static inputs, the area
// or the device scale change.
class CanvasCache
{
public:
    // g draws in design units (its transform carries the canvas's scale and
    // the display's); area is the part of the design the window shows.
    void paint (juce::Graphics& g, const CanvasScene& scene, juce::Rectangle<int> area);

    void invalidate() noexcept { valid = false; }
    // Layers made for a new state, area or scale; a stretched draft counts.
    int rebuildCount() const noexcept { return rebuilds; }

    // While the window is resized, every new size would repaint the static
    // layer in full, the large picture's averaged copy included: more work
    // than fits between two mouse moves. A rebuild for a new device scale is
    // therefore a draft, the layer painted last drawn stretched to the new
    // scale (or, when more than the scale changed, a layer painted with the
    // large picture's last copy standing in); the layer is painted in full
    // once the scale has held over two calls of this (the refresh timer's).
    // True when the canvas must be repainted for that.
    bool settlePictures();

    bool isDraft() const noexcept { return draft; }
    int pictureCopyCount() const noexcept { return reduced.reductionCount(); }

private:
    ReducedPictureCache reduced;
    // The layer stretched to the size of a draft; kept for the next drag,
    // whose memory would otherwise be set up again as the window grows.
    StretchBuffer draftLayer;
    bool draft = false, draftIsFresh = false;
    juce::Image image;
    CanvasScene cachedScene;
    float cachedScale = 0.0f;
    juce::Rectangle<int> cachedArea;
    bool valid = false;
    int rebuilds = 0;
};

} // namespace vlmn
