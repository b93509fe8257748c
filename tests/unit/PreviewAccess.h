#pragma once

#include "processor/VellumineProcessor.h"

#include <utility>

namespace vlmn
{
// What the tests look at beyond the editor's view of a preview.
struct PreviewTestAccess
{
    static int loadState (VellumineProcessor& p) { return p.previewLoader.loadState.load(); }
    static int slotInPlay (VellumineProcessor& p) { return p.previewSlotInPlay.load(); }
    static std::pair<int, int> region (VellumineProcessor& p)
    {
        return { p.previewRegionStart.load(), p.previewRegionEnd.load() };
    }
    static std::pair<int, int> fades (VellumineProcessor& p)
    {
        return { p.previewFadeInSamples.load(), p.previewFadeOutSamples.load() };
    }
    static int slotSize (VellumineProcessor& p, int slot) { return p.previewBuffers[(size_t) slot].getNumSamples(); }
    static juce::TimeSliceThread& vaultThread (VellumineProcessor& p) { return p.vaultThread; }
    static int activeSlot (VellumineProcessor& p) { return p.activePreviewSlot; }
    static const juce::AudioBuffer<float>& slotSamples (VellumineProcessor& p, int slot)
    {
        return p.previewBuffers[(size_t) slot];
    }

    // Publishes `slot` again with a length word that claims `length`, the way
    // a torn read of two publications would show it to the audio thread.
    static void publishClaiming (VellumineProcessor& p, int slot, int length)
    {
        p.previewRegionStart.store (0);
        p.previewRegionEnd.store (length);
        p.pendingPreviewSlot.store (slot);
        p.pendingPreviewLength.store (length);
        p.previewSwapCounter.fetch_add (1);
    }
};
} // namespace vlmn
