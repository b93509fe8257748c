// Dragging the window's corner with the program's own pictures: the host
// gives the editor a new size at every mouse move, about every 16 ms, and
// repaints the whole window. Each step is the message thread's work for one
// such move: the new size (scale, layout) and the paint of the window at it.
// One benchmark iteration is a drag over 40 sizes from scale 0.6 to 1.6 and
// back. Every step should stay within 16 ms (the counter "within16ms" is 1
// when the slowest one does). As in the repaint benchmark, the steps are
// timed in the thread's processor time, which other programs on a shared
// machine do not inflate; "maxStepMs" is the slowest step, "meanStepMs" the
// mean, "firstStepMs" the first step of the first drag,
// and "settleMs" the work once the drag has stopped: the timer's ticks that
// follow and the paint of the window at its final size.

#include "editor/EditorGeometry.h"
#include "look/EditorArt.h"
#include "support/EditorRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace
{
using namespace vlmn;

double threadMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

constexpr int dragSteps = 40;

// The sizes of one drag: 40 scales evenly from 0.6 to 1.6, then back.
std::vector<juce::Point<int>> dragSizes (int designHeightUnits)
{
    std::vector<juce::Point<int>> sizes;
    for (int i = 0; i < dragSteps; ++i)
        sizes.push_back (windowSize (0.6f + 1.0f * (float) i / (float) (dragSteps - 1), designHeightUnits));
    for (int i = dragSteps - 2; i > 0; --i)
        sizes.push_back (sizes[(size_t) i]);
    return sizes;
}

void dragTheCorner (benchmark::State& state, void (*show) (VellumineEditor&))
{
    test::EditorRig rig (1.0f);
    rig.art = EditorArt::shared();
    auto& editor = rig.open();
    show (editor);
    const auto sizes = dragSizes (editor.shownDesignHeight());

    const auto paintWindow = [&editor]
    {
        juce::Image frame (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), false);
        juce::Graphics g (frame);
        editor.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    };
    // The window has been shown before the user grabs its corner.
    paintWindow();

    double slowest = 0.0, total = 0.0, first = -1.0, settle = 0.0;
    int steps = 0, stepMs = 0, tickMs = 0;
    for (auto _ : state)
    {
        for (const auto size : sizes)
        {
            // The refresh timer's ticks (every 33 ms) that fall before this
            // move: work of the same thread between two moves.
            const double start = threadMs();
            for (stepMs += 16; tickMs + 33 <= stepMs; tickMs += 33)
                editor.timerCallback();
            editor.setSize (size.x, size.y);
            paintWindow();
            const double ms = threadMs() - start;
            if (first < 0.0)
                first = ms;
            slowest = std::max (slowest, ms);
            total += ms;
            ++steps;
        }

        // The drag has stopped: the ticks until the window shows its final
        // size in full, and that paint.
        const double start = threadMs();
        for (int i = 0; i < 4; ++i)
            editor.timerCallback();
        paintWindow();
        settle = std::max (settle, threadMs() - start);
        stepMs = tickMs = 0;
    }
    state.counters["steps"] = steps;
    state.counters["firstStepMs"] = first;
    state.counters["maxStepMs"] = slowest;
    state.counters["meanStepMs"] = steps > 0 ? total / steps : 0.0;
    state.counters["settleMs"] = settle;
    state.counters["within16ms"] = slowest <= 16.0 ? 1.0 : 0.0;
}

BENCHMARK_CAPTURE (dragTheCorner, closed, +[] (VellumineEditor&) {})->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK_CAPTURE (dragTheCorner, bothDrawers, +[] (VellumineEditor& e)
{
    e.setAdvancedOpen (true, false);
    e.setVaultOpen (true, false);
})->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
