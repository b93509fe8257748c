#pragma once

// The texts of "CLEAR VAULT" and what an answer to its question does, apart
// from the dialog and the editor's widgets. Message thread.

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace vlmn
{

class VellumineProcessor;

// Why the vault cannot be cleared now ("STOP RECORDING FIRST", "VAULT IS
// ALREADY EMPTY"), or an empty text when the question may be asked.
juce::String clearVaultRefusal (bool recording, int takeCount);

inline constexpr const char* clearVaultTitle = "Clear the Evidence Vault?";

// The question for `takeCount` takes: "1 capture in the vault.", "3 captures
// in the vault.", then what each answer does.
juce::String clearVaultMessage (int takeCount);

// The answers, in the order of their buttons, with their result codes.
struct ClearVaultAnswer
{
    const char* text;
    int result;
};

inline constexpr int clearAnswerArchive = 1;
inline constexpr int clearAnswerTrash = 2;
inline constexpr int clearAnswerCancel = 0;

inline constexpr std::array<ClearVaultAnswer, 3> clearVaultAnswers { {
    { "ARCHIVE + CLEAR", clearAnswerArchive },
    { "MOVE TO TRASH", clearAnswerTrash },
    { "CANCEL", clearAnswerCancel },
} };

// The status line after a clear: the error sentence in upper case when there
// is one, else "ARCHIVED n TAKES" or "MOVED TO TRASH: n".
juce::String clearVaultStatus (bool archived, int moved, const juce::String& error);

// Carries out the answer `result` of the question: archive (1) or trash (2)
// every take through the processor, and the status line to show. Any other
// answer changes nothing, logs nothing and gives nothing.
std::optional<juce::String> answerClearVault (VellumineProcessor& processor, int result);

} // namespace vlmn
