// Message-thread costs a host or the user waits for: restoring a saved state,
// refusing the largest damaged block we still read whole, applying a factory
// preset and one shuffle.

#include "processor/VellumineProcessor.h"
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
