#include "VaultTick.h"

#include <cmath>

namespace vlmn
{

namespace
{
juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}
} // namespace

juce::String recordingClockText (int samplesWritten, double sampleRate)
{
    const auto seconds = sampleRate > 0.0 ? (int) std::floor (std::max (0, samplesWritten) / sampleRate) : 0;
    return "REC " + twoDigits (seconds / 60) + ":" + twoDigits (seconds % 60);
}

const juce::String& hostStallText()
{
    static const juce::String text (
        juce::CharPointer_UTF8 ("HOST PAUSED VLMN \xe2\x80\x94 PRESS PLAY / DISABLE VST SUSPEND"));
    return text;
}

bool isHostStalled (std::uint32_t nowMs, std::uint32_t lastCallbackMs) noexcept
{
    if (lastCallbackMs == 0)
        return false;

    // Read as a signed span, a stamp taken after `nowMs` is a small negative
    // age, not a wait of 49 days.
    const auto age = (std::int32_t) (nowMs - lastCallbackMs);
    return age > (std::int32_t) hostStallMs;
}

float levelWithoutBlocks (float peak, std::uint32_t nowMs, std::uint32_t lastCallbackMs) noexcept
{
    if (lastCallbackMs == 0)
        return peak;

    const auto age = (std::int32_t) (nowMs - lastCallbackMs);
    if (age <= (std::int32_t) meterHoldMs)
        return peak;

    // From the end of the hold on, so the bar does not jump when it begins.
    return peak * std::exp (-(float) (age - (std::int32_t) meterHoldMs) / 58.0f);
}

HostStallWatch::Change HostStallWatch::update (std::uint32_t nowMs, std::uint32_t lastCallbackMs, juce::String& status)
{
    const bool stalled = isHostStalled (nowMs, lastCallbackMs);

    if (stalled && ! shown)
    {
        shown = true;
        status = hostStallText();
        return Change::shown;
    }

    if (! stalled && shown)
    {
        shown = false;
        if (status == hostStallText())
            status.clear();
        return Change::cleared;
    }

    return Change::none;
}

} // namespace vlmn
