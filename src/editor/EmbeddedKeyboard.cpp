// Which components of the editor may take the keyboard; see EmbeddedKeyboard.h.

#include "EmbeddedKeyboard.h"

#include <algorithm>

namespace vlmn
{

FieldsOnlyTakeKeys::FieldsOnlyTakeKeys (juce::Component& root) { cover (root); }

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
