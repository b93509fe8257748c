// The message thread writing parameters, presets, shuffles and whole saved
// states while the audio thread renders, as a host and its editor do: the
// render stays finite and under full scale, and the last state restored is
// the state that holds.

#include "processor/VellumineProcessor.h"
#include "support/MessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

using namespace vlmn;

TEST (RenderRace, ParameterAndStateWritesAgainstTheRender)
{
    constexpr int blockSize = 256;
    std::unique_ptr<VellumineProcessor> processor;
    juce::MemoryBlock saved;
    test::onMessageThread ([&]
    {
        processor = std::make_unique<VellumineProcessor>();
        processor->prepareToPlay (48000.0, blockSize);
        processor->getParameters()[1]->setValueNotifyingHost (0.8f);  // a state that differs from the defaults
        processor->getStateInformation (saved);
    });
    const auto savedValue = processor->getParameters()[1]->getValue();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> outOfRange { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int n = 0; running.load(); ++n)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (n * blockSize + i) + (float) ch));
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)) || std::abs (buffer.getSample (ch, i)) > 1.0f)
                        outOfRange = true;
            ++blocks;
        }
    });

    juce::Random random (11);
    for (int i = 0; i < 120; ++i)
    {
        test::onMessageThread ([&]
        {
            auto& parameters = processor->getParameters();
            switch (i % 4)
            {
                case 0: parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat()); break;
                case 1: processor->setStateInformation (saved.getData(), (int) saved.getSize()); break;
                case 2: processor->applyFactoryPreset (random.nextInt (3)); break;
                default: processor->randomiseParameters(); break;
            }
        });
        // Let the render run between the writes.
        for (const int seen = blocks.load(); blocks.load() == seen;)
            std::this_thread::yield();
    }

    test::onMessageThread ([&] { processor->setStateInformation (saved.getData(), (int) saved.getSize()); });
    const int restoredAt = blocks.load();
    while (blocks.load() < restoredAt + 4)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_FALSE (outOfRange.load());
    EXPECT_GT (blocks.load(), 120);
    EXPECT_FLOAT_EQ (processor->getParameters()[1]->getValue(), savedValue);
    test::onMessageThread ([&] { processor.reset(); });
}
