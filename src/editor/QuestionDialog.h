#pragma once

// A question in a window of its own, answered later: the call returns at
// once and `answered` gets the result of the button pressed, or 0 when the
// window is dismissed unanswered. Hosts forbid modal loops, so this is the
// editor's only kind of dialog. Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vlmn
{

struct QuestionAnswer
{
    juce::String text;
    int result = 0;
};

// The window is on the framework's default look-and-feel, not the editor's,
// since it may outlive the editor; it deletes itself when answered. The
// returned pointer is for dismissing it (exitModalState) while it is open.
juce::AlertWindow* askQuestion (const juce::String& title, const juce::String& message,
                                const std::vector<QuestionAnswer>& answers, std::function<void (int)> answered);

} // namespace vlmn
