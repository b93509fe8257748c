// Render cost of one second of stereo 48 kHz audio through the whole
// processor for each engine with every macro up, in both eras: the Stakeout
// engine armed with each trigger and beat shape, and the Freeze engine. The
// ratio table of the render benchmark lists these cases too.

#include "RenderLoop.h"

#include "processor/VellumineProcessor.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace
{
using vlmn::bench::rate;
using vlmn::bench::secondOfAudio;

// A host play head fixed at 128 BPM in 4/4 and always playing. Only the quarter-note position in
// ppq changes, and render advances it block by block, so the engines see beat time move as they
// would under a running host.
struct BeatPlayHead final : juce::AudioPlayHead
{
    double ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setPpqPosition (ppq);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        return info;
    }
};

// freeze selects adv_engine 0. The other three select engine 1 and differ only in the
// adv_stakeout_trig and adv_stakeout_beat values written below.
enum class RenderedEngine { freeze, shaper, pump, pulse };

void render (benchmark::State& state, RenderedEngine engine, int era)
{
    const int blockSize = (int) state.range (0);
    vlmn::VellumineProcessor processor;
    BeatPlayHead playHead;
    processor.setPlayHead (&playHead);

    // The writes go in before prepareToPlay. The mapping is shaper to trig 0 and beat 0, pump to
    // trig 1 and beat 0, and pulse to trig 1 and beat 1. The freeze case still writes trig 1 and
    // beat 0. A name that setParameter rejects marks the case as skipped, with that name as the
    // message.
    for (const auto& [id, value] : std::initializer_list<std::pair<const char*, float>> {
             { "mac_damage", 100 }, { "mac_motion", 100 }, { "mac_dust", 100 }, { "mac_focus", 100 },
             { "mac_space", 100 }, { "mac_blend", 70 }, { "texture", 100 }, { "drift", 100 },
             { "chase", 100 }, { "arm", 1 }, { "speed", 70 }, { "adv_sync_div", 5 },
             { "mac_era", (float) era },
             { "adv_engine", engine == RenderedEngine::freeze ? 0.0f : 1.0f },
             { "adv_stakeout_trig", engine == RenderedEngine::shaper ? 0.0f : 1.0f },
             { "adv_stakeout_beat", engine == RenderedEngine::pulse ? 1.0f : 0.0f } })
        if (! vlmn::test::setParameter (processor.parameters, id, value))
            state.SkipWithError (id);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> source (2, secondOfAudio);
    // Both channels carry a 0.5-amplitude sine at 0.01 rad per sample. It stays loud for the first
    // 3000 of every 12000 samples and drops to a fifth after that, so at 48 kHz there is a 62.5 ms
    // burst every 250 ms.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < secondOfAudio; ++i)
            source.setSample (ch, i, 0.5f * std::sin (0.01f * (float) i) * (i % 12000 < 3000 ? 1.0f : 0.2f));

    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
        vlmn::bench::renderOneSecond (source, work, blockSize, [&] (juce::AudioBuffer<float>& block)
        {
            // The position moves by seconds times beats per second, and it moves before the block
            // is processed. At 48 kHz a 512-sample block adds 512 / 48000 × 128 / 60 ≈ 0.0228
            // quarter notes.
            playHead.ppq += (double) block.getNumSamples() / rate * 128.0 / 60.0;
            processor.processBlock (block, midi);
        });
    // One item is one sample frame, so each iteration counts one second of audio.
    state.SetItemsProcessed (state.iterations() * secondOfAudio);
    // playHead was declared after processor, so it is destroyed first. Detaching it here keeps the
    // processor from holding a pointer to it while being destroyed.
    processor.setPlayHead (nullptr);
}

void BM_StakeoutShaperCustom (benchmark::State& s) { render (s, RenderedEngine::shaper, 0); }
void BM_StakeoutShaperKV (benchmark::State& s) { render (s, RenderedEngine::shaper, 1); }
void BM_StakeoutPumpCustom (benchmark::State& s) { render (s, RenderedEngine::pump, 0); }
void BM_StakeoutPulseKV (benchmark::State& s) { render (s, RenderedEngine::pulse, 1); }
void BM_FreezeEveryMacroCustom (benchmark::State& s) { render (s, RenderedEngine::freeze, 0); }
void BM_FreezeEveryMacroKV (benchmark::State& s) { render (s, RenderedEngine::freeze, 1); }
} // namespace

// Arg is the block size read by state.range (0). Times are per second of audio.
BENCHMARK (BM_StakeoutShaperCustom)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StakeoutShaperKV)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StakeoutPumpCustom)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StakeoutPulseKV)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FreezeEveryMacroCustom)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FreezeEveryMacroKV)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
