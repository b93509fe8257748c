#include "VellumineProcessor.h"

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

void VellumineProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate below the engine's lowest or beyond any real rate, or an empty block, would
    // size buffers to nothing or to nonsense: keep the previous preparation,
    // so the next render still finds every buffer it needs.
    if (! isUsableSampleRate (sampleRate) || samplesPerBlock <= 0)
        return;

    sampleRateHz = sampleRate;
    const int preparedSize = preparedBlockSizeFor (samplesPerBlock);

    ensureStereo (wetBuffer, preparedSize);
    ensureStereo (dryBuffer, preparedSize);

    engineState.prepare (sampleRate);
    eraStage.prepare (sampleRate, preparedSize);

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

    // Started once, by the first preparation; the call does nothing while the
    // thread runs (it checks under the thread's own start/stop lock).
    if (! vaultThread.isThreadRunning())
        vaultThread.startThread (juce::Thread::Priority::high);

    // No take spans two sample rates.
    takeRecorder.endActiveTake();
    takeRecorder.prepare (sampleRate, vaultThread);

    ensureStereo (captureBuffer, preparedSize);

    resetPreviewForPrepare();
}

} // namespace vlmn
