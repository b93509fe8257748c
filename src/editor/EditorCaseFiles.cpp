// SAVE and LOAD of case files: an asynchronous chooser in the case-file
// folder, and before an existing file is replaced, an asynchronous question
// naming it. Nothing here waits for the user.

#include "VellumineEditor.h"

#include "QuestionDialog.h"

#include "../processor/VellumineProcessor.h"
#include "../vault/CaseFiles.h"

namespace vlmn
{

void VellumineEditor::wireCaseFileButtons()
{
    const auto choose = [this] (bool forSaving)
    {
        // Made on the first use, so the chooser opens inside it.
        caseFileFolder().createDirectory();

        launchCaseFileChooser (caseFileChooserSpec (forSaving),
                               [safe = juce::Component::SafePointer<VellumineEditor> (this), forSaving] (const juce::File& chosen)
                               {
                                   if (safe == nullptr)
                                       return;
                                   if (forSaving)
                                       safe->caseFileChosenForSaving (chosen);
                                   else
                                       safe->caseFileChosenForLoading (chosen);
                               });
    };

    saveButton.onClick = [choose] { choose (true); };
    loadButton.onClick = [choose] { choose (false); };

    launchCaseFileChooser = [this] (const CaseFileChooserSpec& spec, std::function<void (const juce::File&)> chosen)
    { openFileChooser (spec.title, spec.folder, spec.pattern, spec.flags, caseFileChooser, std::move (chosen)); };
}

void VellumineEditor::openFileChooser (const juce::String& title, const juce::File& folder, const juce::String& pattern,
                                       int browserFlags, std::unique_ptr<juce::FileChooser>& systemChooser,
                                       std::function<void (const juce::File&)> chosen)
{
    // A new chooser replaces (and closes) the previous one; the editor owns
    // it, so none outlives the window.
    chooserPanel.reset();

    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        // The flags ask for no overwrite warning: the editor asks its own
        // question.
        systemChooser = std::make_unique<juce::FileChooser> (title, folder, pattern, true);
        systemChooser->launchAsync (browserFlags, [chosen = std::move (chosen)] (const juce::FileChooser& chooser)
                                    { chosen (chooser.getResult()); });
        return;
    }

    chooserPanel = std::make_unique<FileChooserPanel> (title, folder, pattern, browserFlags);
    chooserPanel->onFinished = [safe = juce::Component::SafePointer<VellumineEditor> (this), chosen = std::move (chosen)] (const juce::File& f)
    {
        if (safe == nullptr)
            return;
        safe->chooserPanel.reset();
        chosen (f);
    };
    chooserPanel->setLookAndFeel (&look);
    chooserPanel->setBounds (fileChooserPanelBounds (visibleDesignArea()));
    canvas.addAndMakeVisible (*chooserPanel);
    chooserPanel->toFront (false);
}

void VellumineEditor::caseFileChosenForSaving (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    const auto plan = planCaseFileSave (chosen);
    const auto save = [this, target = plan.target]
    {
        if (! saveCaseFile (processorRef, target))
        {
            vaultStatus = "CASE FILE NOT SAVED: " + target.getFileName().toUpperCase();
            repaintCanvasArea (browserArea);
        }
    };

    if (! plan.needsConfirmation)
    {
        save();
        return;
    }

    // A question still open from an earlier SAVE is answered "CANCEL".
    if (auto* open = replaceAlert.getComponent())
        open->exitModalState (0);

    const auto question = caseFileReplaceQuestion (plan.target);
    replaceAlert = askQuestion (question.title, question.message,
                                { { question.replaceButton, 1 }, { question.cancelButton, 0 } },
                                [safe = juce::Component::SafePointer<VellumineEditor> (this), save] (int result)
                                {
                                    if (safe != nullptr && result == 1)
                                        save();
                                });
}

void VellumineEditor::caseFileChosenForLoading (const juce::File& chosen)
{
    if (chosen == juce::File() || ! chosen.existsAsFile())
        return;

    if (const auto installed = installCaseFile (processorRef, chosen); installed.failed())
    {
        vaultStatus = "CASE FILE NOT LOADED: " + installed.getErrorMessage().toUpperCase();
        repaintCanvasArea (browserArea);
        return;
    }

    // The loaded state is no factory preset: the box names none.
    presetBox.setSelectedId (processorRef.getFactoryPresetIndex() + 1, juce::dontSendNotification);
}

} // namespace vlmn
