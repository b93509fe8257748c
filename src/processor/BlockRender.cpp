#include "BlockLoops.h"
#include "Chunking.h"
#include "OutputLimiter.h"
#include "VellumineProcessor.h"

#include "../engine/FreezeCore.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
inline float finiteOr0 (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

// A tempo beyond this is a broken host position, not music.
constexpr double maxPlausibleBpm = 1.0e6;
} // namespace

ParameterSnapshot VellumineProcessor::readParameters() const noexcept
{
    ParameterSnapshot snapshot;
    for (size_t i = 0; i < (size_t) numCachedParameters; ++i)
        snapshot.values[i] = rawParameterValues[i]->load (std::memory_order_relaxed);
    sanitiseParameterLanes (snapshot.values.data(), parameterLowest.data(), parameterHighest.data(),
                            parameterDefault.data(), numCachedParameters);
    return snapshot;
}

HostPosition VellumineProcessor::readHostPosition() const noexcept
{
    HostPosition pos;
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return pos;

    const auto info = hostPlayHead->getPosition();
    if (! info.hasValue())
        return pos;

    if (const auto bpm = info->getBpm(); bpm.hasValue() && std::isfinite (*bpm) && std::abs (*bpm) <= maxPlausibleBpm)
    {
        pos.bpm = *bpm;
        pos.tempoKnown = *bpm > 1.0;
    }
    if (const auto ppq = info->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        pos.hasPpq = true;
        pos.ppq = *ppq;
    }
    if (const auto barStart = info->getPpqPositionOfLastBarStart(); barStart.hasValue() && std::isfinite (*barStart))
    {
        pos.hasBarStart = true;
        pos.barStartPpq = *barStart;
    }
    if (const auto signature = info->getTimeSignature(); signature.hasValue())
    {
        pos.numerator = std::max (1, signature->numerator);
        pos.denominator = std::max (1, signature->denominator);
    }
    pos.playing = info->getIsPlaying();
    return pos;
}

// The editor's stall warning needs to know within a second or so that the
// callbacks still come: the clock is read on the first block and then once
// per hundredth of a second of audio, not on every (possibly tiny) block.
void VellumineProcessor::stampAudioCallback (int numSamples) noexcept
{
    if (samplesSinceClockRead < (int) (sampleRateHz * 0.01))
    {
        samplesSinceClockRead += std::max (numSamples, 0);
        return;
    }
    samplesSinceClockRead = std::max (numSamples, 0);
    lastAudioCallbackMs.store ((int) juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

void VellumineProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Only the first two channels are ever rendered: the accepted layouts have
    // no more. Chunk views keep their channel pointers inside themselves.
    const int prepared = dryBuffer.getNumSamples();
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    if (prepared == 0 || numChannels == 0)
        return;

    stampAudioCallback (buffer.getNumSamples());

    auto* const* channels = buffer.getArrayOfWritePointers();

    forEachChunk (buffer.getNumSamples(), prepared, [&] (int start, int length)
    {
        float* view[2] = { channels[0] + start, numChannels > 1 ? channels[1] + start : nullptr };
        juce::AudioBuffer<float> chunk (view, numChannels, length);
        renderBlock (chunk, start);
    });
}

void VellumineProcessor::renderBlock (juce::AudioBuffer<float>& chunk, int chunkStart)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = chunk.getNumSamples();
    const int numChannels = chunk.getNumChannels();
    if (n <= 0 || numChannels <= 0 || n > dryBuffer.getNumSamples())
        return;

    // Input: cleaned of NaN and infinities before anything else sees it; a
    // mono input feeds both sides.
    auto* dryL = dryBuffer.getWritePointer (0);
    auto* dryR = dryBuffer.getWritePointer (1);
    const int numIn = std::min (getTotalNumInputChannels(), numChannels);
    if (numIn > 0)
    {
        const auto* inL = chunk.getReadPointer (0);
        const auto* inR = chunk.getReadPointer (numIn > 1 ? 1 : 0);
        for (int i = 0; i < n; ++i)
        {
            dryL[i] = finiteOr0 (inL[i]);
            dryR[i] = finiteOr0 (inR[i]);
        }
    }
    else
    {
        std::fill (dryL, dryL + n, 0.0f);
        std::fill (dryR, dryR + n, 0.0f);
    }

    // Host position and transport.
    const auto host = readHostPosition();
    if (host.playing != lastHostPlaying)
        pushFlightEvent (flightTransport, host.playing ? 1 : 0, 0);
    if (lastHostPlaying && ! host.playing)
    {
        applyTransportStop (engineState);
        previewGainTarget = 0.0f;  // a playing preview fades out
    }
    lastHostPlaying = host.playing;
    hostTempoKnown.store (host.tempoKnown, std::memory_order_relaxed);

    // Direct inputs of the engine.
    const auto params = readParameters();
    auto inputs = mapDirectInputs (params, host, sampleRateHz, chunkStart);
    hostBpm.store ((float) host.bpm, std::memory_order_relaxed);
    hostBeatsPerBar.store ((float) host.beatsPerBar(), std::memory_order_relaxed);

    // Era settings, drive, output gains.
    const auto era = mapEraSettings (params, chunkCurves);
    wetGain.setTargetValue (wetGainForBlend (params[Param::macBlend]));
    dryGain.setTargetValue (dryGainForBlend (params[Param::macBlend]));
    outputGain.setTargetValue (chunkCurves.outputGain (params[Param::macOutput]));
    eraStage.applySettings (era);
    trimGain.setTargetValue (chunkCurves.trimGain (params[Param::outTrim]));
    bypassMix.setTargetValue (processedAmountFor (params.on (Param::bypass)));

    // The parameter block and its speed chain.
    const auto speed = mapParameterBlock (params, inputs, chunkCurves);
    displaySpeed.store (speed.displaySpeed, std::memory_order_relaxed);

    static_cast<EngineDirectInputs&> (engineState) = inputs;
    applyArmEdge (engineState, params.on (Param::arm));
    applyClearEdge (engineState, params.on (Param::clear));

    updateEngineParameters (engineState, speed.block);

    // The engine, on a copy of the cleaned input.
    auto* wetL = wetBuffer.getWritePointer (0);
    auto* wetR = wetBuffer.getWritePointer (1);
    std::copy (dryL, dryL + n, wetL);
    std::copy (dryR, dryR + n, wetR);
    processFreezeCore (engineState, wetL, wetR, n);

    captureTriggerPending.store (engineState.capturePendingFlag.load (std::memory_order_relaxed),
                                 std::memory_order_relaxed);
    const bool needsRearm = engineState.needsRearm.load (std::memory_order_relaxed);
    if (needsRearm && ! lastNeedsRearm)
        pushFlightEvent (flightAudioRearm, 0, 0);
    lastNeedsRearm = needsRearm;

    softClipBlock (wetL, n);
    softClipBlock (wetR, n);

    // The era colouring, then the wet gain and the focus filters.
    float* const wetMix = wetMixGains.data();
    fillFromSmoother (wetGain, wetMix, n);
    auto* focusedL = focusedBuffer.getWritePointer (0);
    auto* focusedR = focusedBuffer.getWritePointer (1);
    eraStage.processAndFocus (era.era, dustSettingsForEra (era.era == Era::kv ? 1 : 0, params[Param::macDust]), wetL, wetR,
                              wetMix, focusedL, focusedR, n);

    // What an open take records: the wet signal (source 0) or the full output.
    const bool takeOpen = takeRecorder.isOpen();
    const bool captureWet = takeOpen && takeRecorder.source == 0;
    const bool captureFull = takeOpen && ! captureWet;
    auto* capL = captureBuffer.getWritePointer (0);
    auto* capR = captureBuffer.getWritePointer (1);

    previewBlockStart();

    const int numOut = std::min (getTotalNumOutputChannels(), numChannels);
    auto* outCh0 = numOut > 0 ? chunk.getWritePointer (0) : nullptr;
    auto* outCh1 = numOut > 1 ? chunk.getWritePointer (1) : nullptr;

    float inPeak[2] = { 0.0f, 0.0f };
    float outPeak[2] = { 0.0f, 0.0f };

    // The output stage runs in short sub-blocks held on the stack: the
    // smoothers fill gain arrays first, so the gain, limiter and peak loops
    // run over plain arrays and vectorise.
    for (int base = 0; base < n; base += subBlock)
    {
        const int k = std::min (subBlock, n - base);
        const float* dry[2] = { dryL + base, dryR + base };

        float trim[subBlock], processed[subBlock], dryMix[subBlock], output[subBlock];
        fillFromSmoother (trimGain, trim, k);
        fillFromSmoother (bypassMix, processed, k);
        fillFromSmoother (dryGain, dryMix, k);
        fillFromSmoother (outputGain, output, k);

        const float* wets[2] = { focusedL + base, focusedR + base };

        float outL[subBlock], outR[subBlock];
        float* out[2] = { outL, outR };
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* d = dry[ch];
            const float* wet = wets[ch];
            float* o = out[ch];
            limitMixToCeiling (output, trim, dryMix, d, wet, o, k);
            for (int j = 0; j < k; ++j)
                o[j] = finiteOr0 ((1.0f - processed[j]) * d[j] + processed[j] * o[j]);

            float* cap = ch == 0 ? capL + base : capR + base;
            if (captureWet)
            {
                for (int j = 0; j < k; ++j)
                {
                    const float w = wet[j] * trim[j] * output[j];
                    cap[j] = std::isfinite (w) ? limitToCeiling (w) : 0.0f;
                }
            }
            else if (captureFull)
            {
                std::copy (o, o + k, cap);
            }
        }

        // The preview joins after the capture: a take records the plug-in's
        // own output, not what is being auditioned.
        if (audioPreviewActive)
            for (int j = 0; j < k; ++j)
                previewSample (outL[j], outR[j]);

        for (int ch = 0; ch < 2; ++ch)
        {
            inPeak[ch] = peakOf (dry[ch], k, inPeak[ch]);
            outPeak[ch] = peakOf (out[ch], k, outPeak[ch]);
        }

        if (outCh1 != nullptr)
        {
            std::copy (outL, outL + k, outCh0 + base);
            std::copy (outR, outR + k, outCh1 + base);
        }
        else if (outCh0 != nullptr)
        {
            for (int j = 0; j < k; ++j)
                outCh0[base + j] = (outL[j] + outR[j]) * 0.5f;
        }
    }

    if (takeOpen)
        takeRecorder.writeCaptureBlock (capL, capR, n);

    previewBlockEnd();

    // Meters fall by a factor e every 58 ms of audio and rise at once.
    if (n != meterDecayLength)
    {
        meterDecayLength = n;
        meterDecay = std::exp (-(float) n / ((float) sampleRateHz * 0.058f));
    }
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& in = inputPeak[(size_t) ch];
        auto& out = outputPeak[(size_t) ch];
        in.store (std::max (in.load (std::memory_order_relaxed) * meterDecay, inPeak[ch]), std::memory_order_relaxed);
        out.store (std::max (out.load (std::memory_order_relaxed) * meterDecay, outPeak[ch]), std::memory_order_relaxed);
    }
}

} // namespace vlmn
