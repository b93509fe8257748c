#include "VellumineProcessor.h"

#include <new>

namespace vlmn
{

namespace
{
void ensureStereo (juce::AudioBuffer<float>& buffer, int length)
{
    if (buffer.getNumSamples() != length || buffer.getNumChannels() != 2)
        buffer.setSize (2, length);
}
} // namespace

void VellumineProcessor::prepareBuffers (double sampleRate, int preparedSize)
{
    sampleRateHz = sampleRate;

    engineState.prepare (sampleRate);
    eraStage.prepare (sampleRate, preparedSize);
    takeRecorder.prepare (sampleRate, vaultThread);
    ensureStereo (captureBuffer, preparedSize);
    ensureStereo (wetBuffer, preparedSize);
    ensureStereo (focusedBuffer, preparedSize);
    wetMixGains.resize ((size_t) preparedSize);

    // Last: its length is the prepared block size the render goes by, so it
    // is only set once every other buffer is in place.
    ensureStereo (dryBuffer, preparedSize);
}

void VellumineProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate below the engine's lowest or beyond any real rate, or an empty
    // block, would size buffers to nothing or to nonsense: keep the previous
    // preparation, so the next render still finds every buffer it needs.
    if (! isUsableSampleRate (sampleRate) || samplesPerBlock <= 0)
        return;

    const int preparedSize = preparedBlockSizeFor (samplesPerBlock);
    const auto previousRate = sampleRateHz;
    const auto previousSize = dryBuffer.getNumSamples();

    // Started once, by the first preparation; the call does nothing while the
    // thread runs (it checks under the thread's own start/stop lock).
    if (! vaultThread.isThreadRunning())
        vaultThread.startThread (juce::Thread::Priority::high);

    // No take spans two sample rates.
    takeRecorder.endActiveTake();

    try
    {
        prepareBuffers (sampleRate, preparedSize);
    }
    catch (const std::bad_alloc&)
    {
        // The previous preparation fitted: its sizes need no more memory than
        // the buffers already hold. Without one, or should even that fail,
        // the processor stays unprepared and leaves the host's audio alone.
        bool restored = false;
        if (previousSize > 0)
        {
            try
            {
                prepareBuffers (previousRate, previousSize);
                restored = true;
            }
            catch (const std::bad_alloc&) {}
        }

        if (! restored)
            dryBuffer.setSize (2, 0);

        pushFlightEvent (flightSession, (int) sampleRateHz, dryBuffer.getNumSamples());
        resetPreviewForPrepare();
        return;
    }

    // The wet, dry and output gains restart from their neutral values and ramp
    // to the parameters at the first chunk; trim and bypass start where the
    // parameters are, so a preparation neither ramps the trim nor fades the
    // bypass in.
    const auto params = readParameters();
    resetRamp (wetGain, sampleRate, 0.03, 1.0f);
    resetRamp (dryGain, sampleRate, 0.03, 0.0f);
    resetRamp (outputGain, sampleRate, 0.03, 1.0f);
    resetRamp (trimGain, sampleRate, 0.02, trimGainForDecibels (params[Param::outTrim]));
    resetRamp (bypassMix, sampleRate, 0.04, processedAmountFor (params.on (Param::bypass)));

    meterDecayLength = 0;

    pushFlightEvent (flightSession, (int) sampleRate, preparedSize);

    resetPreviewForPrepare();
}

} // namespace vlmn
