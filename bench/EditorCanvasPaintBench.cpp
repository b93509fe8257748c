// The whole editor painted at scale 1 with its canvas, in the drawn look we
// ship, per view: a full repaint with the canvas's cache warm, a repaint of
// the lamp the refresh timer repaints most in that view, and a full repaint
// that rebuilds the cache first (a view switch, a scale change).

#include "editor/EditorCanvasRefresh.h"
#include "support/EditorRig.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vlmn;

enum class View { closed, advanced, vault, both, full };

const char* nameOf (View v)
{
    switch (v)
    {
        case View::closed: return "closed";
        case View::advanced: return "advanced";
        case View::vault: return "vault";
        case View::both: return "both";
        case View::full: return "full";
    }
    return "?";
}

struct Window
{
    explicit Window (View view)
    {
        auto& e = rig.open();
        if (view == View::advanced || view == View::both)
            e.setAdvancedOpen (true, false);
        if (view == View::vault || view == View::both)
            e.setVaultOpen (true, false);
        if (view == View::full)
            e.setVaultFull (true);

        // Musical speed on, so the scale over the speed slider is drawn too.
        (void) test::setParameter (rig.p().parameters, "adv_musical_speed", 1.0f);
        rig.p().displaySpeed.store (62.0f);
        e.vaultStatus = "EXPORT FAILED";
        e.refreshCanvasReadouts();

        frame = juce::Image (juce::Image::RGB, e.getWidth(), e.getHeight(), true);
        lamp = e.advancedOpen ? captureQueueArea (e.advCaptureLamp)
             : e.vaultFull    ? recordDisplayArea (e.recordArea, e.cancelTakeButton.getBottom())
                              : e.captureLamp.expanded (6);
    }

    void paint (juce::Rectangle<int> clip)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (clip);
        rig.e().paintEntireComponent (g, true);
    }

    test::EditorRig rig { 1.0f };
    juce::Image frame;
    juce::Rectangle<int> lamp;
};

View viewOf (const benchmark::State& state)
{
    return (View) state.range (0);
}

void editorFullRepaint (benchmark::State& state)
{
    Window w (viewOf (state));
    w.paint (w.frame.getBounds());
    for (auto _ : state)
    {
        w.rig.e().tickCount++;
        w.paint (w.frame.getBounds());
    }
    state.SetLabel (nameOf (viewOf (state)));
}

void editorLampRepaint (benchmark::State& state)
{
    Window w (viewOf (state));
    w.paint (w.frame.getBounds());
    for (auto _ : state)
    {
        w.rig.e().tickCount++;
        w.paint (w.lamp);
    }
    state.SetLabel (nameOf (viewOf (state)));
}

void editorCacheRebuild (benchmark::State& state)
{
    Window w (viewOf (state));
    for (auto _ : state)
    {
        w.rig.e().canvasCache.invalidate();
        w.paint (w.frame.getBounds());
    }
    state.SetLabel (nameOf (viewOf (state)));
}

BENCHMARK (editorFullRepaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (editorLampRepaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (editorCacheRebuild)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
} // namespace
