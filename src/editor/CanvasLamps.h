#pragma once

// The canvas's live lamps, drawn from plain values on every repaint: the
// recording dot beside "VAULT", the capture lamp of the drawn layout, the
// capture-queue lamp of the advanced drawer and the pulsing dot of the
// record display.

#include <juce_graphics/juce_graphics.h>

namespace vlmn
{

// The pulse of the lamps the refresh timer animates: one period in about
// 18 ticks. Gives sin(0.35 x tickCount).
float lampPulse (unsigned int tickCount) noexcept;

// Beside the "VAULT" button while a take records (glow above 0.01); the blink
// phase dims it in its second half.
void paintRecordingDot (juce::Graphics& g, juce::Rectangle<int> vaultButton, float recordGlow, float blinkPhase);

// The drawn layout's capture lamp, lit by the held level (0..1).
void paintCaptureLamp (juce::Graphics& g, juce::Rectangle<int> lamp, float heldLevel);

// The advanced drawer's lamp: pulsing red while a capture waits, dark otherwise.
void paintCaptureQueueLamp (juce::Graphics& g, juce::Rectangle<int> lamp, bool pending, unsigned int tickCount);

// The pulsing dot before the REC clock.
void paintRecordClockDot (juce::Graphics& g, juce::Rectangle<int> recordArea, int cancelBottom,
                          unsigned int tickCount);

} // namespace vlmn
