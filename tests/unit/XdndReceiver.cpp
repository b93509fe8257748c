/*
 * Acts as a minimal XDND drop target on X11 for tests. The constructor opens the display, checks
 * for the XTest extension, and maps an override-redirect window that advertises XdndAware version
 * 5. pump drains queued X events into Impl::handle, which answers XdndPosition with an accepting
 * XdndStatus, asks on XdndDrop for the selection as text/uri-list, and on the SelectionNotify that
 * follows stores the list and sends XdndFinished. The pointer and button methods fake input
 * through XTest so that a test can drag onto the window, and isReady reports whether display,
 * XTest and window are all in place. When built without XTest, every method is an empty stub that
 * reports nothing received.
 */
#include "XdndReceiver.h"

#if VELLUMINE_HAVE_XTEST

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace vlmn::test
{

struct XdndReceiver::Impl
{
    Display* display = nullptr;
    Window window = 0;
    bool hasXTest = false;
    // These flags only ever go from false to true, so they record whether the step happened at any
    // point since construction.
    bool entered = false, dropped = false;
    std::string uriList;

    Atom atom (const char* name) { return XInternAtom (display, name, False); }

    void sendToSource (Window source, Atom type, long l1, long l2, long l3, long l4)
    {
        // XDND messages carry the sender's window in l[0], so the receiver's window always goes
        // there. The flush sends the message at once instead of leaving it buffered.
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = display;
        e.xclient.window = source;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = (long) window;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (display, source, False, NoEventMask, &e);
        XFlush (display);
    }

    void handle (const XEvent& e)
    {
        if (e.type == ClientMessage)
        {
            const auto type = e.xclient.message_type;
            const auto source = (Window) e.xclient.data.l[0];

            if (type == atom ("XdndEnter"))
            {
                entered = true;
            }
            else if (type == atom ("XdndPosition"))
            {
                // Accept, keep sending positions, copy.
                sendToSource (source, atom ("XdndStatus"), 1 | 2, 0, 0, (long) atom ("XdndActionCopy"));
            }
            else if (type == atom ("XdndDrop"))
            {
                dropped = true;
                // The drop's l[2] is the timestamp the conversion must use. The answer arrives
                // later as SelectionNotify on this window under VLMN_DROP, and dropSource is kept
                // so that answer can reach the source.
                XConvertSelection (display, atom ("XdndSelection"), atom ("text/uri-list"), atom ("VLMN_DROP"), window,
                                   (Time) e.xclient.data.l[2]);
                XFlush (display);
                dropSource = source;
            }
        }
        else if (e.type == SelectionNotify && e.xselection.property != None)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            // The length is counted in 32-bit units, and True deletes the property once it is
            // read. A SelectionNotify without a property means the conversion failed, so it is
            // skipped and sends no XdndFinished.
            if (XGetWindowProperty (display, window, e.xselection.property, 0, 1 << 16, True, AnyPropertyType, &type,
                                    &format, &count, &remaining, &data) == Success && data != nullptr)
            {
                uriList.assign (reinterpret_cast<const char*> (data), count);
                XFree (data);
            }
            // This is sent even when reading failed: l1 = 1 reports the drop as accepted, and l2
            // names the copy action.
            sendToSource (dropSource, atom ("XdndFinished"), 1, (long) atom ("XdndActionCopy"), 0, 0);
        }
    }

    Window dropSource = 0;
};

XdndReceiver::XdndReceiver (int x, int y, int w, int h) : impl (std::make_unique<Impl>())
{
    impl->display = XOpenDisplay (nullptr);
    if (impl->display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    impl->hasXTest = XTestQueryExtension (impl->display, &eventBase, &errorBase, &major, &minor) == True;

    const auto screen = DefaultScreen (impl->display);
    XSetWindowAttributes attributes {};
    // override_redirect keeps the window manager from moving or decorating the window, so it sits
    // exactly at x, y.
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel (impl->display, screen);
    impl->window = XCreateWindow (impl->display, RootWindow (impl->display, screen), x, y, (unsigned) w, (unsigned) h, 0,
                                  CopyFromParent, InputOutput, static_cast<Visual*> (nullptr), CWOverrideRedirect | CWBackPixel,
                                  &attributes);

    const long version = 5;
    // XdndAware holds the highest protocol version the window speaks, stored as one 32-bit
    // atom-typed item.
    XChangeProperty (impl->display, impl->window, impl->atom ("XdndAware"), XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&version), 1);
    XMapRaised (impl->display, impl->window);
    // XSync waits until the server has created and mapped the window, so a drag started right
    // after this finds it.
    XSync (impl->display, False);
}

XdndReceiver::~XdndReceiver()
{
    if (impl->display == nullptr)
        return;
    if (impl->window != 0)
        XDestroyWindow (impl->display, impl->window);
    XCloseDisplay (impl->display);
}

bool XdndReceiver::isReady() const { return impl->display != nullptr && impl->hasXTest && impl->window != 0; }

void XdndReceiver::pump()
{
    if (impl->display == nullptr)
        return;
    // XPending keeps the loop from blocking: it handles only events already queued, then returns.
    while (XPending (impl->display) > 0)
    {
        XEvent e;
        XNextEvent (impl->display, &e);
        impl->handle (e);
    }
}

bool XdndReceiver::wasEntered() const { return impl->entered; }
bool XdndReceiver::wasDropped() const { return impl->dropped; }
std::string XdndReceiver::receivedUriList() const { return impl->uriList; }

void XdndReceiver::movePointer (int x, int y)
{
    // Stays above any window another program opened meanwhile.
    XRaiseWindow (impl->display, impl->window);
    // Screen -1 means the current screen, and x, y are root-window coordinates.
    XTestFakeMotionEvent (impl->display, -1, x, y, CurrentTime);
    XFlush (impl->display);
}

void XdndReceiver::pressButton()
{
    // Button 1 is the primary button. Press and release are separate calls so that a test can move
    // the pointer between them to drag.
    XTestFakeButtonEvent (impl->display, 1, True, CurrentTime);
    XFlush (impl->display);
}

void XdndReceiver::releaseButton()
{
    XTestFakeButtonEvent (impl->display, 1, False, CurrentTime);
    XFlush (impl->display);
}

} // namespace vlmn::test

#else

namespace vlmn::test
{
struct XdndReceiver::Impl {};
XdndReceiver::XdndReceiver (int, int, int, int) {}
XdndReceiver::~XdndReceiver() = default;
bool XdndReceiver::isReady() const { return false; }
void XdndReceiver::pump() {}
bool XdndReceiver::wasEntered() const { return false; }
bool XdndReceiver::wasDropped() const { return false; }
std::string XdndReceiver::receivedUriList() const { return {}; }
void XdndReceiver::movePointer (int, int) {}
void XdndReceiver::pressButton() {}
void XdndReceiver::releaseButton() {}
} // namespace vlmn::test

#endif
