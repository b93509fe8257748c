/*
 * Checks the built module only through what a host can see of it: the description the framework
 * reads from the bundle, the parameter list with its names, labels and bypass switch, the tail and
 * MIDI flags, which bus layouts it accepts, that processed audio stays finite, and how typed texts
 * that are no finite number are handled. Each test loads its own instance through the
 * HostedPlugin.h helpers, and those that process audio call prepareToPlay before processBlock and
 * releaseResources at the end.
 */
#include "HostedPlugin.h"
#include "support/TestSupport.h"

#include <cmath>

using namespace vlmn;
using juce::AudioChannelSet;

TEST (HostInterface, ModuleDescribesItselfAsAStereoEffect)
{
    // The bundle is asserted because every later step reads from it; the binary inside it is only
    // expected, so the description checks below still report what the framework finds.
    ASSERT_TRUE (test::builtBundle().isDirectory()) << test::builtBundle().getFullPathName();
    EXPECT_TRUE (test::builtBinary().existsAsFile()) << test::builtBinary().getFullPathName();

    // describeBuiltModule adds its own failure unless exactly one plug-in class is found, and then
    // returns an empty description, so every field check below fails too.
    const auto desc = test::describeBuiltModule();
    EXPECT_EQ (desc.name, "Vellumine");
    EXPECT_EQ (desc.manufacturerName, "Quorvane");
    EXPECT_EQ (desc.version, "1.29.3");
    EXPECT_EQ (desc.category, "Fx|Delay");
    EXPECT_EQ (desc.pluginFormatName, "VST3");
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (desc.numInputChannels, 2);
    EXPECT_EQ (desc.numOutputChannels, 2);
}

TEST (HostInterface, ParametersAsTheHostSeesThem)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);

    const char* names[] = {
        "Freeze", "Speed", "Attack", "Decay", "Sustain", "Release", "Texture", "Drift", "Mix", "Chase",
        "Arm Capture", "Clear Evidence", "Macro Blend", "Macro Damage", "Macro Motion", "Macro Space",
        "Macro Dust", "Macro Focus", "Macro Output", "Macro Era", "Speed Blend", "Output Trim", "Bypass",
        "Sample Time Mode", "Sample Time", "Sync Length", "Capture Quantize", "Musical Speed",
        "Musical Speed Behaviour", "Pitch Behaviour", "Freeze Mode", "Drift Style", "Engine",
        "Stakeout Trigger", "Stakeout Beat Shape", "Loop Crossfade", "Safe Random", "Vault Source",
        "Vault Record Mode", "Vault Length Source", "Vault Fixed Length",
    };

    const auto& params = instance->getParameters();
    // Asserted before the loop because names is indexed by position and holds exactly 41 entries;
    // a longer parameter list would read past its end.
    ASSERT_EQ (params.size(), 41);
    for (int i = 0; i < params.size(); ++i)
    {
        EXPECT_EQ (params[i]->getName (256), names[i]) << i;
        // The plug-in shows its values as text of its own, so every hosted parameter is expected
        // to carry an empty unit label.
        EXPECT_TRUE (params[i]->getLabel().isEmpty()) << names[i];
    }

    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (256), "Bypass");

    EXPECT_TRUE (bypass->isDiscrete());
    // Two steps: the switch is either off or on, with no value in between.
    EXPECT_EQ (bypass->getNumSteps(), 2);

    auto* sampleTime = test::findHostParameter (*instance, "Sample Time");
    ASSERT_NE (sampleTime, nullptr);
    // A host writes normalised values, so 0.5 is the middle of the range; the text the plug-in
    // shows for it must begin with 850.
    sampleTime->setValueNotifyingHost (0.5f);
    EXPECT_TRUE (sampleTime->getCurrentValueAsText().startsWith ("850")) << sampleTime->getCurrentValueAsText();
}

TEST (HostInterface, InfiniteTailNoMidi)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (48000.0, 512);
    // An infinite tail tells the host to keep calling processBlock after its input goes silent,
    // which a held layer needs in order to go on sounding.
    EXPECT_TRUE (std::isinf (instance->getTailLengthSeconds()));
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    instance->releaseResources();
}

TEST (HostInterface, BusLayoutsAcceptedAndRefused)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);

    const auto mono = AudioChannelSet::mono();
    const auto stereo = AudioChannelSet::stereo();
    struct Case { AudioChannelSet in, out; bool accepted; };
    // Accepted are stereo to stereo, mono to mono and mono to stereo; refused are more inputs than
    // outputs, a three-channel bus and a four-channel output.
    const Case cases[] = {
        { stereo, stereo, true },
        { mono, mono, true },
        { mono, stereo, true },
        { stereo, mono, false },
        { AudioChannelSet::createLCR(), AudioChannelSet::createLCR(), false },
        { stereo, AudioChannelSet::quadraphonic(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (instance->checkBusesLayoutSupported (test::makeLayout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (HostInterface, PassesAudioAtDefaultLayout)
{
    auto instance = test::loadBuiltModule (44100.0, 256);
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (44100.0, 256);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // The phase runs on block * 256 + i, so the 0.25-amplitude sine continues unbroken from
        // one block to the next.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) (block * 256 + i)));
        instance->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
    instance->releaseResources();
}

// A host's value box reaches the plug-in's text-to-value conversion through
// the edit controller. A text that is no finite number gives every number
// parameter its current value (the host is never told NaN, and an infinity
// never becomes an end of a range), every other parameter a finite value
// (choices and switches read names, and such a text names nothing), and the
// state the host saves holds no NaN or infinity.
TEST (HostInterface, TextsThatAreNoFiniteNumberChangeNoParameter)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);
    // The plug-in takes the host's values with the audio it processes.
    instance->prepareToPlay (test::hostRate, test::hostBlockSize);
    juce::AudioBuffer<float> block (2, test::hostBlockSize);
    juce::MidiBuffer midi;

    const juce::StringArray numbers { "Freeze", "Speed", "Attack", "Decay", "Sustain", "Release", "Texture",
                                      "Drift", "Mix", "Chase", "Macro Blend", "Macro Damage", "Macro Motion",
                                      "Macro Space", "Macro Dust", "Macro Focus", "Macro Output", "Speed Blend",
                                      "Output Trim", "Sample Time", "Loop Crossfade" };
    int numbersSeen = 0;

    // Each pass starts every parameter at the bottom, the middle or the top of its range, so the
    // current value a number parameter must keep is tested at both ends and in between.
    for (const float current : { 0.0f, 0.3f, 1.0f })
    {
        for (auto* p : instance->getParameters())
            p->setValueNotifyingHost (current);
        block.clear();
        instance->processBlock (block, midi);

        for (auto* p : instance->getParameters())
        {
            const auto name = p->getName (256);
            const bool isNumber = numbers.contains (name);
            // Counted only on the first pass, so numbersSeen ends at 21 only when every listed
            // name was matched by a hosted parameter.
            numbersSeen += isNumber && current == 0.0f ? 1 : 0;

            // A number parameter holds the value on its step nearest to it.
            const auto before = p->getValue();
            for (const auto* text : { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e999" })
            {
                const auto value = p->getValueForText (text);
                EXPECT_TRUE (std::isfinite (value)) << name << " \"" << text << "\"";
                if (isNumber)
                {
                    EXPECT_NEAR (value, before, 0.01f) << name << " \"" << text << "\"";
                }
                // What a host does with the answer.
                p->setValueNotifyingHost (value);
            }
        }

        juce::MemoryBlock state;
        instance->getStateInformation (state);
        const auto text = state.toString();
        // The search looks for nan or inf directly before a closing quote, so it finds an XML
        // attribute value ending in such a text, while parameter names in the state do not match.
        EXPECT_FALSE (text.containsIgnoreCase ("nan\"") || text.containsIgnoreCase ("inf\"")) << text;
    }
    EXPECT_EQ (numbersSeen, numbers.size());
}
