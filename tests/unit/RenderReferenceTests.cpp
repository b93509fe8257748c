// The whole render against stored reference renders of the same settings and
// source. The references were made by this program itself (run it with
// VELLUMINE_WRITE_RENDER_REFERENCES set to write them again) from the render
// whose every transcendental function was the library's exact one; faster
// forms of those functions must keep each render within -100 dBFS (RMS of
// the difference) of its reference.

#include "support/RenderSettings.h"

#include "processor/VellumineProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vlmn;

namespace
{
constexpr double referenceRate = 48000.0;
constexpr int block = 512;
constexpr int length = 72000;  // 1.5 s
constexpr int windows = 8, windowLength = 64;

juce::File referenceFile()
{
    return juce::File (VELLUMINE_TEST_DATA_DIR).getChildFile ("render_references.bin");
}

// The render of one setting, kept at `windows` places spread over its length
// (both channels, interleaved by window).
std::vector<float> renderExcerpts (const test::RenderSetting& setting)
{
    VellumineProcessor processor;
    test::SteadyHostPlayHead playHead;
    if (setting.hostPlaying)
        processor.setPlayHead (&playHead);
    const auto unknown = test::applyRenderSetting (processor.parameters, setting);
    EXPECT_TRUE (unknown.empty()) << unknown;
    processor.prepareToPlay (referenceRate, block);

    const auto source = test::makeRenderSource (length);
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> work (2, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        const int n = std::min (block, length - start);
        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, source, ch, start, n);
        processor.processBlock (view, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, view, ch, 0, n);
    }
    processor.setPlayHead (nullptr);

    std::vector<float> excerpts;
    for (int w = 0; w < windows; ++w)
    {
        const int from = length / 6 + w * (length - length / 6 - windowLength) / (windows - 1);
        for (int ch = 0; ch < 2; ++ch)
            excerpts.insert (excerpts.end(), output.getReadPointer (ch, from), output.getReadPointer (ch, from) + windowLength);
    }
    return excerpts;
}

constexpr size_t excerptLength = (size_t) windows * windowLength * 2;
} // namespace

TEST (RenderReference, EveryRenderStaysWithinMinus100dBFSOfItsReference)
{
    const auto& settings = test::renderSettings();

    if (std::getenv ("VELLUMINE_WRITE_RENDER_REFERENCES") != nullptr)
    {
        juce::MemoryOutputStream out;
        for (const auto& setting : settings)
        {
            const auto excerpts = renderExcerpts (setting);
            for (float x : excerpts)
                out.writeFloat (x);  // little-endian
        }
        ASSERT_TRUE (referenceFile().replaceWithData (out.getData(), out.getDataSize()));
        GTEST_SKIP() << "references written to " << referenceFile().getFullPathName();
    }

    juce::MemoryBlock data;
    ASSERT_TRUE (referenceFile().loadFileAsData (data)) << referenceFile().getFullPathName();
    ASSERT_EQ (data.getSize(), settings.size() * excerptLength * sizeof (float));
    juce::MemoryInputStream in (data, false);

    for (const auto& setting : settings)
    {
        const auto excerpts = renderExcerpts (setting);
        double sum = 0.0, level = 0.0;
        for (size_t i = 0; i < excerptLength; ++i)
        {
            const float reference = in.readFloat();
            sum += ((double) excerpts[i] - reference) * ((double) excerpts[i] - reference);
            level = std::max (level, (double) std::abs (reference));
        }
        const double rmsDb = 20.0 * std::log10 (std::sqrt (sum / (double) excerptLength) + 1.0e-30);
        // The margin each setting keeps, for whoever makes the render faster.
        std::printf ("%-24s %8.1f dBFS RMS of the difference\n", setting.name.c_str(), rmsDb);
        EXPECT_LE (rmsDb, -100.0) << setting.name;
        EXPECT_GT (level, 0.01) << setting.name << ": the reference must carry sound";
    }
}
