// The host's state restore: a state block as a host hands it back.

#include "StateRules.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace vlmn;
    if (size > state::maxXmlBytes + 64)
        return 0;

    juce::String error;
    const auto text = state::xmlTextOfBlock (data, (int) size, error);
    if (! text)
        return 0;

    const auto kept = fuzz::installed (state::stateTreeOfText (*text, error));
    if (! kept.isValid())
        return 0;

    fuzz::requireSoundState (kept);
    fuzz::requireSavesBack (kept, juce::XmlElement::TextFormat().singleLine());
    return 0;
}
