// Take files are outside input: whatever chunks a file in the vault holds,
// reading it takes bounded time and memory and yields the samples its probed
// header describes.

#include "VaultFixtures.h"

#include "vault/TakeEdits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#if ! JUCE_WINDOWS
 #include <sys/resource.h>
#endif

using namespace vlmn;
using namespace vlmn::test;

namespace
{
constexpr int frames = 100;

// A stereo 16-bit take of 100 frames (left i, right -i) at 48 kHz; `before`
// and `after` add chunks in front of the format and behind the samples.
juce::File takeWithChunks (const juce::File& file, const std::function<void (RiffBuilder&)>& before,
                           const std::function<void (RiffBuilder&)>& after)
{
    RiffBuilder b;
    b.tag ("RIFF").u32 (0).tag ("WAVE");
    if (before)
        before (b);
    b.format (1, 2, 48000, 48000 * 4, 4, 16);
    b.tag ("data").u32 (frames * 4);
    for (int i = 0; i < frames; ++i)
        b.u16 ((std::uint16_t) (i * 100)).u16 ((std::uint16_t) (-i * 100));
    if (after)
        after (b);

    // The RIFF length covers everything written.
    juce::MemoryBlock bytes (b.out.getData(), b.out.getDataSize());
    const auto riffLength = (juce::uint32) bytes.getSize() - 8;
    bytes.copyFrom (&riffLength, 4, 4);
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}

// A chunk whose header claims `claimed` bytes and that holds `held`.
std::function<void (RiffBuilder&)> chunk (const char* id, std::uint32_t claimed, int held)
{
    return [=] (RiffBuilder& b) { b.tag (id).u32 (claimed).bytes (held, 1); };
}

// A format chunk of four bytes: PCM with two channels, which every other
// rule of a format accepts. The chunk after it reads, to a reader that
// ignored its length, as the rest of a 44.1 kHz 16-bit format: its id as the
// rate, its length as the byte rate, its first bytes as the block size and
// the sample size. Only the length rule can refuse it.
void shortFormat (RiffBuilder& b)
{
    b.tag ("fmt ").u32 (4).u16 (1).u16 (2);
    b.u32 (44100).u32 (8).u16 (4).u16 (16).u32 (0);
}

struct Hostile
{
    const char* what;
    std::function<void (RiffBuilder&)> before, after;
};

const Hostile hostileTails[] = {
    { "a four-byte format chunk after the samples", nullptr, shortFormat },
    { "a bext chunk after the samples claiming 4 GB", nullptr, chunk ("bext", 0xfffffff0u, 16) },
    { "a smpl chunk after the samples claiming 4 GB", nullptr, chunk ("smpl", 0xfffffff0u, 16) },
    { "a cue chunk after the samples claiming 4 GB", nullptr, chunk ("cue ", 0xfffffff0u, 16) },
    { "a second format chunk of one channel after the samples", nullptr,
      [] (RiffBuilder& b) { b.format (1, 1, 8000, 8000 * 2, 2, 16); } },
    { "a list chunk before the format", chunk ("LIST", 12, 12), nullptr },
    // Seven bytes and the pad byte that keeps the next chunk on an even
    // offset: a walk that forgot the pad would meet the format one byte early.
    { "an odd-length chunk with its pad byte before the format", chunk ("junk", 7, 8), nullptr },
};

struct TakeWavFileTest : ::testing::Test
{
    void SetUp() override { vault = freshVault(); }
    juce::File vault;
};
} // namespace

TEST_F (TakeWavFileTest, ChunksAroundTheSamplesNeverChangeWhatIsRead)
{
    for (const auto& h : hostileTails)
    {
        SCOPED_TRACE (h.what);
        const auto file = takeWithChunks (vault.getChildFile ("hostile.wav"), h.before, h.after);

        const auto facts = probeWavFile (file);
        ASSERT_TRUE (facts.readable);
        EXPECT_EQ (facts.numChannels, 2);
        EXPECT_EQ (facts.lengthInSamples, frames);

        const auto reader = openTakeReader (file, facts);
        ASSERT_NE (reader, nullptr);
        // Checked before any read: a reader that believes another header
        // never finishes reading.
        ASSERT_EQ (reader->numChannels, 2u);
        ASSERT_EQ (reader->lengthInSamples, frames);

        juce::AudioBuffer<float> samples (2, frames + 10);
        ASSERT_TRUE (reader->read (&samples, 0, frames + 10, 0, true, true));
        for (int i = 0; i < frames; ++i)
        {
            ASSERT_FLOAT_EQ (samples.getSample (0, i), (float) (i * 100) / 32768.0f) << i;
            ASSERT_FLOAT_EQ (samples.getSample (1, i), (float) (-i * 100) / 32768.0f) << i;
        }
        for (int i = frames; i < frames + 10; ++i)
            ASSERT_EQ (samples.getSample (0, i), 0.0f) << "past the end";

        std::vector<TakeRecord> list (1);
        list[0].file = file;
        list[0].name = "hostile";
        list[0].fadeIn = 0.5f;
        juce::String error;
        const auto out = vault.getChildFile ("render.wav");
        EXPECT_TRUE (renderTakeEdit (list, 0, out, error)) << error;
        EXPECT_EQ (probeWavFile (out).lengthInSamples, frames);
    }
}

// Whatever a chunk claims, opening and reading a take never allocates more
// than its samples need: run under an address-space limit far below the
// largest claim.
TEST_F (TakeWavFileTest, ChunkLengthsNeverDecideWhatIsAllocated)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows has no per-process address-space limit (setrlimit) to hold the reader to";
#else
    for (const auto& h : hostileTails)
    {
        SCOPED_TRACE (h.what);
        const auto file = takeWithChunks (vault.getChildFile ("hostile.wav"), h.before, h.after);

        EXPECT_EXIT (
            {
                rlimit limit {};
                getrlimit (RLIMIT_AS, &limit);
                const auto used = juce::File ("/proc/self/statm").loadFileAsString().getLargeIntValue() * 4096;
                limit.rlim_cur = (rlim_t) used + ((rlim_t) 1 << 30);
                setrlimit (RLIMIT_AS, &limit);

                const auto reader = openTakeReader (file, probeWavFile (file));
                juce::AudioBuffer<float> samples (2, frames);
                const bool ok = reader != nullptr && reader->numChannels == 2
                                && reader->read (&samples, 0, frames, 0, true, true);
                std::_Exit (ok ? 0 : 1);
            },
            ::testing::ExitedWithCode (0), "");
    }
#endif
}

// A format chunk too short to hold a format makes the file unreadable,
// wherever it stands, instead of being read by one reader and skipped by
// another.
TEST_F (TakeWavFileTest, AFormatChunkTooShortForAFormatMakesTheFileUnreadable)
{
    const auto file = takeWithChunks (vault.getChildFile ("short.wav"), shortFormat, nullptr);
    EXPECT_FALSE (probeWavFile (file).readable);
    EXPECT_EQ (openTakeReader (file, probeWavFile (file)), nullptr);
}

// Every sample form the vault accepts reads back as written.
TEST_F (TakeWavFileTest, EverySampleFormReadsBack)
{
    struct Form { int bits; int channels; float tolerance; };
    const Form forms[] = { { 8, 1, 1.0f / 64.0f }, { 16, 2, 1.0e-4f }, { 24, 2, 1.0e-6f }, { 32, 2, 0.0f }, { 24, 3, 1.0e-6f } };

    for (const auto& f : forms)
    {
        SCOPED_TRACE (juce::String (f.bits) + " bits, " + juce::String (f.channels) + " channels");
        const auto value = [] (int c, int i) { return (c == 1 ? -0.25f : 0.5f) * (float) std::sin (0.01 * i + c); };
        const auto file = writeWavFile (vault.getChildFile ("form.wav"), 44100.0, 500, f.channels, f.bits, value);

        const auto reader = openTakeReader (file, probeWavFile (file));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ ((int) reader->numChannels, f.channels);
        juce::AudioBuffer<float> samples (f.channels, 500);
        ASSERT_TRUE (reader->read (&samples, 0, 500, 0, true, true));
        for (int c = 0; c < f.channels; ++c)
            for (int i = 0; i < 500; ++i)
                ASSERT_NEAR (samples.getSample (c, i), value (c, i), f.tolerance) << c << " " << i;
    }
}
