/*
 * Checks the fixed answers a VellumineProcessor gives a host. These cover its name, a positive
 * infinite tail, no MIDI, an editor, and a bypass parameter that is the tree's "bypass" entry.
 * They also cover one stereo input and one stereo output bus, a single program that ignores
 * selection and renaming, and the rule for accepted layouts. Further tests check that the host
 * track name survives an update with an empty name. Last, an unprepared instance built and
 * destroyed on the message thread must start no vault thread and open no take.
 */
#include "processor/VellumineProcessor.h"
#include "support/MessageThread.h"
#include "support/OwnTimer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vlmn;
using juce::AudioChannelSet;

TEST (ProcessorHostAnswers, FixedAnswers)
{
    VellumineProcessor processor;
    EXPECT_EQ (processor.getName(), "Vellumine");
    // std::isinf also holds for negative infinity, so the next check pins the sign.
    EXPECT_TRUE (std::isinf (processor.getTailLengthSeconds()));
    EXPECT_GT (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    // Must be the very pointer the parameter tree holds under "bypass", not a separate parameter.
    EXPECT_EQ (processor.getBypassParameter(), processor.parameters.getParameter ("bypass"));

    EXPECT_EQ (processor.getBusCount (true), 1);
    EXPECT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

TEST (ProcessorHostAnswers, OneUnnamedProgramThatNeverChanges)
{
    VellumineProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 1);
    // Only 0 is a valid index; -1, 7 and 1000 are out of range, and none of the five may move the
    // current program off 0.
    for (int index : { -1, 0, 1, 7, 1000 })
    {
        processor.setCurrentProgram (index);
        // Renaming is ignored, so the name read back below stays empty for every index.
        processor.changeProgramName (index, "renamed");
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_TRUE (processor.getProgramName (index).isEmpty()) << index;
    }
}

TEST (ProcessorHostAnswers, BusLayoutRule)
{
    VellumineProcessor processor;
    const auto mono = AudioChannelSet::mono();
    const auto stereo = AudioChannelSet::stereo();
    const auto none = AudioChannelSet::disabled();
    // Only mono to mono, stereo to stereo and mono to stereo are accepted; a narrowing stereo to
    // mono, any disabled bus, and sets wider than stereo are refused.
    struct Case { AudioChannelSet in, out; bool accepted; };
    const Case cases[] = {
        { mono, mono, true },
        { stereo, stereo, true },
        { mono, stereo, true },
        { stereo, mono, false },
        { none, stereo, false },
        { stereo, none, false },
        { none, none, false },
        { AudioChannelSet::createLCR(), AudioChannelSet::createLCR(), false },
        { AudioChannelSet::quadraphonic(), stereo, false },
        { stereo, AudioChannelSet::create5point1(), false },
        { AudioChannelSet::discreteChannels (2), stereo, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (test::makeLayout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (ProcessorHostAnswers, TrackNameKeepsTheLastKnownName)
{
    VellumineProcessor processor;
    EXPECT_TRUE (processor.getHostTrackName().isEmpty());

    juce::AudioProcessor::TrackProperties props;
    props.name = "Bass DI";
    processor.updateTrackProperties (props);
    EXPECT_EQ (processor.getHostTrackName(), "Bass DI");

    // An update that carries only a colour leaves the previous name in place.
    props.name = {};
    props.colour = juce::Colours::red;
    processor.updateTrackProperties (props);
    EXPECT_EQ (processor.getHostTrackName(), "Bass DI");

    props.name = "Vox";
    processor.updateTrackProperties (props);
    EXPECT_EQ (processor.getHostTrackName(), "Vox");
}

TEST (ProcessorLifecycle, NeverPreparedProcessorIsBuiltAndDestroyedCleanly)
{
    // Built and destroyed on the message thread, as a host does, with the
    // message loop running (and the processor's timer armed) in between.
    // Such an instance (a host's query of the plug-in makes one) never starts
    // the vault thread and holds no take.
    for (int i = 0; i < 3; ++i)
    {
        // Held by pointer so that both construction and reset can happen inside the message-thread
        // calls.
        std::unique_ptr<VellumineProcessor> processor;
        test::onMessageThread ([&] { processor = std::make_unique<VellumineProcessor>(); });
        EXPECT_TRUE (OwnTimerTestAccess::isRunning (*processor));
        // The timer is armed by the constructor alone, before any prepare call.
        EXPECT_EQ (OwnTimerTestAccess::interval (*processor), 400);
        // Runs the message loop for a while between construction and destruction.
        test::letMessageThreadRun (10);
        EXPECT_FALSE (processor->getVaultThread().isThreadRunning());
        EXPECT_FALSE (processor->getTakeRecorder().isOpen());
        // Destroyed on the message thread too, matching how it was built.
        test::onMessageThread ([&] { processor.reset(); });
    }
}

TEST (ProcessorLifecycle, CreatePluginFilterMakesAVellumineProcessor)
{
    // The factory's result is owned by the unique_ptr and must be the concrete processor type.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<VellumineProcessor*> (processor.get()), nullptr);
}
