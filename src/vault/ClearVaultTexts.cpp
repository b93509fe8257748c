/*
 * Builds the texts of the clear-vault dialog and turns its answer into a processor call, with the
 * refusal checked before the question is asked.
 */
#include "ClearVaultTexts.h"

#include "../processor/VellumineProcessor.h"

namespace vlmn
{

juce::String clearVaultRefusal (bool recording, int takeCount)
{
    // Recording is checked before the count, so a recording with no takes still reports "STOP
    // RECORDING FIRST".
    if (recording)
        return "STOP RECORDING FIRST";
    if (takeCount <= 0)
        return "VAULT IS ALREADY EMPTY";
    return {};
}

juce::String clearVaultMessage (int takeCount)
{
    return juce::String (takeCount) + " capture" + (takeCount == 1 ? "" : "s")
         + " in the vault.\n\n"
           "ARCHIVE + CLEAR keeps every take on disk, in a dated Archive folder inside the vault (edits included).\n"
           "MOVE TO TRASH sends the takes to the system Trash (recoverable).\n\n"
           "Nothing is ever hard-deleted.";
}

juce::String clearVaultStatus (bool archived, int moved, const juce::String& error)
{
    // An error wins over the count: the status then names no number, even when some takes were
    // moved.
    if (error.isNotEmpty())
        return error.toUpperCase();

    return archived ? "ARCHIVED " + juce::String (moved) + " TAKES"
                    : "MOVED TO TRASH: " + juce::String (moved);
}

std::optional<juce::String> answerClearVault (VellumineProcessor& processor, int result)
{
    // Cancel (0) and any other code never reach the processor.
    if (result != clearAnswerArchive && result != clearAnswerTrash)
        return std::nullopt;

    const auto archive = result == clearAnswerArchive;
    juce::String error;
    const auto moved = processor.clearVault (archive, error);
    return clearVaultStatus (archive, moved, error);
}

} // namespace vlmn
