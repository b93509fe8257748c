#pragma once

// The vault's edits file: the trims, fades and source overrides of the takes,
// one JSON object keyed by file name.

#include "TakeRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vlmn
{

inline constexpr const char* editsFileName = ".vlmn_edits.json";

// Reads the edits file of `folder`: its root object, or a void var when the
// file is missing, unreadable, too deeply nested or not a JSON object.
juce::var readEditsFile (const juce::File& folder);

// Writes `root` as the edits file of `folder` (multi-line, CR LF) through a
// hidden temporary file that then replaces it. The old file is replaced only
// once the new text is completely on disk; on any failure it stays as it was.
bool writeEditsFile (const juce::File& folder, const juce::var& root);

// Writes `root` in the edits file's form to `target` through a hidden
// temporary beside it. With `replaceExisting` false an existing `target` is
// never touched and the call fails instead.
bool writeJsonFile (const juce::File& target, const juce::var& root, bool replaceExisting);

// Drops the edits members of file names, so that a recycled name starts clean
// and a take that left the vault leaves no edits behind.
bool forgetTakeEdits (const juce::File& folder, const juce::String& fileName);
bool forgetTakeEdits (const juce::File& folder, const juce::StringArray& fileNames);

// Gives each take of `list` the edits its member of `root` holds.
void applyTakeEdits (std::vector<TakeRecord>& list, const juce::var& root);

} // namespace vlmn
