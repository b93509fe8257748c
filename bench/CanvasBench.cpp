// The canvas's cost per repaint at scale 1, in each view of the drawn look
// (the look we ship): a full repaint from the cache, a repaint of one lamp,
// a rebuild of the cache, and the one-pass drawing without a cache.

#include "editor/CanvasScene.h"
#include "support/CanvasScenes.h"

#include <benchmark/benchmark.h>

namespace
{
using vlmn::test::CanvasView;

struct Frame
{
    explicit Frame (CanvasView view)
        : scene (vlmn::test::busyScene (view, {}, {})),
          area (0, 0, 1180, vlmn::test::viewHeight (scene)),
          target (juce::Image::RGB, area.getWidth(), area.getHeight(), true)
    {
    }

    // What the window does on a repaint of `clip`: the editor's fill, then
    // the canvas over it, both clipped.
    void paint (juce::Rectangle<int> clip, bool cached)
    {
        juce::Graphics g (target);
        g.reduceClipRegion (clip);
        g.fillAll (vlmn::editorGround);
        if (cached)
            cache.paint (g, scene, area);
        else
            vlmn::paintCanvasScene (g, scene);
        vlmn::paintCanvasOverChildren (g, scene);
    }

    vlmn::CanvasScene scene;
    juce::Rectangle<int> area;
    juce::Image target;
    vlmn::CanvasCache cache;
};

void canvasFullRepaint (benchmark::State& state)
{
    Frame frame (vlmn::test::canvasViewAt (state.range (0)));
    frame.paint (frame.area, true);
    for (auto _ : state)
    {
        frame.scene.tickCount++;
        frame.paint (frame.area, true);
    }
    state.SetLabel (vlmn::test::nameOf (vlmn::test::canvasViewAt (state.range (0))));
}

void canvasLampRepaint (benchmark::State& state)
{
    Frame frame (vlmn::test::canvasViewAt (state.range (0)));
    frame.paint (frame.area, true);
    // The lamp the timer repaints most in this view.
    const auto lamp = frame.scene.advancedOpen ? frame.scene.advCaptureLamp
                    : frame.scene.vaultFull   ? frame.scene.recordArea.withHeight (40)
                                              : frame.scene.captureLamp;
    const auto clip = lamp.expanded (4);
    for (auto _ : state)
    {
        frame.scene.tickCount++;
        frame.scene.heldLevel = (float) (frame.scene.tickCount % 10) / 10.0f;
        frame.paint (clip, true);
    }
    state.SetLabel (vlmn::test::nameOf (vlmn::test::canvasViewAt (state.range (0))));
}

void canvasCacheRebuild (benchmark::State& state)
{
    Frame frame (vlmn::test::canvasViewAt (state.range (0)));
    for (auto _ : state)
    {
        frame.cache.invalidate();
        frame.paint (frame.area, true);
    }
    state.SetLabel (vlmn::test::nameOf (vlmn::test::canvasViewAt (state.range (0))));
}

void canvasOnePass (benchmark::State& state)
{
    Frame frame (vlmn::test::canvasViewAt (state.range (0)));
    for (auto _ : state)
        frame.paint (frame.area, false);
    state.SetLabel (vlmn::test::nameOf (vlmn::test::canvasViewAt (state.range (0))));
}

BENCHMARK (canvasFullRepaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (canvasLampRepaint)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (canvasCacheRebuild)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (canvasOnePass)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
} // namespace
