// Render cost of one second of stereo 48 kHz audio, at 512- and 32-sample
// blocks, for the plug-in at the shared render settings (defaults, a held
// layer with and without dust, every macro up in both engines and eras),
// beside two references measured the same way: a pass-through processor (the
// floor: block loop and input copy) and the framework's reverb in freeze mode.
// The end of the output lists each case against both references and the
// settings against their goals, so one run gives the ratios.

#include "RenderLoop.h"

#include "processor/VellumineProcessor.h"
#include "support/TemporaryHome.h"
#include "support/RenderSettings.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
using vlmn::bench::rate;
using vlmn::bench::renderOneSecond;
using vlmn::bench::secondOfAudio;

const juce::AudioBuffer<float>& source()
{
    static const auto buffer = vlmn::test::makeRenderSource (secondOfAudio);
    return buffer;
}

void reportSeconds (benchmark::State& state)
{
    state.SetItemsProcessed (state.iterations() * secondOfAudio);
}

class PassThroughProcessor final : public juce::AudioProcessor
{
public:
    PassThroughProcessor()
        : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

    const juce::String getName() const override { return "Pass"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { benchmark::DoNotOptimize (buffer.getReadPointer (0)); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// One of the shared render settings, after a warm-up that captures and grows
// a layer where the setting holds one.
void renderSetting (benchmark::State& state, const vlmn::test::RenderSetting& setting)
{
    const int blockSize = (int) state.range (0);
    vlmn::VellumineProcessor processor;
    vlmn::test::SteadyHostPlayHead playHead;
    if (setting.hostPlaying)
        processor.setPlayHead (&playHead);
    if (const auto unknown = vlmn::test::applyRenderSetting (processor.parameters, setting); ! unknown.empty())
        state.SkipWithError (unknown.c_str());
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    if (setting.needsHeldLayer)
    {
        for (int warmUp = 0; warmUp < 3; ++warmUp)
            renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
        if (! processor.getEngineDisplay().layerAvailable.load())
            state.SkipWithError ("no layer held");
    }

    for (auto _ : state)
        renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    reportSeconds (state);
    processor.setPlayHead (nullptr);
}

void BM_PassThrough (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    PassThroughProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
        renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    reportSeconds (state);
}

void BM_JuceReverbFreeze (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    juce::dsp::Reverb reverb;
    reverb.prepare ({ rate, (juce::uint32) blockSize, 2 });
    juce::dsp::Reverb::Parameters params;
    params.freezeMode = 1.0f;
    reverb.setParameters (params);

    juce::AudioBuffer<float> work (2, blockSize);
    for (auto _ : state)
        renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block)
        {
            juce::dsp::AudioBlock<float> audio (block);
            reverb.process (juce::dsp::ProcessContextReplacing<float> (audio));
        });
    reportSeconds (state);
}

BENCHMARK (BM_PassThrough)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_JuceReverbFreeze)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

// The whole plug-in at each shared render setting: BM_Vellumine<setting>.
const bool settingsRegistered = []
{
    for (const auto& setting : vlmn::test::renderSettings())
        benchmark::RegisterBenchmark (("BM_Vellumine" + setting.name).c_str(),
                                      [&setting] (benchmark::State& state) { renderSetting (state, setting); })
            ->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
    return true;
}();

// Keeps the console output and remembers each case's CPU time per iteration
// (one second of audio), for the ratio table at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        // With repetitions, the median of each case stands for it.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1)
                seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();  // in the run's unit
            else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                seconds[run.run_name.str()] = run.GetAdjustedCPUTime();
    }

    // The render's cost against the framework's reverb in freeze mode,
    // measured in the same run, with the goal of each setting; and the cost
    // per sample at 32-sample blocks against 512-sample blocks.
    void printGoals() const
    {
        const auto reverb = find ("BM_JuceReverbFreeze/512");
        std::printf ("\nAgainst juce::dsp::Reverb in freeze mode (512-sample blocks), and 32- against 512-sample blocks:\n");
        std::printf ("%-34s %10s %8s %10s %8s\n", "setting", "x reverb", "goal", "32 vs 512", "goal");
        for (const auto& setting : vlmn::test::renderSettings())
        {
            const auto at512 = find ("BM_Vellumine" + setting.name + "/512");
            const auto at32 = find ("BM_Vellumine" + setting.name + "/32");
            const double goal = setting.name == "Defaults" ? 1.5 : setting.name == "HeldLayer" ? 2.0
                              : setting.name == "HeldLayerDust" ? 3.0 : 5.0;
            if (at512 <= 0.0 || reverb <= 0.0)
                continue;
            std::printf ("%-34s %10.2f %8.1f %10.2f %8.1f\n", setting.name.c_str(), at512 / reverb, goal,
                         at32 > 0.0 ? at32 / at512 : 0.0, 1.3);
        }
    }

    void printRatios() const
    {
        std::printf ("\nOne second of stereo 48 kHz audio (CPU time; ratios against the references):\n");
        std::printf ("%-34s %12s %14s %14s %12s\n", "case", "us", "x pass-through", "x JUCE reverb", "x real time");
        for (const auto* block : { "512", "32" })
        {
            const auto pass = find (std::string ("BM_PassThrough/") + block);
            const auto reverb = find (std::string ("BM_JuceReverbFreeze/") + block);
            // Every whole-render case measured at this block size, the
            // references first (those of other files included).
            std::vector<std::string> keys;
            for (const auto& [key, us] : seconds)
                if (key.size() > std::strlen (block) && key.compare (key.size() - std::strlen (block), std::string::npos, block) == 0
                    && key[key.size() - std::strlen (block) - 1] == '/' && isRenderCase (key))
                    keys.push_back (key);
            std::stable_partition (keys.begin(), keys.end(), [] (const std::string& k)
                                   { return k.rfind ("BM_PassThrough", 0) == 0 || k.rfind ("BM_JuceReverb", 0) == 0; });
            for (const auto& key : keys)
            {
                const auto us = find (key);
                if (us <= 0.0)
                    continue;
                std::printf ("%-34s %12.1f %14.2f %14.3f %12.1f\n", key.c_str(), us,
                             pass > 0.0 ? us / pass : 0.0, reverb > 0.0 ? us / reverb : 0.0, 1.0e6 / us);
            }
        }
    }

private:
    // Cases that render one second of audio per iteration.
    static bool isRenderCase (const std::string& key)
    {
        for (const auto* prefix : { "BM_PassThrough", "BM_JuceReverb", "BM_Vellumine", "BM_Stakeout", "BM_Freeze" })
            if (key.rfind (prefix, 0) == 0)
                return true;
        return false;
    }

    double find (const std::string& key) const
    {
        const auto it = seconds.find (key);
        return it == seconds.end() ? 0.0 : it->second;
    }

    std::map<std::string, double> seconds;
};
} // namespace

int main (int argc, char** argv)
{
    // The processor logs to the user's Music folder: a throw-away HOME keeps
    // a benchmark run from leaving anything behind.
    const vlmn::test::TemporaryHome home ("vellumine-bench");
    if (! home.isReady())
        return 2;

    juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
    {
        benchmark::Shutdown();
        return 1;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    reporter.printRatios();
    reporter.printGoals();
    benchmark::Shutdown();
    return 0;
}
