// The vault browser's costs on the message thread: one paint of the take list
// with 50 takes at its drawer and full-view sizes (scale 1, into a software
// image as a window would get it; the drawer has 4 ms for a frame), the
// waveform overview of a selected take, and the live overview of a recording
// that the refresh timer builds on every tick. The program runs with a
// temporary HOME, so the take lands in a throw-away vault.

#include "RenderLoop.h"

#include "editor/VaultBrowser.h"
#include "look/VLMNLook.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using vlmn::bench::rate;

struct TakeListModel final : juce::ListBoxModel
{
    std::vector<vlmn::TakeRecord> takes;

    int getNumRows() override { return (int) takes.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (row >= 0 && row < getNumRows())
            vlmn::paintTakeRow (g, takes[(size_t) row], width, height, selected, 48000.0);
    }
};

std::vector<vlmn::TakeRecord> fiftyTakes()
{
    std::vector<vlmn::TakeRecord> takes (50);
    for (size_t i = 0; i < takes.size(); ++i)
    {
        auto& t = takes[i];
        t.name = "Vellumine_" + juce::String (50 - (int) i).paddedLeft ('0', 3) + (i % 3 == 0 ? "_OUT" : "_WET");
        t.lengthSeconds = i % 4 == 0 ? 0.42 : 2.5 + (double) i;
        t.sampleRate = i % 5 == 0 ? 44100.0 : 48000.0;
        t.fullOutput = i % 3 == 0 ? 1 : 0;
        t.modifiedMs = juce::Time (2026, 11, 14, 14, (int) i, 0, 0, true).toMilliseconds();
    }
    return takes;
}

void paintTakeList (benchmark::State& state)
{
    vlmn::VLMNLook look;
    TakeListModel model;
    model.takes = fiftyTakes();

    juce::ListBox list ("evidence", &model);
    list.setLookAndFeel (&look);
    vlmn::styleTakeList (list);
    list.setSize ((int) state.range (0), (int) state.range (1));
    list.updateContent();
    list.selectRow (1);

    juce::Image image (juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        list.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }

    list.setLookAndFeel (nullptr);
}
// The drawer's list and the full-window view's.
BENCHMARK (paintTakeList)->Args ({ 450, 100 })->Args ({ 700, 128 })->Unit (benchmark::kMicrosecond);

// Every one of the 50 rows drawn, as a list tall enough to show them all would.
void paintFiftyRows (benchmark::State& state)
{
    const auto takes = fiftyTakes();
    juce::Image image (juce::Image::ARGB, 450, 24, true);
    for (auto _ : state)
    {
        for (size_t i = 0; i < takes.size(); ++i)
        {
            juce::Graphics g (image);
            vlmn::paintTakeRow (g, takes[i], 450, 24, i == 1, 48000.0);
        }
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}
BENCHMARK (paintFiftyRows)->Unit (benchmark::kMicrosecond);

// The overview of a selected take: 880 windows read from a take of the given
// seconds (24-bit stereo at 48 kHz).
void readTakeOverview (benchmark::State& state)
{
    const int length = (int) state.range (0) * (int) rate;

    juce::TemporaryFile file (".wav");
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            new juce::FileOutputStream (file.getFile()), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
        juce::AudioBuffer<float> block (2, 48000);
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, 0.5f * std::sin (0.01f * (float) i)), block.setSample (1, i, 0.25f);
        for (int done = 0; done < length; done += block.getNumSamples())
            writer->writeFromAudioSampleBuffer (block, 0, std::min (block.getNumSamples(), length - done));
    }

    for (auto _ : state)
    {
        const auto peaks = vlmn::readTakePeaks (file.getFile());
        if (peaks.size() != (size_t) vlmn::takeOverviewEntries)
            state.SkipWithError ("no overview");
        benchmark::DoNotOptimize (peaks.data());
    }
}
BENCHMARK (readTakeOverview)->Arg (1)->Arg (60)->Arg (600)->Unit (benchmark::kMicrosecond);

// The live overview of a recording whose recorder holds the given number of
// entries (14,063 for ten minutes at 48 kHz).
void reduceLiveOverview (benchmark::State& state)
{
    juce::TimeSliceThread thread ("bench io");
    thread.startThread();
    vlmn::TakeRecorder recorder;
    recorder.prepare (48000.0, thread);
    juce::String error;
    if (! recorder.startTake (1 << 29, 0, error))
        state.SkipWithError (error.toRawUTF8());

    // The overview's entries, written as the audio thread writes them (the
    // writer's queue may drop what the disk does not take in time).
    std::vector<float> block ((size_t) vlmn::TakeRecorder::peakBlock, 0.25f);
    for (int k = 0; k < (int) state.range (0); ++k)
        recorder.writeCaptureBlock (block.data(), nullptr, (int) block.size());

    for (auto _ : state)
    {
        const auto live = vlmn::liveTakePeaks (recorder);
        benchmark::DoNotOptimize (live.data());
    }

    recorder.endActiveTake();
    recorder.closeWriter();
    recorder.tempFile.deleteFile();
    thread.stopThread (1000);
}
BENCHMARK (reduceLiveOverview)->Arg (880)->Arg (14063)->Unit (benchmark::kMicrosecond);
} // namespace
