// "CLEAR VAULT": refused while a take records or when there is nothing to
// clear, else an asynchronous question whose answer archives or trashes
// every take. The answer may come after the editor has closed; it then does
// nothing (the destructor dismisses the question unanswered).

#include "VellumineEditor.h"

#include "QuestionDialog.h"

#include "../processor/VellumineProcessor.h"
#include "../vault/ClearVaultTexts.h"

namespace vlmn
{

void VellumineEditor::clearVaultClicked()
{
    const auto takeCount = (int) processorRef.getTakes().size();
    if (const auto refusal = clearVaultRefusal (processorRef.getTakeRecorder().isOpen(), takeCount); refusal.isNotEmpty())
    {
        vaultStatus = refusal;
        repaintCanvasArea (browserArea);
        return;
    }

    std::vector<QuestionAnswer> answers;
    for (const auto& answer : clearVaultAnswers)
        answers.push_back ({ answer.text, answer.result });

    clearAlert = askQuestion (clearVaultTitle, clearVaultMessage (takeCount), answers,
                              [safe = juce::Component::SafePointer<VellumineEditor> (this)] (int result)
                              {
                                  if (safe != nullptr)
                                      safe->clearVaultAnswered (result);
                              });
}

void VellumineEditor::clearVaultAnswered (int result)
{
    const auto status = answerClearVault (processorRef, result);
    if (! status.has_value())
        return;

    vaultStatus = *status;
    takeList.deselectAllRows();
    takeList.updateContent();
    waveLane.clearPeaks();
    nameBox.setText ({}, juce::dontSendNotification);
    repaintCanvasArea (browserArea);
}

} // namespace vlmn
