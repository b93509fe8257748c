// The whole editor painted at scale 1 with its canvas, in the drawn look we
// ship, per view: a full repaint with the canvas's cache warm, a repaint of
// the lamp the refresh timer repaints most in that view, and a full repaint
// that rebuilds the cache first (a view switch, a scale change).

#include "editor/EditorCanvasRefresh.h"
#include "support/CanvasScenes.h"
#include "support/EditorRig.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vlmn;

using test::CanvasView;

struct Window
{
    explicit Window (CanvasView view)
    {
        auto& e = rig.open();
        if (view == CanvasView::advanced || view == CanvasView::both)
            e.setAdvancedOpen (true, false);
        if (view == CanvasView::vault || view == CanvasView::both)
            e.setVaultOpen (true, false);
        if (view == CanvasView::full)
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

void editorFullRepaint (benchmark::State& state)
{
    Window w (test::canvasViewAt (state.range (0)));
    w.paint (w.frame.getBounds());
    for (auto _ : state)
    {
        w.rig.e().tickCount++;
        w.paint (w.frame.getBounds());
    }
    state.SetLabel (test::nameOf (test::canvasViewAt (state.range (0))));
}

void editorLampRepaint (benchmark::State& state)
{
    Window w (test::canvasViewAt (state.range (0)));
    w.paint (w.frame.getBounds());
    for (auto _ : state)
    {
        w.rig.e().tickCount++;
        w.paint (w.lamp);
    }
    state.SetLabel (test::nameOf (test::canvasViewAt (state.range (0))));
}

void editorCacheRebuild (benchmark::State& state)
{
    Window w (test::canvasViewAt (state.range (0)));
    for (auto _ : state)
    {
        w.rig.e().canvasCache.invalidate();
        w.paint (w.frame.getBounds());
    }
    state.SetLabel (test::nameOf (test::canvasViewAt (state.range (0))));
}

BENCHMARK (editorFullRepaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (editorLampRepaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (editorCacheRebuild)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
} // namespace
