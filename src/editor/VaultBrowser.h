#pragma once

// The vault browser's pieces that need no editor: the text and drawing of one
// take row, where the inline rename box goes, and the waveform overview of a
// take file. The editor, as the take list's model, calls these; tests and the
// benchmark call them alone.

#include "../vault/TakeRecord.h"
#include "../vault/TakeRecorder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vlmn
{

class VaultWaveLane;

// Entries of a take's waveform overview in the wave lane.
inline constexpr int takeOverviewEntries = 880;
// Samples per channel read for one overview entry.
inline constexpr int takeOverviewWindow = 512;

// The second line of a take row: length, source, the rate mark when the
// take's rate is not the session's, and the time of day it was last written
// ("2.50 s  ·  WET  ·  14:05", "420 ms  ·  OUT  ·  48.0K  ·  09:12").
juce::String takeDetailText (const TakeRecord& take, double sessionSampleRate);

// The take list's box as the window shows it: 24-unit rows, the navy
// background and a one-unit outline.
void styleTakeList (juce::ListBox& list);

// Draws one row of the take list in its own coordinates (0, 0, width,
// height): the selection, the take's name and its detail line.
void paintTakeRow (juce::Graphics& g, const TakeRecord& take, int width, int height, bool selected,
                   double sessionSampleRate);

// The overview of the first `length` samples of `reader`: entry i is the
// largest absolute sample of both channels in the window of at most 512
// samples that starts at length * i / 880, held to 1. Windows overlap when
// the take is short, so every entry is filled.
std::vector<float> computeTakePeaks (juce::AudioFormatReader& reader, juce::int64 length);

// The overview of a take file, read only from the sample data its header
// really holds; empty when the file is missing, unreadable, not a take we
// decode or holds no samples.
std::vector<float> readTakePeaks (const juce::File& file);

// Fills the lane with the overview of take `row`, or clears it (no peaks,
// not live, position 0) when the row is not in the list or its file gives
// no overview. The lane's trim and fade handles are left alone.
void showTakeWaveform (VaultWaveLane& lane, const std::vector<TakeRecord>& takes, int row);

// Entries of the live overview of a take being recorded.
inline constexpr int liveOverviewEntries = 440;

// The live overview of the take being recorded: the recorder's entries so
// far (m of them) reduced to 440, entry i the largest of entries
// i*m/440 .. max(i*m/440 + 1, (i+1)*m/440) - 1 that lie below m; all 0
// before the first entry.
std::vector<float> liveTakePeaks (const TakeRecorder& recorder);

// Where the inline rename box covers a row of the take list, in the
// coordinates of the component that holds both: the list's and its
// viewport's offsets, the row's place less the scroll, the row area's width
// less the detail column (186), never below 0, one row high.
struct RenameBoxInputs
{
    juce::Rectangle<int> listBounds;   // the list in its parent
    juce::Point<int> viewportOffset;   // the list's viewport in the list
    int row = 0;
    int rowHeight = 24;
    int scrollY = 0;                   // the viewport's vertical scroll
    int rowAreaWidth = 0;              // the viewport's viewed component
};

juce::Rectangle<int> renameBoxBounds (const RenameBoxInputs& in) noexcept;

// The inputs as a list shows them now: its bounds in its parent, its
// viewport's place and scroll, its row height and row area.
RenameBoxInputs renameBoxInputsFor (const juce::ListBox& list, int row);

} // namespace vlmn
