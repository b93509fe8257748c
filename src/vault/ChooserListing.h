#pragma once

// What the editor's own file chooser shows and what a choice in it means, as
// functions of plain values; only listChooserFolder reads the disk. Folders
// are read through listFolder, never through the framework's directory
// iterator: that iterator writes past the name it converts when a name on
// disk is not UTF-8, and a user's folders hold such names (a file copied
// from an old Latin-1 system is enough). Such names are left out and left
// alone.

#include <juce_core/juce_core.h>

#include <vector>

namespace vlmn
{

// What a chooser is for, from the framework's browser flags it is opened
// with (saveMode, canSelectDirectories without canSelectFiles, else open).
enum class ChooserMode
{
    openFile,
    saveFile,
    chooseFolder
};

ChooserMode chooserModeFor (int browserFlags) noexcept;

struct ChooserEntry
{
    juce::String name;
    bool isFolder = false;

    bool operator== (const ChooserEntry& other) const { return name == other.name && isFolder == other.isFolder; }
};

// True when `name` matches one of the patterns (separated by ";" or ","; an
// empty pattern matches everything), with the case rule of the system's
// file names.
bool matchesChooserPattern (const juce::String& name, const juce::String& pattern);

// The rows of a folder from the names in it: hidden names (a leading dot)
// left out, files only when the mode picks files and only those that match
// the pattern; folders first, each group in natural order, ignoring case.
std::vector<ChooserEntry> chooserEntries (const juce::StringArray& folderNames, const juce::StringArray& fileNames,
                                          ChooserMode mode, const juce::String& pattern);

// The rows of `folder` on disk, read with listFolder (bounded, names that are
// not strict UTF-8 skipped). An unreadable folder has none.
std::vector<ChooserEntry> listChooserFolder (const juce::File& folder, ChooserMode mode, const juce::String& pattern);

// The entry `name` inside `folder`, joined by hand: the framework's child
// step reads a name that starts with "~" as the home folder.
juce::File chooserChild (const juce::File& folder, const juce::String& name);

// What a name typed into the save box names: an absolute path as it is,
// anything else inside `folder` (a name with separators reaches into
// subfolders); nothing for a name of spaces only.
juce::File typedChooserTarget (const juce::File& folder, const juce::String& typed);

// The places the chooser offers to jump to: `folder` and each folder above
// it up to the root, then the given other places that are not among them
// already, in their order.
juce::Array<juce::File> chooserPlaces (const juce::File& folder, const juce::Array<juce::File>& others);

} // namespace vlmn
