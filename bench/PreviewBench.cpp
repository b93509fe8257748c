// Take previews: the render's cost with a preview playing, against the same
// render without one, and the wall time of loading a
// 30-second take into a slot, at the session's rate and converted from
// 44.1 kHz.

#include "processor/VellumineProcessor.h"
#include "vault/Vault.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double sessionRate = 48000.0;

// A stereo 24-bit take of `seconds` seconds in the vault folder.
juce::File writeTake (const char* name, double rate, double seconds)
{
    // A file that already has this name is reused as it stands, so only the first run pays for
    // writing it.
    const auto folder = vlmn::getVaultFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    if (file.existsAsFile())
        return file;

    // A 24-bit stereo WAV writer at the take's rate, writing to a stream on the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
    juce::AudioBuffer<float> block (2, 4096);
    // At 48 kHz and 10 s, total is 480000. That gives 117 full blocks of 4096 samples (479232) and
    // a last write of 768.
    const auto total = (int) (rate * seconds);
    for (int done = 0; done < total; done += block.getNumSamples())
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            // The phase uses done + i, so the sine continues across blocks. The right channel is
            // the left channel inverted.
            const auto x = 0.4f * (float) std::sin (0.03 * (double) (done + i));
            block.setSample (0, i, x);
            block.setSample (1, i, -x);
        }
        writer->writeFromAudioSampleBuffer (block, 0, std::min (block.getNumSamples(), total - done));
    }
    return file;
}

void useTake (vlmn::VellumineProcessor& processor, const juce::File& file)
{
    vlmn::TakeRecord take;
    take.file = file;
    take.name = file.getFileNameWithoutExtension();
    // The take list is replaced by this one take, so previewTake (0) plays it.
    processor.getTakes() = { take };
}

bool handOver (vlmn::VellumineProcessor& processor)
{
    // Waits up to 60000 rounds of at least 1 ms each, calling pollPreviewLoader every round. The
    // result is false if loading has not finished by then.
    for (int i = 0; i < 60000 && processor.isPreviewLoading(); ++i)
    {
        juce::Thread::sleep (1);
        processor.pollPreviewLoader();
    }
    return ! processor.isPreviewLoading();
}

// One second of silence through the processor at its defaults, with or
// without a looping preview of a 10-second take on top.
void renderSilence (benchmark::State& state, bool withPreview)
{
    const int blockSize = (int) state.range (0);
    vlmn::VellumineProcessor processor;
    processor.prepareToPlay (sessionRate, blockSize);
    if (withPreview)
    {
        useTake (processor, writeTake ("bench_10s.wav", sessionRate, 10.0));
        processor.previewTake (0);
        if (! handOver (processor))
        {
            state.SkipWithError ("the preview did not load");
            return;
        }
    }

    juce::AudioBuffer<float> work (2, blockSize);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        // One second in blocks, each a view on work's memory, cleared to silence before
        // processing. 512 does not divide 48000, so the 512 case ends with 93 full blocks and one
        // of 384, while 32 gives exactly 1500 blocks.
        for (int start = 0; start < (int) sessionRate; start += blockSize)
        {
            const int n = std::min (blockSize, (int) sessionRate - start);
            float* channels[2] = { work.getWritePointer (0), work.getWritePointer (1) };
            juce::AudioBuffer<float> block (channels, 2, n);
            block.clear();
            processor.processBlock (block, midi);
        }
    }
    // A preview that went idle during the timing would mean the silence ran without it, so that
    // case is marked skipped.
    if (withPreview && processor.isPreviewIdle())
        state.SkipWithError ("the preview stopped");
    state.SetItemsProcessed (state.iterations() * (int) sessionRate);
}

void BM_RenderSilence (benchmark::State& state) { renderSilence (state, false); }
void BM_RenderSilenceWithPreview (benchmark::State& state) { renderSilence (state, true); }

void BM_PreviewLoad (benchmark::State& state)
{
    const bool converted = state.range (0) != 0;
    // Arg 1 writes the takes at 44.1 kHz for a 48 kHz session, and Arg 0 writes them at the
    // session's rate.
    const auto rate = converted ? 44100.0 : sessionRate;
    vlmn::VellumineProcessor processor;
    processor.prepareToPlay (sessionRate, 512);

    // Three takes in turn: the two slots hold the last two, so every request
    // loads.
    auto& takes = processor.getTakes();
    takes.clear();
    for (int k = 0; k < 3; ++k)
    {
        // The name carries the rate and the index, for example bench_30s_44100_2.wav, so the two
        // rates never share a file.
        const auto name = juce::String ("bench_30s_") + juce::String ((int) rate) + "_" + juce::String (k) + ".wav";
        vlmn::TakeRecord take;
        take.file = writeTake (name.toRawUTF8(), rate, 30.0);
        take.name = take.file.getFileNameWithoutExtension();
        takes.push_back (take);
    }

    int next = 0;
    for (auto _ : state)
    {
        processor.previewTake (next);
        // Cycles through 0, 1, 2, 0 and so on.
        next = (next + 1) % 3;
        if (! handOver (processor))
        {
            state.SkipWithError ("the preview did not load");
            return;
        }
    }
    state.SetLabel (converted ? "30 s take, 44.1 -> 48 kHz" : "30 s take, 48 kHz");
}
} // namespace

BENCHMARK (BM_RenderSilence)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RenderSilenceWithPreview)->Arg (512)->Arg (32)->Unit (benchmark::kMicrosecond);
// Real time is used because the measured span is mostly spent sleeping while the load is awaited,
// which CPU time would not count. Six fixed iterations keep the number of 30-second loads small.
BENCHMARK (BM_PreviewLoad)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->Iterations (6);
