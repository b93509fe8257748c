// Render cost of one second of stereo 48 kHz audio, at 512- and 32-sample
// blocks, for the plug-in at its defaults and at the heaviest settings
// reachable, beside two references measured the same way: a pass-through
// processor (the floor: block loop and input copy) and the framework's reverb
// in freeze mode. The end of the output lists each case against both
// references, so one run gives the ratios.

#include "RenderLoop.h"

#include "processor/VellumineProcessor.h"
#include "support/TemporaryHome.h"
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

juce::AudioBuffer<float> makeSource()
{
    juce::AudioBuffer<float> source (2, secondOfAudio);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < secondOfAudio; ++i)
            source.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i) + 0.1f * (random.nextFloat() - 0.5f));
    return source;
}

const juce::AudioBuffer<float>& source()
{
    static const auto buffer = makeSource();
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

// A host playing at 128 BPM in 4/4, a little into the song.
struct HeavyPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setPpqPosition (17.25);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

void vellumine (benchmark::State& state, bool heavy)
{
    const int blockSize = (int) state.range (0);
    vlmn::VellumineProcessor processor;
    HeavyPlayHead playHead;
    if (heavy)
    {
        processor.setPlayHead (&playHead);
        // "KV (HQ)" with its drive on, every macro up, musical speed, sync,
        // quantise and pitch shifting: every per-chunk mapping and the most
        // per-sample work the render has today.
        for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
                 { "mac_era", 1 }, { "mac_damage", 100 }, { "mac_motion", 100 }, { "mac_dust", 100 },
                 { "mac_focus", 80 }, { "mac_space", 100 }, { "mac_blend", 70 }, { "texture", 100 },
                 { "drift", 100 }, { "chase", 100 }, { "arm", 1 }, { "adv_musical_speed", 1 },
                 { "adv_musical_mode", 2 }, { "adv_sample_mode", 1 }, { "adv_quant", 2 },
                 { "adv_pitch_mode", 2 }, { "speed", 70 } })
            if (! vlmn::test::setParameter (processor.parameters, id, value))
                state.SkipWithError (id);
    }
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
        renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    reportSeconds (state);
    processor.setPlayHead (nullptr);
}

void BM_VellumineDefault (benchmark::State& state) { vellumine (state, false); }
void BM_VellumineHeaviest (benchmark::State& state) { vellumine (state, true); }

// The whole plug-in with the freeze engine at its heaviest (a layer held,
// pitch shifting, chase, drift, Stutter) and the era macros at their defaults,
// then with the dust macro at its top as well.
void vellumineFreezeHeld (benchmark::State& state, float dust)
{
    const int blockSize = (int) state.range (0);
    vlmn::VellumineProcessor processor;
    HeavyPlayHead playHead;
    processor.setPlayHead (&playHead);
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "arm", 1 }, { "chase", 100 }, { "adv_pitch_mode", 1 }, { "speed", 80 }, { "drift", 100 },
             { "adv_mode", 3 }, { "sustain", 100 }, { "adv_sample_time", 2000 }, { "mac_dust", dust } })
        if (! vlmn::test::setParameter (processor.parameters, id, value))
            state.SkipWithError (id);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    for (int warmUp = 0; warmUp < 3; ++warmUp)  // capture and grow the layer first
        renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    if (! processor.getEngineDisplay().layerAvailable.load())
        state.SkipWithError ("no layer held");

    for (auto _ : state)
        renderOneSecond (source(), work, blockSize, [&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); });
    reportSeconds (state);
    processor.setPlayHead (nullptr);
}

void BM_VellumineFreezeHeld (benchmark::State& state) { vellumineFreezeHeld (state, 0.0f); }
void BM_VellumineFreezeHeldDust (benchmark::State& state) { vellumineFreezeHeld (state, 100.0f); }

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
BENCHMARK (BM_VellumineDefault)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VellumineHeaviest)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VellumineFreezeHeld)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_VellumineFreezeHeldDust)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);

// Keeps the console output and remembers each case's CPU time per iteration
// (one second of audio), for the ratio table at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                seconds[run.benchmark_name()] = run.GetAdjustedCPUTime();  // in the run's unit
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
    benchmark::Shutdown();
    return 0;
}
