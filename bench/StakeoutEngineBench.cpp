// The Stakeout engine alone (parameter update and engine processing, as the
// chunk render calls them) on one second of stereo 48 kHz audio in chunks of
// 512 or 32 samples, with its heaviest per-sample work: the drift chorus,
// "Just Speed" pitch shifting, the texture crusher and the armed shaper.
// "freeze" away from 50 sharpens the shaper's phases with a power per phase,
// which the default spares; both are measured.

#include "RenderLoop.h"

#include "support/FreezeCoreRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace vlmn;

using vlmn::bench::rate;
using vlmn::bench::secondOfAudio;

// One second of bursts with sharp onsets and slow tails (the shaper's four
// phases all take turns), left and right apart; made once.
const std::vector<float>& burstSource (int channel)
{
    static const auto make = [] (double detune)
    {
        std::vector<float> x ((size_t) secondOfAudio);
        for (int i = 0; i < secondOfAudio; ++i)
        {
            const int sinceOnset = i % 9000;
            const double envelope = sinceOnset < 4000 ? std::exp (-sinceOnset / 900.0) : 0.03;
            x[(size_t) i] = (float) (envelope * (0.5 * std::sin (0.021 * detune * i) + 0.2 * std::sin (0.29 * i)));
        }
        return x;
    };
    static const std::vector<float> channels[2] = { make (1.0), make (1.013) };
    return channels[channel];
}

void stakeoutEngine (benchmark::State& state, float freeze)
{
    vlmn::test::FreezeCoreRig rig (vlmn::test::snapshotWith ({ { Param::advEngine, 1 }, { Param::arm, 1 },
                                                              { Param::texture, 100 }, { Param::drift, 100 },
                                                              { Param::advPitchMode, 2 }, { Param::speed, 70 },
                                                              { Param::freeze, freeze } }),
                                   rate);
    const int chunk = (int) state.range (0);
    std::vector<float> left ((size_t) chunk), right ((size_t) chunk);

    for (auto _ : state)
    {
        for (int done = 0; done < secondOfAudio; done += chunk)
        {
            const int n = std::min (chunk, secondOfAudio - done);
            std::copy_n (burstSource (0).begin() + done, n, left.begin());
            std::copy_n (burstSource (1).begin() + done, n, right.begin());
            rig.renderChunk (left.data(), right.data(), n);
        }
        benchmark::DoNotOptimize (left.data());
    }
    state.SetItemsProcessed (state.iterations() * secondOfAudio);
}

void BM_StakeoutEngineShaper (benchmark::State& state) { stakeoutEngine (state, 50.0f); }
void BM_StakeoutEngineShaperSharpened (benchmark::State& state) { stakeoutEngine (state, 80.0f); }
} // namespace

BENCHMARK (BM_StakeoutEngineShaper)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_StakeoutEngineShaperSharpened)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
