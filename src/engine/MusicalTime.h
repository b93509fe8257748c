#pragma once

// Musical speed quantiser and the sync-division table. Pure functions with no
// framework dependency: the engine, the editor's musical slider, the readouts
// and the take recorder all call them, from whatever thread they run on.

#include <array>
#include <string_view>

namespace vlmn
{

struct SyncDivision
{
    std::string_view name;  // item text of the "Sync Length" choice
    double length;          // > 0: quarter-note beats; < 0: bars
};

inline constexpr int numSyncDivisions = 16;

inline constexpr std::array<SyncDivision, numSyncDivisions> syncDivisions { {
    { "1/32",   0.125 },
    { "1/16T",  1.0 / 6.0 },
    { "1/16",   0.25 },
    { "1/16D",  0.375 },
    { "1/8T",   1.0 / 3.0 },
    { "1/8",    0.5 },
    { "1/8D",   0.75 },
    { "1/4T",   2.0 / 3.0 },
    { "1/4",    1.0 },
    { "1/4D",   1.5 },
    { "1/2T",   4.0 / 3.0 },
    { "1/2",    2.0 },
    { "1/2D",   3.0 },
    { "1 Bar",  -1.0 },
    { "2 Bars", -2.0 },
    { "4 Bars", -4.0 },
} };

// Limits of a synchronised loop's length in seconds: the engine holds the
// division's length to them, and the editor's sync readout says when it did.
inline constexpr double syncLoopMinSeconds = 0.05;
inline constexpr double syncLoopMaxSeconds = 8.0;

struct MusicalInterval
{
    float centre;  // semitones
    float radius;  // semitones
    float power;
};

// Unison, fifths, octaves and double octaves pull strongly over a wide radius;
// thirds, fourths and sixths gently over a narrow one. The regions do not overlap.
inline constexpr std::array<MusicalInterval, 15> musicalIntervals { {
    { -24.0f, 1.5f, 2.2f },
    { -12.0f, 1.5f, 2.2f },
    {  -9.0f, 0.45f, 1.5f },
    {  -7.0f, 1.5f, 2.2f },
    {  -5.0f, 0.45f, 1.5f },
    {  -4.0f, 0.45f, 1.5f },
    {  -3.0f, 0.45f, 1.5f },
    {   0.0f, 1.5f, 2.2f },
    {   3.0f, 0.45f, 1.5f },
    {   4.0f, 0.45f, 1.5f },
    {   5.0f, 0.45f, 1.5f },
    {   7.0f, 1.5f, 2.2f },
    {   9.0f, 0.45f, 1.5f },
    {  12.0f, 1.5f, 2.2f },
    {  24.0f, 1.5f, 2.2f },
} };

// Speed control modes of "Musical Speed Behaviour".
enum MusicalSpeedMode : int
{
    musicalDisplayOnly = 0,
    musicalSoftLatch   = 1,
    musicalHardSnap    = 2,
};

// Pulls the 0..100 speed control (50 = unison, +-24 semitones at the ends)
// toward musical intervals (soft latch) or whole semitones (hard snap).
// Display-only returns the speed untouched, even out of range.
float quantiseMusicalSpeed (float speed, int mode) noexcept;

// Length of a sync division in seconds. bpm must be positive; beatsPerBar is
// the bar length in quarter notes (4 * numerator / denominator).
double syncDivisionSeconds (int division, double bpm, double beatsPerBar) noexcept;

} // namespace vlmn
