#pragma once

// The registry of temporary takes a recorder is writing: a scan never
// removes them, however old their modification time is.

#include <juce_core/juce_core.h>

namespace vlmn
{

// Message thread only.
void registerLiveTake (const juce::File& file);
void releaseLiveTake (const juce::File& file);
bool isLiveTake (const juce::File& file);

} // namespace vlmn
