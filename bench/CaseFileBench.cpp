// What the user waits for on SAVE and LOAD: writing a case file, loading one
// (each load alternates between two files, so every load changes parameters
// and tells the host), and refusing the largest file that is still read.

#include "processor/PluginState.h"
#include "processor/VellumineProcessor.h"
#include "support/HostileStates.h"
#include "vault/CaseFiles.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
juce::File benchFolder()
{
    auto folder = vlmn::caseFileFolder();
    folder.createDirectory();
    return folder;
}

void saveCaseFile (benchmark::State& state)
{
    vlmn::VellumineProcessor processor;
    processor.applyFactoryPreset (5);
    const auto file = benchFolder().getChildFile ("Bench.vlmncase");

    for (auto _ : state)
        benchmark::DoNotOptimize (vlmn::saveCaseFile (processor, file));
}
BENCHMARK (saveCaseFile)->Unit (benchmark::kMicrosecond);

void loadCaseFile (benchmark::State& state)
{
    const auto a = benchFolder().getChildFile ("A.vlmncase");
    const auto b = benchFolder().getChildFile ("B.vlmncase");
    {
        vlmn::VellumineProcessor source;
        source.applyFactoryPreset (5);
        vlmn::saveCaseFile (source, a);
        source.applyFactoryPreset (9);
        vlmn::saveCaseFile (source, b);
    }

    vlmn::VellumineProcessor processor;
    bool useA = true;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (vlmn::loadCaseFile (processor, useA ? a : b));
        useA = ! useA;
    }
}
BENCHMARK (loadCaseFile)->Unit (benchmark::kMicrosecond);

// One byte over the limit: read to the limit, then refused unparsed.
void refuseOversizedCaseFile (benchmark::State& state)
{
    const auto file = benchFolder().getChildFile ("Huge.vlmncase");
    file.replaceWithText (juce::String::repeatedString (" ", (int) vlmn::state::maxXmlBytes + 1));
    vlmn::VellumineProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (vlmn::loadCaseFile (processor, file));
}
BENCHMARK (refuseOversizedCaseFile)->Unit (benchmark::kMicrosecond);
// The hostile texts of the state tests as case files: loading one (refused,
// or taken without what it smuggles), then saving a case file of the state
// it left.
void loadHostileCaseFile (benchmark::State& state)
{
    const auto hostile = vlmn::test::hostileStates()[(size_t) state.range (0)];
    state.SetLabel (hostile.what);
    const auto file = benchFolder().getChildFile ("Hostile.vlmncase");
    file.replaceWithData (hostile.text.data(), hostile.text.size());
    vlmn::VellumineProcessor processor;

    for (auto _ : state)
        benchmark::DoNotOptimize (vlmn::loadCaseFile (processor, file));
}
BENCHMARK (loadHostileCaseFile)->DenseRange (0, (int) vlmn::test::hostileStates().size() - 1)->Unit (benchmark::kMillisecond);

void saveAfterHostileCaseFile (benchmark::State& state)
{
    const auto hostile = vlmn::test::hostileStates()[(size_t) state.range (0)];
    state.SetLabel (hostile.what);
    const auto file = benchFolder().getChildFile ("Hostile.vlmncase");
    file.replaceWithData (hostile.text.data(), hostile.text.size());
    vlmn::VellumineProcessor processor;
    vlmn::loadCaseFile (processor, file);
    const auto target = benchFolder().getChildFile ("Saved.vlmncase");

    for (auto _ : state)
        benchmark::DoNotOptimize (vlmn::saveCaseFile (processor, target));
}
BENCHMARK (saveAfterHostileCaseFile)->DenseRange (0, (int) vlmn::test::hostileStates().size() - 1)->Unit (benchmark::kMillisecond);
} // namespace
