// A host feeding a phrase into the plug-in hears it frozen and held, in every
// freeze mode.

#include "HostedPlugin.h"

#include <cmath>
#include <vector>

using namespace vlmn;

namespace
{
using test::hostBlockSize;
using test::hostRate;

// Feeds `seconds` of a phrase (or silence) and returns the left output.
std::vector<float> play (juce::AudioPluginInstance& instance, double seconds, bool phrase, long long& clock)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < (int) (seconds * hostRate); done += hostBlockSize)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
            {
                const auto t = (double) (clock + i);
                buffer.setSample (ch, i, phrase ? (float) (0.3 * std::sin (0.0123 * t + ch) + 0.2 * std::sin (0.0371 * t)) : 0.0f);
            }
        instance.processBlock (buffer, midi);
        for (int i = 0; i < hostBlockSize; ++i)
            out.push_back (buffer.getSample (0, i));
        clock += hostBlockSize;
    }
    return out;
}

double rms (const std::vector<float>& x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) count);
}
} // namespace

TEST (FreezeHost, APhraseIsHeldInEveryMode)
{
    const char* modes[] = { "Normal", "Reverse", "Swell", "Stutter", "Ghost" };
    for (int mode = 0; mode < 5; ++mode)
    {
        SCOPED_TRACE (modes[mode]);
        auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (hostRate, hostBlockSize);
        test::setHostValue (*instance, "Arm Capture", 1.0f);
        test::setHostValue (*instance, "Sustain", 1.0f);
        test::setHostValue (*instance, "Freeze Mode", (float) mode / 4.0f);

        long long clock = 0;
        play (*instance, 1.5, true, clock);
        const auto held = play (*instance, 3.0, false, clock);

        // Long after the phrase ended, the layer still sounds.
        EXPECT_GT (rms (held, (size_t) (2.0 * hostRate), (size_t) (0.5 * hostRate)), 0.03);

        // Held at the default sample time (0.85 s), Normal repeats every 40800 samples.
        if (mode == 0)
        {
            double diff = 0.0;
            for (size_t i = 48000; i < 72000; ++i)
                diff += std::abs ((double) held[i] - held[i + 40800]);
            EXPECT_LT (diff / 24000.0, 1.0e-5);
        }
        instance->releaseResources();
    }
}
