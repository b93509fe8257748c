// What the shipped module is built as, checked where it is compiled: a plug-in
// and not a host (the framework's plug-in hosting stays out of it), and no
// modal loops, which block a host's message loop. scripts/check-module.sh
// checks the built module for the same from outside.

#include <juce_audio_processors/juce_audio_processors.h>

static_assert (! JUCE_MODAL_LOOPS_PERMITTED, "the plug-in must be built without modal loops");
static_assert (! JUCE_PLUGINHOST_VST && ! JUCE_PLUGINHOST_VST3 && ! JUCE_PLUGINHOST_AU && ! JUCE_PLUGINHOST_LADSPA && ! JUCE_PLUGINHOST_LV2,
               "the plug-in must be built without the framework's plug-in hosting");
