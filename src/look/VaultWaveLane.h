#pragma once

// The vault's waveform lane: the overview of the selected take (or of the take
// being recorded) with its trim and fade handles and the preview's play
// position. Positions along the lane are fractions 0..1 of its usable width,
// fraction f at x = 3 + f * (width - 6).

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vlmn
{

class VaultWaveLane : public juce::Component
{
public:
    VaultWaveLane() = default;
    ~VaultWaveLane() override;

    // Takes the overview over and repaints; the edit fractions stay.
    void setPeaks (std::vector<float> newPeaks, bool isLive, float newPosition);
    // Back to the placeholder: no peaks, not live, position 0.
    void clearPeaks();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // Called after every drag of a trim or fade handle.
    std::function<void (float start, float end, float fadeIn, float fadeOut)> onEditChanged;
    // Called while the play position is dragged.
    std::function<void (float position)> onSeek;

    enum Handle { none = 0, startHandle, endHandle, fadeInHandle, fadeOutHandle, playHandle };
    int dragHandle = none;

    std::vector<float> peaks;
    bool live = false;
    float position = 0.0f;  // play position 0..1
    float gain = 1.0f;      // display gain of the overview
    float start = 0.0f;     // trim start, of the whole take
    float end = 1.0f;       // trim end
    float fadeIn = 0.0f;    // of the trimmed region
    float fadeOut = 0.0f;

    // The handle a press at (x, y) takes, by the lane's size and current state.
    int handleAt (float x, int y) const;

private:
    float xOf (float fraction) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VaultWaveLane)
};

} // namespace vlmn
