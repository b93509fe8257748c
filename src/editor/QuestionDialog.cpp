#include "QuestionDialog.h"

namespace vlmn
{

juce::AlertWindow* askQuestion (const juce::String& title, const juce::String& message,
                                const std::vector<QuestionAnswer>& answers, std::function<void (int)> answered)
{
    auto* alert = new juce::AlertWindow (title, message, juce::MessageBoxIconType::QuestionIcon, nullptr);
    for (const auto& answer : answers)
        alert->addButton (answer.text, answer.result);

    // The modal manager owns the window from here and deletes it once the
    // callback has run.
    alert->enterModalState (true, juce::ModalCallbackFunction::create (std::move (answered)), true);
    return alert;
}

} // namespace vlmn
