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
// After a click anywhere else in the window it hands the X focus back to the
// host's window too, so the host's own keys (space, its save shortcut) work
// again at once. On other platforms that part does nothing.
//
// On every platform, only text fields take the keyboard: no other component
// of the editor (buttons, sliders, knobs, combo boxes, the take list, the
// background), nor any added to it later, wants the keyboard focus or takes
// it when clicked. A button that took it would be pressed again by the
// return or space a musician means for the host, a list would answer its
// arrows; and a click on a component that does not want the focus hands it
// to the window's first focusable component, a text field.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace vlmn
{

class FieldsOnlyTakeKeys final : private juce::ComponentListener
{
public:
    explicit FieldsOnlyTakeKeys (juce::Component& root);
    ~FieldsOnlyTakeKeys() override;

    FieldsOnlyTakeKeys (const FieldsOnlyTakeKeys&) = delete;
    FieldsOnlyTakeKeys& operator= (const FieldsOnlyTakeKeys&) = delete;

private:
    // Sets the component and everything inside it (text fields and their
    // insides excepted) to stay out of the keyboard, and watches each for
    // children added later.
    void cover (juce::Component& c);
    void componentChildrenChanged (juce::Component& c) override;
    void componentBeingDeleted (juce::Component& c) override;

    std::vector<juce::Component*> watched;
};

class EmbeddedKeyboard
{
public:
    explicit EmbeddedKeyboard (juce::Component& editor);
    ~EmbeddedKeyboard();

    EmbeddedKeyboard (const EmbeddedKeyboard&) = delete;
    EmbeddedKeyboard& operator= (const EmbeddedKeyboard&) = delete;

private:
    FieldsOnlyTakeKeys fieldsOnly;
#if JUCE_LINUX || JUCE_BSD
    class Keeper;
    std::unique_ptr<Keeper> keeper;
#endif
};

#if ! (JUCE_LINUX || JUCE_BSD)
inline EmbeddedKeyboard::EmbeddedKeyboard (juce::Component& editor) : fieldsOnly (editor) {}
inline EmbeddedKeyboard::~EmbeddedKeyboard() = default;
#endif

} // namespace vlmn
