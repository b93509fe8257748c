// A case file's text as LOAD reads it.

#include "StateRules.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace vlmn;
    // Inputs longer than the most XML the state readers take are skipped rather than fed to the
    // reader.
    if (size > state::maxXmlBytes)
        return 0;

    juce::String error;
    const auto tree = state::caseFileTreeOfText (fuzz::textOf (data, size), fuzz::stateType, error);
    if (! tree.isValid())
        return 0;

    // The read tree must already lack the export folder, before it is installed.
    fuzz::require (! tree.hasProperty ("vaultExportDir"), "the export folder never comes from a case file");
    const auto kept = fuzz::installed (tree);
    if (! kept.isValid())
        return 0;

    fuzz::requireSoundState (kept);
    // Saves in the case file's default layout and requires it to read back to the same tree and
    // text.
    fuzz::requireSavesBack (kept, juce::XmlElement::TextFormat());
    return 0;
}
