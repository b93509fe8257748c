#pragma once

// File actions on the take list: saving trims and fades, rendering an edited
// take, renaming, exporting, archiving and trashing. All on the message
// thread. Each reports failure by its result and one short sentence in
// `error`; none throws.

#include "TakeRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vlmn
{

// A take counts as edited when it is trimmed or faded (the source override of
// the edits file does not count for renders and exports).
bool isEditedTake (const TakeRecord& take) noexcept;

// The edits-file member of a take ("s", "e", "fi", "fo" and, when it differs
// from the name, "src"), or a void var when the take needs none.
juce::var takeEditsMember (const TakeRecord& take);

// Why a name cannot become a file name inside its folder, or an empty string
// when it can: path separators, "..", a leading "~" or ".", ".tmp" (in that
// case, as the scan hides it), the temporary-take prefix and control characters
// are refused. Used for names typed by the user and for
// names read from the vault alike.
juce::String takeNameProblem (const juce::String& name);

// File systems keep at most 255 bytes in one name (Linux and macOS count the
// bytes of UTF-8, Windows UTF-16 units, which are never more). Every name
// made from a take's name adds to it: the render "<name>_edit(1000).wav",
// the hidden temporary of a render "." + "<name>_edit_temp" + 8 hex digits +
// ".wav" (23 bytes), the hidden temporary of an export copy
// "." + "<name>(100000)_temp" + 8 hex digits + ".wav" (26 bytes), the trash's
// "<name>.wav.trashinfo". Forty bytes leave room for all of them.
inline constexpr int maxFileNameBytes = 255;
inline constexpr int derivedNameBytes = 40;
inline constexpr int maxTakeNameBytes = maxFileNameBytes - derivedNameBytes;

// A take name longer than maxTakeNameBytes in UTF-8 cannot be given: the
// sentence says so, or is empty when the name fits.
juce::String takeNameLengthProblem (const juce::String& name);

// Rewrites the vault's edits file from the list. Members of files the list
// does not know but the vault still holds (another instance's newer takes)
// are kept; members of takes that left the vault disappear.
void saveTakeEdits (const std::vector<TakeRecord>& list);

// Renders the trimmed, faded region of take `index` into `out` (24-bit
// stereo WAV at the take's rate). `out` is replaced only by a complete render.
bool renderTakeEdit (const std::vector<TakeRecord>& list, int index, const juce::File& out, juce::String& error);

// The file that stands for the take as edited: the take file itself, or a
// render in the vault's "Edits" folder: "<name>_edit.wav", or the next free
// numbered name when that holds other audio (an identical render is reused;
// none is ever replaced). Empty on failure.
juce::File editedTakeFile (const std::vector<TakeRecord>& list, int index, juce::String& error);

bool renameTake (std::vector<TakeRecord>& list, int index, const juce::String& newName, juce::String& error);

// Exports one take (edited takes as their render) under its name + ".wav";
// a name already taken gets the next free bracketed number.
bool exportTakes (const std::vector<TakeRecord>& list, int index, const juce::File& folder, juce::String& error);

// Exports every take, newest first, stopping at the first failure; returns the
// number exported.
int exportTakes (const std::vector<TakeRecord>& list, const juce::File& folder, juce::String& error);

// Documents / "Quorvane" / "Vellumine Exports".
juce::File defaultExportFolder();

// The export folder for a saved "vaultExportDir": it counts only when it is
// an absolute path to an existing folder.
juce::File exportFolderFor (const juce::String& savedPath);

// "Archive " + the local time, to the second.
juce::String archiveFolderName (juce::Time when);

// Moves every take of the list into a new dated archive folder inside the
// vault (archive true) or to the desktop trash, drops their members from the
// vault's edits file and rescans the list. Nothing is ever deleted outright:
// a take that cannot be moved stays where it is. Returns the number moved.
int archiveTakes (std::vector<TakeRecord>& list, bool archive, juce::String& error);

// Moves one take to the trash and takes it off the list and the edits file.
bool trashTake (std::vector<TakeRecord>& list, int index, juce::String& error);

} // namespace vlmn
