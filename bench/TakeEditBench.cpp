// Cost of rendering an edited take (trimmed, faded in and out) on the message
// thread: 60 seconds of 24-bit stereo at 48 kHz, in a temporary folder.

#include "RenderLoop.h"

#include "vault/TakeEdits.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using vlmn::bench::rate;

void BM_RenderEditedTake (benchmark::State& state)
{
    const int seconds = (int) state.range (0);
    const int length = seconds * (int) rate;

    juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    folder.createDirectory();
    const auto takeFile = folder.getChildFile ("take.wav");

    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (takeFile), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        juce::AudioBuffer<float> block (2, 48000);
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, 0.5f * std::sin (0.01f * (float) i)), block.setSample (1, i, 0.25f);
        for (int done = 0; done < length; done += block.getNumSamples())
            writer->writeFromAudioSampleBuffer (block, 0, std::min (block.getNumSamples(), length - done));
    }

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
