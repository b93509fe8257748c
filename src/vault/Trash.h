#pragma once

// Moving files to the desktop's trash, where file managers show them and can
// put them back.

#include <juce_core/juce_core.h>

namespace vlmn
{

enum class TrashResult
{
    moved,        // the file is in the trash, with its restore information
    gone,         // there was nothing to move
    unavailable,  // this file system or desktop has no trash we can use
    failed        // the trash exists but refused the file
};

// Moves a file to the freedesktop trash of its file system (the home trash,
// created when missing, for files on the home's file system). On failure the
// file stays where it was.
TrashResult moveFileToTrash (const juce::File& file);

inline bool wasTrashed (TrashResult r) noexcept { return r == TrashResult::moved || r == TrashResult::gone; }

} // namespace vlmn
