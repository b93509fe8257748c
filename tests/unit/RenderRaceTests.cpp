// The message thread writing parameters, presets, shuffles and whole saved
// states while the audio thread renders, as a host and its editor do: the
// render stays finite and under full scale, and the last state restored is
// the state that holds. Also a host saving the state from a thread of its
// own while the editor writes its properties.

#include "processor/PluginState.h"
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

// A host may save the state from a thread of its own while the editor writes
// its properties on the message thread: every saved block is whole and reads
// back, and the editor's writes end up in the state.
TEST (RenderRace, HostSavesWhileTheEditorWritesItsProperties)
{
    std::unique_ptr<VellumineProcessor> processor;
    test::onMessageThread ([&] { processor = std::make_unique<VellumineProcessor>(); });

    std::atomic<bool> running { true };
    std::atomic<int> saves { 0 };
    std::atomic<int> unreadable { 0 };
    std::thread host ([&]
    {
        while (running.load() || saves.load() < 20)
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            juce::String error;
            const auto text = state::xmlTextOfBlock (block.getData(), (int) block.getSize(), error);
            if (! text || ! state::stateTreeOfText (*text, error).isValid())
                ++unreadable;
            ++saves;
        }
    });

    // Each write adds a property or changes one, so the tree's property list
    // grows and moves while the host copies it.
    test::onMessageThread ([&]
    {
        for (int i = 0; i < 4000; ++i)
        {
            processor->setEditorProperty ("guiScale2", 0.5 + (i % 7) * 0.25);
            processor->setEditorProperty (i % 2 == 0 ? "vaultOpen" : "advOpen", i % 3 == 0);
            processor->setExportFolder ("/tmp/exports-" + juce::String (i));
            if (i % 50 == 0)
                for (const auto* name : { "vaultZoom", "vaultLoop", "capDisplay", "vaultOpen", "advOpen" })
                    processor->setEditorProperty (juce::Identifier (name), true);
        }
    });
    running = false;
    host.join();

    EXPECT_GE (saves.load(), 20);
    EXPECT_EQ (unreadable.load(), 0);
    EXPECT_EQ (processor->getEditorProperty ("vaultExportDir", {}).toString(), "/tmp/exports-3999");
    test::onMessageThread ([&] { processor.reset(); });
}
