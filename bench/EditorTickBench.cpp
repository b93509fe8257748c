// One tick of the editor's refresh timer (every 33 ms on the message
// thread; at most 1 ms each) with the vault closed, open and idle, while a
// take records and while a preview plays; and the whole editor painted with
// the vault drawer holding 50 takes (at most 4 ms at scale 1).

#include "RenderLoop.h"

#include "support/EditorRig.h"
#include "support/OwnTimer.h"
#include "support/TestSupport.h"

#include "vault/TakeList.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace vlmn;

using vlmn::bench::rate;
constexpr int tickBlock = 512;

void writeTakes (int count, double seconds)
{
    auto vault = getVaultFolder();
    vault.deleteRecursively();
    vault.createDirectory();

    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        buffer.setSample (0, i, 0.5f * std::sin (0.01f * (float) i));
        buffer.setSample (1, i, 0.25f);
    }

    for (int k = 1; k <= count; ++k)
    {
        const auto file = vault.getChildFile ("Vellumine_" + juce::String (k).paddedLeft ('0', 3) + "_WET.wav");
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (file), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        writer->writeFromAudioSampleBuffer (buffer, 0, n);
        writer.reset();
        file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (count - k + 1));
    }
}

struct TickRig
{
    TickRig()
    {
        test::stopOwnTimer (rig.p());
        rig.p().setPlayConfigDetails (2, 2, rate, tickBlock);
        rig.p().prepareToPlay (rate, tickBlock);
        rig.open();
        // Ticks run here, not from the message loop.
        rig.e().stopTimer();
    }

    void render (int blocks) { test::renderToneBlocks (rig.p(), blocks, tickBlock, rendered); }

    // The tick's work is the same whether or not audio ran since the last
    // one: the recording's overview is reduced and the play head placed on
    // every tick. Without rendering in between the take stays inside its
    // length and the preview keeps playing however many ticks run.
    void run (benchmark::State& state)
    {
        auto& e = rig.e();
        e.timerCallback();
        int repaints = 0;
        e.onCanvasAreaRepaint = [&repaints] (juce::Rectangle<int>) { ++repaints; };
        for (auto _ : state)
            e.timerCallback();
        e.onCanvasAreaRepaint = nullptr;
        state.counters["repaints/tick"] = benchmark::Counter ((double) repaints, benchmark::Counter::kAvgIterations);
    }

    test::EditorRig rig { 1.0f };
    int rendered = 0;
};

void tickVaultClosed (benchmark::State& state)
{
    writeTakes (3, 1.0);
    TickRig tick;
    tick.run (state);
}
BENCHMARK (tickVaultClosed)->Unit (benchmark::kMicrosecond);

void tickVaultOpenIdle (benchmark::State& state)
{
    writeTakes (3, 1.0);
    TickRig tick;
    tick.rig.e().setVaultOpen (true, false);
    tick.run (state);
}
BENCHMARK (tickVaultOpenIdle)->Unit (benchmark::kMicrosecond);

// A take of a minute so far: 1,400 overview entries reduced on every tick.
void tickRecording (benchmark::State& state)
{
    writeTakes (3, 1.0);
    TickRig tick;
    auto& e = tick.rig.e();
    e.setVaultOpen (true, false);
    e.timerCallback();
    e.recordOrStopCommand();
    tick.render ((int) (60.0 * rate) / tickBlock);
    if (! tick.rig.p().getTakeRecorder().isOpen())
        state.SkipWithError ("no take records");
    tick.run (state);
    e.recordOrStopCommand();
}
BENCHMARK (tickRecording)->Unit (benchmark::kMicrosecond);

void tickPreviewPlaying (benchmark::State& state)
{
    writeTakes (3, 10.0);
    TickRig tick;
    auto& e = tick.rig.e();
    e.setVaultOpen (true, false);
    e.timerCallback();
    e.playCommand();
    for (int i = 0; i < 5000 && tick.rig.p().isPreviewLoading(); ++i)
    {
        juce::Thread::sleep (1);
        e.timerCallback();
    }
    tick.render (2);
    if (tick.rig.p().isPreviewIdle())
        state.SkipWithError ("no preview plays");
    tick.run (state);
}
BENCHMARK (tickPreviewPlaying)->Unit (benchmark::kMicrosecond);

// The window with the vault drawer open over 50 takes, the second selected:
// all of it (range 0), or the drawer below the main area (range 1), which is
// what the vault's own repaints cover.
void paintVaultDrawerFiftyTakes (benchmark::State& state)
{
    writeTakes (50, 0.5);
    TickRig tick;
    auto& e = tick.rig.e();
    e.setVaultOpen (true, false);
    e.timerCallback();
    e.takeList.selectRow (1);

    const auto area = state.range (0) == 0 ? e.getLocalBounds()
                                           : e.getLocalBounds().withTop (e.mainAreaHeight());
    juce::Image frame (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        e.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.counters["takes"] = e.getNumRows();
}
BENCHMARK (paintVaultDrawerFiftyTakes)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
