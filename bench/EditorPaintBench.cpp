// Painting the whole editor once at scale 1, as a host repaints an exposed
// window, in three views; and the one-time tint of a large picture.

#include "look/EditorArt.h"
#include "support/EditorRig.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace vlmn;

// Sets the view through show, then paints the whole editor once per iteration into the same frame.
void paintWholeEditor (benchmark::State& state, void (*show) (VellumineEditor&))
{
    test::EditorRig rig (1.0f);
    auto& editor = rig.open();
    show (editor);

    // The frame is allocated once, outside the timed loop.
    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        // Keeps the compiler from dropping the painted pixels as unused.
        benchmark::ClobberMemory();
    }
    // The size differs by view, so it is reported with the time.
    state.counters["width"] = editor.getWidth();
    state.counters["height"] = editor.getHeight();
}

void paintEditorClosed (benchmark::State& state)
{
    // A view that changes nothing leaves both drawers closed.
    paintWholeEditor (state, [] (VellumineEditor&) {});
}
BENCHMARK (paintEditorClosed)->Unit (benchmark::kMillisecond);

void paintEditorBothDrawers (benchmark::State& state)
{
    paintWholeEditor (state, [] (VellumineEditor& e)
    {
        e.setAdvancedOpen (true, false);
        e.setVaultOpen (true, false);
    });
}
BENCHMARK (paintEditorBothDrawers)->Unit (benchmark::kMillisecond);

void paintEditorFullVault (benchmark::State& state)
{
    paintWholeEditor (state, [] (VellumineEditor& e) { e.setVaultFull (true); });
}
BENCHMARK (paintEditorFullVault)->Unit (benchmark::kMillisecond);

void tintLargePicture (benchmark::State& state)
{
    // Built once, so only the tint is timed; DoNotOptimize keeps its result from being discarded.
    const auto picture = test::syntheticLargePicture();
    for (auto _ : state)
        benchmark::DoNotOptimize (makeTintedTexture (picture));
}
BENCHMARK (tintLargePicture)->Unit (benchmark::kMillisecond);
} // namespace
