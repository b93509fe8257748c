// Take previews on the message thread. The loader and the hand-over of loaded
// previews arrive with preview playback; until then these keep the names the
// timer and the record command call, and do nothing that could disturb them.

#include "../processor/VellumineProcessor.h"

namespace vlmn
{

int VellumineProcessor::indexOfTake (const juce::File& file) const
{
    for (size_t i = 0; i < takes.size(); ++i)
        if (takes[i].file.getFullPathName() == file.getFullPathName())
            return (int) i;

    return -1;
}

// Stand-in: loading and playing a take comes with preview playback.
void VellumineProcessor::previewTake (int takeIndex)
{
    pushFlightEvent (flightPreview, takeIndex, (int) takes.size());
}

// Stand-in: nothing is loaded yet, so there is nothing to hand over.
void VellumineProcessor::pollPreviewLoader() {}

void VellumineProcessor::stopPreview()
{
    pushFlightEvent (flightStopPreview, 0, 0);
    haltPreview();
}

void VellumineProcessor::haltPreview()
{
    // The stop request to the audio thread joins these with preview playback.
    deferredPreviewFile = juce::File();
    loadAbandoned = loaderBusy;
    previewControl.seekRequest.store (-1.0f, std::memory_order_release);
}

} // namespace vlmn
