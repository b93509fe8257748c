// The plug-in's window as a host opens it: through the framework's VST3
// hosting, on the desktop, while another thread renders audio.

#include "EmbeddedView.h"
#include "HostedPlugin.h"
#include "ScreenInput.h"

#include "support/MessageThread.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace vlmn::test;
using vlmn::test::hostBlockSize;
using vlmn::test::hostRate;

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

// Sizes worked out by hand for the screens the tests run on. A fresh window
// takes 0.8 of the scale that fits one open drawer of the main layout
// (713 + 252 = 965 units) into the user area less 40 columns and 96 rows
// (at most 1, at least 0.5), and shows the drawers closed (713 units high).
// A window that would not fit that room (a drawer, or a scale restored from
// a larger screen) opens at the scale that fits it instead.
struct WorkedScreen
{
    juce::Rectangle<int> userArea;
    juce::Point<int> fresh;
    // Reopened at the scale the test resized to (1300 / 1180 = 1.101695).
    juce::Point<int> reopened;
    // At scale 1: closed, advanced drawer, vault drawer, both, full vault.
    juce::Point<int> views[5];
    double bothDrawersScale;
};

const WorkedScreen workedScreens[] {
    // Room 1880 x 984; (1080 - 96) / 965 > 1, so 0.8: 944 x 570.4. At scale
    // 1 both drawers (1217) do not fit: 984 / 1217 = 0.808546, 954.08 x 984.
    // The framework's VST3 wrapper checks a host's size against the aspect
    // ratio in single precision and keeps the smallest whole height that
    // holds it: 1180 / (float) (1180 / 965.0) is 965.00006, so a host sees
    // the one-drawer views one pixel taller.
    { { 0, 0, 1920, 1080 }, { 944, 570 }, { 1300, 786 },
      { { 1180, 713 }, { 1180, 966 }, { 1180, 966 }, { 954, 984 }, { 1180, 800 } }, 0.808546 },
    // Room 1240 x 624: 0.8 x 624 / 965 = 0.517306, 610.42 x 368.84. Nothing
    // at scale 1 fits: closed 624 / 713 = 0.875175 (1032.71 wide), one
    // drawer 624 / 965 = 0.646632 (763.03), both 624 / 1217 = 0.512736
    // (605.03), full vault 624 / 800 = 0.78 (920.4).
    { { 0, 0, 1280, 720 }, { 610, 369 }, { 1033, 624 },
      { { 1033, 624 }, { 763, 624 }, { 763, 624 }, { 605, 624 }, { 920, 624 } }, 0.512736 },
};

const WorkedScreen* screenInUse()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    for (const auto& worked : workedScreens)
        if (display != nullptr && display->userArea == worked.userArea)
            return &worked;
    ADD_FAILURE() << "no sizes worked out for the user area "
                  << (display != nullptr ? display->userArea.toString() : juce::String ("(no display)"))
                  << "; run the host tests on a 1920 x 1080 or 1280 x 720 screen, or work out its row";
    return nullptr;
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
        const auto* worked = screenInUse();
        ASSERT_NE (worked, nullptr);
        auto instance = preparedInstance();
        ASSERT_NE (instance, nullptr);
        ASSERT_TRUE (instance->hasEditor());

        juce::MemoryBlock resizedState;
        {
            AudioThread audio (*instance);
            {
                OpenWindow window (*instance);
                ASSERT_NE (window.editor, nullptr);
                EXPECT_EQ (juce::Point<int> (window.editor->getWidth(), window.editor->getHeight()), worked->fresh);

                // The host asks for a square: the plug-in keeps its aspect,
                // 1180 / 713 (1300 x 713 / 1180 = 785.51).
                window.editor->setSize (1300, 1300);
                EXPECT_EQ (window.editor->getWidth(), 1300);
                EXPECT_EQ (window.editor->getHeight(), 786);
            }
            EXPECT_EQ (instance->getActiveEditor(), nullptr);

            resizedState = hostState (*instance);
            EXPECT_NEAR ((double) pluginStateOf (resizedState).getProperty ("guiScale2"), 1.101695, 1.0e-5);

            EXPECT_GT (audio.blocks.load(), 0);
            EXPECT_TRUE (audio.finite.load());
        }

        // A second instance restored from that state opens at the same size
        // where it fits the screen (1.101695 x 713 = 785.51).
        auto second = preparedInstance();
        ASSERT_NE (second, nullptr);
        second->setStateInformation (resizedState.getData(), (int) resizedState.getSize());
        {
            AudioThread audio (*second);
            OpenWindow window (*second);
            ASSERT_NE (window.editor, nullptr);
            EXPECT_EQ (juce::Point<int> (window.editor->getWidth(), window.editor->getHeight()), worked->reopened);
        }

        // At scale 1 every view of the main layout: 713 high with the drawers
        // closed, 252 more for each open drawer, 800 for the full vault, each
        // lowered to fit the screen where it would not.
        AudioThread audio (*second);
        const struct
        {
            bool advanced, vault, full;
        } views[] { { false, false, false }, { true, false, false }, { false, true, false }, { true, true, false },
                    { false, false, true } };
        for (size_t v = 0; v < std::size (views); ++v)
        {
            const auto& view = views[v];
            const auto expected = worked->views[v];
            auto tree = pluginStateOf (resizedState);
            tree.setProperty ("guiScale2", 1.0, nullptr);
            tree.setProperty ("advOpen", view.advanced, nullptr);
            tree.setProperty ("vaultOpen", view.vault, nullptr);
            tree.setProperty ("vaultFull", view.full, nullptr);
            const auto viewState = hostStateWithTree (resizedState, tree);
            second->setStateInformation (viewState.getData(), (int) viewState.getSize());
            for (int round = 0; round < 2; ++round)
            {
                OpenWindow window (*second);
                ASSERT_NE (window.editor, nullptr);
                EXPECT_EQ (juce::Point<int> (window.editor->getWidth(), window.editor->getHeight()), expected)
                    << "view " << (int) v << ", round " << round;
            }
        }

        // A lowered scale is stored like any other.
        {
            auto tree = pluginStateOf (resizedState);
            tree.setProperty ("guiScale2", 1.0, nullptr);
            tree.setProperty ("advOpen", true, nullptr);
            tree.setProperty ("vaultOpen", true, nullptr);
            tree.setProperty ("vaultFull", false, nullptr);
            const auto viewState = hostStateWithTree (resizedState, tree);
            second->setStateInformation (viewState.getData(), (int) viewState.getSize());
            OpenWindow window (*second);
        }
        EXPECT_NEAR ((double) pluginStateOf (hostState (*second)).getProperty ("guiScale2"), worked->bothDrawersScale, 1.0 / 1180.0);
        EXPECT_EQ (second->getActiveEditor(), nullptr);
        EXPECT_TRUE (audio.finite.load());
    });
}

namespace
{
// Feeds a second and a half of a phrase and half a second of silence.
void playPhraseThenSilence (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> buffer (2, hostBlockSize);
    juce::MidiBuffer midi;
    for (int done = 0, n = 0; done < (int) (2.0 * hostRate); done += hostBlockSize)
    {
        const bool phrase = done < (int) (1.5 * hostRate);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hostBlockSize; ++i, ++n)
                buffer.setSample (ch, i, phrase ? (float) (0.3 * std::sin (0.0123 * n) + 0.2 * std::sin (0.0371 * n)) : 0.0f);
        instance.processBlock (buffer, midi);
    }
}

// The wanted card's capture display, as the screen shows it at scale 1:
// the card lies at (347, 105) of the design and its box at (18, 102, 104, 96)
// inside the card.
struct CaptureDisplayPixels
{
    static constexpr int boxX = 347 + 18, boxY = 105 + 102, boxW = 104, boxH = 96;

    explicit CaptureDisplayPixels (juce::Point<int> editorOnScreen)
        : pixels (screenPixels ({ editorOnScreen.x + boxX, editorOnScreen.y + boxY, boxW, boxH }))
    {
    }

    // The strip above the shape (design rows 210 to 213): the display's dark
    // ground while it is shown, the poster's photo when it is not.
    float topStripBrightness() const
    {
        float sum = 0.0f;
        int count = 0;
        for (int y = 3; y <= 6; ++y)
            for (int x = 8; x < 80; ++x, ++count)
                sum += pixels.getPixelAt (x, y).getBrightness();
        return sum / (float) count;
    }

    // The play-position marker: a white line down the box. The column whose
    // red (the shape is blue, the ground dark) stands out most against the
    // columns four pixels either side over most rows; -1 when none does.
    int markerColumn() const
    {
        int best = -1, bestRows = 0;
        for (int x = 8; x < boxW - 8; ++x)
        {
            int rows = 0;
            for (int y = 6; y < boxH - 6; ++y)
            {
                const int red = pixels.getPixelAt (x, y).getRed();
                if (red > pixels.getPixelAt (x - 4, y).getRed() + 40 && red > pixels.getPixelAt (x + 4, y).getRed() + 40)
                    ++rows;
            }
            if (rows > bestRows)
                bestRows = rows, best = x;
        }
        return bestRows >= (boxH - 12) * 8 / 10 ? best : -1;
    }

    juce::Image pixels;
};
} // namespace

TEST (EditorHost, TheCardShowsTheHeldLayerAndAClickSwitchesItsDisplay)
{
#if JUCE_WINDOWS
    // Under wine the clicks reach the card and its state follows them, but
    // the held layer's display was never seen drawn within the wait; until
    // that is understood the test runs where it is known to see the screen.
    GTEST_SKIP() << "the card's capture display is not yet seen on the screen under wine";
#endif
    struct Hosted
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<OpenWindow> window;
        ~Hosted()
        {
            closeHosted (instance, [this]
            {
                window.reset();
                if (instance != nullptr)
                    instance->releaseResources();
            });
        }
    } hosted;
    auto& instance = hosted.instance;
    auto& window = hosted.window;
    juce::Point<int> origin;
    // At scale 1 the closed view (713 rows) must fit the room a window is
    // given: the user area less 96 rows.
    const auto* display = onMessageThread ([] { return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay(); });
    if (display == nullptr || display->userArea.getHeight() - 96 < 713)
        GTEST_SKIP() << "the screen is too small to show the view at scale 1";
    onMessageThread ([&]
    {
        instance = preparedInstance();
        ASSERT_NE (instance, nullptr);
        // Scale 1, so design units are the screen's pixels.
        const auto state = hostState (*instance);
        auto tree = pluginStateOf (state);
        tree.setProperty ("guiScale2", 1.0, nullptr);
        const auto scaled = hostStateWithTree (state, tree);
        instance->setStateInformation (scaled.getData(), (int) scaled.getSize());

        setHostValue (*instance, "Arm Capture", 1.0f);
        setHostValue (*instance, "Sustain", 1.0f);
        playPhraseThenSilence (*instance);

        window = std::make_unique<OpenWindow> (*instance);
        ASSERT_NE (window->editor, nullptr);
        window->editor->setTopLeftPosition (40, 40);
        origin = window->editor->getScreenPosition();
    });
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->editor, nullptr);

    // What the screen shows once the editor has had time to get there: the
    // last look within twenty seconds (a loaded machine paints late).
    const auto settle = [&origin] (bool displayShown)
    {
        for (int waited = 0;; waited += 100)
        {
            letMessageThreadRun (100);
            CaptureDisplayPixels now (origin);
            const bool dark = now.topStripBrightness() < 0.32f, marker = now.markerColumn() >= 0;
            if ((dark && marker) == displayShown || waited >= 20000)
                return now;
        }
    };
    const auto capDisplay = [&instance]
    { return onMessageThread ([&instance] { return pluginStateOf (hostState (*instance)).getProperty ("capDisplay"); }); };

    // The editor's timer copies the held shape into the card and paints it:
    // the display's dark ground with the play-position marker down it.
    const auto shown = settle (true);
    ASSERT_TRUE (shown.pixels.isValid());
    EXPECT_LT (shown.topStripBrightness(), 0.32f);
    EXPECT_GE (shown.markerColumn(), 0);

    // A click in the box hides the display: the poster's photo shows, with
    // no marker over it, and the state says so.
    const juce::Point<int> boxCentre (origin.x + CaptureDisplayPixels::boxX + 52, origin.y + CaptureDisplayPixels::boxY + 48);
    ASSERT_TRUE (clickOnScreen (boxCentre));
    const auto hidden = settle (false);
    EXPECT_GT (hidden.topStripBrightness(), 0.5f);
    EXPECT_EQ (hidden.markerColumn(), -1);
    EXPECT_EQ (capDisplay().toString(), "0");

    // A second click brings it back.
    ASSERT_TRUE (clickOnScreen (boxCentre));
    const auto again = settle (true);
    EXPECT_LT (again.topStripBrightness(), 0.32f);
    EXPECT_GE (again.markerColumn(), 0);
    EXPECT_EQ (capDisplay().toString(), "1");
}

#if JUCE_LINUX
namespace
{
// Lets the message loop run until `condition` (read on the message thread)
// holds, at most `ms` milliseconds; whether it held.
bool waitOnMessageThread (const std::function<bool()>& condition, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (onMessageThread (condition))
            return true;
        letMessageThreadRun (20);
    }
    return onMessageThread (condition);
}

// Host objects belong to the message thread, also when a test fails.
struct EmbeddedHost
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EmbeddedView> host;

    ~EmbeddedHost() { closeHosted (instance, [this] { host.reset(); }); }

    // Loads the plug-in and gives back its state at the smallest scale, at
    // which every view fits any screen the tests run on.
    juce::MemoryBlock loadAtHalfScale()
    {
        return onMessageThread ([&]
        {
            juce::MemoryBlock atHalf;
            instance = preparedInstance();
            if (instance == nullptr)
                return atHalf;
            auto tree = pluginStateOf (hostState (*instance));
            tree.setProperty ("guiScale2", 0.5, nullptr);
            return hostStateWithTree (hostState (*instance), tree);
        });
    }

    double scaleInState()
    {
        return onMessageThread ([&] { return (double) pluginStateOf (hostState (*instance)).getProperty ("guiScale2"); });
    }
};

// How a host answers the view's resize requests.
struct HostAnswer
{
    const char* name;
    bool grants;
    int afterMs;
};
} // namespace

// A Linux host that sizes its window as it likes (a toolbar that keeps it
// wide, a window manager, a user dragging an edge) and tells the view with
// onSize, never asking it first: the view shows whole at the scale of the
// dimension that limits it, then asks once for its own size. A host that
// grants it, at once or late, ends with its window at the view's size; one
// that refuses keeps its window, which the view goes on fitting, and is not
// asked again.
TEST (EditorHost, AHostSizeOfAnotherAspectIsFittedAndAnsweredWithTheViewsOwnSize)
{
    EmbeddedHost objects;
    auto& instance = objects.instance;
    auto& host = objects.host;
    const auto atHalf = objects.loadAtHalfScale();
    ASSERT_NE (instance, nullptr);

    // Late answers come after the view stopped waiting (about 0.2 s) or
    // before; each of them takes a few seconds, so they try two sizes.
    const juce::Point<int> allSizes[] { { 1416, 640 }, { 900, 1200 }, { 1300, 1300 }, { 2000, 300 } };
    const struct
    {
        HostAnswer answer;
        int sizes;
    } hosts[] { { { "grants at once", true, 0 }, 4 }, { { "refuses", false, 0 }, 4 },
                { { "grants after 0.3 s", true, 300 }, 2 }, { { "grants after 0.6 s", true, 600 }, 2 },
                { { "grants after 1.5 s", true, 1500 }, 2 } };

    for (const auto& h : hosts)
    {
        SCOPED_TRACE (h.answer.name);
        const bool grants = h.answer.grants;
        onMessageThread ([&]
        {
            instance->setStateInformation (atHalf.getData(), (int) atHalf.getSize());
            host = std::make_unique<EmbeddedView> (*instance);
            host->grants = grants;
            host->answerDelayMs = h.answer.afterMs;
        });
        ASSERT_TRUE (host->isOpen());

        // Drawers closed at scale 0.5: 590 wide, half as high as the main
        // area (800 in the drawn layout, 713 over the pictures: 356.5).
        const auto own = onMessageThread ([&] { return host->viewSize(); });
        ASSERT_EQ (own.x, 590);
        ASSERT_TRUE (own.y == 400 || own.y == 357) << own.y;
        const double viewHeight = own.y == 400 ? 800 : 713;
        // The view's first request, on attaching, answered.
        ASSERT_TRUE (waitOnMessageThread ([&] { return ! host->answering(); }));

        for (int i = 0; i < h.sizes; ++i)
        {
            const auto size = allSizes[i];
            SCOPED_TRACE (size.toString());
            const double scale = std::min (size.x / 1180.0, size.y / viewHeight);
            const juce::Point<int> wanted { (int) std::lround (scale * 1180.0), (int) std::lround (scale * viewHeight) };

            // Read in the same turn of the message thread as the resize: a
            // refresh tick after it may already be asking the host for the
            // view's own size, which the view takes on until the host's answer.
            const auto fitted = onMessageThread ([&]
            {
                host->requests.clear();
                host->hostResizes (size);
                return (double) pluginStateOf (hostState (*instance)).getProperty ("guiScale2");
            });
            EXPECT_NEAR (fitted, scale, 1.0e-5) << "the whole view in the host's window";

            // The view's refresh tick asks for its own size; the host's
            // window follows when the host answers.
            const auto hostWindow = grants ? wanted : size;
            EXPECT_TRUE (waitOnMessageThread ([&]
            {
                return ! host->requests.empty() && host->windowBounds().getWidth() == hostWindow.x
                       && host->windowBounds().getHeight() == hostWindow.y;
            }));

            // Answered, or refused for longer than the view waits: nothing
            // more is asked, and the view ends at its own size (granted) or
            // keeps fitting into the window the host kept.
            letMessageThreadRun (600 + h.answer.afterMs);
            onMessageThread ([&]
            {
                ASSERT_EQ (host->requests.size(), 1u) << host->requests.back().toString();
                EXPECT_EQ (host->requests.front(), wanted);
                EXPECT_EQ (host->windowBounds().getWidth(), hostWindow.x);
                EXPECT_EQ (host->windowBounds().getHeight(), hostWindow.y);
                EXPECT_EQ (host->viewSize(), wanted);
            });
            // The view is drawn at the size it asked for, rounded to whole
            // pixels (inside the window a refusing host kept).
            EXPECT_NEAR (objects.scaleInState(), scale, 1.0 / 1180.0);
        }

        onMessageThread ([&] { host.reset(); });
    }
}

// The first drawer opened after a host starts, in a host that answers the
// view's size request late (a DAW sizes its window on its own next turn):
// the window ends at the view's own size, with the view filling it, however
// long the host took, and the host is asked once.
TEST (EditorHost, AHostThatGrantsADrawersSizeLateEndsWithTheViewFillingTheWindow)
{
    EmbeddedHost objects;
    auto& instance = objects.instance;
    auto& host = objects.host;
    const auto atHalf = objects.loadAtHalfScale();
    ASSERT_NE (instance, nullptr);

    for (const int afterMs : { 300, 600, 1500 })
    {
        SCOPED_TRACE (afterMs);
        onMessageThread ([&]
        {
            instance->setStateInformation (atHalf.getData(), (int) atHalf.getSize());
            host = std::make_unique<EmbeddedView> (*instance);
            host->answerDelayMs = afterMs;
        });
        ASSERT_TRUE (host->isOpen());

        // Drawers closed at scale 0.5 (356.5 rows over the pictures); the
        // vault drawer adds 252 units, 126 rows: 590 x 482.5 (or 526).
        const auto closed = onMessageThread ([&] { return host->viewSize(); });
        ASSERT_EQ (closed.x, 590);
        ASSERT_TRUE (closed.y == 400 || closed.y == 357) << closed.y;
        const bool art = closed.y == 357;
        const juce::Point<int> opened { 590, art ? 483 : 526 };
        const double scale = 0.5;

        // The window mapped at its first size, and the view drawn in it: the
        // VAULT button's face is lit (the window's background is near black).
        ASSERT_TRUE (waitOnMessageThread ([&] { return ! host->answering() && host->windowBounds().getHeight() == closed.y; }));
        const auto window = onMessageThread ([&] { return host->windowBounds(); });
        // The button's place on the design, halved.
        const auto vaultButton = (art ? juce::Rectangle<int> (206, 334, 80, 17) : juce::Rectangle<int> (210, 383, 80, 15))
                                     + window.getPosition();
        const auto lit = [&]
        {
            const auto pixels = screenPixels (vaultButton.reduced (10, 4));
            float sum = 0.0f;
            for (int y = 0; y < pixels.getHeight(); ++y)
                for (int x = 0; x < pixels.getWidth(); ++x)
                    sum += pixels.getPixelAt (x, y).getBrightness();
            return pixels.isValid() && sum / (float) (pixels.getWidth() * pixels.getHeight()) > 0.15f;
        };
        ASSERT_TRUE (waitOnMessageThread (lit)) << "the view was not drawn";

        onMessageThread ([&] { host->requests.clear(); });
        ASSERT_TRUE (clickOnScreen (vaultButton.getCentre()));
        EXPECT_TRUE (waitOnMessageThread ([&] { return ! host->requests.empty(); })) << "the click asked for nothing";
        EXPECT_TRUE (waitOnMessageThread ([&] { return host->windowBounds().getHeight() == opened.y; }, 5000 + afterMs));

        // Long enough for any further request to be seen and answered.
        letMessageThreadRun (600 + afterMs);
        onMessageThread ([&]
        {
            ASSERT_EQ (host->requests.size(), 1u) << host->requests.back().toString();
            EXPECT_EQ (host->requests.front(), opened);
            EXPECT_EQ (host->windowBounds().getWidth(), opened.x);
            EXPECT_EQ (host->windowBounds().getHeight(), opened.y);
            EXPECT_EQ (host->viewSize(), opened);
        });
        // The view fills the window: it is drawn at the scale the window was
        // asked for, not fitted into the smaller window it had meanwhile.
        EXPECT_NEAR (objects.scaleInState(), scale, 1.0 / 1180.0);

        onMessageThread ([&] { host.reset(); });
    }
}
#endif
