#pragma once

// Helpers of the look and widget tests: rendering a component into a
// transparent image, probing pixels with a tolerance, synthetic mouse events
// and a repaint counter that works without a window.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace vlmn::test
{

// The component painted alone into a transparent ARGB image of its size.
inline juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

// Unpremultiplied pixel compared per channel within a tolerance.
inline ::testing::AssertionResult pixelNear (const juce::Image& image, int x, int y, juce::uint32 argb, int tolerance = 3)
{
    const auto p = image.getPixelAt (x, y);
    const juce::Colour want (argb);
    const bool near = std::abs (p.getAlpha() - want.getAlpha()) <= tolerance
                   && std::abs (p.getRed() - want.getRed()) <= tolerance
                   && std::abs (p.getGreen() - want.getGreen()) <= tolerance
                   && std::abs (p.getBlue() - want.getBlue()) <= tolerance;
    if (near)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << "," << y << ") is 0x" << p.toString()
                                         << ", expected 0x" << want.toString();
}

inline bool allTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// A mouse event on a component at a position, pressed at another; positions
// are in the component's own coordinates.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> pressedAt,
                                    juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1, bool dragged = false)
{
    static juce::int64 tick = 0;
    const auto now = juce::Time (juce::Time::currentTimeMillis() + ++tick);
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods,
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, pressedAt, now, clicks, dragged };
}

// Counts the repaints of a visible component without a window: the framework
// tells a component's cached image about every repaint. The component owns
// the counter.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    int count = 0;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { ++count; return false; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return false; }
    void releaseResources() override {}
};

inline RepaintCounter& countRepaints (juce::Component& c)
{
    c.setVisible (true);
    auto* counter = new RepaintCounter();
    c.setCachedComponentImage (counter);
    counter->count = 0;
    return *counter;
}

} // namespace vlmn::test
