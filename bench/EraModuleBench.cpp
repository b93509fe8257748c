// Cost of the era stage's modules per 512-sample stereo chunk at 48 kHz,
// with every amount at its maximum (the most work each module does).

#include "engine/DustModule.h"
#include "engine/EraModules.h"
#include "engine/PitchShifter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int chunk = 512;

// Two 512-sample sines at amplitude 0.5, at 0.05 and 0.07 rad per sample, so the left and right
// channels differ.
struct Chunk
{
    std::vector<float> left, right;

    Chunk() : left (chunk), right (chunk)
    {
        for (int i = 0; i < chunk; ++i)
        {
            left[(size_t) i] = 0.5f * std::sin (0.05f * (float) i);
            right[(size_t) i] = 0.5f * std::sin (0.07f * (float) i);
        }
    }
};

// Module must offer prepare (rate, maxBlock) and process (left, right, n). setup runs inside the
// timed loop on every chunk, so the setter's cost is measured with the processing. It also lets a
// case change a value from one chunk to the next.
template <typename Module, typename Setup>
void runModule (benchmark::State& state, Setup&& setup)
{
    Module module;
    module.prepare (sampleRate, chunk);
    Chunk source, work;

    for (auto _ : state)
    {
        setup (module);
        // Every chunk starts from the same input because of this copy. Without it, each pass would
        // process the previous pass's output. The copy is part of the timed work.
        work = source;
        module.process (work.left.data(), work.right.data(), chunk);
        // Marks the output as used so the processing cannot be optimised away.
        benchmark::DoNotOptimize (work.left.data());
    }
    state.SetItemsProcessed (state.iterations() * chunk);
}

void BM_Damage (benchmark::State& state)
{
    runModule<vlmn::DamageModule> (state, [] (auto& m) { m.setAmount (1.0f); });
}

void BM_Motion (benchmark::State& state)
{
    runModule<vlmn::MotionModule> (state, [] (auto& m) { m.setAmount (1.0f); });
}

void BM_FocusSettled (benchmark::State& state)
{
    runModule<vlmn::FocusModule> (state, [] (auto& m) { m.setFocus (100.0f); });
}

void BM_FocusRamping (benchmark::State& state)
{
    bool up = false;
    // up flips on each call, so the target goes 100, 0, 100 and so on from chunk to chunk.
    // FocusSettled, by contrast, holds one target.
    runModule<vlmn::FocusModule> (state, [&up] (auto& m) { m.setFocus ((up = ! up) ? 100.0f : 0.0f); });
}

void BM_Dust (benchmark::State& state)
{
    // The settings are computed once, outside the timing. Only configure runs on each chunk.
    const auto settings = vlmn::dustSettingsForEra (0, 100.0f);
    runModule<vlmn::DustModule> (state, [&settings] (auto& m) { m.configure (settings); });
}

void BM_ToneFilterPairs (benchmark::State& state)
{
    vlmn::ToneFilterPair left, right;
    left.prepare (sampleRate, chunk);
    right.prepare (sampleRate, chunk);
    Chunk source, work;

    for (auto _ : state)
    {
        // One pair per channel, processed a sample at a time. Both cutoffs are re-set on every
        // chunk inside the timing, unlike BM_ToneFilterPairStereo, where they are set once before
        // the loop.
        for (auto* pair : { &left, &right })
        {
            pair->setHighPassCutoff (40.0f);
            pair->setLowPassCutoff (9000.0f);
        }
        work = source;
        for (int i = 0; i < chunk; ++i)
        {
            work.left[(size_t) i] = left.process (work.left[(size_t) i]);
            work.right[(size_t) i] = right.process (work.right[(size_t) i]);
        }
        benchmark::DoNotOptimize (work.left.data());
    }
    state.SetItemsProcessed (state.iterations() * chunk);
}

// The era stage's fixed pair (20 kHz low-pass, 20 Hz high-pass) on both
// channels of a chunk at once.
void BM_ToneFilterPairStereo (benchmark::State& state)
{
    vlmn::ToneFilterPair pair;
    pair.prepare (sampleRate, chunk);
    pair.setHighPassCutoff (20.0f);
    pair.setLowPassCutoff (20000.0f);
    Chunk source, work;

    for (auto _ : state)
    {
        work = source;
        pair.process (work.left.data(), work.right.data(), chunk);
        benchmark::DoNotOptimize (work.left.data());
    }
    state.SetItemsProcessed (state.iterations() * chunk);
}

// The era stage's fixed pair, then the wet gain and the focus pair (at the
// default focus), on both channels of a chunk: one pair after the other
// (Arg 0), or the two in one loop (Arg 1), as the stage runs them where
// nothing changes the signal between them.
void BM_ToneFilterPairThenFocusPair (benchmark::State& state)
{
    const bool together = state.range (0) != 0;
    vlmn::ToneFilterPair fixed, focus;
    for (auto* pair : { &fixed, &focus })
        pair->prepare (sampleRate, chunk);
    fixed.setHighPassCutoff (20.0f);
    fixed.setLowPassCutoff (20000.0f);
    focus.setHighPassCutoff (55.0f);
    focus.setLowPassCutoff (16000.0f);
    // One gain per sample, all 0.8, stands in for a wet gain that could vary sample by sample.
    const std::vector<float> gains (chunk, 0.8f);
    Chunk source, work, focused;

    for (auto _ : state)
    {
        work = source;
        if (together)
        {
            // Each path reads work and leaves its result in focused. This path produces it in a
            // single call that also takes the gains.
            fixed.processThrough (focus, work.left.data(), work.right.data(), gains.data(), focused.left.data(),
                                  focused.right.data(), chunk);
        }
        else
        {
            fixed.process (work.left.data(), work.right.data(), chunk);
            // The separate path writes the fixed pair's output back into work, scales it into
            // focused, and then filters focused in place.
            for (int i = 0; i < chunk; ++i)
            {
                focused.left[(size_t) i] = gains[(size_t) i] * work.left[(size_t) i];
                focused.right[(size_t) i] = gains[(size_t) i] * work.right[(size_t) i];
            }
            focus.process (focused.left.data(), focused.right.data(), chunk);
        }
        benchmark::DoNotOptimize (focused.left.data());
    }
    state.SetItemsProcessed (state.iterations() * chunk);
}

void BM_PitchShifter (benchmark::State& state)
{
    vlmn::PitchShifter shifter;
    // The target ratio is set before prepare. A ratio of 1.5 shifts up a fifth.
    shifter.setTargetRatio (1.5f);
    shifter.prepare (sampleRate);
    Chunk source, work;

    for (auto _ : state)
    {
        work = source;
        for (int i = 0; i < chunk; ++i)
        {
            // advance runs once per sample, and both channels use the same ratio so they stay in
            // step.
            const float ratio = shifter.advance();
            work.left[(size_t) i] = shifter.processChannel (0, work.left[(size_t) i], ratio).shifted;
            work.right[(size_t) i] = shifter.processChannel (1, work.right[(size_t) i], ratio).shifted;
        }
        benchmark::DoNotOptimize (work.left.data());
    }
    state.SetItemsProcessed (state.iterations() * chunk);
}
} // namespace

BENCHMARK (BM_Damage);
BENCHMARK (BM_Motion);
BENCHMARK (BM_FocusSettled);
BENCHMARK (BM_FocusRamping);
BENCHMARK (BM_Dust);
BENCHMARK (BM_ToneFilterPairs);
BENCHMARK (BM_ToneFilterPairStereo);
// Arg 0 runs the two pairs one after the other, and Arg 1 runs them together.
BENCHMARK (BM_ToneFilterPairThenFocusPair)->Arg (0)->Arg (1);
BENCHMARK (BM_PitchShifter);
