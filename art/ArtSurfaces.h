#pragma once

// Surfaces of the editor's pictures, computed pixel by pixel from integer
// hashes: the same picture on every run and every machine, with no random
// state and no clock.

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace vlmn::art
{

// A value in 0..1 for one lattice point.
inline float hash01 (int x, int y, int seed) noexcept
{
    auto h = (std::uint32_t) x * 374761393u + (std::uint32_t) y * 668265263u + (std::uint32_t) seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (float) (h & 0xffffffu) / 16777215.0f;
}

// Smooth noise in 0..1 over the lattice, one unit per lattice step.
inline float valueNoise (float x, float y, int seed) noexcept
{
    const float fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    const float a = hash01 (ix, iy, seed), b = hash01 (ix + 1, iy, seed);
    const float c = hash01 (ix, iy + 1, seed), d = hash01 (ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Four octaves of the noise, still in 0..1.
inline float cloudNoise (float x, float y, int seed) noexcept
{
    float sum = 0.0f, weight = 0.5f, total = 0.0f;
    for (int octave = 0; octave < 4; ++octave)
    {
        sum += weight * valueNoise (x, y, seed + octave * 101);
        total += weight;
        x *= 2.03f;
        y *= 2.03f;
        weight *= 0.5f;
    }
    return sum / total;
}

// Brushed metal at a pixel: fine horizontal streaks that wander along the
// row, over slow clouds; about 0.5 on average, within 0..1.
inline float brushedGrain (int x, int y, int seed) noexcept
{
    const float streaks = 0.6f * valueNoise ((float) x / 260.0f, (float) y / 1.4f, seed)
                          + 0.4f * valueNoise ((float) x / 70.0f, (float) y / 0.9f, seed + 7);
    const float clouds = cloudNoise ((float) x / 340.0f, (float) y / 340.0f, seed + 13);
    const float fine = hash01 (x, y, seed + 29);
    return 0.5f * streaks + 0.35f * clouds + 0.15f * fine;
}

// Spun metal around a centre: rings of slightly different brightness and a
// broad highlight that turns with the angle, as a lathe finish catches light
// from the upper left. Returns a brightness factor around 1.
inline float spunFinish (float dx, float dy, float radius, int seed) noexcept
{
    const float r = std::sqrt (dx * dx + dy * dy);
    const float angle = std::atan2 (dy, dx);
    const float rings = valueNoise (r / 1.3f, 0.5f, seed) - 0.5f;
    const float sheen = std::cos (2.0f * (angle + 2.36f));
    const float fade = juce::jlimit (0.0f, 1.0f, r / (0.25f * radius));
    return 1.0f + 0.07f * rings + 0.16f * sheen * fade;
}

// Scales the colour's channels by a factor, keeping alpha.
inline juce::Colour shade (juce::Colour c, float factor) noexcept
{
    const auto channel = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround ((float) v * factor)); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

// Runs fn over every pixel of the area (in pixels) and writes what it returns.
inline void forEachPixel (juce::Image& image, juce::Rectangle<int> area,
                          const std::function<juce::Colour (int x, int y, juce::Colour before)>& fn)
{
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            data.setPixelColour (x, y, fn (x, y, data.getPixelColour (x, y)));
}

} // namespace vlmn::art
