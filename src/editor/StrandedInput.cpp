// The framework keeps its X11 calls to itself; this file asks for its
// display and symbols (a unit of its own: the X headers' macros must not
// reach other files).
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "StrandedInput.h"

namespace vlmn
{

void StrandedInput::wakeIfWaiting()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = system != nullptr ? system->getDisplay() : nullptr;
    if (peer == nullptr || display == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (x.xEventsQueued (display, QueuedAlready) == 0)
        return;

    // A message of a type nobody knows, sent to the window itself: the server
    // echoes it, the connection becomes readable, and the framework's reading
    // empties the whole queue (it ignores the message itself).
    if (wakeType == 0)
        wakeType = (unsigned long) x.xInternAtom (display, "VELLUMINE_WAKE", False);
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = (::Window) peer->getNativeHandle();
    wake.xclient.message_type = (Atom) wakeType;
    wake.xclient.format = 32;
    x.xSendEvent (display, wake.xclient.window, False, NoEventMask, &wake);
    x.xFlush (display);
   #endif
}

} // namespace vlmn
