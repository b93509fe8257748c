#pragma once

// Loads the built Vellumine.vst3 through the framework's VST3 hosting, the way
// a DAW does, so tests see only what a host sees.

#include "support/MessageThread.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <functional>

#if JUCE_LINUX || JUCE_BSD
 #include <unistd.h>
#endif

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

// Closes a hosted instance's windows (`closeWindows`), then the instance, on
// the message thread, as a host does. On Linux the framework's hosting serves
// the descriptors a plug-in's windows register through one run loop object,
// which lives while any hosted instance or window does, and its message loop
// calls in one turn every callback whose descriptor was ready when the turn
// began. Closing the last instance in the turn that closed its window deleted
// that object while a callback of the same turn was still to run on it (a
// division by zero in its hash table: SIGFPE, now and then). The instance
// goes in a later turn: one that began after the window took its descriptors
// away.
inline void closeHosted (std::unique_ptr<juce::AudioPluginInstance>& instance, const std::function<void()>& closeWindows)
{
#if JUCE_LINUX || JUCE_BSD
    int ready[2] = { -1, -1 };
    if (pipe (ready) != 0 || write (ready[1], "x", 1) != 1)
    {
        ADD_FAILURE() << "no pipe to wait for the message loop's next turn";
        onMessageThread ([&] { closeWindows(); instance.reset(); });
        return;
    }
    juce::WaitableEvent closed;
    onMessageThread ([&]
    {
        closeWindows();
        // A callback added now is not among the ones this turn calls.
        juce::LinuxEventLoop::registerFdCallback (ready[0], [&] (int fd)
        {
            juce::LinuxEventLoop::unregisterFdCallback (fd);
            instance.reset();
            closed.signal();
        });
    });
    {
        const MessageLockReleased released;
        closed.wait();
    }
    close (ready[0]);
    close (ready[1]);
#else
    onMessageThread ([&] { closeWindows(); instance.reset(); });
#endif
}

// The sample rate and block size the host tests play at unless a test says otherwise.
inline constexpr double hostRate = 48000.0;
inline constexpr int hostBlockSize = 512;

inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltModule (double sampleRate = hostRate, int blockSize = hostBlockSize)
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

// The host's saved state wraps the plug-in's component state in an XML
// document of its own ("VST3PluginState", with the component's bytes in
// base64 under "IComponent"); the plug-in's state block is at the start of
// those bytes, followed by the VST3 wrapper's private trailer.
inline const char* const wrapperMagic = "JUCEPrivateData";

inline juce::MemoryBlock componentChunkOf (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock chunk;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
        ADD_FAILURE() << "the host's state has no component chunk";
    else
        chunk.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
    return chunk;
}

// The plug-in's XML text inside a host's saved state: the block's 8-byte
// header holds its length, whose zero bytes would end a plain string read
// before the text starts.
inline juce::String componentTextOf (const juce::MemoryBlock& hostState)
{
    const auto block = componentChunkOf (hostState);
    if (block.getSize() <= 8)
        return {};
    const auto* text = static_cast<const char*> (block.getData()) + 8;
    return juce::String::fromUTF8 (text, (int) strnlen (text, block.getSize() - 8));
}

// The host's state with the component chunk replaced by a plug-in block of our
// own and the wrapper's trailer (empty private data: the plug-in has its own
// bypass parameter).
inline juce::MemoryBlock hostStateWithBlock (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginBlock)
{
    juce::MemoryOutputStream chunk;
    chunk.write (pluginBlock.getData(), pluginBlock.getSize());
    chunk.writeInt64 (0);
    chunk.writeInt64 (0);
    chunk << wrapperMagic;

    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (chunk.getMemoryBlock().toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

// The plug-in's own state tree inside a host's saved state.
inline juce::ValueTree pluginStateOf (const juce::MemoryBlock& hostState)
{
    const auto chunk = componentChunkOf (hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    return xml == nullptr ? juce::ValueTree() : juce::ValueTree::fromXml (*xml);
}

// A host state that carries `tree` as the plug-in's state.
inline juce::MemoryBlock hostStateWithTree (const juce::MemoryBlock& hostState, const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return hostStateWithBlock (hostState, block);
}

} // namespace vlmn::test
