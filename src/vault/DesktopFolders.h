#pragma once

// Showing a folder in the desktop's file manager. The framework's own way on
// Linux hands the path to a shell; ours starts no shell and names the folder
// by its URI.

#include <juce_core/juce_core.h>

namespace vlmn
{

namespace platform
{
#if ! JUCE_WINDOWS
// The desktop's URI of a file: "file://" and the absolute path with every
// byte that a URI may not hold percent-encoded (a space as %20, "%" as %25).
juce::String fileUriOf (const juce::File& file);
#endif

// Asks the desktop to show `folder` in its file manager. False when there is
// no file manager or it refused; never waits for it.
bool showInFileManager (const juce::File& folder);
} // namespace platform

// What shows a folder; tests put a watcher here. Null restores the desktop's.
using FolderShower = bool (*) (const juce::File&);
void setFolderShower (FolderShower shower) noexcept;

// "OPEN FOLDER": creates the vault folder when it is missing and shows it.
// Reports nothing: false only tells that nothing was shown.
bool showVaultFolder();

} // namespace vlmn
