// Which components of the editor may take the keyboard; see EmbeddedKeyboard.h.

#include "EmbeddedKeyboard.h"

#include <algorithm>

namespace vlmn
{

FieldsOnlyTakeKeys::FieldsOnlyTakeKeys (juce::Component& root)
{
    // When the window gains the focus with nothing focused in it, the
    // framework's peer hands the focus to the first component inside that
    // wants it: a text field (the take-name box as the vault drawer opens),
    // which would then hold the keyboard after a click on a button. As a
    // focus container the editor is not searched from outside, so only a
    // click into a field focuses one.
    root.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    cover (root);
}

FieldsOnlyTakeKeys::~FieldsOnlyTakeKeys()
{
    for (auto* c : watched)
        c->removeComponentListener (this);
}

void FieldsOnlyTakeKeys::cover (juce::Component& c)
{
    // A text field keeps the framework's ways: a click gives it the keyboard.
    if (dynamic_cast<juce::TextEditor*> (&c) != nullptr
        || std::find (watched.begin(), watched.end(), &c) != watched.end())
        return;
    c.setWantsKeyboardFocus (false);
    c.setMouseClickGrabsKeyboardFocus (false);
    c.addComponentListener (this);
    watched.push_back (&c);
    for (auto* child : c.getChildren())
        cover (*child);
}

// Components made later (a slider's new value box after a change of look,
// the take list's rows) are covered as they are added; those covered before
// watch their own children.
void FieldsOnlyTakeKeys::componentChildrenChanged (juce::Component& c)
{
    for (auto* child : c.getChildren())
        cover (*child);
}

void FieldsOnlyTakeKeys::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    watched.erase (std::remove (watched.begin(), watched.end(), &c), watched.end());
}

} // namespace vlmn
