#pragma once

// The few file-system calls whose form differs between systems, behind small
// functions so that each system supplies its own versions. Everything else of
// the vault is written on the framework's File and streams.

#include <juce_core/juce_core.h>

namespace vlmn::platform
{

// Outcome of an operation that must never replace an existing entry.
enum class NameResult { done, nameTaken, failed };

// Gives the file `from` the second name `to` (a hard link) only when nothing
// exists under `to`. `failed` also when the file system has no links.
NameResult linkWithoutReplacing (const juce::File& from, const juce::File& to);

// Creates an empty file under `file` only when nothing exists under it.
NameResult createEmptyFileExclusively (const juce::File& file);

// Creates the folder `folder` only when nothing exists under it.
NameResult createFolderExclusively (const juce::File& folder);

// Removes one name of a file (not a folder); true when it is gone.
bool removeFileName (const juce::File& file);

// Renames `from` to `to` in one step, replacing whatever file is there: a
// reader sees the old file or the new one, never neither.
bool renameReplacing (const juce::File& from, const juce::File& to);

} // namespace vlmn::platform
