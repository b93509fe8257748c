// Cost of handing one chunk of a rolling take to the recorder on the audio
// thread: the unscaled path (the body of a take) and the faded path (its ends).

#include "vault/TakeRecorder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
void captureBlock (benchmark::State& state, bool faded)
{
    const int blockSize = (int) state.range (0);
    juce::TimeSliceThread thread ("bench io");
    thread.startThread();

    vlmn::TakeRecorder recorder;
    recorder.prepare (48000.0, thread);
    std::vector<float> left ((size_t) blockSize, 0.25f), right ((size_t) blockSize, -0.25f);

    int64_t blocks = 0;
    for (auto _ : state)
    {
        if (! recorder.isOpen())
        {
            state.PauseTiming();
            recorder.closeWriter();
            recorder.tempFile.deleteFile();
            recorder.state = vlmn::CaptureState::idle;
            juce::String error;
            recorder.startTake (1 << 30, 0, error);
            recorder.fadeLength = std::min (blockSize, 240);
            recorder.writeCaptureBlock (left.data(), right.data(), recorder.fadeLength);  // past the fade-in
            // A fade length longer than any block keeps every call on the scaled path.
            if (faded)
                recorder.fadeLength = 1 << 28;
            state.ResumeTiming();
        }

        recorder.writeCaptureBlock (left.data(), right.data(), blockSize);
        ++blocks;

        // Keep the take short of the limit and the disk busy only as a host would.
        if (recorder.samplesWritten.load() > 48000 * 60)
            recorder.state = vlmn::CaptureState::finished;
    }

    state.SetItemsProcessed (blocks * blockSize);
    recorder.closeWriter();
    recorder.tempFile.deleteFile();
    thread.stopThread (2000);
}
} // namespace

BENCHMARK_CAPTURE (captureBlock, unscaled, false)->Arg (64)->Arg (512);
BENCHMARK_CAPTURE (captureBlock, faded, true)->Arg (64)->Arg (512);
