#pragma once

// The vault folder on disk and the take list built from it: scanning,
// numbering, names and finalising a recorded take. Everything here runs on
// the message thread; the audio thread never touches the list.

#include "NoReplaceFiles.h"
#include "TakeRecord.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace vlmn
{

// Music / "Quorvane" / "Vellumine Vault". Not created here.
juce::File getVaultFolder();

inline constexpr const char* tempTakePrefix = ".vlmn_take_";
inline constexpr const char* tempTakeSuffix = ".tmp.wav";

// A temporary take older than this, and not in use, is removed by a scan when
// it holds no samples.
inline constexpr juce::int64 staleTempTakeMs = 3600000;

// A temporary take that holds samples, is not in use and has not been written
// for this long was left by an interrupted recording.
inline constexpr juce::int64 interruptedTakeQuietMs = 10000;

// Rebuilds `list` from the folder, newest first, with the edits file applied.
// Temporary takes no recorder holds (see TakeRecorder) are dealt with first:
// one left by an interrupted recording gets its header rewritten from the
// samples on disk and the next take number, and `recoveryNote` (when given)
// a sentence naming it; a stale one holding no samples is removed. `keep`
// and every take being recorded in this process are left alone.
void scanTakes (std::vector<TakeRecord>& list, const juce::File& keep, juce::String* recoveryNote = nullptr);

// scanTakes for a list that may hold edits not saved yet: every take still in
// the vault keeps the trims, fades and source it has in `list`.
void rescanKeepingEdits (std::vector<TakeRecord>& list, const juce::File& keep, juce::String* recoveryNote = nullptr);

// The order of the list: true when a comes before b (newer first; equal times
// fall back to descending file names).
bool isNewerTake (const juce::File& a, const juce::File& b);

// The number after the first "Vellumine_" in a take name; 0 when there is none
// or it is too long to be a take number.
int takeNumberOf (const juce::String& name);

// One above the highest take number of the list; 1 for an empty list. Past
// the highest number counted (nine digits), the lowest number no take of the
// list holds.
int nextTakeNumber (const std::vector<TakeRecord>& list);

// "Vellumine_" + the number (at least three digits) + "_OUT" / "_WET" + ".wav".
juce::String takeFileName (int number, int source);

// Gives a finished temporary take its numbered name and puts it at the head of
// the list. Returns the final file, or an empty file with one sentence in
// `error`. A recording that holds samples is never deleted here: when no name
// can be given to it, it stays where it is and the sentence says so.
juce::File finalizeTake (std::vector<TakeRecord>& list, const juce::File& temp, int samplesWritten,
                         double sampleRate, int source, juce::String& error, juce::String* recoveryNote = nullptr);

// The rename finalizeTake uses; tests swap it to play a failing disk.
using TakeFileMover = MoveResult (*) (const juce::File&, const juce::File&);
void setTakeFileMover (TakeFileMover mover) noexcept;  // null restores the default

} // namespace vlmn
