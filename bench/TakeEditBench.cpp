// Cost of rendering an edited take (trimmed, faded in and out) on the message
// thread: 60 seconds of 24-bit stereo at 48 kHz, in a temporary folder.

#include "RenderLoop.h"

#include "vault/TakeEdits.h"
#include "vault/Vault.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using vlmn::bench::rate;

// A stereo 24-bit take of `length` samples at the benchmarks' rate: a slow
// sine on the left, a constant on the right.
void writeBenchTake (const juce::File& takeFile, int length)
{
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (takeFile), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
    juce::AudioBuffer<float> block (2, 48000);
    for (int i = 0; i < block.getNumSamples(); ++i)
        block.setSample (0, i, 0.5f * std::sin (0.01f * (float) i)), block.setSample (1, i, 0.25f);
    for (int done = 0; done < length; done += block.getNumSamples())
        writer->writeFromAudioSampleBuffer (block, 0, std::min (block.getNumSamples(), length - done));
}

void BM_RenderEditedTake (benchmark::State& state)
{
    const int seconds = (int) state.range (0);
    const int length = seconds * (int) rate;

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    const auto takeFile = folder.getChildFile ("take.wav");

    writeBenchTake (takeFile, length);

    std::vector<vlmn::TakeRecord> list (1);
    list[0].file = takeFile;
    list[0].name = "take";
    list[0].start = 0.05f;
    list[0].end = 0.95f;
    list[0].fadeIn = 0.1f;
    list[0].fadeOut = 0.1f;

    const auto out = folder.getChildFile ("render.wav");
    juce::String error;
    for (auto _ : state)
        if (! vlmn::renderTakeEdit (list, 0, out, error))
            state.SkipWithError (error.toRawUTF8());

    state.SetItemsProcessed (state.iterations() * (int64_t) (length * 0.9));
    folder.deleteRecursively();
}
} // namespace

BENCHMARK (BM_RenderEditedTake)->Arg (10)->Arg (60)->Unit (benchmark::kMillisecond);

namespace
{
// Cost of the file a drag hands the host for an edited take of range(0)
// seconds (48 kHz, 24-bit stereo) whose Edits folder already holds eight
// renders of the same size that differ only in their last seconds (other
// fade-outs). range(1) 0: the same edits dragged again; 1: edits never seen
// before whose audio equals one of the earlier renders.
void BM_DragEditedTake (benchmark::State& state)
{
    const int seconds = (int) state.range (0);
    const int length = seconds * (int) rate;

    const auto vault = vlmn::getVaultFolder();
    vault.deleteRecursively();
    vault.createDirectory();
    const auto takeFile = vault.getChildFile ("Vellumine_001_WET.wav");

    writeBenchTake (takeFile, length);

    std::vector<vlmn::TakeRecord> list;
    vlmn::scanTakes (list, {});
    list[0].start = 0.05f;
    list[0].end = 0.95f;
    juce::String error;

    for (int k = 1; k <= 8; ++k)
    {
        list[0].fadeOut = 0.01f * (float) k;
        if (vlmn::editedTakeFile (list, 0, error) == juce::File())
            state.SkipWithError (error.toRawUTF8());
    }

    list[0].fadeOut = 0.01f * 5.0f;  // the fifth render's edits
    for (auto _ : state)
    {
        if (state.range (1) == 1)
            list[0].fadeOut = std::nextafter (list[0].fadeOut, 1.0f);
        if (vlmn::editedTakeFile (list, 0, error) == juce::File())
            state.SkipWithError (error.toRawUTF8());
    }

    vault.deleteRecursively();
}
} // namespace

BENCHMARK (BM_DragEditedTake)->Args ({ 120, 0 })->Args ({ 120, 1 })->Args ({ 600, 0 })->Args ({ 600, 1 })->Unit (benchmark::kMillisecond)->Iterations (5);
