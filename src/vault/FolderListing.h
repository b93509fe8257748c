#pragma once

// Listing a folder without trusting the names in it. A name on disk is a run
// of bytes that need not be text at all; the framework's string conversion
// counts a name by the characters it decodes and then copies its bytes, so a
// name with an overlong form writes past the string it makes. Names are
// checked here, as bytes, before any of them becomes a juce::String.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

namespace vlmn
{

// True when `bytes` are strict UTF-8: every character in its shortest form,
// no UTF-16 surrogate halves, nothing above U+10FFFF, no lone or missing
// continuation bytes, no bytes that never occur in UTF-8 (C0, C1, F5..FF) and
// no zero byte.
bool isStrictUtf8 (const char* bytes, std::size_t size) noexcept;

// The name of a folder entry as the system gave it, or an empty string when it
// is not strict UTF-8 (such a name is never handed to the framework).
juce::String folderEntryName (const char* bytes, std::size_t size);

// Entries read from one folder at most; a folder holding more is listed in
// part, so that no folder, however crowded, holds up the message thread.
inline constexpr int maxFolderEntriesRead = 20000;

enum class FolderEntryKind
{
    files,   // everything that is not a folder (links are followed to decide)
    folders  // folders, and links to folders
};

// The entries of `kind` directly inside `folder`, in no particular order,
// "." and ".." left out. Names that are not strict UTF-8 are skipped: a take
// or log is still found by its own name. At most `maxEntries` entries are
// read from the folder, skipped ones included.
std::vector<juce::File> listFolder (const juce::File& folder, FolderEntryKind kind,
                                    int maxEntries = maxFolderEntriesRead);

} // namespace vlmn
