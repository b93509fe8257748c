#pragma once

// The vault folder on disk and the take list built from it. Everything here
// runs on the message thread; the audio thread never touches the list.

#include "TakeRecord.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace vlmn
{

// Music / "Quorvane" / "Vellumine Vault". Not created here.
juce::File getVaultFolder();

inline constexpr const char* editsFileName = ".vlmn_edits.json";
inline constexpr const char* tempTakePrefix = ".vlmn_take_";
inline constexpr const char* tempTakeSuffix = ".tmp.wav";

// A temporary take older than this, and not in use, is removed by a scan when
// it holds no samples.
inline constexpr juce::int64 staleTempTakeMs = 3600000;

// Rebuilds `list` from the folder, newest first, with the edits file applied.
// `keep` (and every take being recorded in this process) is exempt from the
// removal of stale temporary takes.
void scanTakes (std::vector<TakeRecord>& list, const juce::File& keep);

// The order of the list: true when a comes before b (newer first; equal times
// fall back to descending file names).
bool isNewerTake (const juce::File& a, const juce::File& b);

// The number after the first "Vellumine_" in a take name; 0 when there is none
// or it is too long to be a take number.
int takeNumberOf (const juce::String& name);

// One above the highest take number of the list; 1 for an empty list.
int nextTakeNumber (const std::vector<TakeRecord>& list);

// "Vellumine_" + the number (at least three digits) + "_OUT" / "_WET" + ".wav".
juce::String takeFileName (int number, int source);

// Gives a finished temporary take its numbered name and puts it at the head of
// the list. Returns the final file, or an empty file with one sentence in
// `error`. A recording that holds samples is never deleted here: when no name
// can be given to it, it stays where it is and the sentence says so.
juce::File finalizeTake (std::vector<TakeRecord>& list, const juce::File& temp, int samplesWritten,
                         double sampleRate, int source, juce::String& error);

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

// Temporary takes that a recorder of this process is writing. A scan never
// removes them, however old their modification time is.
void registerLiveTake (const juce::File& file);
void releaseLiveTake (const juce::File& file);
bool isLiveTake (const juce::File& file);

// What the header of a WAV file says, read without trusting any length in it:
// no chunk may reach past the end of the file, and the sample data counted is
// what the file really holds.
struct WavFacts
{
    bool readable = false;
    double sampleRate = 0.0;
    int numChannels = 0;
    int bitsPerSample = 0;
    juce::int64 lengthInSamples = 0;
    juce::int64 dataEnd = 0;   // file offset just after the samples
    juce::int64 fileSize = 0;
};

WavFacts probeWavFile (const juce::File& file);

// Header bounds a take file must keep before a reader, samples or a render
// are allocated for it: what our recorder can write, with room for files made
// elsewhere (the recorder's 600-second limit with margin).
inline constexpr double minTakeSampleRate = 8000.0;
inline constexpr double maxTakeSampleRate = 384000.0;
inline constexpr double maxTakeFileSeconds = 660.0;

// True when the probed header is readable, keeps those bounds and has a
// sample size the framework's WAV reader decodes (any other would leave the
// samples it reads undefined). An empty take passes.
bool isDecodableTake (const WavFacts& facts) noexcept;

// The framework's WAV reader on a take whose probed `facts` pass
// isDecodableTake, once the reader agrees with them (the same rate, at least
// one channel); null otherwise. Read no further than facts.lengthInSamples:
// the reader may count samples that a cut-short file does not hold.
std::unique_ptr<juce::AudioFormatReader> openTakeReader (const juce::File& file, const WavFacts& facts);

// Cuts whatever follows the samples of a take we wrote (the part of a block
// the disk half accepted before it filled up).
void trimAfterSamples (const juce::File& take);

// Size in bytes of a take file that holds no samples (its header alone).
juce::int64 emptyTakeFileSize();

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

// Moves or copies `from` to `wanted`, or, when that name is taken, to the
// framework's next free sibling name (numbers in brackets). Returns the file
// used, or an empty file when the move or copy failed. Nothing is replaced.
juce::File moveToFreeName (const juce::File& from, const juce::File& wanted);
juce::File copyToFreeName (const juce::File& from, const juce::File& wanted);

// The rename finalizeTake uses; tests swap it to play a failing disk.
using TakeFileMover = MoveResult (*) (const juce::File&, const juce::File&);
void setTakeFileMover (TakeFileMover mover) noexcept;  // null restores the default

} // namespace vlmn
