#include "EditsFile.h"

#include "NoReplaceFiles.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
// An edits file that nests deeper than this is not ours; refusing it keeps
// the parser's recursion short.
constexpr int maxEditsNesting = 32;

// Far above the edits of any real vault (about 80 bytes a take); parsing and
// rewriting grow faster than the file, so a larger one would stall every
// scan and save.
constexpr juce::int64 maxEditsFileBytes = 1024 * 1024;

// The deepest nesting of arrays and objects, with strings read as the
// framework's parser reads them: quoted by '"' or by '\''.
int nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '{' || c == '[')
            deepest = std::max (deepest, ++depth);
        else if (c == '}' || c == ']')
            --depth;
    }

    return deepest;
}

float readEditValue (const juce::var& object, const char* key)
{
    const auto* dyn = object.getDynamicObject();
    const auto& v = dyn->getProperty (key);
    const auto value = (v.isVoid() || v.isUndefined()) ? 0.0 : (double) v;
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, (float) value) : 0.0f;
}
} // namespace

void applyTakeEdits (std::vector<TakeRecord>& list, const juce::var& root)
{
    auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return;

    for (auto& take : list)
    {
        const auto& member = rootObject->getProperty (take.file.getFileName());
        auto* edits = member.getDynamicObject();
        if (edits == nullptr)
            continue;

        take.start = readEditValue (member, "s");
        take.end = readEditValue (member, "e");
        take.fadeIn = readEditValue (member, "fi");
        take.fadeOut = readEditValue (member, "fo");

        if (take.start >= take.end)
        {
            take.start = 0.0f;
            take.end = 1.0f;
        }

        if (edits->hasProperty ("src"))
            take.fullOutput = ((int) edits->getProperty ("src") == 1) ? 1 : 0;
    }
}

juce::var readEditsFile (const juce::File& folder)
{
    const auto file = folder.getChildFile (editsFileName);
    if (! file.existsAsFile() || file.getSize() > maxEditsFileBytes)
        return {};

    const auto text = file.loadFileAsString();
    if (nestingDepth (text) > maxEditsNesting)
        return {};

    auto root = juce::JSON::parse (text);
    return root.getDynamicObject() != nullptr ? root : juce::var();
}

bool writeJsonFile (const juce::File& target, const juce::var& root, bool replaceExisting)
{
    auto text = juce::JSON::toString (root, false, 15);
    text = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto utf8 = text.toUTF8();

    // A hidden temporary file of its own beside the target, so that a reader
    // never sees half a file and two writers never share a temporary.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    if (! writeCompletely (temp.getFile(), utf8.getAddress(), utf8.sizeInBytes() - 1, 16384))
        return false;

    if (replaceExisting)
        return replaceWithTemporary (temp.getFile(), target);

    return moveFileWithoutReplacing (temp.getFile(), target) == MoveResult::moved;
}

bool writeEditsFile (const juce::File& folder, const juce::var& root)
{
    return writeJsonFile (folder.getChildFile (editsFileName), root, true);
}

bool forgetTakeEdits (const juce::File& folder, const juce::String& fileName)
{
    return forgetTakeEdits (folder, juce::StringArray (fileName));
}

bool forgetTakeEdits (const juce::File& folder, const juce::StringArray& fileNames)
{
    const auto root = readEditsFile (folder);
    auto* object = root.getDynamicObject();

    if (object == nullptr)
        return true;

    bool changed = false;
    for (const auto& name : fileNames)
    {
        if (object->hasProperty (name))
        {
            object->removeProperty (name);
            changed = true;
        }
    }

    return ! changed || writeEditsFile (folder, root);
}

} // namespace vlmn
