/*
 * Turns browser flags and a folder's names into chooser rows and file targets. listChooserFolder
 * gathers names through listFolder and hands them to chooserEntries, which filters them by the
 * ChooserMode from chooserModeFor and by matchesChooserPattern, then sorts them. chooserChild and
 * typedChooserTarget map a picked or typed name back to a file, and chooserPlaces builds the jump
 * list; apart from listChooserFolder, each function works on its arguments alone.
 */
#include "ChooserListing.h"

#include "FolderListing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace vlmn
{

ChooserMode chooserModeFor (int browserFlags) noexcept
{
    using Browser = juce::FileBrowserComponent;
    // saveMode is tested first, so saveMode together with canSelectDirectories still gives
    // saveFile.
    if ((browserFlags & Browser::saveMode) != 0)
        return ChooserMode::saveFile;
    if ((browserFlags & Browser::canSelectDirectories) != 0 && (browserFlags & Browser::canSelectFiles) == 0)
        return ChooserMode::chooseFolder;
    return ChooserMode::openFile;
}

bool matchesChooserPattern (const juce::String& name, const juce::String& pattern)
{
    juce::StringArray patterns;
    // Quote characters around a pattern are dropped, and trim removes spaces, so "*.wav; *.aiff"
    // gives the two patterns "*.wav" and "*.aiff".
    patterns.addTokens (pattern, ";,", "\"'");
    patterns.trim();
    patterns.removeEmptyStrings();
    // A pattern made only of separators or spaces leaves nothing here and so matches every name.
    if (patterns.isEmpty())
        return true;

    const bool ignoreCase = ! juce::File::areFileNamesCaseSensitive();
    return std::any_of (patterns.begin(), patterns.end(),
                        [&] (const juce::String& p) { return name.matchesWildcard (p, ignoreCase); });
}

std::vector<ChooserEntry> chooserEntries (const juce::StringArray& folderNames, const juce::StringArray& fileNames,
                                          ChooserMode mode, const juce::String& pattern)
{
    const auto sorted = [] (std::vector<ChooserEntry> entries)
    {
        std::sort (entries.begin(), entries.end(), [] (const ChooserEntry& a, const ChooserEntry& b)
        {
            // Natural order ignoring case puts "take2" before "take10".
            const auto order = a.name.compareNatural (b.name, false);
            // Names that natural order calls equal, such as "A.wav" and "a.wav", fall back to the
            // case-sensitive order, so the unstable sort still gives one order whatever order the
            // names came in.
            return order != 0 ? order < 0 : a.name < b.name;
        });
        return entries;
    };

    std::vector<ChooserEntry> folders, files;
    for (const auto& name : folderNames)
        if (name.isNotEmpty() && ! name.startsWithChar ('.'))
            folders.push_back ({ name, true });

    if (mode != ChooserMode::chooseFolder)
        for (const auto& name : fileNames)
            if (name.isNotEmpty() && ! name.startsWithChar ('.') && matchesChooserPattern (name, pattern))
                files.push_back ({ name, false });

    auto rows = sorted (std::move (folders));
    const auto fileRows = sorted (std::move (files));
    rows.insert (rows.end(), fileRows.begin(), fileRows.end());
    return rows;
}

std::vector<ChooserEntry> listChooserFolder (const juce::File& folder, ChooserMode mode, const juce::String& pattern)
{
    const auto names = [&folder] (FolderEntryKind kind)
    {
        juce::StringArray result;
        for (const auto& f : listFolder (folder, kind))
            result.add (f.getFileName());
        return result;
    };

    // In chooseFolder mode the files of the folder are never read from disk.
    return chooserEntries (names (FolderEntryKind::folders),
                           mode == ChooserMode::chooseFolder ? juce::StringArray() : names (FolderEntryKind::files),
                           mode, pattern);
}

juce::File chooserChild (const juce::File& folder, const juce::String& name)
{
    const auto path = folder.getFullPathName();
    const auto separator = juce::File::getSeparatorString();
    // A path that already ends with a separator, such as the root "/", gets no second one.
    return juce::File (path.endsWith (separator) ? path + name : path + separator + name);
}

juce::File typedChooserTarget (const juce::File& folder, const juce::String& typed)
{
    const auto text = typed.trim();
    if (text.isEmpty())
        return {};
    // A text starting with "~" is not taken as a path of its own; it is joined literally inside
    // folder, so "~old" in /a gives /a/~old.
    if (juce::File::isAbsolutePath (text) && ! text.startsWithChar ('~'))
        return juce::File (text);
    return chooserChild (folder, text);
}

juce::Array<juce::File> chooserPlaces (const juce::File& folder, const juce::Array<juce::File>& others)
{
    juce::Array<juce::File> places;
    for (auto f = folder; f != juce::File(); )
    {
        places.add (f);
        const auto parent = f.getParentDirectory();
        // The root is its own parent, so the walk ends there; /a/b gives /a/b, /a, /.
        if (parent == f)
            break;
        f = parent;
    }

    for (const auto& other : others)
        if (other != juce::File() && ! places.contains (other))
            places.add (other);
    return places;
}

} // namespace vlmn
