// Message-thread costs a host or the user waits for: restoring a saved state,
// refusing the largest damaged block we still read whole, applying a factory
// preset and one shuffle.

#include "processor/VellumineProcessor.h"
#include "support/HostileStates.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
void restoreSavedState (benchmark::State& state)
{
    vlmn::VellumineProcessor processor;
    processor.applyFactoryPreset (5);
    processor.parameters.state.setProperty ("guiScale2", 1.25, nullptr);
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.restoreState (block.getData(), (int) block.getSize()).wasOk());
}
BENCHMARK (restoreSavedState)->Unit (benchmark::kMicrosecond);

void saveState (benchmark::State& state)
{
    vlmn::VellumineProcessor processor;
    processor.applyFactoryPreset (5);
    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (saveState)->Unit (benchmark::kMicrosecond);

// Almost 1 MiB of nested elements: refused by the structure check before the
// framework's parser sees it.
void refuseNestingBomb (benchmark::State& state)
{
    std::string text = "<PARAMS>";
    while (text.size() < (1 << 20) - 8)
        text += "<a>";
    const auto block = vlmn::test::blockAround (text);
    vlmn::VellumineProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.restoreState (block.getData(), (int) block.getSize()).failed());
}
BENCHMARK (refuseNestingBomb)->Unit (benchmark::kMicrosecond);

// The hostile texts of the state tests, each near 1 MiB: restoring one (it is
// refused, or taken without what it smuggles), then saving the state it left.
// The framework's own reading once took minutes on the worst of them.
void restoreHostileState (benchmark::State& state)
{
    const auto hostile = vlmn::test::hostileStates()[(size_t) state.range (0)];
    state.SetLabel (hostile.what);
    const auto block = vlmn::test::blockAround (hostile.text);
    vlmn::VellumineProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.restoreState (block.getData(), (int) block.getSize()).wasOk());
}
BENCHMARK (restoreHostileState)->DenseRange (0, (int) vlmn::test::hostileStates().size() - 1)->Unit (benchmark::kMillisecond);

void saveAfterHostileState (benchmark::State& state)
{
    const auto hostile = vlmn::test::hostileStates()[(size_t) state.range (0)];
    state.SetLabel (hostile.what);
    const auto block = vlmn::test::blockAround (hostile.text);
    vlmn::VellumineProcessor processor;
    processor.restoreState (block.getData(), (int) block.getSize());

    for (auto _ : state)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        benchmark::DoNotOptimize (saved.getData());
    }
}
BENCHMARK (saveAfterHostileState)->DenseRange (0, (int) vlmn::test::hostileStates().size() - 1)->Unit (benchmark::kMillisecond);

void applyFactoryPreset (benchmark::State& state)
{
    vlmn::VellumineProcessor processor;
    int index = 0;
    for (auto _ : state)
        processor.applyFactoryPreset (index++ % 15);
}
BENCHMARK (applyFactoryPreset)->Unit (benchmark::kMicrosecond);

void shuffle (benchmark::State& state)
{
    vlmn::VellumineProcessor processor;
    for (auto _ : state)
        processor.randomiseParameters();
}
BENCHMARK (shuffle)->Unit (benchmark::kMicrosecond);
} // namespace
