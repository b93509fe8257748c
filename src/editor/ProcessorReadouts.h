#pragma once

// The readouts' inputs read from the processor: its parameters (current
// values, a choice as its index) and what the audio thread last published.
// Message thread. The editor's sync status, record-mode text and canvas
// scene are these plus the editor's own members.

#include "CanvasScene.h"
#include "Readouts.h"

namespace vlmn
{

class VellumineProcessor;

SyncSettings syncSettingsOf (const VellumineProcessor& processor);
SyncStatus syncStatusOf (const VellumineProcessor& processor);
juce::String recordModeTextOf (const VellumineProcessor& processor);

// Fills the scene's parameter and processor values; the areas, bounds, combo
// selections and the timer's animation stay the editor's to fill.
void readProcessorInto (CanvasScene& scene, const VellumineProcessor& processor);

} // namespace vlmn
