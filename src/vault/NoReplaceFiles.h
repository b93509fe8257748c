#pragma once

// File operations that never replace an existing entry, and the one step
// that gives a finished temporary file its name over the old one.

#include <juce_core/juce_core.h>

namespace vlmn
{

// Outcome of a rename that never replaces an existing entry.
enum class MoveResult { moved, nameTaken, failed };

// Renames `from` to `to` only when nothing exists under `to`, atomically.
MoveResult moveFileWithoutReplacing (const juce::File& from, const juce::File& to);

// Gives a completely written temporary file the name `target` in one step,
// replacing whatever is there: a reader sees the old file or the new one,
// never neither. (The framework's overwriteTargetFileWithTemporary deletes
// the target before it renames.)
bool replaceWithTemporary (const juce::File& temp, const juce::File& target);

// Copies `from` to `to` only when nothing exists under `to`: the copy is made
// and flushed under a hidden temporary name beside `to`, then given its name.
MoveResult copyFileWithoutReplacing (const juce::File& from, const juce::File& to);

// Moves or copies `from` to `wanted`, or, when anything (a dangling link
// too) lies under that name, to the next free sibling name as the framework
// forms it ("(2)", "(3)" and so on before the extension). Returns the file
// used, or an empty file when the move or copy failed. Nothing is replaced.
juce::File moveToFreeName (const juce::File& from, const juce::File& wanted);
juce::File copyToFreeName (const juce::File& from, const juce::File& wanted);

// Gives the complete file `from` the name `wanted`, or the first of its
// numbered siblings ("name(2).wav", ...) that is free, unless one of those
// on the way already holds exactly the same bytes: that one is kept, `from`
// is removed and the kept file returned. A file under any of these names is
// never replaced or changed. Empty when no name could be given.
juce::File moveToFreeOrIdenticalName (const juce::File& from, const juce::File& wanted);

// Writes `size` bytes to a new file and makes sure every one of them reached
// the disk: a refused or short write, or a failed flush, reports false.
bool writeCompletely (const juce::File& file, const void* data, size_t size, size_t bufferSize);

} // namespace vlmn
