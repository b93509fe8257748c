// The Linux (X11) side of the editor's keyboard keeper; see EmbeddedKeyboard.h
// for what goes wrong in the framework's peer and what this does about it.
// The X calls go through a connection of the keeper's own (the input focus is
// the server's, whichever client sets it); they sit at the end of the file,
// behind a few plain functions, because the X headers define names (KeyPress,
// Window, None) that clash with the framework's.

#include "EmbeddedKeyboard.h"

#if JUCE_LINUX || JUCE_BSD

#include <algorithm>
#include <utility>
#include <vector>

namespace vlmn
{

namespace xfocus
{
void* open();
void close (void* display);
// The window is a child of another program's window, not a top-level window
// a window manager handles.
bool isEmbedded (void* display, unsigned long window);
// The X input focus is on the window or on a window inside it.
bool isInside (void* display, unsigned long window);
void focus (void* display, unsigned long window);
// The window that holds the window, 0 at the root or when it is gone.
unsigned long parentOf (void* display, unsigned long window);
// Gives the keyboard back to the host's window `from`, the one that holds the
// plug-in's window, or its top-level window: asks
// the window manager to activate it, as a click on it would (the host then
// focuses its own window the way it expects to be focused; set directly, the
// focus on a host's top-level window can miss its first key), or focuses the
// top-most ancestor when no window manager handles one.
void giveBack (void* display, unsigned long from);
} // namespace xfocus

class EmbeddedKeyboard::Keeper final : private juce::MouseListener,
                                       private juce::FocusChangeListener,
                                       private juce::KeyListener,
                                       private juce::AsyncUpdater,
                                       private juce::Timer
{
public:
    explicit Keeper (juce::Component& e) : editor (e), display (xfocus::open())
    {
        juce::Desktop::getInstance().addGlobalMouseListener (this);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    ~Keeper() override
    {
        stopTimer();
        cancelPendingUpdate();
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        juce::Desktop::getInstance().removeGlobalMouseListener (this);
        for (auto& c : listenedTo)
            if (c != nullptr)
                c->removeKeyListener (this);

        // The window closes: a field that held the keyboard lets go of it.
        // The host may have taken the window out of its own already (no peer
        // left, and the X focus gone back to the host's embedding window), so
        // this goes by the embedding window last seen.
        if (hostWindow != 0 && (holder != nullptr || xfocus::isInside (display, hostWindow)))
            xfocus::giveBack (display, hostWindow);
        xfocus::close (display);
    }

private:
    juce::Component& editor;
    void* display = nullptr;
    // The host's window that holds the plug-in's window, as last seen.
    unsigned long hostWindow = 0;
    // What the last click (or double-click) left focused, to put back once the
    // peer's focus events of that moment have run; `clickPending` while that
    // is still to do. A click outside every field releases the field.
    juce::Component::SafePointer<juce::Component> clickFocus;
    bool clickPending = false, releasePending = false;
    // A click outside every field took the X focus into the window (the
    // framework's peer focuses its window on every press): the host gets it
    // back.
    bool handBackPending = false;
    // The field that holds the keyboard, and the one to re-focus after the
    // keeper itself asked for the X focus (the peer's FocusIn may restore
    // another component).
    juce::Component::SafePointer<juce::TextEditor> holder, reassert;
    // The field a click elsewhere ended: the peer's restore on its next
    // FocusIn must not hand it the keyboard again; a click into it may.
    juce::Component::SafePointer<juce::TextEditor> letGo;
    std::vector<juce::Component::SafePointer<juce::Component>> listenedTo;

    juce::TextEditor* fieldOf (juce::Component* c) const
    {
        for (; c != nullptr && c != &editor; c = c->getParentComponent())
            if (auto* field = dynamic_cast<juce::TextEditor*> (c))
                return editor.isParentOf (field) ? field : nullptr;
        return nullptr;
    }

    bool inEditor (const juce::Component* c) const { return c != nullptr && (c == &editor || editor.isParentOf (c)); }

    unsigned long peerWindow() const
    {
        auto* peer = editor.getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    unsigned long embeddedWindow() const
    {
        const auto window = peerWindow();
        return window != 0 && display != nullptr && xfocus::isEmbedded (display, window) ? window : 0;
    }

    void listenTo (juce::Component& c)
    {
        for (auto& l : listenedTo)
            if (l == &c)
                return;
        listenedTo.erase (std::remove_if (listenedTo.begin(), listenedTo.end(), [] (auto& l) { return l == nullptr; }),
                          listenedTo.end());
        c.addKeyListener (this);
        listenedTo.emplace_back (&c);
    }

    // MouseListener (every component's, through the desktop): runs after the
    // clicked component has taken the focus it wants.
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (! inEditor (e.eventComponent))
            return;
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        auto* field = fieldOf (focused);
        // By what was clicked: the field may have lost the focus already (the
        // window manager's focus change comes before the press), and the
        // peer may give it back after.
        const bool intoField = fieldOf (e.eventComponent) != nullptr;
        releasePending = ! intoField && (field != nullptr || holder != nullptr);
        if (releasePending)
            letGo = field != nullptr ? field : holder.getComponent();
        else if (intoField)
            letGo = nullptr;
        clickFocus = intoField ? focused : nullptr;
        clickPending = true;
        handBackPending = ! intoField;
        if (intoField)
        {
            stopTimer();
            if (field == fieldOf (e.eventComponent))
                hold (field);
        }
        triggerAsyncUpdate();
    }

    // A double-click may open a field (a value box's editor, the rename box).
    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (! inEditor (e.eventComponent))
            return;
        if (auto* field = fieldOf (juce::Component::getCurrentlyFocusedComponent()))
        {
            clickFocus = field;
            letGo = nullptr;
            clickPending = true;
            releasePending = false;
            handBackPending = false;
            stopTimer();
            hold (field);
            triggerAsyncUpdate();
        }
    }

    // The field the click focused holds the keyboard from the press on, not
    // only once the update runs: the window system's events that follow in
    // the same batch (the X focus going back to a host that keeps it, and the
    // keys it then forwards) are all handled before any posted update, and
    // with no holder those keys would be lost.
    void hold (juce::TextEditor* field)
    {
        if (field == nullptr)
            return;
        holder = field;
        listenTo (*field);
        listenToTop();
    }

    // Keys no focused component used reach the window's top component.
    void listenToTop()
    {
        if (auto* top = editor.getTopLevelComponent(); top != nullptr && top != &editor)
            listenTo (*top);
    }

    void globalFocusChanged (juce::Component*) override { triggerAsyncUpdate(); }

    // KeyListener: on the field that holds the keyboard (called before the
    // field's own handling) and on the window's top component (keys that no
    // focused component used).
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override
    {
        const bool endsField = key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey;
        if (origin != nullptr && origin == editor.getTopLevelComponent() && origin != holder.getComponent())
        {
            if (holder == nullptr || ! holder->isShowing() || holder->hasKeyboardFocus (false)
                || juce::Component::getCurrentlyFocusedComponent() != nullptr)
                return false;
            // The peer has no focused component (the host keeps the X focus
            // and forwards its keys): the holding field takes them.
            const bool used = holder->keyPressed (key);
            if (endsField)
                release();
            return used;
        }

        if (endsField && fieldOf (origin) != nullptr)
            release();
        return false;
    }

    void release()
    {
        releasePending = true;
        triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        const bool wasHolding = holder != nullptr;

        if (releasePending)
        {
            releasePending = false;
            clickPending = false;
            reassert = nullptr;
            holder = nullptr;
            if (auto* field = fieldOf (focused))
                field->giveAwayKeyboardFocus();
        }
        else if (clickPending || reassert != nullptr)
        {
            juce::Component* wanted = clickPending ? clickFocus.getComponent() : reassert.getComponent();
            clickPending = false;
            reassert = nullptr;
            if (wanted != nullptr && wanted != focused && wanted->isShowing())
                wanted->grabKeyboardFocus();
        }

        auto* field = fieldOf (juce::Component::getCurrentlyFocusedComponent());
        if (field != nullptr && (! field->isShowing() || field == letGo.getComponent()))
        {
            field->giveAwayKeyboardFocus();
            field = nullptr;
        }
        // A field that lost the focus only because the X focus left the
        // window keeps the keyboard: a host that keeps the X focus forwards
        // keys to the window, and they go to it. A click elsewhere, return,
        // escape or the field's hiding end that.
        if (field != nullptr)
            hold (field);
        else if (holder != nullptr && ! holder->isShowing())
            holder = nullptr;
        listenToTop();

        const bool clickedOutside = std::exchange (handBackPending, false);
        const auto window = embeddedWindow();
        if (window == 0)
            return;
        hostWindow = xfocus::parentOf (display, window);

        const bool ours = xfocus::isInside (display, window);
        if (field != nullptr && ! ours)
        {
            reassert = field;
            xfocus::focus (display, window);
            triggerAsyncUpdate();
        }
        else if (field == nullptr && ((ours && wasHolding) || clickedOutside))
        {
            // The keyboard goes back to the host when a field lets go and
            // after a click on anything else (whether or not the peer's own
            // focus request has reached the server yet: the timer looks
            // again). It goes a moment later, so that a window the click
            // opens (a file chooser, a question, a combo box's menu) comes
            // first and keeps it.
            holder = nullptr;
            startTimer (handBackDelayMs);
        }
    }

    static constexpr int handBackDelayMs = 200;

    void timerCallback() override
    {
        const auto window = embeddedWindow();
        if (holder != nullptr || window == 0)
        {
            stopTimer();
            return;
        }
        // While a window of ours is open (a question, a menu) it keeps the
        // keyboard; once it has closed, a keyboard left in the plug-in's
        // window still goes back.
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != nullptr && c != editor.getTopLevelComponent() && c->isShowing())
                return;
        stopTimer();
        if (xfocus::isInside (display, window))
            xfocus::giveBack (display, xfocus::parentOf (display, window));
    }
};

EmbeddedKeyboard::EmbeddedKeyboard (juce::Component& editor)
    : fieldsOnly (editor), keeper (std::make_unique<Keeper> (editor))
{
}

EmbeddedKeyboard::~EmbeddedKeyboard() = default;

} // namespace vlmn

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace vlmn::xfocus
{

namespace
{
Display* asDisplay (void* d) { return static_cast<Display*> (d); }

// X errors (a window that went away between two calls) are reported to one
// handler for the whole process, the host's; many hosts end the program on
// one. The keeper's calls run on the host's user-interface thread, so they
// swap in a handler that ignores them, and sync before putting it back.
int ignoreError (Display*, XErrorEvent*) { return 0; }

struct ErrorTrap
{
    explicit ErrorTrap (Display* d) : display (d), previous (XSetErrorHandler (ignoreError)) {}
    ~ErrorTrap()
    {
        XSync (display, False);
        XSetErrorHandler (previous);
    }
    Display* display;
    XErrorHandler previous;
};

bool hasWindowManagerState (Display* d, Window w)
{
    const Atom wmState = XInternAtom (d, "WM_STATE", True);
    if (wmState == 0)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty (d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items,
                                           &after, &data) == Success
                       && type != 0;
    if (data != nullptr)
        XFree (data);
    return found;
}

// The parent of a window, 0 at the root or when the window is gone.
Window parentOf (Display* d, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (d, w, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return parent == root ? 0 : parent;
}
} // namespace

void* open() { return XOpenDisplay (nullptr); }

void close (void* display)
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

bool isEmbedded (void* display, unsigned long window)
{
    auto* d = asDisplay (display);
    ErrorTrap trap (d);
    return parentOf (d, window) != 0 && ! hasWindowManagerState (d, window);
}

bool isInside (void* display, unsigned long window)
{
    auto* d = asDisplay (display);
    ErrorTrap trap (d);
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (d, &focused, &revert);
    for (auto w = focused; w != 0 && w != PointerRoot; w = parentOf (d, w))
        if (w == window)
            return true;
    return false;
}

void focus (void* display, unsigned long window)
{
    if (window == 0)
        return;
    auto* d = asDisplay (display);
    ErrorTrap trap (d);
    XSetInputFocus (d, window, RevertToParent, CurrentTime);
}

unsigned long parentOf (void* display, unsigned long window)
{
    auto* d = asDisplay (display);
    ErrorTrap trap (d);
    return window != 0 ? parentOf (d, window) : 0;
}

void giveBack (void* display, unsigned long from)
{
    auto* d = asDisplay (display);
    ErrorTrap trap (d);
    Window top = 0;
    for (auto w = (Window) from; w != 0; w = parentOf (d, w))
    {
        if (hasWindowManagerState (d, w))
        {
            XEvent e {};
            e.xclient.type = ClientMessage;
            e.xclient.window = w;
            e.xclient.message_type = XInternAtom (d, "_NET_ACTIVE_WINDOW", False);
            e.xclient.format = 32;
            e.xclient.data.l[0] = 2; // asked for by a tool, not an application
            e.xclient.data.l[1] = CurrentTime;
            XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
            return;
        }
        top = w;
    }
    if (top != 0)
        XSetInputFocus (d, top, RevertToParent, CurrentTime);
}

} // namespace vlmn::xfocus

#endif
