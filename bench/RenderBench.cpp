// Render cost of one second of stereo 48 kHz audio, at 512- and 32-sample
// blocks, for the plug-in at the shared render settings (defaults, a held
// layer with and without dust, every macro up in both engines and eras),
// beside two references measured the same way: a pass-through processor (the
// floor: block loop and input copy) and the framework's reverb in freeze mode.
// The end of the output lists each case against both references and the
// settings against their goals, so one run gives the ratios.
//
// Beside them, a sweep over the settings a musician may reach for at once
// (BM_Sweep/...): each engine and era, a held layer and live input, every
// freeze mode, the pitch behaviours, and settings with everything up, each
// with one control taken down again. The end of the output lists the sweep
// costliest first, so the worst case shows in every run, and measures the
// costliest setting at 32-sample blocks as well.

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


// The sweep. Every setting holds the plug-in's own writes; "held" ones warm
// up until a layer is held (renderSetting).
//
// Why this subset of the full grid: the grid has thousands of corners, but
// the controls add their costs nearly independently. So the sweep takes, for
// each engine, era and source, the setting with everything that costs up
// (every macro at 100, texture, drift and chase at 100, speed 70 with musical
// speed, the loop crossfade at its maximum, freeze 100) through every freeze
// mode, then takes one control at a time back down from the setting with
// everything up, which shows what each adds and catches one that costs more
// when down. The plain held layer and the texture amounts on it stand apart:
// they carry goals of their own.
std::vector<std::pair<const char*, float>> everythingUp (int engine, int era, bool held)
{
    return { { "adv_engine", (float) engine }, { "mac_era", (float) era }, { "mac_damage", 100 }, { "mac_motion", 100 },
             { "mac_dust", 100 }, { "mac_focus", 100 }, { "mac_space", 100 }, { "mac_blend", 100 },
             { "mac_output", 100 }, { "texture", 100 }, { "drift", 100 }, { "chase", 100 }, { "freeze", 100 },
             { "arm", held ? 1.0f : 0.0f }, { "sustain", 100 }, { "speed", 70 }, { "adv_musical_speed", 1 },
             { "adv_musical_mode", 2 }, { "adv_pitch_mode", 2 }, { "adv_loop_xfade", 500 },
             { "adv_sample_time", 2000 } };
}

std::vector<std::pair<const char*, float>> with (std::vector<std::pair<const char*, float>> writes,
                                                 std::initializer_list<std::pair<const char*, float>> more)
{
    // Later writes win: they are applied after the earlier ones.
    writes.insert (writes.end(), more.begin(), more.end());
    return writes;
}

const std::vector<vlmn::test::RenderSetting>& sweepSettings()
{
    static const auto settings = []
    {
        using Writes = std::vector<std::pair<const char*, float>>;
        std::vector<vlmn::test::RenderSetting> list;
        auto add = [&list] (std::string name, Writes writes, bool held, bool playing = true)
        { list.push_back ({ std::move (name), std::move (writes), playing, held }); };

        // A plain held layer, and the texture on it.
        const Writes heldPlain { { "arm", 1 }, { "sustain", 100 } };
        add ("HeldPlain", heldPlain, true);
        for (const float texture : { 10.0f, 50.0f, 100.0f })
            add ("HeldTexture" + std::to_string ((int) texture), with (heldPlain, { { "texture", texture } }), true);

        const char* const eras[] = { "Custom", "Kv" };
        const char* const modes[] = { "Normal", "Reverse", "Swell", "Stutter", "Ghost" };
        for (int era = 0; era < 2; ++era)
        {
            const std::string prefix = std::string ("Freeze") + eras[era];
            for (int mode = 0; mode < 5; ++mode)
                add (prefix + "HeldUp" + modes[mode], with (everythingUp (0, era, true), { { "adv_mode", (float) mode } }), true);
            add (prefix + "LiveUp", everythingUp (0, era, false), false);
        }

        // One control down at a time, from the Freeze "VLMN Custom" held
        // layer with everything up in "Ghost" (its read jitter is the deepest).
        const auto up = with (everythingUp (0, 0, true), { { "adv_mode", 4 } });
        add ("FreezeCustomHeldUpGhostTwoHeads", with (up, { { "adv_pitch_mode", 0 }, { "speed_blend", 50 } }), true);
        add ("FreezeCustomHeldUpGhostJustPitch", with (up, { { "adv_pitch_mode", 1 } }), true);
        add ("FreezeCustomHeldUpGhostBreathe", with (up, { { "adv_drift_style", 1 } }), true);
        add ("FreezeCustomHeldUpGhostTexture0", with (up, { { "texture", 0 } }), true);
        add ("FreezeCustomHeldUpGhostDrift0", with (up, { { "drift", 0 } }), true);
        add ("FreezeCustomHeldUpGhostChase0", with (up, { { "chase", 0 } }), true);
        add ("FreezeCustomHeldUpGhostSpeed50", with (up, { { "speed", 50 } }), true);
        add ("FreezeCustomHeldUpGhostMusicalOff", with (up, { { "adv_musical_speed", 0 } }), true);
        add ("FreezeCustomHeldUpGhostDust0", with (up, { { "mac_dust", 0 } }), true);
        add ("FreezeCustomHeldUpGhostXfade0", with (up, { { "adv_loop_xfade", 0 } }), true);
        add ("FreezeCustomHeldUpGhostMacros0", with (up, { { "mac_damage", 0 }, { "mac_motion", 0 }, { "mac_dust", 0 },
                                                            { "mac_focus", 0 }, { "mac_space", 0 }, { "mac_blend", 0 },
                                                            { "mac_output", 0 } }), true);

        // The Stakeout engine holds nothing: its shaper, "Pump" and "Pulse".
        for (int era = 0; era < 2; ++era)
        {
            const std::string prefix = std::string ("Stakeout") + eras[era];
            const auto stakeout = everythingUp (1, era, true);
            add (prefix + "UpShaper", stakeout, false);
            add (prefix + "UpPump", with (stakeout, { { "adv_stakeout_trig", 1 } }), false);
            add (prefix + "UpPulse", with (stakeout, { { "adv_stakeout_trig", 1 }, { "adv_stakeout_beat", 1 } }), false);
        }
        return list;
    }();
    return settings;
}

const std::string sweepPrefix = "BM_Sweep/";

const bool sweepRegistered = []
{
    for (const auto& setting : sweepSettings())
        benchmark::RegisterBenchmark ((sweepPrefix + setting.name).c_str(),
                                      [&setting] (benchmark::State& state) { renderSetting (state, setting); })
            ->Arg (512)->Unit (benchmark::kMicrosecond);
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
            const double goal = setting.name == "Defaults" ? 0.8 : setting.name == "HeldLayer" ? 2.0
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

    // The sweep, costliest first, against the reverb; empty when no sweep
    // case ran. Returns the name of the costliest setting.
    std::string printSweep() const
    {
        const auto reverb = find ("BM_JuceReverbFreeze/512");
        std::vector<std::pair<double, std::string>> rows;
        for (const auto& setting : sweepSettings())
            if (const auto us = find (sweepPrefix + setting.name + "/512"); us > 0.0 && reverb > 0.0)
                rows.emplace_back (us / reverb, setting.name);
        if (rows.empty())
            return {};
        std::sort (rows.begin(), rows.end(), std::greater<>());

        std::printf ("\nThe sweep against juce::dsp::Reverb in freeze mode (512-sample blocks), costliest first:\n");
        std::printf ("%-40s %10s\n", "setting", "x reverb");
        for (const auto& [ratio, name] : rows)
            std::printf ("%-40s %10.2f\n", name.c_str(), ratio);
        return rows.front().second;
    }

    // The sweep's goals: the costliest setting, the plain held layer, what
    // the texture adds to it at any amount, the defaults, and the costliest
    // setting at 32-sample blocks against 512.
    void printSweepGoals (const std::string& worst) const
    {
        const auto reverb = find ("BM_JuceReverbFreeze/512");
        if (reverb <= 0.0 || worst.empty())
            return;
        const auto ratio = [&] (const std::string& key) { return find (key) / reverb; };
        const double held = ratio (sweepPrefix + "HeldPlain/512");
        double textureAdds = 0.0;
        for (const auto* amount : { "10", "50", "100" })
            if (const double withTexture = ratio (sweepPrefix + "HeldTexture" + amount + "/512"); withTexture > 0.0 && held > 0.0)
                textureAdds = std::max (textureAdds, withTexture - held);
        const auto at512 = find (sweepPrefix + worst + "/512");
        const auto at32 = find (worstAt32Name + "/32");

        std::printf ("\nCostliest setting of the sweep: %s\n", worst.c_str());
        std::printf ("%-48s %10s %8s\n", "sweep goal", "measured", "goal");
        auto line = [] (const std::string& what, double measured, double goal)
        {
            if (measured > 0.0)
                std::printf ("%-48s %10.2f %8.2f%s\n", what.c_str(), measured, goal, measured > goal ? "  over" : "");
        };
        line ("costliest, x reverb", at512 / reverb, 4.0);
        line ("held layer (HeldPlain), x reverb", held, 1.2);
        line ("texture on the held layer adds, x reverb", textureAdds, 0.5);
        line ("defaults, x reverb", ratio ("BM_VellumineDefaults/512"), 0.8);
        line ("costliest, 32 vs 512 per sample", at32 > 0.0 && at512 > 0.0 ? at32 / at512 : 0.0, 1.3);
    }

    int sweepRowsMeasured() const
    {
        return (int) std::count_if (sweepSettings().begin(), sweepSettings().end(),
                                    [this] (const auto& setting) { return find (sweepPrefix + setting.name + "/512") > 0.0; });
    }

    static inline const std::string worstAt32Name = "BM_SweepCostliest";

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

    // The costliest setting of the sweep once more at 32-sample blocks (it is
    // known only now), when the run measured more than one (a run of a single
    // setting, as for a profile, renders only what it asked for).
    const auto worst = reporter.printSweep();
    if (reporter.sweepRowsMeasured() > 1)
    {
        const auto& settings = sweepSettings();
        const auto it = std::find_if (settings.begin(), settings.end(), [&] (const auto& s) { return s.name == worst; });
        benchmark::RegisterBenchmark (RatioReporter::worstAt32Name.c_str(),
                                      [&setting = *it] (benchmark::State& state) { renderSetting (state, setting); })
            ->Arg (32)->Unit (benchmark::kMicrosecond);
        benchmark::RunSpecifiedBenchmarks (&reporter, "^" + RatioReporter::worstAt32Name + "/32$");
    }

    reporter.printRatios();
    reporter.printGoals();
    reporter.printSweep();
    reporter.printSweepGoals (worst);
    benchmark::Shutdown();
    return 0;
}
