// Saving and restoring the plug-in's state: the parameter tree as single-line
// XML inside the framework's state block, with the migration of older trees.
//
// Everything that comes back from a host is treated as outside input. A block
// is checked whole (header, length, text, XML structure, every value) before
// anything of the running plug-in changes, so a damaged block either restores
// a complete, valid state or leaves the old one exactly as it was.

#include "EditorProperties.h"
#include "PluginState.h"
#include "VellumineProcessor.h"

#include <vector>

namespace vlmn
{

namespace
{
const juce::Identifier versionProperty ("vlmn_version");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
} // namespace

//==============================================================================
bool VellumineProcessor::setEditorProperty (const juce::Identifier& key, const juce::var& value)
{
    // A text that would not read back exactly from a saved state is not
    // taken: the live state never holds what the next restore would lose.
    if (! state::keepsProperty (key, value))
        return false;

    const juce::ScopedLock lock (stateCopyLock);
    if (parameters.state.isValid())
        parameters.state.setProperty (key, value, nullptr);
    return true;
}

juce::var VellumineProcessor::getEditorProperty (const juce::Identifier& key, const juce::var& fallback) const
{
    return parameters.state.getProperty (key, fallback);
}

void VellumineProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock (stateCopyLock);
        copy = parameters.copyState();
    }

    // Whatever the tree came to hold, what is written reads back to the same
    // values: a property a restore would not keep as it is is left out.
    for (auto i = copy.getNumProperties(); --i >= 0;)
    {
        const auto name = copy.getPropertyName (i);
        if (! state::keepsProperty (name, copy.getProperty (name)))
            copy.removeProperty (name, nullptr);
    }
    copy.setProperty (versionProperty, state::currentVersion, nullptr);

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void VellumineProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A refused block leaves everything as it was; the host has no channel for
    // the reason, so it is only returned to direct callers of restoreState.
    restoreState (data, sizeInBytes);
}

juce::Result VellumineProcessor::restoreState (const void* data, int sizeInBytes)
{
    juce::String error;

    const auto text = state::xmlTextOfBlock (data, sizeInBytes, error);
    if (! text)
        return juce::Result::fail (error);

    const auto tree = state::stateTreeOfText (*text, error);
    if (! tree.isValid())
        return juce::Result::fail (error);

    return installStateTree (tree);
}

void VellumineProcessor::applyStateTree (juce::ValueTree& tree)
{
    state::migrateToCurrentVersion (tree, parameterId (Param::advSyncDiv));
}

juce::Result VellumineProcessor::installStateTree (const juce::ValueTree& source, StateWrites writes)
{
    const auto stateType = parameters.state.getType();

    // The framework's own check ignores letter case; the live tree must keep
    // its exact type, or every later save would write the wrong root tag.
    if (! source.isValid() || ! source.getType().toString().equalsIgnoreCase (stateType.toString()))
        return juce::Result::fail ("state root is not " + stateType.toString());

    auto migrated = source.createCopy();
    applyStateTree (migrated);

    std::vector<state::ParameterRule> rules;
    rules.reserve (parameterTable.size());
    for (const auto& spec : parameterTable)
    {
        const auto id = parameterId (spec.param);
        if (const auto* parameter = parameters.getParameter (id))
        {
            const auto& range = parameter->getNormalisableRange();
            rules.push_back ({ id, (double) range.start, (double) range.end, (double) spec.defaultValue });
        }
    }

    // Only what the state format has is installed, so the next save holds no
    // more than this one and restores to the same values.
    juce::String error;
    auto installed = state::keptStateTree (migrated, stateType, rules, error);
    if (! installed.isValid())
        return juce::Result::fail (error);

    if (writes == StateWrites::asGestures)
        writeChangesAsGestures (installed);

    parameters.replaceState (installed);
    return juce::Result::ok();
}

void VellumineProcessor::writeChangesAsGestures (juce::ValueTree& installed)
{
    // The host hears the changes in its own parameter order, whatever order
    // the state's children came in.
    for (const auto& spec : parameterTable)
    {
        const auto id = parameterId (spec.param);
        auto child = installed.getChildWithProperty (idProperty, id);
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || ! child.isValid())
            continue;

        // What the parameter would hold after the install, compared with what
        // it holds now, both as the parameter tree's own snapped values.
        auto* live = parameters.getRawParameterValue (id);
        const auto wanted = parameter->convertFrom0to1 (
            parameter->convertTo0to1 ((float) (double) child.getProperty (valueProperty)));

        if (wanted != live->load())
            setAsGesture (*parameter, parameter->convertTo0to1 (wanted));

        // The installed child then holds exactly the value the parameter has,
        // so replacing the tree tells the host nothing more.
        child.setProperty (valueProperty, (double) live->load(), nullptr);
    }
}

} // namespace vlmn
