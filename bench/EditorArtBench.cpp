// The editor with the program's own pictures: what the first editor of a
// process pays to decode and tint them, what every later editor pays to open
// (no decoding, no tint: the prepared pictures are shared), and a warm
// repaint of the whole window at scale 1 in every view, which should stay
// within 4 ms (the counter "within4ms" is 1 when it does). A repaint is work
// of one thread, so the goal is checked on that thread's processor time
// ("cpuMs"): on a shared machine the wall time ("Time") also counts the
// time other programs hold the processor.

#include "look/EditorArt.h"
#include "support/EditorRig.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
using namespace vlmn;

// The first editor's extra work: decode the four embedded pictures, tint the
// first, cut the clips.
void preparePicturesOnFirstOpen (benchmark::State& state)
{
    const auto sources = embeddedPictures();
    for (auto _ : state)
        benchmark::DoNotOptimize (EditorArt::fromSources (sources));
    state.counters["encodedMB"] = (double) (sources.firstLarge.getSize() + sources.secondLarge.getSize()
                                            + sources.knob.getSize() + sources.thumb.getSize())
                                  / 1.0e6;
}
BENCHMARK (preparePicturesOnFirstOpen)->Unit (benchmark::kMillisecond);

// Every later editor of the process: the shared pictures are ready.
void openLaterEditor (benchmark::State& state)
{
    const auto& art = EditorArt::shared();
    VellumineProcessor processor;
    processor.setEditorProperty ("guiScale2", 1.0f);
    for (auto _ : state)
    {
        auto editor = std::make_unique<VellumineEditor> (processor, art);
        benchmark::DoNotOptimize (editor.get());
    }
}
BENCHMARK (openLaterEditor)->Unit (benchmark::kMillisecond);

void repaintWithArt (benchmark::State& state, void (*show) (VellumineEditor&))
{
    test::EditorRig rig (1.0f);
    rig.art = EditorArt::shared();
    auto& editor = rig.open();
    show (editor);

    juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    {
        // Warm: the cached layers and pictures are made by the first paint.
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
    }
    const auto threadMs = []
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    };
    const double start = threadMs();
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    const double cpuMs = state.iterations() > 0 ? (threadMs() - start) / (double) state.iterations() : 0.0;
    state.counters["height"] = editor.getHeight();
    state.counters["cpuMs"] = cpuMs;
    state.counters["within4ms"] = cpuMs <= 4.0 ? 1.0 : 0.0;
}

BENCHMARK_CAPTURE (repaintWithArt, closed, +[] (VellumineEditor&) {})->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintWithArt, advanced, +[] (VellumineEditor& e) { e.setAdvancedOpen (true, false); })
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintWithArt, vault, +[] (VellumineEditor& e) { e.setVaultOpen (true, false); })
    ->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintWithArt, bothDrawers, +[] (VellumineEditor& e)
{
    e.setAdvancedOpen (true, false);
    e.setVaultOpen (true, false);
})->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintWithArt, zoomedWave, +[] (VellumineEditor& e)
{
    e.setVaultOpen (true, false);
    e.setVaultZoom (true);
})->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (repaintWithArt, fullVault, +[] (VellumineEditor& e) { e.setVaultFull (true); })
    ->Unit (benchmark::kMillisecond);
} // namespace
