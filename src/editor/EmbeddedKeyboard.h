#pragma once

// The keyboard for the editor's text fields (the take-name box, the inline
// rename, the value boxes) while a host embeds the window on Linux (X11).
//
// The framework's X11 peer (JUCE 7.0.5) ties its component focus to the X
// input focus in a way that a window manager's click-to-focus defeats inside
// a host: a click into the plug-in first makes the manager focus the host's
// top-level window, so the peer sees a FocusOut and remembers the component
// focused then; the click itself focuses the text field and takes the X
// focus back; the FocusIn that follows makes the peer put the remembered
// component back in focus, without telling the field. The field keeps its
// caret but every typed key goes to the component clicked before. The same
// restore re-focuses a field after a click elsewhere, so a field never lets
// go. And when a host keeps the X focus and forwards key events to the
// plug-in's window, the peer, having lost the X focus, has no focused
// component to give them to.
//
// This keeper puts the focus where the last click, double-click or key left
// it once the window system's events of that moment are handled, hands the X
// focus to the plug-in's window while a text field holds the keyboard and
// back to the host's window when the field lets go (return, escape, a click
// elsewhere, the field hidden, the window closing), and gives keys that reach
// the window with no focused component to the field that holds the keyboard.
// On other platforms it does nothing.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vlmn
{

class EmbeddedKeyboard
{
public:
    explicit EmbeddedKeyboard (juce::Component& editor);
    ~EmbeddedKeyboard();

    EmbeddedKeyboard (const EmbeddedKeyboard&) = delete;
    EmbeddedKeyboard& operator= (const EmbeddedKeyboard&) = delete;

#if JUCE_LINUX || JUCE_BSD
private:
    class Keeper;
    std::unique_ptr<Keeper> keeper;
#endif
};

#if ! (JUCE_LINUX || JUCE_BSD)
inline EmbeddedKeyboard::EmbeddedKeyboard (juce::Component&) {}
inline EmbeddedKeyboard::~EmbeddedKeyboard() = default;
#endif

} // namespace vlmn
