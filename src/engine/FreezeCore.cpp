#include "FreezeCore.h"

#include "DspHelpers.h"
#include "StakeoutEngine.h"
#include "StereoReads.h"
#include "WobbleSines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlmn
{

namespace
{
void restartTriggerDetector (EngineState& s) noexcept
{
    s.signalRun = 0;
    s.silenceRun = saturatedCount;
    s.peakLevel = 0.0f;
    s.onsetEpoch += 1;
}

inline int saturatingAdd (int count, int n) noexcept
{
    return count >= saturatedCount - n ? saturatedCount : count + n;
}

void invalidateLayers (EngineState& s) noexcept
{
    for (auto& layer : s.layers)
        layer.valid = false;
}

// Copies `count` samples of a ring of `ringLength`, from `from` on (wrapping),
// to dest.
void copyFromRing (const float* ring, int ringLength, int from, float* dest, int count) noexcept
{
    while (count > 0)
    {
        const int k = std::min (count, ringLength - from);
        std::memcpy (dest, ring + from, sizeof (float) * (size_t) k);
        dest += k;
        count -= k;
        from = 0;
    }
}

inline int wrapRingIndex (int i, int ringLength) noexcept
{
    i %= ringLength;
    return i < 0 ? i + ringLength : i;
}

// Wraps a play position into [0, length). The common case is one step; a
// position that is not finite restarts at 0, so no loop can run away.
template <typename T>
inline T wrapPosition (T p, T length) noexcept
{
    // Most positions are inside already: two comparisons answer them.
    if (p >= T (0) && p < length)
        return p;

    if (p >= length)
    {
        p -= length;
        if (p >= length)
            p = std::fmod (p, length);
    }
    else if (p < T (0))
    {
        p += length;
        if (p < T (0))
        {
            p = std::fmod (p, length) + length;
            if (p >= length)
                p -= length;
        }
    }
    return (p >= T (0) && p < length) ? p : T (0);
}

// The staged copy of a capture, spread over the chunks that follow it.
void copyCaptureChunk (EngineState& s, int maxSamples) noexcept
{
    while (maxSamples > 0 && s.stagingRemaining > 0)
    {
        const bool intoPreroll = s.stagingWritePos < s.prerollSamples;
        const int room = intoPreroll ? s.prerollSamples - s.stagingWritePos
                                     : s.prerollSamples + s.stagingLength - s.stagingWritePos;
        const int k = std::min ({ s.stagingRemaining, room, maxSamples });
        if (k <= 0)
        {
            s.stagingRemaining = 0;  // nothing left to fill: the staging is complete
            break;
        }

        for (size_t ch = 0; ch < 2; ++ch)
        {
            float* dest = intoPreroll ? s.stagingPreroll[ch].data() + s.stagingWritePos
                                      : s.stagingMain[ch].data() + (s.stagingWritePos - s.prerollSamples);
            copyFromRing (s.inputRing[ch].data(), s.ringLength, s.stagingReadPos, dest, k);
        }

        s.stagingRemaining -= k;
        s.stagingReadPos += k;
        if (s.stagingReadPos >= s.ringLength)
            s.stagingReadPos -= s.ringLength;
        s.stagingWritePos += k;
        maxSamples -= k;
    }

    if (s.stagingRemaining <= 0)
        s.stagedSamples = s.stagingLength;
}

// Fades the last `seam` samples of a loop into the audio that preceded its
// head, so the loop point is continuous. source(j) gives the j-th sample of
// the seam audio.
template <typename Source>
void crossfadeTail (float* loop, int length, int seam, Source&& source) noexcept
{
    const float step = 1.0f / (float) seam;
    for (int j = 0; j < seam; ++j)
    {
        const float w = (float) (j + 1) * step;
        float& x = loop[length - seam + j];
        x = (1.0f - w) * x + w * source (j);
    }
}

// Cuts the recent input into the inactive layer and makes it the active one.
void captureLayer (EngineState& s, bool restartEnvelope) noexcept
{
    const double sr = s.sampleRate;
    const int targetIndex = 1 - s.activeLayer;
    auto& target = s.layers[(size_t) targetIndex];
    const bool previousValid = s.layers[(size_t) s.activeLayer].valid;

    // 90 % of the phrase heard so far, at least 0.15 s, at most the loop.
    const int run9 = (int) ((float) s.signalRun * 0.9f);
    const int lo = std::min ((int) (0.15 * sr), s.loopSamples);
    const int len = std::clamp (run9 < lo ? lo : std::min (run9, s.loopSamples), 1, s.maxLoopSamples);
    target.length = len;

    // The seam and the loop always fit in the ring together.
    const int seam = std::min ({ std::max (64, std::min (len / 2, s.crossfadeSamples)), len, s.ringLength - len });
    s.seamSamples = seam;

    const int start = wrapRingIndex (s.ringWritePos - seam - len, s.ringLength);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float* ring = s.inputRing[ch].data();
        float* loop = target.samples[ch].data();
        copyFromRing (ring, s.ringLength, wrapRingIndex (start + seam, s.ringLength), loop, len);
        if (seam > 0)
            crossfadeTail (loop, len, seam, [&] (int j) { return ring[wrapRingIndex (start + j, s.ringLength)]; });
    }

    target.varispeedPosition = 0.0;
    target.naturalPosition = 0.0;
    target.wobblePhase = 0.0f;
    target.valid = true;
    s.driftSmoothed = s.drift;

    s.referenceLevel = restartEnvelope ? std::max (s.captureThreshold, s.peakLevel)
                                       : std::max (s.peakLevel, s.referenceLevel);

    s.activeLayer = targetIndex;
    s.chaseFell = false;
    s.armRequest = false;
    s.captureEpoch = s.onsetEpoch;
    s.shapeScanIndex = 0;
    s.layerCrossfade = previousValid ? 0.0f : 1.0f;
    s.samplesSinceCapture = 0;

    if (restartEnvelope)
    {
        s.envelopeState = 1;  // the level rises from where it stands
        s.clearFading = false;
        s.clearFade = 1.0f;
        s.fastReleasePending = false;
        if (s.freezeMode == 2)
            s.swellGain = 0.0f;
    }

    // Keep more than the loop where the phrase allows it, for a later, longer
    // re-cut; the copy ends at the capture point and is spread over the next chunks.
    s.stagingLength = std::clamp (run9 < lo ? lo : std::min (run9, s.maxLoopSamples), 0, s.maxLoopSamples);
    s.stagingReadPos = wrapRingIndex (s.ringWritePos - s.prerollSamples - s.stagingLength, s.ringLength);
    s.stagingWritePos = 0;
    s.stagedSamples = 0;
    s.stagingRemaining = s.prerollSamples + s.stagingLength;
    copyCaptureChunk (s, 2 * s.blockSize);
    s.samplesSinceRecut = saturatedCount;
}

// Re-cuts the held layer at a new length from the staged audio, keeping the
// play position aligned to the end of the staging.
void recutLayer (EngineState& s, int count) noexcept
{
    if (s.stagedSamples < 64)
        return;

    const int targetIndex = 1 - s.activeLayer;
    auto& target = s.layers[(size_t) targetIndex];
    const auto& old = s.layers[(size_t) s.activeLayer];

    const int n = count < 64 ? 64 : std::min (s.stagedSamples, count);
    const int seam = std::min ({ std::max (64, std::min (n / 2, s.crossfadeSamples)), n, s.prerollSamples });
    s.seamSamples = seam;
    const int index = s.stagedSamples - n;

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const float* main = s.stagingMain[ch].data();
        const float* preroll = s.stagingPreroll[ch].data();
        float* loop = target.samples[ch].data();
        std::memcpy (loop, main + index, sizeof (float) * (size_t) n);
        crossfadeTail (loop, n, seam, [&] (int k)
        {
            const int j = index - seam + k;
            return j < 0 ? preroll[j + s.prerollSamples] : main[j];
        });
    }

    const double shift = (double) (old.length - n);
    target.length = n;
    target.varispeedPosition = wrapPosition (old.varispeedPosition - shift, (double) n);
    target.naturalPosition = wrapPosition (old.naturalPosition - shift, (double) n);
    target.wobblePhase = old.wobblePhase;
    target.valid = true;

    s.activeLayer = targetIndex;
    s.layerCrossfade = 0.0f;
    s.samplesSinceRecut = 0;
    s.shapeScanIndex = 0;
}

// Eight of the 96 peak bins of the held layer per chunk.
void scanHeldShape (EngineState& s) noexcept
{
    const int a = s.shapeScanIndex;
    if (a < 0)
        return;

    const auto& layer = s.layers[(size_t) s.activeLayer];
    const std::int64_t e = layer.length < 2 ? 1 : layer.length;
    const int end = std::min (a + 8, displayBins);
    const float* l = layer.samples[0].data();
    const float* r = layer.samples[1].data();

    for (int b = a; b < end; ++b)
    {
        const std::int64_t from = std::min (e, e * b / displayBins);
        const std::int64_t to = std::min (e, std::max (from + 1, e * (b + 1) / displayBins));
        float peak = 0.0f;
        for (std::int64_t i = from; i < to; ++i)
            peak = std::max ({ peak, std::abs (l[i]), std::abs (r[i]) });
        s.heldShape[(size_t) b].store (peak, std::memory_order_relaxed);
    }

    s.shapeScanIndex = end;
    if (a + 8 > displayBins - 1)
    {
        s.shapeScanIndex = -1;
        // Release: a reader that loads the new count with acquire sees
        // every bin of the new shape.
        s.shapeGeneration.fetch_add (1, std::memory_order_release);
    }
}

// What the back half of a freeze-core sample (after the texture) takes from
// its front half.
// (No initialisers: the front sets `held` and `dryGain` on every sample and
// the rest whenever `held` is set, and a pass's array of them is on the stack
// of every chunk.)
struct AfterTexture
{
    StereoSample toneCoef;  // the speed low-pass
    float ghostWeight;
    float gain;             // of the layer
    float dryGain;
    bool held;              // a layer sounds: the low-passes step
};

// The per-chunk values the layer read needs, fixed for the chunk.
struct ReadContext
{
    float srf;
    float wobbleStep;     // wobbleRate / sampleRate
    float jitterSamples;  // the read jitter in samples, this sample
    float rateBend;       // the "Breathe" bend of the varispeed rate
    float scanAmount;     // driftSmoothed * 0.32 * (1 - breatheMix); min(0.85 s, length) is per layer
};

template <typename T>
[[gnu::always_inline]] inline void readPositions (FreezeLayer& layer, const ReadContext& c, double rate,
                                                  double naturalRate, bool needNatural, float scan, T& p1, T& p2) noexcept
{
    const T length = (T) layer.length;
    T v = wrapPosition ((T) layer.varispeedPosition + (T) rate, length);
    layer.varispeedPosition = (double) v;
    p1 = wrapPosition (v + (T) scan + (T) c.jitterSamples, length);

    T nat = wrapPosition ((T) layer.naturalPosition + (T) naturalRate, length);
    layer.naturalPosition = (double) nat;
    p2 = needNatural ? wrapPosition (nat + (T) scan + (T) c.jitterSamples, length) : T (0);
}

template <typename T>
[[gnu::always_inline]] inline StereoSample readAt (const FreezeLayer& layer, T p) noexcept
{
    const int i = (int) p;
    const float f = (float) (p - (T) i);
    return cubicInterpolateStereo (layer.samples[0].data(), layer.samples[1].data(), layer.length, i, f);
}

// The heads of readLayer at positions of type T (float or double).
template <typename T>
[[gnu::always_inline]] inline StereoSample readHeads (FreezeLayer& layer, const ReadContext& c, float bentRate,
                                                      float naturalRate, float headMix, float scan) noexcept
{
    const bool needNatural = headMix < 0.999f;
    T p1, p2;
    readPositions (layer, c, bentRate, naturalRate, needNatural, scan, p1, p2);
    StereoSample out = readAt (layer, p1);
    if (needNatural)
    {
        const StereoSample natural = readAt (layer, p2);
        const float a = std::sqrt (headMix), b = std::sqrt (1.0f - headMix);
        out = _mm_add_ps (_mm_mul_ps (natural, splat (b)), _mm_mul_ps (out, splat (a)));
    }
    return out;
}

// One sample of a layer, both channels: the varispeed head (with the
// "Breathe" bend, the scan wobble and the read jitter), blended at equal power
// with a head that keeps the natural speed when headMix is below 1.
// `sines`, when given, holds this layer's coming scan sines; `ahead` is the
// number of samples left in the chunk, this one included.
[[gnu::always_inline]] inline StereoSample readLayer (FreezeLayer& layer, const ReadContext& c, float rate, float naturalRate,
                                                      float headMix, bool singlePrecision, WobbleSines* sines,
                                                      int ahead) noexcept
{
    const float bentRate = rate * c.rateBend;

    advancePhase (layer.wobblePhase, c.wobbleStep);
    float scan = 0.0f;
    if (c.scanAmount != 0.0f)
    {
        const float sine = sines != nullptr ? sines->at (layer.wobblePhase, c.wobbleStep, ahead)
                                            : std::sin (twoPi * layer.wobblePhase);
        scan = sine * c.scanAmount * std::min (0.85f * c.srf, (float) layer.length);
    }

    return singlePrecision ? readHeads<float> (layer, c, bentRate, naturalRate, headMix, scan)
                           : readHeads<double> (layer, c, bentRate, naturalRate, headMix, scan);
}

// A one-pole smoother stepped once a sample toward a target, with a
// coefficient, that hold for the chunk. Once a step leaves its value as it
// was, bit for bit, every later step would too: the steps stop there, and
// the value is the one the steps would give. restart() after anything else
// sets the value or the target.
class SettlingSmoother
{
public:
    void step (float& v, float target, float coef) noexcept
    {
        if (settled)
            return;
        const float next = onePole (v, target, coef);
        settled = std::memcmp (&next, &v, sizeof (float)) == 0;
        v = next;
    }

    void restart() noexcept { settled = false; }

private:
    bool settled = false;
};

void publish (EngineState& s) noexcept
{
    const auto& active = s.layers[(size_t) s.activeLayer];
    s.heldLevel.store (s.clearFade * s.envelopeLevel, std::memory_order_relaxed);
    s.capturePendingFlag.store (s.capturePending, std::memory_order_relaxed);
    s.needsRearm.store (s.armed && s.clearedWhileArmed, std::memory_order_relaxed);
    s.layerAvailable.store (s.envelopeState != 0 && active.valid && ! s.clearFading, std::memory_order_relaxed);
    s.layerPosition.store (active.length > 0 ? (float) (active.varispeedPosition / (double) active.length) : 0.0f,
                           std::memory_order_relaxed);
    s.directionDisplay.store (s.direction, std::memory_order_relaxed);
}
} // namespace

void applyTransportStop (EngineState& s) noexcept
{
    if (s.envelopeState != 0)
    {
        s.envelopeState = 3;
        s.fastReleasePending = true;
    }
    restartTriggerDetector (s);
    s.capturePending = false;
}

void applyArmEdge (EngineState& s, bool armOn) noexcept
{
    if (armOn && ! s.armed)
    {
        s.armRequest = true;
        if (s.envelopeState != 0)
            restartTriggerDetector (s);
    }
    s.armed = armOn;
}

void applyClearEdge (EngineState& s, bool clearOn) noexcept
{
    if (clearOn && ! s.clearParamHeld)
        s.clearRequest = true;
    s.clearParamHeld = clearOn;
}

void processFreezeCore (EngineState& s, float* left, float* right, int n) noexcept
{
    float* const __restrict outL = left;
    float* const __restrict outR = right;
    if (n <= 0 || s.inputRing[0].empty())
        return;

    // Chunk prologue.
    s.blockSize = n;
    if (s.stagingRemaining > 0)
        copyCaptureChunk (s, 16 * n);
    scanHeldShape (s);

    if (s.engine == 1)
    {
        // The Stakeout engine processes the chunk instead of the layers,
        // which stay where they stand.
        processStakeout (s, left, right, n);
        return;
    }

    const double sr = s.sampleRate;
    const float srf = (float) sr;

    // Re-cut: a new loop length or crossfade while a layer is held.
    {
        const auto& active = s.layers[(size_t) s.activeLayer];
        const int m = std::min (s.stagedSamples, s.loopSamples);
        const bool shapeDiffers = m != active.length || std::max (64, std::min (m / 2, s.crossfadeSamples)) != s.seamSamples;
        if (s.stagedSamples > 0 && s.envelopeState != 0 && ! s.clearFading && active.valid && shapeDiffers
            && s.samplesSinceRecut > (int) (0.12 * sr))
            recutLayer (s, m);
    }

    s.samplesSinceRecut = saturatingAdd (s.samplesSinceRecut, n);
    s.liveQuantiseCountdown = s.quantiseCountdown;

    // Quantising switched off (or the host stopped telling where the beat
    // is): a capture that waited for the beat is dropped, not kept lit to fire
    // at some later beat.
    if (s.quantiseCountdown < 0)
        s.capturePending = false;

    // Per-chunk constants.
    const int newPhraseGap = (int) (0.25 * sr);
    const int minPhrase = (int) (0.18 * sr);
    const int growSilence = (int) (0.1 * sr);
    const int growMinGap = (int) (0.25 * sr);
    const float jitterPeriod = srf * 0.05f;
    const float gate = std::max (0.25f * s.captureThreshold, 0.004f);
    const float breatheStyleTarget = s.driftStyle == 1 ? 1.0f : 0.0f;
    const float pitchTarget = s.pitchActive ? 1.0f : 0.0f;
    const float directionTarget = s.freezeMode == 1 ? -1.0f : 1.0f;
    const float swellTarget = s.freezeMode == 2 ? 1.0f : 0.0f;
    const float stutterTarget = s.freezeMode == 3 ? 1.0f : 0.0f;
    const float ghostTarget = s.freezeMode == 4 ? 1.0f : 0.0f;
    const float swellStep = 0.16f / srf;
    const float stutterStep = s.tempoRate / srf;
    const float wobbleStep = s.wobbleRate / srf;
    const float jitterScale = srf * 0.004f;
    const int historySpan = std::max (64, s.loopSamples / displayBins);

    // Values that change only while their inputs glide: recomputed on a change.
    float cutoffRate = -1.0f, cutoff = 16000.0f;
    float pitchBlend = -1.0f, pitchKeep = 1.0f, pitchTake = 0.0f;

    // The wet path's one-pole filters run both channels in one register; their
    // states live there for the chunk.
    StereoSample toneState = stereoSample (s.toneStateL, s.toneStateR);
    StereoSample toneCoef = stereoSample (s.toneCoefL, s.toneCoefR);
    StereoSample ghostState = stereoSample (s.ghostStateL, s.ghostStateR);
    const StereoSample ghostCoef = stereoSample (s.ghostCoefL, s.ghostCoefR);
    WobbleSines wobbleSines;

    SettlingSmoother directionSmoother, swellSmoother, stutterSmoother, ghostSmoother, pitchMixSmoother;
    SettlingSmoother referenceSmoother;  // a capture sets the reference
    SettlingSmoother sustainSmoother;    // restarted whenever the envelope is not sustaining
    SettlingSmoother duckSmoother;       // restarted when its target turns
    float duckTargetBefore = -1.0f;

    // A capture moves the chase reference.
    auto capture = [&s, &referenceSmoother] (bool restartEnvelope) noexcept
    {
        captureLayer (s, restartEnvelope);
        referenceSmoother.restart();
    };

    // Each sample in two halves: the front (input analysis, capture, envelope,
    // the layer read and the pitch stage) and the back (the speed and ghost
    // low-passes, the gain and the output). The texture between them keeps
    // no state and nothing after it feeds the front of a later sample, so the
    // fronts of a pass run first, the texture then takes two samples of both
    // channels in one register, and the backs follow. (Without the texture
    // the passes measured no dearer than running each sample through whole.)
    bool passHeld = false;  // a layer sounds somewhere in the pass
    const auto front = [&] (int i, AfterTexture& after) __attribute__ ((always_inline)) -> StereoSample
    {
        const float inL = outL[i];
        const float inR = outR[i];

        const float mid = analyseInputSample (s, inL, inR, historySpan);
        s.samplesSinceCapture = saturatingAdd (s.samplesSinceCapture, 1);

        // Fall latch of the chase (once fallen, it stays so until a capture).
        if (! s.chaseFell && std::max (s.chase * 0.45f * s.referenceLevel, s.captureThreshold) > s.fastLevel)
            s.chaseFell = true;

        // Phrase tracking: gaps up to 0.25 s are bridged.
        if (mid > gate)
        {
            if (s.silenceRun > newPhraseGap)
            {
                s.onsetEpoch += 1;
                s.signalRun = 0;
            }
            s.silenceRun = 0;
            s.signalRun = saturatingAdd (s.signalRun, 1);
        }
        else
        {
            s.silenceRun = saturatingAdd (s.silenceRun, 1);
            if (s.silenceRun <= newPhraseGap && s.signalRun >= 1 && s.signalRun < saturatedCount)
                s.signalRun += 1;
        }

        // Clear: the first press releases, a second one (or one during the
        // release) fades the layer out within 40 ms.
        if (s.clearRequest)
        {
            s.clearedWhileArmed = s.armed;
            s.clearRequest = false;
            if (s.envelopeState == 3 || s.clearFading)
                s.clearFading = true;
            else if (s.envelopeState == 1 || s.envelopeState == 2)
                s.envelopeState = 3;
        }
        if (s.clearFading)
        {
            s.clearFade -= s.clearFadeStep;
            if (s.clearFade <= 0.0f)
            {
                s.clearFading = false;
                s.clearFade = 1.0f;
                s.envelopeState = 0;
                s.envelopeLevel = 0.0f;
                invalidateLayers (s);
            }
        }

        // Capture decision. A phrase qualifies by how long it has sounded:
        // the run bridges gaps inside a phrase, but the silence after its
        // last sound does not make a short blip long enough.
        const int soundedRun = s.signalRun - std::min (s.silenceRun, newPhraseGap);
        const bool captureEnabled = s.armed && ! s.clearedWhileArmed && ! s.clearFading && soundedRun > minPhrase;
        if (! s.armed)
            s.clearedWhileArmed = false;

        bool captureNow = false;
        if (captureEnabled)
        {
            const bool first = (s.envelopeState == 0 || s.armRequest) && s.peakLevel > s.captureThreshold;
            const bool chased = s.chase > 0.001f && s.envelopeState != 0 && s.chaseFell
                             && s.fastLevel > std::max (2.5f * s.captureThreshold, s.chaseRiseFactor * s.referenceLevel)
                             && s.samplesSinceCapture > s.chaseMinGap;
            captureNow = first || chased;
        }

        // The chase reference relaxes to the threshold over seconds.
        referenceSmoother.step (s.referenceLevel, s.captureThreshold, s.referenceCoef);

        // Quantise countdown.
        const int old = s.liveQuantiseCountdown;
        if (old >= 0)
            s.liveQuantiseCountdown = old - 1;

        // Capture now, or on the beat.
        if (captureNow)
        {
            if (s.quantiseCountdown < 0)
                capture (true);
            else
                s.capturePending = true;
        }

        if (s.capturePending)
        {
            if (s.armed && ! s.clearFading)
            {
                if (old == 0 && captureEnabled)
                {
                    capture (true);
                    s.capturePending = false;
                }
            }
            else
            {
                s.capturePending = false;
            }
        }

        // A phrase that keeps going is cut again, longer.
        if (! captureNow && ! s.capturePending && captureEnabled && s.envelopeState != 0 && s.onsetEpoch == s.captureEpoch
            && s.silenceRun < growSilence && s.samplesSinceCapture > growMinGap)
        {
            const auto& active = s.layers[(size_t) s.activeLayer];
            if (active.length < s.loopSamples && (float) s.signalRun * 0.9f > (float) active.length * 1.7f)
                capture (false);
        }

        // Disarm releases.
        if (! s.armed && (s.envelopeState == 1 || s.envelopeState == 2))
            s.envelopeState = 3;

        // Mode weights.
        directionSmoother.step (s.direction, directionTarget, s.directionCoef);
        swellSmoother.step (s.swellWeight, swellTarget, s.modeCoef);
        stutterSmoother.step (s.stutterWeight, stutterTarget, s.modeCoef);
        ghostSmoother.step (s.ghostWeight, ghostTarget, s.modeCoef);

        // Envelope.
        if (s.envelopeState != 2)
            sustainSmoother.restart();
        switch (s.envelopeState)
        {
            case 1:
                s.envelopeLevel = onePole (s.envelopeLevel, 1.05f, s.attackCoef);
                if (s.envelopeLevel >= 1.0f)
                {
                    s.envelopeLevel = 1.0f;
                    s.envelopeState = 2;
                }
                break;
            case 2:
                sustainSmoother.step (s.envelopeLevel, s.sustainLevel, s.decayCoef);
                if (s.sustainLevel < 0.005f && s.envelopeLevel < 1.0e-4f)
                {
                    s.envelopeState = 0;
                    s.envelopeLevel = 0.0f;
                    invalidateLayers (s);
                }
                break;
            case 3:
            {
                const float r = s.fastReleasePending ? std::max (s.fastReleaseCoef, s.releaseCoef) : s.releaseCoef;
                s.envelopeLevel -= s.envelopeLevel * r;
                if (s.envelopeLevel < 1.0e-4f)
                {
                    s.envelopeState = 0;
                    s.envelopeLevel = 0.0f;
                    s.fastReleasePending = false;
                    invalidateLayers (s);
                }
                break;
            }
            default:
                break;
        }

        StereoSample wet = _mm_setzero_ps();

        // Nothing held: no layer signal.
        after.held = s.envelopeState != 0;
        if (after.held)
        {
            passHeld = true;

            // Random sources.
            s.jitterCounter += 1.0f;
            if (s.jitterCounter >= jitterPeriod)
            {
                s.jitterCounter = 0.0f;
                s.jitterTarget = nextRandom (s.jitterSeed);
            }
            s.jitterWalk = stepToward (s.jitterWalk, s.jitterTarget, 0.0006f);

            advanceDriftSources (s, breatheStyleTarget, srf);

            // Rates and head blend.
            const float rate = s.speedRate.getNextValue();
            s.layerCrossfade = std::min (1.0f, s.layerCrossfade + s.layerCrossfadeStep);
            const float blend = s.speedBlend.getNextValue();
            pitchMixSmoother.step (s.pitchMix, pitchTarget, s.pitchMixCoef);
            const float headMix = blend + (1.0f - blend) * s.pitchMix;

            // Layer read, crossfaded from the previous layer after a cut.
            const float bendExponent = s.driftSmoothed * s.breatheWalk * 0.5f * s.breatheMix;
            ReadContext context;
            context.srf = srf;
            context.wobbleStep = wobbleStep;
            context.jitterSamples = (0.3f * s.ghostWeight + s.texture) * s.jitterWalk * jitterScale;
            context.rateBend = bendExponent != 0.0f ? std::exp2 (bendExponent) : 1.0f;
            context.scanAmount = s.driftSmoothed * 0.32f * (1.0f - s.breatheMix);

            auto& active = s.layers[(size_t) s.activeLayer];
            const float varispeed = s.direction * rate;
            wet = readLayer (active, context, varispeed, s.direction, headMix, active.length <= s.singlePrecisionLimit,
                             &wobbleSines, n - i);

            auto& other = s.layers[(size_t) (1 - s.activeLayer)];
            if (s.layerCrossfade < 1.0f && other.valid)
            {
                const auto previous = readLayer (other, context, varispeed, s.direction, headMix,
                                                 other.length <= s.singlePrecisionLimit, nullptr, 0);
                wet = onePoleLanes (previous, wet, splat (s.layerCrossfade));
            }

            // Pitch stage: an equal-power blend toward the shifted layer;
            // the unshifted path is the shifter's delayed copy, so both carry
            // the same latency.
            if (s.pitchMix > 1.0e-4f)
            {
                const float ratio = s.pitchShifter.advance();
                const auto shifted = s.pitchShifter.processStereo (wet, ratio);
                const float a = blend * s.pitchMix;
                if (a != pitchBlend)
                {
                    pitchBlend = a;
                    pitchKeep = std::sqrt (1.0f - a);
                    pitchTake = std::sqrt (a);
                }
                const auto kept = onePoleLanes (wet, shifted.dry, splat (s.pitchMix));
                wet = _mm_add_ps (_mm_mul_ps (kept, splat (pitchKeep)), _mm_mul_ps (shifted.shifted, splat (pitchTake)));
            }

            // The faster the loop plays, the darker it gets.
            if (rate != cutoffRate)
            {
                cutoffRate = rate;
                cutoff = std::clamp (16000.0f / std::max (rate, 1.0f), 4000.0f, 16000.0f);
            }
            if (cutoff != s.toneCutoff)
            {
                s.toneCutoff = cutoff;
                s.toneCoefL = s.toneCoefR = onePoleCoefficient (cutoff, sr);
                toneCoef = stereoSample (s.toneCoefL, s.toneCoefR);
            }
            after.toneCoef = toneCoef;
            after.ghostWeight = s.ghostWeight;

            // Gain and freeze modes.
            float g = s.clearFade * s.envelopeLevel;
            if (s.swellGain < 1.0f)
            {
                s.swellGain = std::min (1.0f, onePole (s.swellGain, 1.02f, s.swellRiseCoef));
                g *= s.swellGain;
            }
            if (s.swellWeight > 1.0e-4f)
            {
                advancePhase (s.swellPhase, swellStep);
                g *= 1.0f - (0.5f * std::sin (twoPi * s.swellPhase) + 0.5f) * 0.08f * s.swellWeight;
            }
            if (s.stutterWeight > 1.0e-4f)
            {
                advancePhase (s.stutterPhase, stutterStep);
                s.stutterGate = onePole (s.stutterGate, s.stutterPhase < 0.62f ? 1.0f : 0.0f, s.stutterGateCoef);
                g *= 1.0f - (1.0f - s.stutterGate) * s.stutterWeight;
            }
            if (s.ghostWeight > 1.0e-4f)
                g *= 1.0f - 0.1f * s.ghostWeight;
            after.gain = g;
        }

        // Output: the layer over the dry signal, which it ducks.
        const float duckTarget = (s.envelopeState == 1 || s.envelopeState == 2) ? 1.0f : 0.0f;
        if (duckTarget != duckTargetBefore)
        {
            duckTargetBefore = duckTarget;
            duckSmoother.restart();
        }
        duckSmoother.step (s.dryDuck, duckTarget, duckTarget > s.dryDuck ? s.attackCoef : s.releaseCoef);
        after.dryGain = 1.0f - s.dryDuck * s.freezeAmount * s.clearFade;
        return wet;
    };

    const float layerScale = s.mix * s.layerGain;
    const auto back = [&] (int i, StereoSample wet, const AfterTexture& after) __attribute__ ((always_inline))
    {
        if (after.held)
        {
            toneState = onePoleLanes (toneState, wet, after.toneCoef);
            wet = toneState;
            if (after.ghostWeight > 1.0e-4f)
            {
                ghostState = onePoleLanes (ghostState, wet, ghostCoef);
                wet = onePoleLanes (wet, ghostState, splat (after.ghostWeight));
            }
            wet = _mm_mul_ps (wet, splat (after.gain));
        }
        else
        {
            wet = _mm_setzero_ps();
        }
        const auto out = _mm_add_ps (_mm_mul_ps (wet, splat (layerScale)),
                                     _mm_mul_ps (splat (after.dryGain), stereoSample (outL[i], outR[i])));
        outL[i] = leftOf (out);
        outR[i] = rightOf (out);
    };

    const bool textureOn = s.texture > 0.01f;
    const TextureLanes texture (s);
    // Lanes: left and right of sample k, then of sample k + 1.
    alignas (16) float frames[2 * subBlock + 2];
    AfterTexture afters[subBlock];
    for (int start = 0; start < n; start += subBlock)
    {
        const int count = std::min (subBlock, n - start);
        passHeld = false;
        for (int k = 0; k < count; ++k)
            _mm_storel_pi (reinterpret_cast<__m64*> (frames + 2 * k), front (start + k, afters[k]));
        if (textureOn && passHeld)  // the backs take no layer signal where nothing is held
        {
            frames[2 * count] = frames[2 * count + 1] = 0.0f;  // an odd pass's last register
            texture.applyInPlace (frames, (count + 1) / 2 * 4);
        }
        for (int k = 0; k < count; ++k)
            back (start + k, _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (frames + 2 * k)), afters[k]);
    }

    s.toneStateL = leftOf (toneState);
    s.toneStateR = rightOf (toneState);
    s.ghostStateL = leftOf (ghostState);
    s.ghostStateR = rightOf (ghostState);

    publish (s);
}

} // namespace vlmn
