/*
 * Converts the 0..100 speed control to semitones and back. On the way it pulls the value toward
 * musical intervals or whole semitones. It also turns a sync division into seconds from the tempo
 * and the bar length.
 */
#include "MusicalTime.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

float quantiseMusicalSpeed (float speed, int mode) noexcept
{
    if (mode == musicalDisplayOnly)
        return speed;

    // Maps 0..100 onto -24..+24 semitones, so speed 75 gives t = 12.
    float t = (speed - 50.0f) * 12.0f / 25.0f;

    if (mode == musicalHardSnap)
    {
        t = std::round (t);  // halves away from zero
    }
    else
    {
        for (const auto& interval : musicalIntervals)
        {
            const float d = std::abs (t - interval.centre);

            if (interval.radius > d)
            {
                const float sign = (t - interval.centre) < 0.0f ? -1.0f : 1.0f;
                // Inside a region the distance shrinks by a power, so t = 0.75 near unison moves
                // to about 0.33.
                t = interval.centre + sign * std::pow (d / interval.radius, interval.power) * interval.radius;
                break;
            }
        }
    }

    return std::clamp (t * 25.0f / 12.0f + 50.0f, 0.0f, 100.0f);
}

double syncDivisionSeconds (int division, double bpm, double beatsPerBar) noexcept
{
    const auto index = std::clamp (division, 0, numSyncDivisions - 1);
    const double length = syncDivisions[(size_t) index].length;

    if (length > 0.0)
        return length * 60.0 / bpm;

    // Negative lengths count bars, so "2 Bars" at 120 bpm in 4/4 is 2 * 4 * 60 / 120 = 4 s.
    return (-length * beatsPerBar) * 60.0 / bpm;
}

} // namespace vlmn
