#pragma once

// Files for the vault tests: takes, foreign files and hand-made WAV headers.

#include "vault/Trash.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/file.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vlmn::test
{

// A clean, existing vault folder.
inline juce::File freshVault()
{
    auto folder = getVaultFolder();
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

#if JUCE_WINDOWS
// Under wine the Recycle Bin is the desktop trash of the Unix home that
// scripts/wine-run.sh gives the program, which wine names in WINEHOMEDIR as
// "\??\Z:\...".
inline juce::File trashFolder()
{
    const auto unixHome = juce::SystemStats::getEnvironmentVariable ("WINEHOMEDIR", {}).fromFirstOccurrenceOf ("\\??\\", false, false);
    jassert (juce::File::isAbsolutePath (unixHome));
    return juce::File (unixHome).getChildFile (".local").getChildFile ("share").getChildFile ("Trash");
}

// The tests that put a named pipe where a take is expected.
constexpr const char* noNamedPipes = "Windows has no named pipe in a folder to stand where a take is expected";

// The tests that put a symbolic link under a take's or a folder's name: the
// framework makes no links when built with mingw, and wine 8's
// CreateSymbolicLinkW reports success but makes nothing.
constexpr const char* noSymbolicLinks = "Wine cannot make symbolic links (its CreateSymbolicLinkW makes nothing)";

// The tests that play a full disk with a per-process file size limit.
constexpr const char* noFileSizeLimit = "Windows has no per-process file size limit to play a full disk";
#else
// The desktop trash below the (temporary) home folder.
inline juce::File trashFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash");
}
#endif

// Takes the trash away: a plain file holds its folder's name. Under wine the
// shell's delete then removes a file outright, as Windows does on a drive
// without a Recycle Bin.
inline void makeTrashUnusable()
{
    trashFolder().deleteRecursively();
    trashFolder().getParentDirectory().createDirectory();
    trashFolder().replaceWithText ("not a folder");
}

// A clean vault and no desktop trash at the start of each test; the trash,
// or a plain file in its place, is gone again after it.
struct VaultAndTrashTest : ::testing::Test
{
    void SetUp() override
    {
        vault = freshVault();
        emptyTrash();
    }

    void TearDown() override
    {
        emptyTrash();
    }

    static void emptyTrash()
    {
#if JUCE_WINDOWS
        // Wine makes its trash folders once per process and fails without
        // them: they are emptied, or made again.
        if (trashFolder().existsAsFile())
            trashFolder().deleteFile();
        // Wine sets its trash up at the first delete of the process and
        // never again: that first delete must find the trash usable, or a
        // test that takes the trash away would take it from every later test.
        static const bool trashSetUp = []
        {
            const auto scratch = juce::File::createTempFile (".wav");
            scratch.replaceWithText ("x");
            return moveFileToTrash (scratch) == TrashResult::moved;
        }();
        jassert (trashSetUp);
        juce::ignoreUnused (trashSetUp);
        for (const auto* part : { "files", "info" })
        {
            trashFolder().getChildFile (part).createDirectory();
            for (const auto& f : trashFolder().getChildFile (part).findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                f.deleteRecursively();
        }
#else
        trashFolder().deleteRecursively();
        trashFolder().deleteFile();
#endif
    }

    juce::File vault;
};

using SampleFunction = std::function<float (int channel, int index)>;

// A new WAV file of `numSamples` frames holding sample (channel, index).
inline juce::File writeWavFile (const juce::File& file, double rate, int numSamples, int channels, int bits,
                                const SampleFunction& sample)
{
    file.deleteFile();
    auto* stream = new juce::FileOutputStream (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream, rate, juce::AudioChannelSet::canonicalChannelSet (channels), bits, {}, 0));
    juce::AudioBuffer<float> buffer (channels, std::max (1, numSamples));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, sample (c, i));
    if (numSamples > 0)
        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
    return file;
}

// A stereo 24-bit WAV file of `numSamples` samples of a quiet ramp.
inline juce::File writeTake (const juce::File& file, int numSamples, double rate = 44100.0)
{
    return writeWavFile (file, rate, numSamples, 2, 24, [] (int c, int i)
    {
        return (c == 0 ? 0.001f : -0.001f) * (float) (i % 100);
    });
}

// What the framework's reader finds in a WAV file; empty when it cannot read it.
struct WavContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    int numChannels = 0;
};

inline WavContents readWav (const juce::File& file)
{
    WavContents c;
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return c;

    c.sampleRate = reader->sampleRate;
    c.bitsPerSample = (int) reader->bitsPerSample;
    c.numChannels = (int) reader->numChannels;
    c.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&c.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return c;
}

inline void setAge (const juce::File& file, juce::int64 millisecondsAgo)
{
    file.setLastModificationTime (juce::Time (juce::Time::currentTimeMillis() - millisecondsAgo));
}

// Little-endian RIFF pieces for hand-made (and broken) headers.
struct RiffBuilder
{
    juce::MemoryOutputStream out;

    RiffBuilder& tag (const char* fourCC) { out.write (fourCC, 4); return *this; }
    RiffBuilder& u32 (std::uint32_t v) { out.writeInt ((int) v); return *this; }
    RiffBuilder& u16 (std::uint16_t v) { out.writeShort ((short) v); return *this; }
    RiffBuilder& bytes (int n, char value = 0) { out.writeRepeatedByte ((juce::uint8) value, (size_t) n); return *this; }

    // A plain PCM "fmt " chunk.
    RiffBuilder& format (std::uint16_t code, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytesPerSecond,
                         std::uint16_t blockAlign, std::uint16_t bits)
    {
        return tag ("fmt ").u32 (16).u16 (code).u16 (channels).u32 (rate).u32 (bytesPerSecond).u16 (blockAlign).u16 (bits);
    }

    void saveTo (const juce::File& file) { file.replaceWithData (out.getData(), out.getDataSize()); }
};

#if ! JUCE_WINDOWS
// A named pipe: whatever opens it for reading waits for a writer.
struct NamedPipe
{
    explicit NamedPipe (const juce::File& f) : file (f)
    {
        file.deleteFile();
        made = ::mkfifo (file.getFullPathName().toRawUTF8(), 0644) == 0;
    }

    ~NamedPipe() { file.deleteFile(); }

    // Runs `operation`; true when it returned within `seconds`. When it has
    // not, a writer keeps opening and closing the pipe until it returns, so
    // that a reader stuck in an open is released and the test can go on.
    bool finishesInTime (const std::function<void()>& operation, double seconds = 2.0) const
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        bool late = false;

        std::thread watchdog ([&]
        {
            std::unique_lock<std::mutex> l (lock);
            if (finished.wait_for (l, std::chrono::duration<double> (seconds), [&] { return done; }))
                return;

            late = true;
            while (! done)
            {
                l.unlock();
                const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close (fd);
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                l.lock();
            }
        });

        operation();
        {
            std::lock_guard<std::mutex> l (lock);
            done = true;
        }
        finished.notify_all();
        watchdog.join();
        return ! late;
    }

    juce::File file;
    bool made = false;
};
#endif

} // namespace vlmn::test
