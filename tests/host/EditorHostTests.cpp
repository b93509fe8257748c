// The plug-in's window as a host opens it: through the framework's VST3
// hosting, on the desktop, while another thread renders audio.

#include "EmbeddedView.h"
#include "HostedPlugin.h"

#include "support/MessageThread.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace vlmn::test;

namespace
{
// Renders noise through the instance on its own thread, as a host's audio
// thread does, and remembers whether every output sample was finite.
struct AudioThread
{
    explicit AudioThread (juce::AudioPluginInstance& p) : instance (p)
    {
        worker = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            juce::Random random (7);
            while (running.load())
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        buffer.setSample (ch, i, random.nextFloat() * 0.5f - 0.25f);
                instance.processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                        if (! std::isfinite (buffer.getSample (ch, i)))
                            finite.store (false);
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
    }

    ~AudioThread()
    {
        running.store (false);
        worker.join();
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> blocks { 0 };
    std::thread worker;
};

std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
{
    auto instance = loadBuiltModule (48000.0, 512);
    if (instance != nullptr)
        instance->prepareToPlay (48000.0, 512);
    return instance;
}

// Opens the hosted editor in its own desktop window.
struct OpenWindow
{
    explicit OpenWindow (juce::AudioPluginInstance& instance) : editor (instance.createEditorIfNeeded())
    {
        if (editor != nullptr)
        {
            editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
            editor->setVisible (true);
        }
    }

    ~OpenWindow()
    {
        if (editor != nullptr)
        {
            editor.reset();
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// The size a fresh window takes on this screen: 0.8 of the scale that fits
// one open drawer of the drawn layout (800 + 252 high) on the user area.
juce::Point<int> freshSize()
{
    float fit = 1.0f;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        fit = std::min ({ 1.0f, (float) (display->userArea.getWidth() - 40) / 1180.0f,
                          (float) (display->userArea.getHeight() - 96) / 1052.0f });
    const float scale = std::max (0.5f, 0.8f * fit);
    return { (int) std::lround (scale * 1180.0f), (int) std::lround (scale * 800.0f) };
}

juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}
} // namespace

TEST (EditorHost, OpensResizesRestoresAndClosesWhileAudioRuns)
{
    // A host opens, sizes and closes windows on its message thread.
    onMessageThread ([&]
    {
        auto instance = preparedInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        juce::MemoryBlock resizedState;
        {
            AudioThread audio (*instance);
            {
                OpenWindow window (*instance);
                ASSERT_NE (window.editor, nullptr);
                EXPECT_EQ (window.editor->getWidth(), freshSize().x);
                EXPECT_EQ (window.editor->getHeight(), freshSize().y);
                // The screen scripts/test.sh gives the tests.
                const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
                if (display != nullptr && display->userArea == juce::Rectangle<int> (0, 0, 1920, 1080))
                {
                    EXPECT_EQ (freshSize(), juce::Point<int> (883, 599));
                }

                // The host asks for a square: the plug-in keeps its aspect. The
                // framework's VST3 wrapper rounds the kept height (881.36) up.
                window.editor->setSize (1300, 1300);
                EXPECT_EQ (window.editor->getWidth(), 1300);
                EXPECT_EQ (window.editor->getHeight(), 882);
            }
            EXPECT_EQ (instance->getActiveEditor(), nullptr);

            resizedState = hostState (*instance);
            EXPECT_NEAR ((double) pluginStateOf (resizedState).getProperty ("guiScale2"), 1.101695, 1.0e-5);

            EXPECT_GT (audio.blocks.load(), 0);
            EXPECT_TRUE (audio.finite.load());
        }

        // A second instance restored from that state opens at the same size.
        auto second = preparedInstance();
        ASSERT_NE (second, nullptr);
        second->setStateInformation (resizedState.getData(), (int) resizedState.getSize());
        {
            AudioThread audio (*second);
            OpenWindow window (*second);
            ASSERT_NE (window.editor, nullptr);
            EXPECT_EQ (window.editor->getWidth(), 1300);
            EXPECT_EQ (window.editor->getHeight(), 881);
        }

        // Both drawers at scale 1: the tallest view of the drawn layout.
        auto tree = pluginStateOf (resizedState);
        tree.setProperty ("guiScale2", 1.0, nullptr);
        tree.setProperty ("advOpen", true, nullptr);
        tree.setProperty ("vaultOpen", true, nullptr);
        const auto drawersState = hostStateWithTree (resizedState, tree);
        second->setStateInformation (drawersState.getData(), (int) drawersState.getSize());

        AudioThread audio (*second);
        for (int round = 0; round < 3; ++round)
        {
            OpenWindow window (*second);
            ASSERT_NE (window.editor, nullptr);
            EXPECT_EQ (window.editor->getWidth(), 1180) << round;
            EXPECT_EQ (window.editor->getHeight(), 1304) << round;
        }
        EXPECT_EQ (second->getActiveEditor(), nullptr);
        EXPECT_TRUE (audio.finite.load());
    });
}

#if JUCE_LINUX
// A Linux host that sizes its window as it likes (a toolbar that keeps it
// wide, a window manager, a user dragging an edge) and tells the view with
// onSize, never asking it first: the view shows whole at the scale of the
// dimension that limits it, then asks for its own size. A host that grants
// it gets the view's size; one that refuses keeps its window, which the view
// goes on fitting, and is not asked again.
TEST (EditorHost, AHostSizeOfAnotherAspectIsFittedAndAnsweredWithTheViewsOwnSize)
{
    // Host objects belong to the message thread, also when a test fails.
    struct OnMessageThread
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<EmbeddedView> host;
        ~OnMessageThread()
        {
            onMessageThread ([&]
            {
                host.reset();
                instance.reset();
            });
        }
    } objects;
    auto& instance = objects.instance;
    auto& host = objects.host;

    juce::MemoryBlock atScaleOne;
    onMessageThread ([&]
    {
        instance = preparedInstance();
        ASSERT_NE (instance, nullptr);
        auto state = hostState (*instance);
        auto tree = pluginStateOf (state);
        tree.setProperty ("guiScale2", 1.0, nullptr);
        atScaleOne = hostStateWithTree (state, tree);
    });
    ASSERT_NE (instance, nullptr);

    const auto scaleInState = [&]
    {
        return onMessageThread ([&] { return (double) pluginStateOf (hostState (*instance)).getProperty ("guiScale2"); });
    };

    for (const bool grants : { true, false })
    {
        SCOPED_TRACE (grants ? "the host grants" : "the host refuses");
        onMessageThread ([&]
        {
            instance->setStateInformation (atScaleOne.getData(), (int) atScaleOne.getSize());
            host = std::make_unique<EmbeddedView> (*instance);
            host->grants = grants;
        });
        ASSERT_TRUE (host->isOpen());
        letMessageThreadRun (200);

        // Drawers closed at scale 1: 1180 wide, as high as the main area
        // (800 in the drawn layout, 713 over the pictures).
        const auto own = onMessageThread ([&] { return host->viewSize(); });
        ASSERT_EQ (own.x, 1180);
        ASSERT_TRUE (own.y == 800 || own.y == 713) << own.y;
        const double h = own.y;

        for (const auto size : { juce::Point<int> (1416, 640), juce::Point<int> (900, 1200), juce::Point<int> (1300, 1300),
                                 juce::Point<int> (2000, 300) })
        {
            SCOPED_TRACE (size.toString());
            const double scale = std::min (size.x / 1180.0, size.y / h);
            const juce::Point<int> wanted { (int) std::lround (scale * 1180.0), (int) std::lround (scale * h) };

            onMessageThread ([&]
            {
                host->requests.clear();
                host->hostResizes (size);
            });
            EXPECT_NEAR (scaleInState(), scale, 1.0e-5) << "the whole view in the host's window";

            // The view's refresh tick asks for its own size, and a refusing
            // host's window is taken after a few more ticks (on a loaded
            // machine the ticks come late, so the test waits up to 5 s).
            const auto settled = [&]
            {
                return onMessageThread ([&]
                {
                    return ! host->requests.empty() && host->viewSize() == (grants ? wanted : size)
                           && (grants || host->requests.size() >= 2);
                });
            };
            for (int waited = 0; waited < 5000 && ! settled(); waited += 50)
                letMessageThreadRun (50);
            letMessageThreadRun (100);
            onMessageThread ([&]
            {
                ASSERT_FALSE (host->requests.empty());
                EXPECT_EQ (host->requests.front(), wanted);
                EXPECT_EQ (host->viewSize(), grants ? wanted : size);
                host->requests.clear();
            });
            // The granted size is the view's, rounded to whole pixels.
            EXPECT_NEAR (scaleInState(), scale, grants ? 1.0 / 1180.0 : 1.0e-5);

            // Answered: no more asking.
            letMessageThreadRun (600);
            onMessageThread ([&]
            {
                EXPECT_TRUE (host->requests.empty()) << host->requests.front().toString();
                EXPECT_EQ (host->viewSize(), grants ? wanted : size);
            });
        }

        onMessageThread ([&] { host.reset(); });
    }
}
#endif
