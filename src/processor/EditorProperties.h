#pragma once

// The properties the editor keeps in the processor's state tree, saved with
// the plug-in's state and read back when a window opens.

#include <juce_core/juce_core.h>

namespace vlmn::editorProperty
{

inline const juce::Identifier scale ("guiScale2");
inline const juce::Identifier advancedOpen ("advOpen");
inline const juce::Identifier vaultOpen ("vaultOpen");
inline const juce::Identifier vaultFull ("vaultFull");
inline const juce::Identifier vaultZoom ("vaultZoom");
inline const juce::Identifier captureDisplay ("capDisplay");
inline const juce::Identifier vaultLoop ("vaultLoop");
inline const juce::Identifier exportFolder ("vaultExportDir");

} // namespace vlmn::editorProperty
