#pragma once

// What a user sees and does on the desktop, for the host tests: the pixels
// the display shows in a rectangle of the screen, and a click of the left
// button at a point of the screen. Both go through the windowing system
// (X11 with XTest; Windows' GDI and input queue), so they reach the plug-in's
// own window as a person's eyes and mouse do, whatever window a host puts it in.

#include <juce_graphics/juce_graphics.h>

namespace vlmn::test
{

// The screen's pixels in `area` (physical pixels), opaque; a null image when
// the screen cannot be read.
juce::Image screenPixels (juce::Rectangle<int> area);

// Moves the pointer to `point` and presses and releases the left button.
// False when no input can be sent.
bool clickOnScreen (juce::Point<int> point);

// Two such clicks, sent in one go: the windowing system stamps them a moment
// apart, so they make a double-click however late this thread runs (a
// framework takes two clicks more than 400 ms apart for two single ones).
bool doubleClickOnScreen (juce::Point<int> point);

// Types `text` (letters and digits) as key presses and releases, to whatever
// window has the keyboard. False when no input can be sent.
bool typeOnScreen (const juce::String& text);

} // namespace vlmn::test
