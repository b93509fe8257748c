// The preview loader on the vault thread: reads a take with the take reader
// and converts it to the session's rate with the framework's
// resampling source, one slice at a time.

#include "Preview.h"

#include "Vault.h"

#include <cmath>
#include <new>

namespace vlmn
{

PreviewLoader::~PreviewLoader()
{
    if (resampler != nullptr)
        resampler->releaseResources();
    resampler.reset();
    readerSource.reset();
    reader.reset();
}

void PreviewLoader::finish (bool succeeded)
{
    if (resampler != nullptr)
        resampler->releaseResources();
    resampler.reset();
    readerSource.reset();
    reader.reset();
    ok = succeeded;
    loadState.store (done, std::memory_order_release);
}

// First slice of a request: checks the file and opens it. The header is
// outside input: it is read without trusting it first, and only a file with a
// real rate and a length a take can have gets a reader, samples or a
// converter.
bool PreviewLoader::startLoad()
{
    ok = false;
    error = {};
    loadedIdentity = {};
    loadedLength = 0;
    position = 0;
    fileLength = 0;

    const auto fail = [this] (const char* sentence)
    {
        error = sentence;
        finish (false);
        return false;
    };

    if (! requestFile.existsAsFile())
        return fail ("Capture file is missing on disk");

    // Taken before the file is opened: a file that replaces it later has
    // another identity, which the end of the load and every play compare.
    loadedIdentity = platform::identityOf (requestFile);

    const auto facts = probeWavFile (requestFile);
    if (! facts.readable)
        return fail ("Capture file could not be read");
    if (facts.lengthInSamples <= 0 || facts.sampleRate <= 0.0)
        return fail ("Capture file is empty");

    reader = openTakeReader (requestFile, facts);
    if (reader == nullptr)
        return fail ("Capture file could not be read");
    if (reader->lengthInSamples <= 0)
        return fail ("Capture file is empty");

    // Never more samples than the file really holds.
    fileLength = std::min (reader->lengthInSamples, facts.lengthInSamples);

    const double ratio = reader->sampleRate / requestSampleRate;
    if (! std::isfinite (ratio) || ratio <= 0.0)
        return fail ("Capture file could not be read");

    const double converted = std::ceil ((double) fileLength / ratio);
    const double wanted = std::min ((double) std::max (1, maxLoadSamples), converted);
    if (wanted > (double) maxPreviewFrames)
        return fail (tooLongSentence);
    loadedLength = (int) wanted;

    try
    {
        loaded.setSize (2, loadedLength, false, true, false);
    }
    catch (const std::bad_alloc&)
    {
        loaded = juce::AudioBuffer<float>();
        loadedLength = 0;
        return fail ("Capture file could not be read");
    }

    // A slice never pulls more than about four million file samples, however
    // far apart the two rates are.
    slice = (int) std::min ((double) sliceLength, std::max (1.0, 4194304.0 / ratio));

    if (std::abs (ratio - 1.0) > 1e-9)
    {
        readerSource = std::make_unique<juce::AudioFormatReaderSource> (reader.get(), false);
        resampler = std::make_unique<juce::ResamplingAudioSource> (readerSource.get(), false, 2);
        resampler->setResamplingRatio (ratio);
        resampler->prepareToPlay (slice, requestSampleRate);
    }

    return true;
}

int PreviewLoader::useTimeSlice()
{
    if (loadState.load (std::memory_order_acquire) != requested)
        return 50;

    if (cancel.load (std::memory_order_acquire))
    {
        error = {};
        finish (false);
        return 0;
    }

    if (reader == nullptr && ! startLoad())
        return 0;

    const int n = std::min (loadedLength - position, slice);
    if (n > 0)
    {
        if (resampler != nullptr)
        {
            juce::AudioSourceChannelInfo info (&loaded, position, n);
            resampler->getNextAudioBlock (info);
        }
        else
        {
            // Past the end of the file the reader gives silence.
            reader->read (&loaded, position, n, (juce::int64) position, true, true);
        }

        // The reader gives finite samples only; the conversion's filter can
        // still overflow on huge ones. Nothing else reaches the audio thread.
        for (int c = 0; c < loaded.getNumChannels(); ++c)
            for (auto* x = loaded.getWritePointer (c, position), *end = x + n; x != end; ++x)
                if (! std::isfinite (*x))
                    *x = 0.0f;

        position += n;
    }

    if (position < loadedLength)
        return 0;

    if (platform::identityOf (requestFile) != loadedIdentity)
    {
        error = changedSentence;
        finish (false);
        return 0;
    }

    finish (true);
    return 0;
}

} // namespace vlmn
