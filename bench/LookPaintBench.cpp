// One paint of each widget of the look at its size in the editor, into a
// software image as a window would get it. The whole editor has 4 ms for a
// frame; these are its larger parts.

#include "look/IceMeter.h"
#include "look/StyleProperties.h"
#include "look/VLMNLook.h"
#include "look/VaultWaveLane.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The image matches the component's size and starts cleared. Each iteration draws the component
// and its children through a fresh Graphics into the same image, without clearing it in between.
// Reading a pixel keeps the paint from being optimised away.
void paintOnce (benchmark::State& state, juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        c.paintEntireComponent (g, false);
        benchmark::DoNotOptimize (image.getPixelAt (1, 1));
    }
}

void paintMainSlider (benchmark::State& state)
{
    // look is declared before slider, so it outlives it. The slider is detached from it again
    // after the timing.
    vlmn::VLMNLook look;
    juce::Slider slider (juce::Slider::LinearVertical, juce::Slider::TextBoxBelow);
    slider.setName ("mix");
    slider.getProperties().set (vlmn::style::nanoMain, true);
    slider.setLookAndFeel (&look);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 20);
    slider.setRange (0.0, 100.0, 0.5);
    slider.setValue (62.5);
    // 96 by 340 pixels, matching the paintOnce image size.
    slider.setSize (96, 340);
    paintOnce (state, slider);
    slider.setLookAndFeel (nullptr);
}
BENCHMARK (paintMainSlider)->Unit (benchmark::kMicrosecond);

void paintKnob (benchmark::State& state, bool steel)
{
    vlmn::VLMNLook look;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    // The steel case is named mac_blend and carries both the nanoMain and nanoMacro properties.
    // The drawn case is named adv_knob and carries neither.
    knob.setName (steel ? "mac_blend" : "adv_knob");
    if (steel)
    {
        knob.getProperties().set (vlmn::style::nanoMain, true);
        knob.getProperties().set (vlmn::style::nanoMacro, true);
    }
    knob.setLookAndFeel (&look);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 66, 18);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.3);
    knob.setSize (80, 92);
    paintOnce (state, knob);
    // Detach before the knob and look go out of scope.
    knob.setLookAndFeel (nullptr);
}
void paintDrawnKnob (benchmark::State& state) { paintKnob (state, false); }
void paintSteelKnob (benchmark::State& state) { paintKnob (state, true); }
BENCHMARK (paintDrawnKnob)->Unit (benchmark::kMicrosecond);
BENCHMARK (paintSteelKnob)->Unit (benchmark::kMicrosecond);

void paintMeter (benchmark::State& state)
{
    vlmn::IceMeter meter;
    meter.setSize (146, 13);
    meter.setLevels (0.5f, 0.9f);
    paintOnce (state, meter);
}
BENCHMARK (paintMeter)->Unit (benchmark::kMicrosecond);

void paintWaveLane (benchmark::State& state)
{
    vlmn::VaultWaveLane lane;
    lane.setSize (450, 46);
    // 440 peaks of |sin (0.05 i)|, each in 0 to 1, for a lane 450 pixels wide.
    std::vector<float> peaks (440);
    for (size_t i = 0; i < peaks.size(); ++i)
        peaks[i] = (float) std::abs (std::sin ((double) i * 0.05));
    lane.setPeaks (std::move (peaks), false, 0.4f);
    // These fields are set directly after setPeaks, so the paint shows a start, an end and fades
    // that are not at their edges.
    lane.start = 0.1f;
    lane.end = 0.9f;
    lane.fadeIn = 0.2f;
    lane.fadeOut = 0.2f;
    paintOnce (state, lane);
}
BENCHMARK (paintWaveLane)->Unit (benchmark::kMicrosecond);
} // namespace
