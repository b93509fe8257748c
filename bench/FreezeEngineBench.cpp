// The freeze engine alone (parameter update and processFreezeCore, as the
// chunk render calls them) on one second of stereo 48 kHz audio in chunks of
// 512 or 32 samples, with a layer held and its heaviest per-sample work: pitch shifting,
// chase, drift, texture and Swell or Stutter.

#include "RenderLoop.h"

#include "engine/PitchShifter.h"
#include "support/FreezeCoreRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using namespace vlmn;

using vlmn::bench::rate;
constexpr int maxChunk = 512;
using vlmn::bench::secondOfAudio;

struct HeldEngine
{
    vlmn::test::FreezeCoreRig rig;
    EngineState& state = rig.state;
    int chunk;
    std::vector<float> left = std::vector<float> (maxChunk), right = std::vector<float> (maxChunk);
    long long clock = 0;

    HeldEngine (const ParameterSnapshot& p, int chunkSize) : rig (p, rate), chunk (chunkSize) {}

    // One second (and one chunk more, so a chunk can start anywhere in the
    // second) of a steady two-partial input, made once.
    static const std::vector<float>& source (int channel)
    {
        static const auto make = [] (double phase, double upper)
        {
            std::vector<float> x ((size_t) (secondOfAudio + maxChunk));
            for (int i = 0; i < secondOfAudio + maxChunk; ++i)
                x[(size_t) i] = (float) (0.4 * std::sin (0.0123 * i + phase) + 0.1 * std::sin (upper * i));
            return x;
        };
        static const std::vector<float> channels[2] = { make (0.0, 0.173), make (1.0, 0.231) };
        return channels[channel];
    }

    void renderChunk (int n)
    {
        const auto offset = (size_t) (clock % secondOfAudio);
        std::copy_n (source (0).begin() + (long) offset, n, left.begin());
        std::copy_n (source (1).begin() + (long) offset, n, right.begin());
        rig.renderChunk (left.data(), right.data(), n);
        clock += n;
    }

    void renderSecond()
    {
        for (int done = 0; done < secondOfAudio; done += chunk)
            renderChunk (std::min (chunk, secondOfAudio - done));
    }
};

void freezeCore (benchmark::State& state, const std::vector<std::pair<Param, float>>& values)
{
    HeldEngine engine (vlmn::test::snapshotWith (values), (int) state.range (0));
    engine.renderSecond();  // capture and grow the layer first
    engine.renderSecond();
    if (! engine.state.layerAvailable.load())
        state.SkipWithError ("no layer held");

    for (auto _ : state)
    {
        engine.renderSecond();
        benchmark::DoNotOptimize (engine.left.data());
    }
    state.SetItemsProcessed (state.iterations() * secondOfAudio);
}

// Held, pitch-shifted ("Just Pitch", +14 semitones), chased, drifting, in Stutter.
void BM_FreezeCoreHeavyStutter (benchmark::State& state)
{
    freezeCore (state, { { Param::arm, 1 }, { Param::chase, 100 }, { Param::advPitchMode, 1 }, { Param::speed, 80 },
                         { Param::drift, 100 }, { Param::advMode, 3 }, { Param::sustain, 100 },
                         { Param::advSampleTime, 2000 } });
}

// Held, "Just Speed" pitch shifting, chased, "Breathe" drift, in Swell.
void BM_FreezeCoreHeavySwell (benchmark::State& state)
{
    freezeCore (state, { { Param::arm, 1 }, { Param::chase, 100 }, { Param::advPitchMode, 2 }, { Param::speed, 70 },
                         { Param::drift, 100 }, { Param::advDriftStyle, 1 }, { Param::advMode, 2 },
                         { Param::sustain, 100 }, { Param::advSampleTime, 2000 } });
}

// The same with the texture crusher on as well.
void BM_FreezeCoreHeavySwellTexture (benchmark::State& state)
{
    freezeCore (state, { { Param::arm, 1 }, { Param::chase, 100 }, { Param::advPitchMode, 2 }, { Param::speed, 70 },
                         { Param::drift, 100 }, { Param::advDriftStyle, 1 }, { Param::advMode, 2 },
                         { Param::texture, 60 }, { Param::sustain, 100 }, { Param::advSampleTime, 2000 } });
}

// A plain held loop at the defaults (rate 1, no pitch, Normal).
void BM_FreezeCoreHeldDefaults (benchmark::State& state)
{
    freezeCore (state, { { Param::arm, 1 }, { Param::sustain, 100 } });
}

// The shifter's stereo path as the freeze core runs it, both channels of a
// sample in one register, shifting up a fifth: one second of audio.
void BM_PitchShifterStereo (benchmark::State& state)
{
    PitchShifter shifter;
    shifter.setTargetRatio (1.5f);
    shifter.prepare (rate);
    const auto& left = HeldEngine::source (0);
    const auto& right = HeldEngine::source (1);
    std::vector<float> out ((size_t) secondOfAudio * 2);

    for (auto _ : state)
    {
        for (int i = 0; i < secondOfAudio; ++i)
        {
            const float ratio = shifter.advance();
            const auto shifted = shifter.processStereo (stereoSample (left[(size_t) i], right[(size_t) i]), ratio);
            storeFrame (out.data(), i, shifted.shifted);
        }
        benchmark::DoNotOptimize (out.data());
    }
    state.SetItemsProcessed (state.iterations() * secondOfAudio);
}

BENCHMARK (BM_PitchShifterStereo)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FreezeCoreHeldDefaults)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FreezeCoreHeavyStutter)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FreezeCoreHeavySwell)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_FreezeCoreHeavySwellTexture)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
} // namespace
