// Typing into the editor's text fields while a host embeds the window (X11):
// the framework's hosting puts the plug-in's window inside its own, and the
// test drives the X server as a user with a click-to-focus window manager
// does: each press first moves the X input focus to the host's top-level
// window (what the manager does on a click), then the press and release and
// the key strokes go through XTest, as real input.

#include "HostedPlugin.h"

#include "support/MessageThread.h"

#if JUCE_LINUX && VELLUMINE_HAVE_XTEST

#include <cmath>
#include <functional>

// After the framework's headers: X11's macros (None, KeyPress) clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace vlmn::test;

namespace
{
// The test's own connection to the X server.
struct XSession
{
    XSession() : display (XOpenDisplay (nullptr))
    {
        int event = 0, error = 0, major = 0, minor = 0;
        hasXTest = display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor) == True;
    }
    ~XSession()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Window focus() const
    {
        Window w = 0;
        int revert = 0;
        XGetInputFocus (display, &w, &revert);
        return w;
    }

    // The focus is on the window or on a window inside it.
    bool focusInside (Window window) const
    {
        for (auto w = focus(); w != 0 && w != PointerRoot; w = parentOf (w))
            if (w == window)
                return true;
        return false;
    }

    Window parentOf (Window w) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return parent == root ? 0 : parent;
    }

    std::vector<Window> childrenOf (Window w) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree (display, w, &root, &parent, &children, &count) != 0 && children != nullptr)
        {
            result.assign (children, children + count);
            XFree (children);
        }
        return result;
    }

    // The window's place on the screen and its width.
    juce::Rectangle<int> screenBounds (Window w) const
    {
        XWindowAttributes a {};
        XGetWindowAttributes (display, w, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, w, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, a.width, a.height };
    }

    // A click as a click-to-focus window manager lets it through: the X
    // focus first goes to the host's top-level window.
    void click (Window hostTop, juce::Point<int> at, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            XSetInputFocus (display, hostTop, RevertToParent, CurrentTime);
            XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            XTestFakeButtonEvent (display, 1, False, CurrentTime);
            XFlush (display);
            if (times > 1)
                letMessageThreadRun (60);
        }
    }

    void key (KeySym sym, bool withControl = false)
    {
        const auto control = XKeysymToKeycode (display, XK_Control_L);
        const auto code = XKeysymToKeycode (display, sym);
        if (withControl)
            XTestFakeKeyEvent (display, control, True, CurrentTime);
        XTestFakeKeyEvent (display, code, True, CurrentTime);
        XTestFakeKeyEvent (display, code, False, CurrentTime);
        if (withControl)
            XTestFakeKeyEvent (display, control, False, CurrentTime);
        XFlush (display);
        letMessageThreadRun (20);
    }

    void type (const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
            key (XStringToKeysym (juce::String::charToString ((juce::juce_wchar) (unsigned char) *c).toRawUTF8()));
    }

    // A key press and release sent to a window, as a host that keeps the X
    // focus forwards the keys it gets to an embedded window.
    void forwardKey (Window to, KeySym sym)
    {
        XEvent e {};
        e.xkey.type = KeyPress;
        e.xkey.display = display;
        e.xkey.window = to;
        e.xkey.root = DefaultRootWindow (display);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode (display, sym);
        XSendEvent (display, to, False, KeyPressMask, &e);
        e.xkey.type = KeyRelease;
        XSendEvent (display, to, False, KeyReleaseMask, &e);
        XFlush (display);
        letMessageThreadRun (20);
    }

    Display* display = nullptr;
    bool hasXTest = false;
};

bool waitFor (const std::function<bool()>& condition, int ms = 3000)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (condition())
            return true;
        letMessageThreadRun (20);
    }
    return condition();
}

// A take of a tenth of a second (stereo, 24-bit, 48 kHz) in the vault of
// this test program's HOME.
juce::File writeTake (const juce::String& name)
{
    const auto vault = juce::File::getSpecialLocation (juce::File::userMusicDirectory)
                           .getChildFile ("Quorvane")
                           .getChildFile ("Vellumine Vault");
    vault.createDirectory();
    const auto file = vault.getChildFile (name + ".wav");
    constexpr int frames = 4800, channels = 2, bytes = 3;
    juce::MemoryOutputStream out;
    const auto dataSize = (juce::uint32) (frames * channels * bytes);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataSize));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) channels);
    out.writeInt (48000);
    out.writeInt (48000 * channels * bytes);
    out.writeShort ((short) (channels * bytes));
    out.writeShort ((short) (8 * bytes));
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    for (int i = 0; i < frames; ++i)
    {
        const auto v = (int) (0.1 * 8388607.0 * std::sin (i * 0.05));
        for (int ch = 0; ch < channels; ++ch)
            for (int b = 0; b < bytes; ++b)
                out.writeByte ((char) ((v >> (8 * b)) & 0xff));
    }
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}
} // namespace

TEST (EditorHost, TextFieldsOfAnEmbeddedWindowTakeTypedKeysAndGiveTheKeyboardBack)
{
    XSession x;
    if (! x.hasXTest)
        GTEST_SKIP() << "needs an X display with the XTest extension";

    const auto take = writeTake ("Vellumine_001_WET");
    const auto vault = take.getParentDirectory();

    auto instance = loadBuiltModule();
    ASSERT_NE (instance, nullptr);
    onMessageThread ([&] { instance->prepareToPlay (hostRate, hostBlockSize); });

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    Window hostTop = 0, plugin = 0;
    onMessageThread ([&]
    {
        editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        hostTop = (Window) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle();
    });
    ASSERT_NE (hostTop, 0u);

    // The plug-in's window: the one inside the host's embedding window.
    ASSERT_TRUE (waitFor ([&]
    {
        for (auto embedder : x.childrenOf (hostTop))
            for (auto child : x.childrenOf (embedder))
                if (x.screenBounds (child).getWidth() > 100)
                    plugin = child;
        return plugin != 0;
    }));
    letMessageThreadRun (300);

    // Screen points of the editor's layout, in design units (1180 wide); the
    // framework's window is the plug-in's peer, so it is the editor's size.
    const auto at = [&] (juce::Point<int> design)
    {
        const auto b = x.screenBounds (plugin);
        const auto scale = (double) b.getWidth() / 1180.0;
        return juce::Point<int> (b.getX() + (int) std::lround (design.x * scale), b.getY() + (int) std::lround (design.y * scale));
    };

    // The module ships its pictures, so the editor lays itself out over them:
    // a main area 713 units high. Should a picture fail to decode, it falls
    // back to its drawn layout, 800 high, where every control sits elsewhere;
    // the closed window's aspect tells which one is showing, so a click never
    // lands beside its control and the test fails only on the keyboard.
    // The points are the middles of the controls' places in that layout: the
    // vault drawer hangs 12 below the main area, the take list 82 below that
    // with rows 24 high, the name box 188 below it, and a main slider's value
    // box (74 by 20) sits centred at the bottom of the slider's place.
    struct Points
    {
        juce::Point<int> vault, takeRow, nameBox, mixBox;
    };
    // VAULT (412, 668, 160, 34); drawer at 725: list (432, 807, 450, 100), name
    // box (432, 913, 290, 24); MIX (967, 392, 78, 93), its box (969, 465, 74, 20).
    constexpr Points overPictures { { 492, 685 }, { 535, 819 }, { 576, 925 }, { 1006, 475 } };
    // VAULT (420, 766, 160, 30); drawer at 812: list (432, 894, 450, 100), name
    // box (432, 1000, 290, 24); MIX (956, 470, 96, 108), its box (967, 558, 74, 20).
    constexpr Points drawn { { 500, 781 }, { 535, 906 }, { 576, 1012 }, { 1004, 568 } };

    const auto closed = x.screenBounds (plugin);
    const auto mainUnits = closed.getHeight() * 1180.0 / closed.getWidth();
    const auto& p = std::abs (mainUnits - 800.0) < std::abs (mainUnits - 713.0) ? drawn : overPictures;

    auto* mix = findHostParameter (*instance, "Mix");
    ASSERT_NE (mix, nullptr);
    const auto mixBefore = mix->getValue();

    x.click (hostTop, at (p.vault));
    ASSERT_TRUE (waitFor ([&] { return x.screenBounds (plugin).getHeight() > closed.getHeight() + 100; }))
        << "the vault drawer did not open";
    letMessageThreadRun (300);
    x.click (hostTop, at (p.takeRow));
    letMessageThreadRun (300);

    // The take-name box: the click gives it the keyboard.
    x.click (hostTop, at (p.nameBox));
    EXPECT_TRUE (waitFor ([&] { return x.focusInside (plugin); })) << "the click did not bring the X focus";
    x.key (XK_a, true);
    x.type ("typed");
    x.key (XK_Return);
    EXPECT_TRUE (waitFor ([&] { return vault.getChildFile ("typed.wav").existsAsFile(); }))
        << "the typed name did not reach the box";
    EXPECT_TRUE (waitFor ([&] { return ! x.focusInside (plugin); })) << "return did not give the keyboard back";

    // A host that keeps the X focus and forwards its keys to the window: the
    // field that holds the keyboard gets them.
    x.click (hostTop, at (p.nameBox));
    ASSERT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    XSetInputFocus (x.display, hostTop, RevertToParent, CurrentTime);
    XFlush (x.display);
    letMessageThreadRun (200);
    // End goes the same way as the rest, so it cannot arrive after the host
    // took the focus back and be lost on a loaded machine.
    for (KeySym sym : { (KeySym) XK_End, (KeySym) XK_x, (KeySym) XK_y, (KeySym) XK_Return })
        x.forwardKey (plugin, sym);
    EXPECT_TRUE (waitFor ([&] { return vault.getChildFile ("typedxy.wav").existsAsFile(); }))
        << "forwarded keys did not reach the field";

    // The MIX value box: a double-click opens it; 80 and return set it, and
    // escape leaves it.
    x.click (hostTop, at (p.mixBox), 2);
    EXPECT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    x.type ("80");
    x.key (XK_Return);
    EXPECT_TRUE (waitFor ([&] { return std::abs (mix->getValue() - 0.8f) < 1.0e-4f; }))
        << "MIX is " << mix->getValue() << ", was " << mixBefore;
    EXPECT_TRUE (waitFor ([&] { return ! x.focusInside (plugin); }));
    x.click (hostTop, at (p.mixBox), 2);
    x.type ("12");
    x.key (XK_Escape);
    letMessageThreadRun (300);
    EXPECT_NEAR (mix->getValue(), 0.8f, 1.0e-4f);
    EXPECT_TRUE (waitFor ([&] { return ! x.focusInside (plugin); }));

    onMessageThread ([&] { editor.reset(); });
}

#endif
