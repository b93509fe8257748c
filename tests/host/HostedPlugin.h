#pragma once

// Loads the built Vellumine.vst3 through the framework's VST3 hosting, the way
// a DAW does, so tests see only what a host sees.

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

namespace vlmn::test
{

// The built bundle, Vellumine.vst3, a folder.
inline juce::File builtBundle() { return juce::File (VELLUMINE_VST3_PATH); }

// The binary inside the bundle for this platform.
inline juce::File builtBinary()
{
#if JUCE_WINDOWS
    return builtBundle().getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile ("Vellumine.vst3");
#else
    return builtBundle().getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile ("Vellumine.so");
#endif
}

// What the framework's hosting loads: the bundle, except on Windows, where
// JUCE 7.0.5 takes only the DLL inside it.
inline juce::File builtModule()
{
#if JUCE_WINDOWS
    return builtBinary();
#else
    return builtBundle();
#endif
}

inline juce::PluginDescription describeBuiltModule()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtModule().getFullPathName());
    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in class in " << builtModule().getFullPathName() << ", found " << found.size();
    return found.isEmpty() ? juce::PluginDescription {} : *found.getFirst();
}

inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltModule (double sampleRate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describeBuiltModule(), sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << "could not load the module: " << error;
    return instance;
}

inline juce::AudioProcessorParameter* findHostParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* p : instance.getParameters())
        if (p->getName (256) == name)
            return p;
    return nullptr;
}

// Writes a hosted parameter as a host's automation does: hosted parameters
// know no ranges, so the value is the normalised one (0 .. 1).
inline void setHostValue (juce::AudioPluginInstance& instance, const juce::String& name, float normalised)
{
    auto* parameter = findHostParameter (instance, name);
    ASSERT_NE (parameter, nullptr) << name;
    parameter->setValueNotifyingHost (normalised);
}

} // namespace vlmn::test
