/*
 * Renders audio through a hosted instance and checks what the output must hold. Bypass gives back
 * the input exactly: from the first sample when it is on at preparation, and after a 40 ms
 * crossfade when it is turned on while running. No input, however loud or non-finite, pushes the
 * output past 0.977. Mono-input layouts render, and when bypassed they copy the mono input to
 * every output. The Stakeout engine transposes up an octave and ducks on the host's beat. fill
 * gives each test a continuous sine, and deliverParameterChanges processes one silent block
 * because a host's parameter writes only reach the plug-in with the next processed block.
 */
#include "HostedPlugin.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace vlmn;

namespace
{
using test::hostBlockSize;
using test::hostRate;

void fill (juce::AudioBuffer<float>& buffer, float amplitude, int offset)
{
    // The phase depends on offset + i, so calls whose offset advances by the block size join into
    // one unbroken sine; each channel is shifted by 0.5 radians, so left and right differ.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * std::sin (0.013f * (float) (offset + i) + 0.5f * (float) ch));
}

// Parameter changes reach the plug-in with the next processed block; one
// silent block delivers them.
void deliverParameterChanges (juce::AudioPluginInstance& instance, int channels)
{
    // The channel count must match the layout the instance was given, so MonoLayoutsRender passes
    // 1 or 2 here.
    juce::AudioBuffer<float> silence (channels, hostBlockSize);
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
}
} // namespace

// Bypass already on when the host prepares: the very first sample out is the
// sample in, values beyond full scale included.
TEST (RenderHost, BypassOnFromPreparationIsIdentityFromTheFirstSample)
{
    auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (hostRate, hostBlockSize);
    test::setHostValue (*instance, "Bypass", 1.0f);
    // The bypass write is delivered, and then the instance is released and prepared again, so the
    // second preparation already starts bypassed instead of switching to bypass while running.
    deliverParameterChanges (*instance, 2);
    instance->releaseResources();
    instance->prepareToPlay (hostRate, hostBlockSize);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    for (int block = 0; block < 4; ++block)
    {
        // An amplitude of 1.8 goes beyond full scale, and ASSERT_EQ allows no tolerance, so even
        // the limiter must leave these samples untouched.
        fill (buffer, 1.8f, block * hostBlockSize);
        // A copy is taken before processBlock, which overwrites the buffer in place.
        const juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << block << " " << ch << " " << i;
    }
    instance->releaseResources();
}

// Turning bypass on while running crossfades to the input over 40 ms and is
// exact from then on.
TEST (RenderHost, BypassWhileRunningReachesIdentityAfter40Ms)
{
    auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (hostRate, hostBlockSize);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    int offset = 0;

    // Running processed: the limiter shapes the signal, so it is not identity.
    for (int block = 0; block < 4; ++block, offset += hostBlockSize)
    {
        fill (buffer, 0.9f, offset);
        const juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);
        if (block == 3)
        {
            // Shows that processing changes the signal, so the identity checked after bypass can
            // only come from bypass itself.
            EXPECT_NE (buffer.getSample (0, 100), input.getSample (0, 100));
        }
    }

    test::setHostValue (*instance, "Bypass", 1.0f);
    // 0.04 * 48000 = 1920 samples, 3.75 blocks of 512: block 3 is compared from sample 384 on
    // (1920 - 3 * 512), and blocks 4 to 7 are compared whole. The count starts with the first
    // block after the write, the block that delivers it.
    const int rampSamples = (int) (0.04 * hostRate);
    for (int block = 0; block < 8; ++block, offset += hostBlockSize)
    {
        fill (buffer, 0.9f, offset);
        const juce::AudioBuffer<float> input (buffer);
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
                if (block * hostBlockSize + i >= rampSamples)
                {
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << block << " " << i;
                }
    }
    instance->releaseResources();
}

// Processing, whatever the input and with every gain at its top, never puts
// out more than 0.977.
TEST (RenderHost, OutputNeverExceedsTheCeiling)
{
    auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (hostRate, hostBlockSize);
    test::setHostValue (*instance, "Macro Output", 1.0f);  // 100
    test::setHostValue (*instance, "Output Trim", 1.0f);   // +24 dB
    test::setHostValue (*instance, "Macro Blend", 0.2f);   // 20: dry and wet both sound

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every seventh sample is one of these values. The index i / 7 + block shifts them by one each
    // block: at block 0, sample 0 gets 1.0 and sample 7 gets -1.0, while at block 1 sample 0 gets
    // -1.0. Every other sample is noise of up to ±4.
    const float specials[] = { 1.0f, -1.0f, 50.0f, -1.0e20f, inf, -inf, nan, 0.999f };

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    // The fixed seed makes the noise the same on every run, so a failing sample can be reproduced.
    juce::Random random (42);
    for (int block = 0; block < 40; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
                buffer.setSample (ch, i, (i % 7 == 0) ? specials[(size_t) (i / 7 + block) % std::size (specials)]
                                                      : 4.0f * (random.nextFloat() * 2.0f - 1.0f));
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
            {
                const float y = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y)) << block << " " << i;
                // Checked on every sample, after the non-finite inputs too; the first sample over
                // the ceiling stops the test.
                ASSERT_LE (std::abs (y), 0.977f) << block << " " << i;
            }
    }
    instance->releaseResources();
}

TEST (RenderHost, MonoLayoutsRender)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    for (const auto& out : { mono, stereo })
    {
        SCOPED_TRACE (out.getDescription().toStdString());
        auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
        ASSERT_NE (instance, nullptr);
        // Asserted because the rest of the test assumes one input channel; the layout tests expect
        // both mono to mono and mono to stereo to be accepted.
        ASSERT_TRUE (instance->setBusesLayout (test::makeLayout (mono, out)));
        instance->prepareToPlay (hostRate, hostBlockSize);
        const int channels = out.size();
        EXPECT_EQ (instance->getTotalNumInputChannels(), 1);
        EXPECT_EQ (instance->getTotalNumOutputChannels(), channels);

        // Processing: finite, under the ceiling, not silent.
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (channels, hostBlockSize);
        float peak = 0.0f;
        for (int block = 0; block < 4; ++block)
        {
            fill (buffer, 0.5f, block * hostBlockSize);
            // With a stereo output the input bus has one channel, so channel 1 holds no input; it
            // is cleared so that only channel 0 carries signal.
            if (channels == 2)
                buffer.clear (1, 0, hostBlockSize);
            instance->processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < hostBlockSize; ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                    ASSERT_LE (std::abs (buffer.getSample (ch, i)), 0.977f);
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
                }
        }
        // A 0.5 input must come through at more than 0.3, so the output cannot pass these checks
        // by being silent.
        EXPECT_GT (peak, 0.3f);

        // Bypassed: the mono input on every output channel.
        test::setHostValue (*instance, "Bypass", 1.0f);
        deliverParameterChanges (*instance, channels);
        // Released and prepared again, as in the first test, so bypass is on from the start and
        // needs no crossfade.
        instance->releaseResources();
        instance->prepareToPlay (hostRate, hostBlockSize);
        fill (buffer, 0.5f, 0);
        const juce::AudioBuffer<float> input (buffer);
        if (channels == 2)
            buffer.clear (1, 0, hostBlockSize);
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (0, i)) << ch << " " << i;
        instance->releaseResources();
    }
}

// The Stakeout engine runs in a host: chosen through the host's parameters
// with the speed control at 75 (+12 semitones), a sine comes out an octave up.
TEST (RenderHost, StakeoutEngineTransposesAnOctave)
{
    auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (hostRate, hostBlockSize);
    // Normalised values, as a host writes them.
    test::setHostValue (*instance, "Engine", 1.0f);        // "Stakeout"
    test::setHostValue (*instance, "Speed", 0.75f);
    test::setHostValue (*instance, "Mix", 1.0f);
    test::setHostValue (*instance, "Macro Blend", 1.0f);   // wet only
    deliverParameterChanges (*instance, 2);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    std::vector<float> out;
    const double frequency = 480.0;
    // 94 blocks of 512 give 48128 samples, just over one second, so the last half second comes
    // after the engine has settled.
    for (int block = 0; block < 94; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
                buffer.setSample (ch, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency
                                                                  * (double) (block * hostBlockSize + i) / hostRate));
        instance->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + hostBlockSize);
    }
    instance->releaseResources();

    // Rising zero crossings over the last half second.
    const size_t from = out.size() - (size_t) (0.5 * hostRate);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < out.size(); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
        {
            // Linear interpolation places the crossing between samples i - 1 and i: with -0.1 then
            // 0.3, the fraction -0.1 / -0.4 puts it 0.25 past i - 1.
            const double t = (double) (i - 1) + out[i - 1] / (double) (out[i - 1] - out[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    ASSERT_GT (crossings, 2);
    // Crossings minus one is the number of whole periods between the first and last crossing: 480
    // crossings spanning 23950 samples give 479 * 48000 / 23950 = 960 Hz, twice 480 within 1 %.
    EXPECT_NEAR ((crossings - 1) * hostRate / (last - first), 2.0 * frequency, 0.01 * 2.0 * frequency);
}

// "Pump" follows the host's transport through the VST3 process context: on
// "1/4" at 120 BPM it ducks once per beat, every 24000 samples at 48 kHz.
TEST (RenderHost, StakeoutPumpFollowsTheHostsBeat)
{
    struct Transport final : juce::AudioPlayHead
    {
        double ppq = 0.0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setPpqPosition (ppq);
            // At 120 BPM a quarter note lasts 0.5 s, so ppq 1 is sample 24000, which keeps the two
            // positions in step.
            info.setTimeInSamples ((juce::int64) (ppq * 0.5 * hostRate));
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            return info;
        }
    } transport;

    auto instance = test::loadBuiltModule (hostRate, hostBlockSize);
    ASSERT_NE (instance, nullptr);
    instance->setPlayHead (&transport);
    instance->prepareToPlay (hostRate, hostBlockSize);
    // Normalised values, as a host writes them.
    test::setHostValue (*instance, "Engine", 1.0f);              // "Stakeout"
    test::setHostValue (*instance, "Stakeout Trigger", 1.0f);    // "Beat"
    test::setHostValue (*instance, "Stakeout Beat Shape", 0.0f); // "Pump"
    test::setHostValue (*instance, "Sync Length", 8.0f / 15.0f); // "1/4"
    test::setHostValue (*instance, "Attack", 0.0f);
    test::setHostValue (*instance, "Decay", 0.0f);
    test::setHostValue (*instance, "Sustain", 0.0f);
    test::setHostValue (*instance, "Release", 0.0f);
    test::setHostValue (*instance, "Mix", 1.0f);
    test::setHostValue (*instance, "Macro Blend", 1.0f);
    test::setHostValue (*instance, "Arm Capture", 1.0f);
    deliverParameterChanges (*instance, 2);

    // A 48-sample period divides the beat, so every beat sees the same wave.
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    std::vector<float> out;
    // (int) 153600 / 512 = 300 blocks, 3.2 s, a little over six beats.
    const int blocks = (int) (3.2 * hostRate) / hostBlockSize;
    for (int block = 0; block < blocks; ++block)
    {
        const int start = block * hostBlockSize;
        // Set before each processBlock so that getPosition reports where the block starts: block
        // 47 starts at sample 24064, which is ppq 1.00267.
        transport.ppq = (double) start / hostRate * 2.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) (start + i) / 48.0));
        instance->processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + hostBlockSize);
    }
    instance->releaseResources();
    instance->setPlayHead (nullptr);

    std::vector<int> onsets;
    bool up = false;
    // The envelope is the peak over the 48 samples before i, one period of the input, so it does
    // not sag between the wave's own peaks.
    for (int i = 48; i < (int) out.size(); ++i)
    {
        float envelope = 0.0f;
        for (int k = i - 48; k < i; ++k)
            envelope = std::max (envelope, std::abs (out[(size_t) k]));
        // A dip counts only when the envelope falls below 0.2 after it has risen above 0.35; the
        // gap between the two thresholds keeps one duck from counting twice.
        if (up && envelope < 0.2f)
        {
            onsets.push_back (i);
            up = false;
        }
        up = up || envelope > 0.35f;
    }

    // 3.2 s holds about six beats, so at least five dips are required to give four or more
    // intervals.
    ASSERT_GE (onsets.size(), 5u);
    // One beat at 120 BPM and 48 kHz is 0.5 * 48000 = 24000 samples, allowed to be off by one
    // sample.
    for (size_t k = 1; k < onsets.size(); ++k)
        EXPECT_NEAR (onsets[k] - onsets[k - 1], 24000, 1) << "dip " << k;
}
