/*
 * Builds the take list's row text and drawing, the waveform overview of a finished take and of one
 * being recorded, and the place of the inline rename box. readTakePeaks probes the file, opens a
 * reader and hands the shorter of the two sample counts to computeTakePeaks. showTakeWaveform puts
 * that result into the wave lane, or clears the lane. paintTakeRow draws the name in the room the
 * detail column leaves and takeDetailText right-aligned inside that column. renameBoxInputsFor
 * reads a list's live geometry so that renameBoxBounds stays a pure function of those numbers.
 */
#include "VaultBrowser.h"

#include "Readouts.h"

#include "../look/VaultWaveLane.h"
#include "../vault/TakeWavFile.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
// Two spaces, the middle dot, two spaces.
const juce::String& detailSeparator()
{
    static const juce::String text (juce::CharPointer_UTF8 ("  \xc2\xb7  "));
    return text;
}

// The detail column at the right of a row, and what the name leaves it.
constexpr int detailColumn = 184;
// The detail text starts 184 units from the right edge and is 176 wide, so it ends 8 units short
// of the edge, matching the name's 8-unit left inset. In a 400-wide row the detail spans x 216 to
// 392.
constexpr int detailWidth = 176;
constexpr int nameMargin = 190;
// The rename box leaves this many units at the right of the row area uncovered.
constexpr int renameDetailColumn = 186;
} // namespace

void styleTakeList (juce::ListBox& list)
{
    list.setRowHeight (24);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff07111e));
    list.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff2a4a68));
    list.setOutlineThickness (1);
}

juce::String takeDetailText (const TakeRecord& take, double sessionSampleRate)
{
    // Length comes first. Under one second it shows as whole milliseconds, from one second on as
    // seconds with two decimals: 0.4204 s gives "420 ms" and 2.5 s gives "2.50 s".
    juce::String text;

    if (take.lengthSeconds < 1.0)
        text << juce::String (nearestInt (take.lengthSeconds * 1000.0)) << " ms";
    else
        text << fixedDecimals (take.lengthSeconds, 2) << " s";

    // Only a fullOutput of exactly 1 reads OUT; any other value reads WET. The rate mark that
    // follows needs a gap of more than 1 Hz: a 48000 take in a 44100 session differs by 3900 and
    // shows "48.0K", while 44100.5 against 44100 shows nothing.
    text << detailSeparator() << (take.fullOutput == 1 ? "OUT" : "WET");

    // A rate that is not a number shows no mark: no comparison holds for it.
    if (take.sampleRate > 0.0 && std::abs (take.sampleRate - sessionSampleRate) > 1.0)
        text << detailSeparator() << fixedDecimals (take.sampleRate * 0.001, 1) << "K";

    // modifiedMs is taken as milliseconds since the epoch and shown as local hours and minutes.
    text << detailSeparator() << juce::Time (take.modifiedMs).formatted ("%H:%M");
    return text;
}

// The selection fill and outline go first so that the name and detail draw over them. Both texts
// are clipped to their boxes with an ellipsis when too long.
void paintTakeRow (juce::Graphics& g, const TakeRecord& take, int width, int height, bool selected,
                   double sessionSampleRate)
{
    if (selected)
    {
        g.setColour (juce::Colour (0xff2a4a68).withAlpha ((juce::uint8) 0x8c));
        g.fillRect (0, 0, width, height);
        g.setColour (juce::Colour (0xff7fb9df).withAlpha ((juce::uint8) 0xe6));
        g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height), 1.0f);
    }

    g.setColour (juce::Colour (selected ? 0xffeaf4fc : 0xffc9e4f8));
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    g.drawText (take.name, 8, 0, width - nameMargin, height, juce::Justification::centredLeft, true);

    g.setColour (juce::Colour (0xff7fa2bd));
    g.setFont (juce::Font (9.5f, juce::Font::bold).withExtraKerningFactor (0.08f));
    g.drawText (takeDetailText (take, sessionSampleRate), width - detailColumn, 0, detailWidth, height,
                juce::Justification::centredRight, true);
}

std::vector<float> computeTakePeaks (juce::AudioFormatReader& reader, juce::int64 length)
{
    std::vector<float> peaks ((size_t) takeOverviewEntries, 0.0f);
    if (length <= 0)
        return peaks;

    // One two-channel buffer is reused for every window, so an overview costs one allocation.
    juce::AudioBuffer<float> scratch (2, takeOverviewWindow);

    for (int i = 0; i < takeOverviewEntries; ++i)
    {
        // length * i stays far inside 64 bits: lengths come from a probed
        // header of a file on disk.
        const auto s = length * i / takeOverviewEntries;
        // Worked case for a 10000-sample take: entry 1 starts at 10000*1/880 = 11 and reads 512
        // samples. Entry 879 starts at 9988 and reads only the 12 samples that remain.
        const auto n = (int) std::min<juce::int64> (takeOverviewWindow, length - s);

        // A read that fails part-way leaves silence, never the previous window.
        scratch.clear();
        reader.read (&scratch, 0, n, s, true, true);

        // The entry is the larger of the two channels' absolute peaks over the n samples read.
        const auto peak = std::max (scratch.getMagnitude (0, 0, n), scratch.getMagnitude (1, 0, n));
        // A NaN or infinite peak shows as a full-height entry; any other peak is capped at 1.
        peaks[(size_t) i] = std::isfinite (peak) ? std::min (peak, 1.0f) : 1.0f;
    }

    return peaks;
}

std::vector<float> readTakePeaks (const juce::File& file)
{
    // The probe counts what the file really holds; a header's own length is
    // never believed.
    const auto facts = probeWavFile (file);
    const auto reader = openTakeReader (file, facts);
    if (reader == nullptr)
        return {};

    // Taking the smaller of the two counts keeps every read within samples the probe found, even
    // when the reader reports more.
    const auto length = std::min (reader->lengthInSamples, facts.lengthInSamples);
    if (length <= 0)
        return {};

    return computeTakePeaks (*reader, length);
}

void showTakeWaveform (VaultWaveLane& lane, const std::vector<TakeRecord>& takes, int row)
{
    // A negative row, such as -1 for no selection, falls into this branch as well.
    if (row < 0 || (size_t) row >= takes.size())
    {
        lane.clearPeaks();
        return;
    }

    auto peaks = readTakePeaks (takes[(size_t) row].file);
    if (peaks.empty())
        lane.clearPeaks();
    else
        lane.setPeaks (std::move (peaks), false, 0.0f);
}

std::vector<float> liveTakePeaks (const TakeRecorder& recorder)
{
    std::vector<float> values ((size_t) liveOverviewEntries, 0.0f);
    // The count is clamped into 0 .. peakCapacity, so no index passed to peakAt leaves that range.
    const auto m = (juce::int64) std::clamp (recorder.peakCount.load (std::memory_order_acquire), 0,
                                             TakeRecorder::peakCapacity);
    if (m == 0)
        return values;

    for (int i = 0; i < liveOverviewEntries; ++i)
    {
        const auto from = (juce::int64) i * m / liveOverviewEntries;
        // With m = 100 entries, output 0 covers entry 0 alone and output 5 covers entry 1 alone;
        // below 440 entries, source entries repeat across outputs. With m = 880, output 0 covers
        // entries 0 and 1.
        const auto to = std::min (m, std::max (from + 1, (juce::int64) (i + 1) * m / liveOverviewEntries));
        auto peak = 0.0f;
        for (auto j = from; j < to; ++j)
            peak = std::max (peak, recorder.peakAt ((int) j));
        values[(size_t) i] = peak;
    }

    return values;
}

juce::Rectangle<int> renameBoxBounds (const RenameBoxInputs& in) noexcept
{
    const auto x = in.listBounds.getX() + in.viewportOffset.x;
    // Example: list at y 300, viewport at 0, row 3 of height 24, scrolled by 48 gives y = 300 + 72
    // - 48 = 324.
    const auto y = in.listBounds.getY() + in.viewportOffset.y + in.row * in.rowHeight - in.scrollY;
    // A 500-wide row area gives a 314-wide box; an area narrower than 186 gives width 0.
    const auto width = std::max (0, in.rowAreaWidth - renameDetailColumn);
    return { x, y, width, in.rowHeight };
}

RenameBoxInputs renameBoxInputsFor (const juce::ListBox& list, int row)
{
    RenameBoxInputs in;
    in.listBounds = list.getBounds();
    in.row = row;
    in.rowHeight = list.getRowHeight();

    // Without a viewport the offset, scroll and row-area width keep their defaults of 0, so the
    // box then has no width.
    if (auto* viewport = list.getViewport())
    {
        in.viewportOffset = viewport->getPosition();
        in.scrollY = viewport->getViewPositionY();
        if (auto* rows = viewport->getViewedComponent())
            in.rowAreaWidth = rows->getWidth();
    }

    return in;
}

} // namespace vlmn
