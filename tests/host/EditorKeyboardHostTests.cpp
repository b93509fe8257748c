// Typing into the editor's text fields while a host embeds the window (X11):
// the framework's hosting puts the plug-in's window inside its own, and the
// test drives the X server as a user with a click-to-focus window manager
// does: each press first moves the X input focus to the host's top-level
// window (what the manager does on a click), then the press and release and
// the key strokes go through XTest, as real input.

#include "HostedPlugin.h"
#include "ScreenInput.h"

#include "support/MessageThread.h"

#if JUCE_LINUX && VELLUMINE_HAVE_XTEST

#include <cmath>
#include <functional>

using namespace vlmn::test;


// After the framework's headers: X11's macros (None, KeyPress) clash with them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>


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
    // focus first goes to the host's top-level window. In a host the
    // plug-in's window then takes the X focus as it gets the press (the
    // framework's peer asks for it); `into` stands for that, sent in the same
    // batch so that it comes before anything the plug-in does about the press.
    void click (Window hostTop, juce::Point<int> at, int times = 1, Window into = 0)
    {
        for (int i = 0; i < times; ++i)
        {
            XSetInputFocus (display, hostTop, RevertToParent, CurrentTime);
            XTestFakeMotionEvent (display, -1, at.x, at.y, CurrentTime);
            XTestFakeButtonEvent (display, 1, True, CurrentTime);
            if (into != 0)
                XSetInputFocus (display, into, RevertToParent, CurrentTime);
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

    bool viewable (Window w) const
    {
        XWindowAttributes a {};
        return XGetWindowAttributes (display, w, &a) != 0 && a.map_state == IsViewable;
    }

    // The top-level windows on the screen.
    std::vector<Window> shownTopLevels() const
    {
        std::vector<Window> shown;
        for (auto w : childrenOf (DefaultRootWindow (display)))
            if (viewable (w))
                shown.push_back (w);
        return shown;
    }

    void movePointer (juce::Point<int> to)
    {
        XTestFakeMotionEvent (display, -1, to.x, to.y, CurrentTime);
        XFlush (display);
    }

    Display* display = nullptr;
    bool hasXTest = false;
};

// The bound is for a fault, never for a good build: two cores loaded by a
// build can hold the plug-in's answer back for seconds.
bool waitFor (const std::function<bool()>& condition, int ms = 20000)
{
    for (int waited = 0; waited < ms; waited += 20)
    {
        if (condition())
            return true;
        letMessageThreadRun (20);
    }
    return condition();
}

// The screen's pixels in an area differ from `before`.
bool screenChanged (juce::Rectangle<int> area, const juce::Image& before)
{
    const auto now = screenPixels (area);
    if (! now.isValid() || ! before.isValid())
        return false;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                return true;
    return false;
}

// The screen shows something drawn in the area (text), not one flat colour.
bool screenShowsMarks (juce::Rectangle<int> area)
{
    const auto image = screenPixels (area);
    if (! image.isValid())
        return false;
    const auto first = image.getPixelAt (0, 0);
    int differing = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            differing += image.getPixelAt (x, y) != first ? 1 : 0;
    return differing > 20;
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

// A host's window with the plug-in's editor inside it, as a host shows it:
// the host's top-level window follows the editor's size, and stays when the
// editor closes. The vault drawer is open on two takes, the second selected.
class EmbeddedEditor : public ::testing::Test
{
protected:

    // Screen points of the editor's layout, in design units (1180 wide); the
    // framework's window is the plug-in's peer, so it is the editor's size.
    // The module ships its pictures, so the editor lays itself out over them:
    // a main area 713 units high. Should a picture fail to decode, it falls
    // back to its drawn layout, 800 high, where every control sits elsewhere;
    // the closed window's aspect tells which one is showing, so a click never
    // lands beside its control and a test fails only on the keyboard.
    // The vault drawer hangs 12 below the main area; in it the take list
    // (432, 82, 450, 100) with rows 24 high, the name box (432, 188, 290, 24),
    // the left column of buttons at x 894, 126 by 26, every 32 from 30 down
    // (PLAY, STOP, DELETE, ZOOM WAVE, LOOP), the source box (228, 48, 168, 24),
    // and bare background beside the record button's column below CANCEL TAKE.
    struct Layout
    {
        int drawer;
        juce::Point<int> mixKnob, mixBox;

        juce::Point<int> takeRow (int row) const { return { 535, drawer + 94 + 24 * row }; }
        juce::Rectangle<int> rowArea (int row) const { return { 440, drawer + 84 + 24 * row, 200, 20 }; }
        juce::Point<int> nameBox() const { return { 576, drawer + 200 }; }
        juce::Point<int> deleteButton() const { return { 957, drawer + 30 + 2 * 32 + 13 }; }
        juce::Point<int> loopButton() const { return { 957, drawer + 30 + 4 * 32 + 13 }; }
        juce::Point<int> sourceBox() const { return { 312, drawer + 60 }; }
        juce::Point<int> background() const { return { 120, drawer + 170 }; }
    };
    // VAULT (412, 668, 160, 34), drawer at 725; MIX (967, 392, 78, 93), its
    // box (969, 465, 74, 20).
    static constexpr Layout overPictures { 725, { 1006, 430 }, { 1006, 475 } };
    // VAULT (420, 766, 160, 30), drawer at 812; MIX (956, 470, 96, 108), its
    // box (967, 558, 74, 20).
    static constexpr Layout drawn { 812, { 1004, 515 }, { 1004, 568 } };
    // The host's top-level window, with the plug-in's editor inside it: it
    // follows the editor's size and stays when the editor closes.
    struct HostWindow final : juce::Component
    {
        void childBoundsChanged (juce::Component* child) override
        {
            if (child != nullptr)
                setSize (child->getWidth(), child->getHeight());
        }
    };

    static constexpr juce::Point<int> vaultButtonOverPictures { 492, 685 }, vaultButtonDrawn { 500, 781 };

    void SetUp() override
    {
        if (! x.hasXTest)
            GTEST_SKIP() << "needs an X display with the XTest extension";

        // Each test starts from a vault that holds only its own takes.
        writeTake ("Vellumine_000_WET").getParentDirectory().deleteRecursively();
        for (auto* name : { "Vellumine_001_WET", "Vellumine_002_WET" })
            takes.push_back (writeTake (name));
        vault = takes.front().getParentDirectory();

        instance = loadBuiltModule();
        ASSERT_NE (instance, nullptr);
        onMessageThread ([&] { instance->prepareToPlay (hostRate, hostBlockSize); });
        onMessageThread ([&]
        {
            editor.reset (instance->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            window.addAndMakeVisible (*editor);
            window.setSize (editor->getWidth(), editor->getHeight());
            window.addToDesktop (0);
            window.setVisible (true);
            hostTop = (Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        });
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_NE (hostTop, 0u);

        ASSERT_TRUE (findPluginWindow()) << "the plug-in's window was not shown";

        const auto closed = x.screenBounds (plugin);
        const auto mainUnits = closed.getHeight() * 1180.0 / closed.getWidth();
        const bool isDrawn = std::abs (mainUnits - 800.0) < std::abs (mainUnits - 713.0);
        layout = isDrawn ? drawn : overPictures;

        // The drawer opens, and the vault's listing shows the takes.
        vaultButton = isDrawn ? vaultButtonDrawn : vaultButtonOverPictures;
        x.click (hostTop, at (vaultButton));
        ASSERT_TRUE (waitFor ([&] { return x.screenBounds (plugin).getHeight() > closed.getHeight() + 100; }))
            << "the vault drawer did not open";
        ASSERT_TRUE (waitFor ([&] { return screenShowsMarks (onScreen (layout.rowArea (1))); }))
            << "the take list shows no take";
        selectSecondTake();
    }

    // The host's window leaves the screen on the message thread, whose
    // repaints use it.
    void TearDown() override
    {
        closeHosted (instance, [&]
        {
            editor.reset();
            window.removeFromDesktop();
        });
    }

    // The plug-in's window: the one inside the host's embedding window.
    bool findPluginWindow()
    {
        plugin = 0;
        return waitFor ([&]
        {
            for (auto embedder : x.childrenOf (hostTop))
                for (auto child : x.childrenOf (embedder))
                    if (x.viewable (child) && x.screenBounds (child).getWidth() > 100)
                        plugin = child;
            return plugin != 0;
        });
    }

    juce::Point<int> at (juce::Point<int> design) const
    {
        const auto b = x.screenBounds (plugin);
        const auto scale = (double) b.getWidth() / 1180.0;
        return { b.getX() + (int) std::lround (design.x * scale), b.getY() + (int) std::lround (design.y * scale) };
    }

    juce::Rectangle<int> onScreen (juce::Rectangle<int> design) const
    {
        return juce::Rectangle<int>::leftTopRightBottom (at (design.getTopLeft()).x, at (design.getTopLeft()).y,
                                                         at (design.getBottomRight()).x, at (design.getBottomRight()).y);
    }

    // A click on the second row (the newest take, at the top, is selected
    // when the list fills), once its selection is drawn.
    void selectSecondTake()
    {
        const auto area = onScreen (layout.rowArea (1));
        const auto before = screenPixels (area);
        x.click (hostTop, at (layout.takeRow (1)));
        ASSERT_TRUE (waitFor ([&] { return screenChanged (area, before); })) << "the row was not selected";
    }

    // The X focus is back on the host's window, or on a window of the
    // host's own inside it (its framework focuses a small window of its own
    // to take keys for an embedded window), and not on the plug-in's: the
    // keys typed with the pointer off the plug-in go to the host.
    bool hostHasKeyboard() { return waitFor ([&] { return x.focusInside (hostTop) && ! x.focusInside (plugin); }); }

    // Keys as a host that keeps the X focus sends them to the window under
    // the pointer, or as the plug-in's window gets them while it holds the
    // X focus.
    void forwardKeys (std::initializer_list<KeySym> keys)
    {
        for (auto sym : keys)
            x.forwardKey (plugin, sym);
    }

    bool loopIsOn()
    {
        juce::MemoryBlock state;
        onMessageThread ([&] { instance->getStateInformation (state); });
        return (bool) pluginStateOf (state).getProperty ("vaultLoop", true);
    }

    bool takeIsInVault (const juce::String& name) const { return vault.getChildFile (name + ".wav").existsAsFile(); }

    XSession x;
    std::vector<juce::File> takes;
    juce::File vault;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    HostWindow window;
    Window hostTop = 0, plugin = 0;
    Layout layout = overPictures;
    juce::Point<int> vaultButton;
};

// What a key that reached the plug-in's window must not have done is known
// only after the message thread and the vault thread had a while to do it;
// the wait bounds how long a fault may take to show, never whether a good
// build passes.
void letAWrongKeyAct() { letMessageThreadRun (600); }

TEST_F (EmbeddedEditor, TextFieldsTakeTypedKeysAndGiveTheKeyboardBack)
{
    ASSERT_FALSE (HasFatalFailure());
    auto* mix = findHostParameter (*instance, "Mix");
    ASSERT_NE (mix, nullptr);
    const auto mixBefore = mix->getValue();

    // The take-name box: the click gives it the keyboard.
    x.click (hostTop, at (layout.nameBox()));
    EXPECT_TRUE (waitFor ([&] { return x.focusInside (plugin); })) << "the click did not bring the X focus";
    x.key (XK_a, true);
    x.type ("typed");
    x.key (XK_Return);
    EXPECT_TRUE (waitFor ([&] { return takeIsInVault ("typed"); })) << "the typed name did not reach the box";
    EXPECT_TRUE (hostHasKeyboard()) << "return did not give the keyboard back";

    // A host that keeps the X focus and forwards its keys to the window: the
    // field that holds the keyboard gets them.
    x.click (hostTop, at (layout.nameBox()));
    ASSERT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    XSetInputFocus (x.display, hostTop, RevertToParent, CurrentTime);
    XSync (x.display, False);
    // End goes the same way as the rest, so it cannot arrive after the host
    // took the focus back and be lost on a loaded machine.
    forwardKeys ({ XK_End, XK_x, XK_y, XK_Return });
    EXPECT_TRUE (waitFor ([&] { return takeIsInVault ("typedxy"); })) << "forwarded keys did not reach the field";

    // The MIX value box: a double-click opens it; 80 and return set it, and
    // escape leaves it.
    x.click (hostTop, at (layout.mixBox), 2);
    EXPECT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    x.type ("80");
    x.key (XK_Return);
    EXPECT_TRUE (waitFor ([&] { return std::abs (mix->getValue() - 0.8f) < 1.0e-4f; }))
        << "MIX is " << mix->getValue() << ", was " << mixBefore;
    EXPECT_TRUE (hostHasKeyboard());
    x.click (hostTop, at (layout.mixBox), 2);
    EXPECT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    x.type ("12");
    x.key (XK_Escape);
    EXPECT_TRUE (hostHasKeyboard());
    letAWrongKeyAct();
    EXPECT_NEAR (mix->getValue(), 0.8f, 1.0e-4f);
}

// A click on anything that is not a text field leaves no control of ours that
// answers keys (keys that still reach the plug-in's window do nothing), and
// gives the keyboard back to the host's window.
TEST_F (EmbeddedEditor, ClicksOutsideTextFieldsLeaveTheKeysToTheHost)
{
    ASSERT_FALSE (HasFatalFailure());
    auto* mix = findHostParameter (*instance, "Mix");
    ASSERT_NE (mix, nullptr);
    const bool loopBefore = loopIsOn();
    // What the clicks themselves set (a click on a knob may move it).
    float mixAfterClicks = 0.0f;

    struct Click
    {
        const char* what;
        juce::Point<int> (*where) (const Layout&);
    };
    const Click clicks[] {
        { "the take list", [] (const Layout& l) { return l.takeRow (0); } },
        { "DELETE", [] (const Layout& l) { return l.deleteButton(); } },
        { "LOOP", [] (const Layout& l) { return l.loopButton(); } },
        { "the MIX knob", [] (const Layout& l) { return l.mixKnob; } },
        { "the background", [] (const Layout& l) { return l.background(); } },
    };
    for (const auto& click : clicks)
    {
        SCOPED_TRACE (click.what);
        x.click (hostTop, at (click.where (layout)), 1, plugin);
        EXPECT_TRUE (hostHasKeyboard()) << "the host's window did not get the keyboard back";
        mixAfterClicks = mix->getValue();
        // What a focused button, list or knob would act on.
        forwardKeys ({ XK_Return, XK_space, XK_Up, XK_Up, XK_Return });
    }
    letAWrongKeyAct();

    // DELETE and LOOP were each clicked once: one take left the vault, LOOP
    // switched once; no key did either again, nor moved MIX.
    int left = 0;
    for (const auto& take : takes)
        left += take.existsAsFile() ? 1 : 0;
    EXPECT_EQ (left, 1) << "return or space pressed DELETE again";
    EXPECT_NE (loopIsOn(), loopBefore) << "return or space pressed LOOP again";
    EXPECT_FLOAT_EQ (mix->getValue(), mixAfterClicks);
}

// The vault drawer shows the take-name box. When the plug-in's window gets
// the X focus with nothing focused in it (a host activating the window it
// opened, the window's own request from a click on VAULT landing after the
// drawer opened) the framework's peer would focus the first field inside; no
// field takes the keyboard that way: keys that reach the window do nothing.
TEST_F (EmbeddedEditor, TheWindowTakingTheFocusGivesNoFieldTheKeyboard)
{
    ASSERT_FALSE (HasFatalFailure());
    // The window opened again, with the drawer open as it was left.
    const auto open = x.screenBounds (plugin).getHeight();
    onMessageThread ([&] { editor.reset(); });
    onMessageThread ([&]
    {
        editor.reset (instance->createEditorIfNeeded());
        if (editor != nullptr)
            window.addAndMakeVisible (*editor);
    });
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (findPluginWindow()) << "the plug-in's window was not shown again";
    ASSERT_TRUE (waitFor ([&] { return x.screenBounds (plugin).getHeight() >= open; }))
        << "the window opened at " << x.screenBounds (plugin).toString();
    ASSERT_TRUE (waitFor ([&] { return screenShowsMarks (onScreen (layout.rowArea (1))); }));

    XSetInputFocus (x.display, plugin, RevertToParent, CurrentTime);
    XSync (x.display, False);
    ASSERT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    forwardKeys ({ XK_q, XK_Return });
    letAWrongKeyAct();
    for (const auto& take : takes)
        EXPECT_TRUE (take.existsAsFile()) << "the keys renamed " << take.getFileName() << " in the name box";
}

// A text field lets go of the keyboard when a click lands elsewhere: the keys
// the host forwards then go to no field.
TEST_F (EmbeddedEditor, AClickElsewhereEndsTheTextField)
{
    ASSERT_FALSE (HasFatalFailure());
    x.click (hostTop, at (layout.nameBox()));
    ASSERT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    x.click (hostTop, at (layout.background()), 1, plugin);
    EXPECT_TRUE (hostHasKeyboard()) << "the field kept the keyboard";
    forwardKeys ({ XK_q, XK_Return });
    letAWrongKeyAct();
    EXPECT_FALSE (takeIsInVault ("q")) << "the keys went into the name box";
}

// The window closing while a field holds the keyboard gives it to the host's
// window, not to a window that is gone.
TEST_F (EmbeddedEditor, ClosingTheWindowGivesTheFieldsKeyboardBack)
{
    ASSERT_FALSE (HasFatalFailure());
    x.click (hostTop, at (layout.nameBox()));
    ASSERT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    onMessageThread ([&] { editor.reset(); });
    EXPECT_TRUE (hostHasKeyboard()) << "the X focus is on window " << x.focus();
}

// A window of ours that the click opened (a combo box's menu) keeps the
// keyboard while it is open; when it closes, the host gets it back.
TEST_F (EmbeddedEditor, AWindowTheClickOpenedKeepsTheKeyboard)
{
    ASSERT_FALSE (HasFatalFailure());
    const auto before = x.shownTopLevels();
    x.click (hostTop, at (layout.sourceBox()));
    ASSERT_TRUE (waitFor ([&] { return x.shownTopLevels().size() > before.size(); })) << "the menu did not open";
    ASSERT_TRUE (waitFor ([&] { return x.focusInside (plugin); }));
    // Three times as long as the keyboard waits before it goes back.
    letMessageThreadRun (600);
    EXPECT_TRUE (x.focusInside (plugin)) << "the keyboard went to the host with the menu open";
    // On a loaded machine the menu may take the keys only a while after it
    // shows: escape until it closes.
    const auto menuClosed = [&] { return x.shownTopLevels().size() == before.size(); };
    for (int tries = 0; tries < 20 && ! menuClosed(); ++tries)
    {
        x.key (XK_Escape);
        waitFor (menuClosed, 1000);
    }
    EXPECT_TRUE (menuClosed()) << "escape did not close the menu";
    EXPECT_TRUE (hostHasKeyboard());
}

#endif
