// Entry point of every test program. Each process gets a fresh, empty HOME so
// that the vault, the logs, exports and case files land in a throw-away
// folder. The tests run on a thread of their own while the main thread runs
// the framework's dispatch loop, the way a host's message thread runs: nothing
// in the tests needs a modal loop (see MessageThread.h).

#include "MessageThread.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <thread>

#if ! defined (_WIN32)
 #include <X11/Xlib.h>
 #include <dlfcn.h>
#endif

namespace
{
#if defined (_WIN32)
// Windows has no Xlib: wine draws through its own display driver.
void installXErrorHandler() {}
#else
// Xlib's default error handler ends the process at the first error, and a bare
// virtual display without a window manager answers some requests with one
// (a BadAtom for a property nobody set, say). The framework installs its own
// handler only inside a standalone application, so the test programs install
// one that logs the error and lets the test go on.
int logXError (Display* display, XErrorEvent* event)
{
    char text[128] = {};
    using GetErrorText = int (*) (Display*, int, char*, int);
    if (auto* getText = reinterpret_cast<GetErrorText> (dlsym (RTLD_DEFAULT, "XGetErrorText")))
        getText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error %d (%s), request %d.%d, resource 0x%lx\n", (int) event->error_code, text,
                  (int) event->request_code, (int) event->minor_code, (unsigned long) event->resourceid);
    return 0;
}

// The framework opens Xlib itself at run time; loading the same library here
// and setting the handler before it connects keeps the handler for the whole
// program. Without Xlib there is nothing to handle.
void installXErrorHandler()
{
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (xlib == nullptr)
        return;
    using SetHandler = XErrorHandler (*) (XErrorHandler);
    if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (xlib, "XSetErrorHandler")))
        setHandler (logXError);
}
#endif
} // namespace

int main (int argc, char** argv)
{
    const vlmn::test::TemporaryHome home ("vellumine-test");
    if (! home.isReady())
        return 2;

    installXErrorHandler();
    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI framework;
    auto* messageManager = juce::MessageManager::getInstance();

    // In the programs that test our code in-process, each test holds the
    // message manager's lock while it runs (see MessageThread.h); between
    // tests the loop dispatches what is queued. The host programs leave the
    // loop free: the hosted module does its own message-thread work.
    struct HoldMessageThread : testing::EmptyTestEventListener
    {
        void OnTestStart (const testing::TestInfo&) override { vlmn::test::TestMessageLock::take(); }
        void OnTestEnd (const testing::TestInfo&) override { vlmn::test::TestMessageLock::give(); }
    };
#if VELLUMINE_TESTS_HOLD_MESSAGE_LOCK
    testing::UnitTest::GetInstance()->listeners().Append (new HoldMessageThread);
#endif

    int result = 1;
    std::thread tests ([&]
    {
        result = RUN_ALL_TESTS();
        messageManager->stopDispatchLoop();
    });

    messageManager->runDispatchLoop();
    tests.join();
    return result;
}
