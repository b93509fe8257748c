#include "VaultFixtures.h"

#include "editor/VaultBrowser.h"

#include "processor/VellumineProcessor.h"
#include "support/OwnTimer.h"
#include "vault/TakeEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>

#if ! JUCE_WINDOWS
 #include <grp.h>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

using namespace vlmn;
using namespace vlmn::test;

namespace
{
juce::File homeFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

// A 24-bit WAV take holding `value` in its first channel and `-value` in the others.
juce::File writeConstantTake (const juce::File& file, int numSamples, float value, int channels = 2,
                              double rate = 44100.0)
{
    return writeWavFile (file, rate, numSamples, channels, 24, [value] (int c, int) { return c == 0 ? value : -value; });
}

#if ! JUCE_WINDOWS
// Makes every write past `bytes` fail for this process, the way a full disk
// does, until it goes out of scope.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};
#endif

#if ! JUCE_WINDOWS
// What a child process found, or why it could not look.
struct ChildReport
{
    juce::String output;
    juce::String notRun;
};

// Runs `body` in a child process as a user the system holds to file
// permissions. Root ignores them and the tests often run as root: a root
// child hands the temporary home to "nobody" (65534) and becomes that user.
// The child's answer comes back through a pipe; nothing it does reaches this
// process but its file changes.
ChildReport runWithoutPrivileges (const std::function<juce::String()>& body)
{
    constexpr int cannotDrop = 77, homeOutOfReach = 78;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName().toStdString();

    int pipeEnds[2];
    if (::pipe (pipeEnds) != 0)
        return { {}, "no pipe" };

    const auto child = ::fork();
    if (child < 0)
        return { {}, "no child process" };

    if (child == 0)
    {
        ::close (pipeEnds[0]);
        if (::geteuid() == 0)
        {
            std::error_code ignored;
            ::lchown (home.c_str(), 65534, 65534);
            for (const auto& entry : std::filesystem::recursive_directory_iterator (home, ignored))
                ::lchown (entry.path().c_str(), 65534, 65534);
            if (::setgroups (0, nullptr) != 0 || ::setgid (65534) != 0 || ::setuid (65534) != 0)
                std::_Exit (cannotDrop);
        }
        if (::access (home.c_str(), W_OK | X_OK) != 0)
            std::_Exit (homeOutOfReach);

        const auto text = body();
        const auto* bytes = text.toRawUTF8();
        for (size_t done = 0, size = text.getNumBytesAsUTF8(); done < size;)
        {
            const auto n = ::write (pipeEnds[1], bytes + done, size - done);
            if (n <= 0)
                break;
            done += (size_t) n;
        }
        std::_Exit (0);
    }

    ::close (pipeEnds[1]);
    juce::MemoryOutputStream received;
    char buffer[4096];
    for (ssize_t n; (n = ::read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
        received.write (buffer, (size_t) n);
    ::close (pipeEnds[0]);

    int status = 0;
    ::waitpid (child, &status, 0);
    if (WIFEXITED (status) && WEXITSTATUS (status) == cannotDrop)
        return { {}, "this system does not let root become an unprivileged user" };
    if (WIFEXITED (status) && WEXITSTATUS (status) == homeOutOfReach)
        return { {}, "the temporary home lies where an unprivileged user cannot reach it" };
    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return { received.toString() + "\n(the child process failed)", {} };
    return { received.toString(), {} };
}
#endif

juce::StringArray namesIn (const juce::File& folder, bool hiddenToo = false)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        if (hiddenToo || ! f.getFileName().startsWith ("."))
            names.add (f.getFileName());
    names.sort (false);
    return names;
}

struct TakeEditsTest : VaultAndTrashTest
{
    // Writes takes (oldest last) and scans them into `list`.
    void makeTakes (std::initializer_list<const char*> names, int samples = 1000)
    {
        auto age = 1000;
        for (auto* name : names)
        {
            writeConstantTake (vault.getChildFile (name), samples, 0.5f);
            setAge (vault.getChildFile (name), age += 10000);
        }
        scanTakes (list, {});
    }

    std::vector<TakeRecord> list;
};
} // namespace

// ---------------------------------------------------------------------------
// The edits file

TEST_F (TakeEditsTest, EditsRoundTripThroughTheEditsFile)
{
    makeTakes ({ "Vellumine_003_WET.wav", "Vellumine_002_OUT.wav", "Vellumine_001_WET.wav" });
    list[0].start = 0.125f, list[0].end = 0.75f, list[0].fadeIn = 0.2f, list[0].fadeOut = 0.3f;
    list[1].fullOutput = 0;   // source override only
    saveTakeEdits (list);

    const auto text = vault.getChildFile (editsFileName).loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.contains ("Vellumine_001_WET.wav")) << "an unedited take has no member";

    std::vector<TakeRecord> again;
    scanTakes (again, {});
    ASSERT_EQ (again.size(), 3u);
    EXPECT_EQ (again[0].start, 0.125f);
    EXPECT_EQ (again[0].end, 0.75f);
    EXPECT_FLOAT_EQ (again[0].fadeIn, 0.2f);
    EXPECT_FLOAT_EQ (again[0].fadeOut, 0.3f);
    EXPECT_EQ (again[1].fullOutput, 0);
    EXPECT_EQ (again[1].start, 0.0f);
    EXPECT_EQ (again[2].fullOutput, 0);

    const auto root = readEditsFile (vault);
    EXPECT_FALSE (root["Vellumine_003_WET.wav"].getDynamicObject()->hasProperty ("src"));
    EXPECT_EQ ((int) root["Vellumine_002_OUT.wav"]["src"], 0);
}

// Names typed in a rename may hold any character, those outside the Basic
// Multilingual Plane included.
TEST_F (TakeEditsTest, EditsOfEveryValidFileNameRoundTrip)
{
    const juce::String names[] = {
        juce::String::fromUTF8 ("Take \xf0\x9f\x98\x80.wav"),          // an emoji
        juce::String::fromUTF8 ("\xf0\x9d\x84\x9e clef \xe2\x82\xac.wav"),  // a musical symbol and a euro sign
#if ! JUCE_WINDOWS
        // A backslash and a double quote are not allowed in Windows file names.
        juce::String::fromUTF8 ("back\\u0041slash.wav"),                  // a backslash before "u"
        "quote\" and 'apostrophe'.wav",
#endif
        "apostrophe's.wav",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        freshVault();
        writeConstantTake (vault.getChildFile (name), 1000, 0.5f);
        scanTakes (list, {});
        ASSERT_EQ (list.size(), 1u);
        list[0].start = 0.25f;
        saveTakeEdits (list);

        std::vector<TakeRecord> again;
        scanTakes (again, {});
        ASSERT_EQ (again.size(), 1u);
        EXPECT_EQ (again[0].start, 0.25f);

        // A second save keeps the member.
        saveTakeEdits (again);
        scanTakes (again, {});
        EXPECT_EQ (again[0].start, 0.25f);
    }
}

TEST_F (TakeEditsTest, SavingKeepsMembersOfUnlistedTakesStillInTheVaultOnly)
{
    makeTakes ({ "Mine.wav" });
    list[0].start = 0.5f;
    writeConstantTake (vault.getChildFile ("Theirs.wav"), 100, 0.1f);   // another instance's newer take

    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    for (auto* key : { "Theirs.wav", "Gone.wav", "~Theirs.wav" })
    {
        auto* member = new juce::DynamicObject();
        member->setProperty ("s", 0.25);
        root->setProperty (key, juce::var (member));
    }
    ASSERT_TRUE (writeEditsFile (vault, rootVar));

    saveTakeEdits (list);
    const auto saved = readEditsFile (vault);
    auto* object = saved.getDynamicObject();
    ASSERT_NE (object, nullptr);
    EXPECT_TRUE (object->hasProperty ("Mine.wav"));
    EXPECT_TRUE (object->hasProperty ("Theirs.wav"));
    EXPECT_FALSE (object->hasProperty ("Gone.wav"));
    EXPECT_FALSE (object->hasProperty ("~Theirs.wav"));
}

// A full disk is played by a per-process file size limit, which Windows does
// not have: these tests run on Linux only.

TEST_F (TakeEditsTest, EditsFileIsReplacedOnlyByACompletelyWrittenFile)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noFileSizeLimit;
#else
    makeTakes ({ "a.wav", "b.wav", "c.wav", "d.wav" });
    list[0].start = 0.5f;
    saveTakeEdits (list);
    const auto editsFile = vault.getChildFile (editsFileName);
    const auto before = editsFile.loadFileAsString();
    ASSERT_TRUE (before.contains ("a.wav"));

    for (auto& take : list)
        take.fadeIn = 0.25f;

    {
        // The new text is longer than the disk lets any file grow.
        FileSizeLimit diskFull ((rlim_t) before.length() + 8);
        saveTakeEdits (list);
    }

    EXPECT_EQ (editsFile.loadFileAsString(), before);
    EXPECT_EQ (namesIn (vault, true), juce::StringArray ({ ".vlmn_edits.json", "a.wav", "b.wav", "c.wav", "d.wav" }))
        << "no temporary file is left behind";

    saveTakeEdits (list);
    EXPECT_TRUE (editsFile.loadFileAsString().contains ("d.wav"));
#endif
}

// ---------------------------------------------------------------------------
// Renders

TEST_F (TakeEditsTest, RenderOfATrimmedFadedTakeHasTheRegionLengthAndFadeShapes)
{
    writeConstantTake (vault.getChildFile ("take.wav"), 4000, 0.5f, 2, 48000.0);
    scanTakes (list, {});
    list[0].start = 0.25f, list[0].end = 0.75f, list[0].fadeIn = 0.5f, list[0].fadeOut = 0.25f;

    const auto out = vault.getChildFile ("render.wav");
    juce::String error;
    ASSERT_TRUE (renderTakeEdit (list, 0, out, error)) << error;

    const auto wav = readWav (out);
    const auto& rendered = wav.samples;
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), 2000);
    EXPECT_EQ (wav.sampleRate, 48000.0);

    // Fade in over 1000 samples, fade out over the last 500.
    constexpr float tolerance = 2.0e-6f;
    const auto at = [&] (int channel, int i) { return rendered.getSample (channel, i); };
    EXPECT_NEAR (at (0, 0), 0.5f / 1000.0f, tolerance);
    EXPECT_NEAR (at (0, 499), 0.5f * 500.0f / 1000.0f, tolerance);
    EXPECT_NEAR (at (0, 999), 0.5f, tolerance);
    EXPECT_NEAR (at (1, 999), -0.5f, tolerance);
    EXPECT_NEAR (at (0, 1499), 0.5f, tolerance);
    EXPECT_NEAR (at (0, 1500), 0.5f, tolerance);
    EXPECT_NEAR (at (0, 1750), 0.5f * 250.0f / 500.0f, tolerance);
    EXPECT_NEAR (at (0, 1999), 0.5f / 500.0f, tolerance);
    EXPECT_NEAR (at (1, 1999), -0.5f / 500.0f, tolerance);
}

// NaN and infinite samples of a float take reach neither the take reader's
// callers nor a file: each is read as 0, so the render holds silence there
// and the overview measures only the finite samples around them.
TEST_F (TakeEditsTest, NonFiniteSamplesOfAFloatTakeAreReadAsSilence)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const float pattern[] = { 0.5f, nan, inf, -inf, -0.25f };
    constexpr int length = 5000;
    const auto file = writeWavFile (vault.getChildFile ("odd.wav"), 48000.0, length, 2, 32,
                                    [&] (int channel, int i) { return channel == 0 ? pattern[i % 5] : -pattern[i % 5]; });
    ASSERT_TRUE (std::isnan (readWav (file).samples.getSample (0, 1)));

    // The reader: finite samples as they are, the others 0.
    const auto facts = probeWavFile (file);
    const auto reader = openTakeReader (file, facts);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> read (2, length);
    ASSERT_TRUE (reader->read (&read, 0, length, 0, true, true));
    const float expected[] = { 0.5f, 0.0f, 0.0f, 0.0f, -0.25f };
    for (int i = 0; i < length; ++i)
    {
        ASSERT_EQ (read.getSample (0, i), expected[i % 5]) << i;
        ASSERT_EQ (read.getSample (1, i), -expected[i % 5]) << i;
    }

    // The overview: every window holds a 0.5 and nothing larger.
    const auto peaks = readTakePeaks (file);
    ASSERT_EQ (peaks.size(), (size_t) takeOverviewEntries);
    for (size_t i = 0; i < peaks.size(); ++i)
        ASSERT_EQ (peaks[i], 0.5f) << i;

    // The render of an edit (24-bit): 0 where the take held no number.
    scanTakes (list, {});
    ASSERT_EQ (list.size(), 1u);
    list[0].start = 0.2f;  // the region starts at sample 1000
    const auto out = vault.getChildFile ("render.wav");
    juce::String error;
    ASSERT_TRUE (renderTakeEdit (list, 0, out, error)) << error;
    const auto rendered = readWav (out).samples;
    ASSERT_EQ (rendered.getNumSamples(), 4000);
    const auto step = 1.0f / 8388608.0f;  // 24-bit
    for (int i = 0; i < rendered.getNumSamples(); ++i)
    {
        ASSERT_NEAR (rendered.getSample (0, i), expected[i % 5], step) << i;
        ASSERT_NEAR (rendered.getSample (1, i), -expected[i % 5], step) << i;
    }
}

TEST_F (TakeEditsTest, RenderRegionLimits)
{
    struct Case { float start, end; int channels; int expectedLength; };
    const Case cases[] = {
        { 0.5f, 0.51f, 2, 64 },     // a region under 64 samples is widened at its end
        { 0.99f, 1.0f, 2, 10 },     // ... but never past the end of the file
        { 1.0f, 1.0f, 2, 0 },       // nothing left: a WAV file without samples
        { 0.0f, 0.5f, 1, 500 },     // a mono take fills both channels
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        writeConstantTake (vault.getChildFile ("take.wav"), 1000, 0.5f, c.channels);
        scanTakes (list, {});
        list[0].start = c.start, list[0].end = c.end;

        const auto out = vault.getChildFile ("render.wav");
        juce::String error;
        ASSERT_TRUE (renderTakeEdit (list, 0, out, error)) << error;
        const auto rendered = readWav (out).samples;
        ASSERT_EQ (rendered.getNumChannels(), 2);
        EXPECT_EQ (rendered.getNumSamples(), c.expectedLength);
        if (c.expectedLength > 0)
        {
            EXPECT_NEAR (rendered.getSample (1, 0), c.channels == 1 ? 0.5f : -0.5f, 1.0e-6f);
        }
    }
}

TEST_F (TakeEditsTest, RenderRefusesHeadersOutsideTheTakeBounds)
{
    struct Case { std::uint32_t rate; std::uint32_t dataBytes; bool renders; std::uint16_t bits = 8; };
    const Case cases[] = {
        { 4000, 200, false },
        { 7999, 200, false },
        { 8000, 200, true },
        { 384000, 200, true },
        { 384001, 200, false },
        { 8000, 8000 * 661, false },    // more than the vault's longest take at that rate
        { 8000, 200, false, 12 },       // a sample size the reader cannot decode: no render of garbage
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.dataBytes) + " bytes, "
                      + juce::String (c.bits) + " bits");
        // Mono, at most 8 bits a frame: one byte per sample. The long case is
        // a sparse file.
        const auto file = vault.getChildFile ("outside.wav");
        file.deleteFile();
        RiffBuilder().tag ("RIFF").u32 (36 + c.dataBytes).tag ("WAVE")
            .format (1, 1, c.rate, c.rate, 1, c.bits)
            .tag ("data").u32 (c.dataBytes)
            .saveTo (file);
        std::filesystem::resize_file (file.getFullPathName().toStdString(), 44 + c.dataBytes);

        list.clear();
        TakeRecord take;
        take.file = file;
        take.name = "outside";
        take.start = 0.5f;
        list.push_back (take);

        const auto out = vault.getChildFile ("render.wav");
        out.deleteFile();
        juce::String error;
        EXPECT_EQ (renderTakeEdit (list, 0, out, error), c.renders);
        EXPECT_EQ (out.existsAsFile(), c.renders);
        if (! c.renders)
        {
            EXPECT_EQ (error, "Capture file could not be read");
        }
    }
}

TEST_F (TakeEditsTest, ARenderThatFillsTheDiskLeavesNoPartialFileAndKeepsThePreviousRender)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noFileSizeLimit;
#else
    makeTakes ({ "take.wav" }, 100000);
    list[0].start = 0.1f;
    const auto out = vault.getChildFile ("render.wav");
    out.replaceWithText ("previous render");

    juce::String error;
    {
        FileSizeLimit diskFull (64 * 1024);
        EXPECT_FALSE (renderTakeEdit (list, 0, out, error));
    }
    EXPECT_EQ (error, "Render write failed (disk full?)");
    EXPECT_EQ (out.loadFileAsString(), "previous render");
    EXPECT_EQ (namesIn (vault, true), juce::StringArray ({ "render.wav", "take.wav" }));
#endif
}

TEST_F (TakeEditsTest, RenderFailuresLeaveThePreviousRender)
{
    makeTakes ({ "take.wav" }, 100000);
    list[0].start = 0.1f;
    const auto out = vault.getChildFile ("render.wav");
    out.replaceWithText ("previous render");
    juce::String error;

    struct Case { int index; const char* sentence; };
    vault.getChildFile ("take.wav").deleteFile();
    for (const auto& c : { Case { 1, "No capture selected" }, Case { -1, "No capture selected" },
                           Case { 0, "Capture file is missing on disk" } })
    {
        error.clear();
        EXPECT_FALSE (renderTakeEdit (list, c.index, out, error));
        EXPECT_EQ (error, c.sentence);
    }

    writeConstantTake (vault.getChildFile ("take.wav"), 100, 0.5f);
    error.clear();
    EXPECT_FALSE (renderTakeEdit (list, 0, vault.getChildFile ("no such folder").getChildFile ("r.wav"), error));
    EXPECT_EQ (error, "Could not open the render file");
    EXPECT_EQ (out.loadFileAsString(), "previous render");
}

TEST_F (TakeEditsTest, EditedTakeFileIsTheTakeItselfOrAFreshRenderInEdits)
{
    makeTakes ({ "Vellumine_002_WET.wav", "Vellumine_001_WET.wav" });
    juce::String error;
    EXPECT_EQ (editedTakeFile (list, 1, error), list[1].file);

    list[0].end = 0.5f;
    const auto first = editedTakeFile (list, 0, error);
    EXPECT_EQ (first, vault.getChildFile ("Edits").getChildFile ("Vellumine_002_WET_edit.wav"));
    EXPECT_EQ (readWav (first).samples.getNumSamples(), 500);

    EXPECT_EQ (editedTakeFile (list, 2, error), juce::File());
    EXPECT_EQ (error, "No capture selected");
}

TEST_F (TakeEditsTest, ARenderHandedOutNeverChanges)
{
    // A host may play a dropped render in place: other edits give a render
    // of its own, the same edits reuse the render that holds them.
    makeTakes ({ "Vellumine_001_WET.wav" });
    const auto edits = vault.getChildFile ("Edits");
    juce::String error;

    list[0].end = 0.5f;
    const auto half = editedTakeFile (list, 0, error);
    ASSERT_EQ (half, edits.getChildFile ("Vellumine_001_WET_edit.wav")) << error;
    juce::MemoryBlock halfBytes;
    ASSERT_TRUE (half.loadFileAsData (halfBytes));

    list[0].end = 0.25f;
    const auto quarter = editedTakeFile (list, 0, error);
    EXPECT_EQ (quarter, edits.getChildFile ("Vellumine_001_WET_edit(2).wav")) << error;
    EXPECT_EQ (readWav (quarter).samples.getNumSamples(), 250);

    juce::MemoryBlock now;
    ASSERT_TRUE (half.loadFileAsData (now));
    EXPECT_EQ (now, halfBytes) << "the first render is untouched";

    list[0].end = 0.5f;
    EXPECT_EQ (editedTakeFile (list, 0, error), half) << "identical audio reuses its render";
    list[0].end = 0.25f;
    EXPECT_EQ (editedTakeFile (list, 0, error), quarter);
    list[0].fadeIn = 0.5f;
    EXPECT_EQ (editedTakeFile (list, 0, error), edits.getChildFile ("Vellumine_001_WET_edit(3).wav"));

    // A fade-out alone is an edit of its own: the last of 250 samples of a
    // fade over 125 is 0.5 * 1/125, where the render before ends at 0.5.
    list[0].fadeOut = 0.5f;
    const auto fadedOut = editedTakeFile (list, 0, error);
    EXPECT_EQ (fadedOut, edits.getChildFile ("Vellumine_001_WET_edit(4).wav")) << error;
    EXPECT_NEAR (readWav (fadedOut).samples.getSample (0, 249), 0.5f / 125.0f, 1.0e-4f);

    EXPECT_EQ (namesIn (edits, true), juce::StringArray ({ "Vellumine_001_WET_edit(2).wav",
                                                           "Vellumine_001_WET_edit(3).wav",
                                                           "Vellumine_001_WET_edit(4).wav",
                                                           "Vellumine_001_WET_edit.wav" }))
        << "no temporary render is left behind";

#if ! JUCE_WINDOWS
    // Something else under a render's name is passed by, never opened (a
    // pipe would wait for a writer). Windows has no FIFO in a folder.
    list[0].fadeIn = 0.25f;
    const auto pipe = edits.getChildFile ("Vellumine_001_WET_edit(5).wav");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (editedTakeFile (list, 0, error), edits.getChildFile ("Vellumine_001_WET_edit(6).wav"));
#endif
}

// Renders already handed out are remembered by what they were made from and
// by a fingerprint of their bytes; neither may ever stand in for audio that
// differs: a take file rewritten under the same edits gets a render of its
// own, and an earlier render whose bytes changed behind a kept size and time
// is passed by.
TEST_F (TakeEditsTest, RememberedRendersNeverStandInForOtherAudio)
{
    makeTakes ({ "Vellumine_001_WET.wav" });
    const auto edits = vault.getChildFile ("Edits");
    juce::String error;

    list[0].end = 0.5f;
    const auto first = editedTakeFile (list, 0, error);
    ASSERT_EQ (first, edits.getChildFile ("Vellumine_001_WET_edit.wav")) << error;
    EXPECT_EQ (editedTakeFile (list, 0, error), first);

    // The take file itself changes (same size, another time): its render too.
    writeConstantTake (list[0].file, 1000, 0.25f);
    setAge (list[0].file, 5000);
    const auto second = editedTakeFile (list, 0, error);
    ASSERT_EQ (second, edits.getChildFile ("Vellumine_001_WET_edit(2).wav")) << error;
    EXPECT_NEAR (readWav (second).samples.getSample (0, 10), 0.25f, 1.0e-6f);

    // The first render's bytes change behind its size and time; edits that
    // make its original audio again must not be answered with it.
    writeConstantTake (list[0].file, 1000, 0.5f);
    setAge (list[0].file, 9000);
    const auto firstTime = first.getLastModificationTime();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (first.loadFileAsData (bytes));
    for (size_t i = 100; i < bytes.getSize(); ++i)
        bytes[i] = (char) 0x11;
    ASSERT_TRUE (first.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (first.setLastModificationTime (firstTime));

    list[0].end = std::nextafter (0.5f, 1.0f);  // the same 500 samples
    const auto third = editedTakeFile (list, 0, error);
    EXPECT_EQ (third, edits.getChildFile ("Vellumine_001_WET_edit(3).wav")) << error;
    EXPECT_NEAR (readWav (third).samples.getSample (0, 10), 0.5f, 1.0e-6f);

    // A host edits a render it was handed in place, the take staying as it
    // is: the same edits are answered with a fresh render of the take.
    struct HostEdit
    {
        const char* what;
        float end;
        std::function<void (const juce::File&)> apply;
    };
    const HostEdit hostEdits[] = {
        { "cut short", 0.3f, [] (const juce::File& render)
          {
              juce::FileOutputStream out (render);
              ASSERT_TRUE (out.setPosition (100));
              ASSERT_TRUE (out.truncate().wasOk());
          } },
        { "samples overwritten at the same size, at a later time", 0.4f, [] (const juce::File& render)
          {
              const auto time = render.getLastModificationTime();
              const auto facts = probeWavFile (render);
              const auto size = render.getSize();
              {
                  juce::FileOutputStream out (render);
                  ASSERT_TRUE (out.setPosition (facts.dataStart));
                  for (auto i = facts.dataStart; i < size; ++i)
                      out.writeByte ((char) 0x11);
              }
              ASSERT_EQ (render.getSize(), size);
              ASSERT_TRUE (render.setLastModificationTime (time + juce::RelativeTime::seconds (10.0)));
          } },
    };

    for (const auto& h : hostEdits)
    {
        SCOPED_TRACE (h.what);
        list[0].end = h.end;
        const auto handed = editedTakeFile (list, 0, error);
        ASSERT_NE (handed, juce::File()) << error;
        ASSERT_EQ (editedTakeFile (list, 0, error), handed) << "remembered while it is as it was handed out";

        h.apply (handed);
        const auto fresh = editedTakeFile (list, 0, error);
        EXPECT_NE (fresh, handed) << error;
        const auto audio = readWav (fresh).samples;
        EXPECT_EQ (audio.getNumSamples(), (int) std::lround (h.end * 1000.0f));
        if (audio.getNumSamples() > 0)
            EXPECT_NEAR (audio.getSample (0, audio.getNumSamples() - 1), 0.5f, 1.0e-6f);
    }
}

// ---------------------------------------------------------------------------
// Renames

TEST_F (TakeEditsTest, RenameTrimsRefusesEmptyNamesAndNeverReplaces)
{
    makeTakes ({ "Vellumine_002_WET.wav", "Vellumine_001_WET.wav" });
    list[0].start = 0.25f;
    juce::String error;

    ASSERT_TRUE (renameTake (list, 0, "  my take  ", error)) << error;
    EXPECT_EQ (list[0].name, "my take");
    EXPECT_EQ (list[0].file, vault.getChildFile ("my take.wav"));
    EXPECT_EQ (list[0].start, 0.25f);
    const auto root = readEditsFile (vault);
    EXPECT_TRUE (root.getDynamicObject()->hasProperty ("my take.wav")) << "the edits follow the take";
    EXPECT_FALSE (root.getDynamicObject()->hasProperty ("Vellumine_002_WET.wav"));

    EXPECT_TRUE (renameTake (list, 0, "my take", error)) << "its own name changes nothing";
    EXPECT_EQ (list[0].file, vault.getChildFile ("my take.wav"));

    ASSERT_TRUE (renameTake (list, 1, "my take", error));
    EXPECT_EQ (list[1].name, "my take(2)") << "the framework's free sibling name";
    EXPECT_TRUE (vault.getChildFile ("my take.wav").existsAsFile());

    for (auto* bad : { "???", "   ", "" })
    {
        error.clear();
        EXPECT_FALSE (renameTake (list, 1, bad, error));
        EXPECT_EQ (error, "Name is empty");
    }

    error.clear();
    EXPECT_FALSE (renameTake (list, 5, "x", error));
    EXPECT_EQ (error, "No capture selected");
}

TEST_F (TakeEditsTest, UnsafeTakeNamesAreRefusedAndNothingMoves)
{
    makeTakes ({ "Vellumine_001_WET.wav" });
    const auto before = namesIn (vault, true);

    struct Case { const char* name; const char* sentence; };
    const Case cases[] = {
        { "../escaped", "Name cannot contain / or \\" },
        { "sub/take", "Name cannot contain / or \\" },
        { "sub\\take", "Name cannot contain / or \\" },
        { "..", "Name cannot contain .." },
        { "a..b", "Name cannot contain .." },
        { "~", "Name cannot start with ~" },
        { "~root", "Name cannot start with ~" },
        { ".hidden", "Name cannot start with a dot" },
        { ".vlmn_take_123_abc", "Name cannot start with a dot" },
        { "notes.tmp", "Name cannot contain .tmp" },
        { "x.tmp.y", "Name cannot contain .tmp" },
        { "two\nlines", "Name cannot contain control characters" },
        { "carriage\rreturn", "Name cannot contain control characters" },
        { "tab\there", "Name cannot contain control characters" },
        { "delete\x7f", "Name cannot contain control characters" },
        { "bell\a", "Name cannot contain control characters" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::String error;
        EXPECT_FALSE (renameTake (list, 0, c.name, error));
        EXPECT_EQ (error, c.sentence);
        EXPECT_EQ (list[0].file, vault.getChildFile ("Vellumine_001_WET.wav"));
    }

    EXPECT_EQ (namesIn (vault, true), before);
    EXPECT_FALSE (vault.getParentDirectory().getChildFile ("escaped.wav").exists());
}

// File systems count a name in bytes (of UTF-8 on Linux): a take's name
// leaves room for every name made from it, its render, the temporaries of
// renders and copies and the numbered copies of exports, so that what the
// rename accepts also renders and exports twice.
TEST_F (TakeEditsTest, NamesLeaveRoomForEveryNameMadeFromThem)
{
    makeTakes ({ "Vellumine_001_WET.wav" });
    const juce::String zhe (juce::CharPointer_UTF8 ("\xd0\x96"));  // two bytes
    const juce::String word (juce::CharPointer_UTF8 ("\xe8\xaa\x9e"));  // three bytes
    const juce::String tooLong ("Name is too long: at most 215 bytes (fewer letters in most scripts)");

    struct Case { const char* what; juce::String name; bool fits; };
    const Case cases[] = {
        { "107 two-byte letters, 214 bytes", juce::String::repeatedString (zhe, 107), true },
        { "215 bytes", juce::String::repeatedString (zhe, 107) + "a", true },
        { "108 two-byte letters, 216 bytes", juce::String::repeatedString (zhe, 108), false },
        { "120 two-byte letters, 240 bytes", juce::String::repeatedString (zhe, 120), false },
        { "71 three-byte characters and two letters, 215 bytes", juce::String::repeatedString (word, 71) + "ab", true },
        { "72 three-byte characters, 216 bytes", juce::String::repeatedString (word, 72), false },
    };

    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto original = list[0].file;
        juce::String error;

        if (! c.fits)
        {
            EXPECT_FALSE (renameTake (list, 0, c.name, error));
            EXPECT_EQ (error, tooLong);
            EXPECT_EQ (list[0].file, original);
            EXPECT_TRUE (original.existsAsFile());
            continue;
        }

        ASSERT_TRUE (renameTake (list, 0, c.name, error)) << error;
        EXPECT_EQ (list[0].file.getFileName(), c.name + ".wav");

        const auto folder = homeFolder().getChildFile ("Exports " + juce::String (++n));
        EXPECT_TRUE (exportTakes (list, 0, folder, error)) << error;
        list[0].end = 0.5f;
        EXPECT_TRUE (exportTakes (list, 0, folder, error)) << error;
        EXPECT_TRUE (folder.getChildFile (c.name + "(2).wav").existsAsFile());
        list[0].end = 0.25f;
        EXPECT_EQ (editedTakeFile (list, 0, error).getFileName(), c.name + "_edit(2).wav") << error;
        list[0].end = 1.0f;

        ASSERT_TRUE (renameTake (list, 0, "Vellumine_001_WET", error)) << error;
    }
}

// A take that came into the vault under a name too long for the names made
// from it keeps its file; exporting or rendering it says that the name is at
// fault, not the disk or the folder, and a shorter name mends it.
TEST_F (TakeEditsTest, ATakeWithANameTooLongForItsCopiesSaysSo)
{
    const auto longName = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xd0\x96"), 120);  // 240 bytes
    makeTakes ({ "Vellumine_001_WET.wav" });
    ASSERT_TRUE (list[0].file.moveFileTo (vault.getChildFile (longName + ".wav")));
    scanTakes (list, {});
    ASSERT_EQ (list.size(), 1u);
    ASSERT_EQ (list[0].name, longName);

    const juce::String sentence ("Take name is too long for its renders and copies; rename the take first");
    const auto folder = homeFolder().getChildFile ("Exports");
    juce::String error;
    EXPECT_FALSE (exportTakes (list, 0, folder, error));
    EXPECT_EQ (error, sentence);

    list[0].end = 0.5f;
    error.clear();
    EXPECT_EQ (editedTakeFile (list, 0, error), juce::File());
    EXPECT_EQ (error, sentence);
    EXPECT_TRUE (vault.getChildFile (longName + ".wav").existsAsFile());

    error.clear();
    ASSERT_TRUE (renameTake (list, 0, longName.substring (0, 100), error)) << error;
    EXPECT_TRUE (exportTakes (list, 0, folder, error)) << error;
}

TEST_F (TakeEditsTest, NamesTheScanListsAreNamesTakesMayHave)
{
    // The scan hides ".tmp" only as our temporary takes write it; another
    // program's "X.TMP.wav" is an ordinary take.
    makeTakes ({ "X.TMP.wav", "Vellumine_001_WET.wav" });
    ASSERT_EQ (list.size(), 2u);
    ASSERT_EQ (list[0].name, "X.TMP");
    EXPECT_TRUE (takeNameProblem ("X.TMP").isEmpty());

    const auto folder = homeFolder().getChildFile ("Exports");
    juce::String error;
    EXPECT_TRUE (exportTakes (list, 0, folder, error)) << error;
    EXPECT_TRUE (folder.getChildFile ("X.TMP.wav").hasIdenticalContentTo (list[1].file));

    list[0].end = 0.5f;
    EXPECT_EQ (editedTakeFile (list, 0, error), vault.getChildFile ("Edits").getChildFile ("X.TMP_edit.wav")) << error;

    ASSERT_TRUE (renameTake (list, 1, "Mix.TMP", error)) << error;
    EXPECT_EQ (list[1].file, vault.getChildFile ("Mix.TMP.wav"));

    error.clear();
    EXPECT_EQ (archiveTakes (list, true, error), 2);
    EXPECT_TRUE (error.isEmpty()) << error;
    const auto archives = vault.findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    EXPECT_TRUE (archives[0].getChildFile ("X.TMP.wav").existsAsFile());
    EXPECT_TRUE (archives[0].getChildFile ("Mix.TMP.wav").existsAsFile());
}

// ---------------------------------------------------------------------------
// Exports

TEST_F (TakeEditsTest, ExportCopiesUnderTheTakeNameAndNeverOverwrites)
{
    makeTakes ({ "Vellumine_002_WET.wav", "Vellumine_001_WET.wav" });
    list[0].start = 0.25f;
    const auto folder = defaultExportFolder();
    EXPECT_FALSE (folder.exists());

    juce::String error;
    ASSERT_TRUE (exportTakes (list, 1, folder, error)) << error;
    ASSERT_TRUE (exportTakes (list, 1, folder, error)) << error;
    EXPECT_TRUE (folder.getChildFile ("Vellumine_001_WET.wav").hasIdenticalContentTo (list[1].file));
    EXPECT_TRUE (folder.getChildFile ("Vellumine_001_WET(2).wav").hasIdenticalContentTo (list[1].file));

    ASSERT_TRUE (exportTakes (list, 0, folder, error)) << error;
    EXPECT_EQ (readWav (folder.getChildFile ("Vellumine_002_WET.wav")).samples.getNumSamples(), 750)
        << "an edited take is exported as its render, under the take's own name";

    EXPECT_EQ (namesIn (folder, true),
               juce::StringArray ({ "Vellumine_001_WET(2).wav", "Vellumine_001_WET.wav", "Vellumine_002_WET.wav" }));
}

// Paths are UTF-8 in our code and must reach the system whole: on Windows
// only the wide calls carry these names.
TEST_F (TakeEditsTest, NonAsciiNamesSurviveEditsExportMovesAndArchive)
{
    const auto take = juce::String (juce::CharPointer_UTF8 ("\xc3\x9c" "bung \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac.wav"));
    makeTakes ({ take.toRawUTF8(), "Vellumine_001_WET.wav" });
    ASSERT_EQ (list.size(), 2u);
    ASSERT_EQ (list[0].file.getFileName(), take);

    list[0].start = 0.5f;
    saveTakeEdits (list);
    list[0].fadeIn = 0.25f;
    saveTakeEdits (list);   // the edits file is replaced
    const auto edits = readEditsFile (vault);
    EXPECT_EQ ((double) edits[juce::Identifier (take)]["fi"], 0.25);

    const auto folder = homeFolder().getChildFile (juce::CharPointer_UTF8 ("Ausg\xc3\xa4nge \xe6\x97\xa5\xe6\x9c\xac"));
    // Outside the vault, so left by an earlier run of the same program.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    juce::String error;
    ASSERT_TRUE (exportTakes (list, 1, folder, error)) << error;
    const auto exported = folder.getChildFile ("Vellumine_001_WET.wav");
    EXPECT_TRUE (exported.hasIdenticalContentTo (list[1].file));

    const auto moved = folder.getChildFile (take);
    EXPECT_EQ (moveFileWithoutReplacing (exported, moved), MoveResult::moved);
    EXPECT_TRUE (moved.existsAsFile());
    writeConstantTake (exported, 100, 0.5f);
    EXPECT_EQ (moveFileWithoutReplacing (exported, moved), MoveResult::nameTaken);
    EXPECT_TRUE (exported.existsAsFile());

    EXPECT_EQ (archiveTakes (list, true, error), 2);
    EXPECT_TRUE (error.isEmpty()) << error;
    const auto archives = vault.findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    EXPECT_TRUE (archives[0].getChildFile (take).existsAsFile());
}

TEST_F (TakeEditsTest, ExportAllStopsAtTheFirstFailure)
{
    makeTakes ({ "c.wav", "b.wav", "a.wav" });
    const auto folder = homeFolder().getChildFile ("Exports");
    juce::String error;

    std::vector<TakeRecord> none;
    EXPECT_EQ (exportTakes (none, folder, error), 0);
    EXPECT_TRUE (error.isEmpty());

    EXPECT_EQ (exportTakes (list, folder, error), 3);
    EXPECT_TRUE (error.isEmpty());

    vault.getChildFile ("b.wav").deleteFile();
    EXPECT_EQ (exportTakes (list, folder, error), 1);
    EXPECT_EQ (error, "Capture file is missing on disk");

    const auto blocked = homeFolder().getChildFile ("a file");
    blocked.replaceWithText ("not a folder");
    error.clear();
    EXPECT_EQ (exportTakes (list, blocked, error), 0);
    EXPECT_EQ (error, "Export folder is missing or not writable");
    EXPECT_EQ (blocked.loadFileAsString(), "not a folder");
}

TEST_F (TakeEditsTest, NamesReadFromTheVaultCannotLeadOutOfTheirFolder)
{
    // The framework reads "~evil.wav" as the home folder of a user "evil.wav"
    // (and, without such a user, as a path relative to the working folder), so
    // even the fixture builds these paths by hand.
    const auto inFolder = [] (const juce::File& folder, const char* name)
    {
        return juce::File (folder.getFullPathName() + "/" + name);
    };
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    writeConstantTake (inFolder (vault, "~evil.wav"), 1000, 0.5f);
    writeConstantTake (vault.getChildFile ("fine.wav"), 1000, 0.5f);
    scanTakes (list, {});
    ASSERT_EQ (list.size(), 2u);
    const auto evil = list[0].file.getFileName() == "~evil.wav" ? 0 : 1;
    list[(size_t) evil].end = 0.5f;

    const auto folder = homeFolder().getChildFile ("Exports");
    juce::String error;
    EXPECT_FALSE (exportTakes (list, evil, folder, error));
    EXPECT_EQ (error, "Name cannot start with ~");
    EXPECT_EQ (editedTakeFile (list, evil, error), juce::File());

    error.clear();
    EXPECT_EQ (archiveTakes (list, true, error), 1);
    EXPECT_TRUE (error.contains ("~evil.wav")) << error;
    EXPECT_TRUE (inFolder (vault, "~evil.wav").existsAsFile()) << "it stays where it was";

    for (auto* stray : { "~evil.wav", "~evil_edit.wav" })
        EXPECT_FALSE (inFolder (cwd, stray).exists()) << stray;
    EXPECT_FALSE (inFolder (vault.getChildFile ("Edits"), "~evil_edit.wav").exists());
}

TEST_F (TakeEditsTest, ExportFolderCountsOnlyAsAnAbsolutePathToAnExistingFolder)
{
    const auto chosen = homeFolder().getChildFile ("Chosen");
    chosen.createDirectory();
    const auto aFile = homeFolder().getChildFile ("file.txt");
    aFile.replaceWithText ("x");

    struct Case { juce::String saved; juce::File expected; };
    const Case cases[] = {
        { {}, defaultExportFolder() },
        { "Chosen", defaultExportFolder() },
        { "relative/path", defaultExportFolder() },
        { homeFolder().getChildFile ("Missing").getFullPathName(), defaultExportFolder() },
        { aFile.getFullPathName(), defaultExportFolder() },
        { chosen.getFullPathName(), chosen },
    };

    defaultExportFolder().deleteRecursively();
    VellumineProcessor processor;
    EXPECT_EQ (processor.getExportFolder(), defaultExportFolder());
    EXPECT_EQ (defaultExportFolder(), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                          .getChildFile ("Quorvane").getChildFile ("Vellumine Exports"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.saved);
        processor.setExportFolder (c.saved);
        EXPECT_EQ (processor.parameters.state.getProperty ("vaultExportDir").toString(), c.saved);
        EXPECT_EQ (processor.getExportFolder(), c.expected);
    }
    EXPECT_FALSE (defaultExportFolder().exists()) << "asking creates nothing";

    // The folder is saved with the plug-in's state; a saved folder that has
    // gone away meanwhile sends exports to the default folder.
    processor.setExportFolder (chosen.getFullPathName());
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    VellumineProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (restored.getExportFolder(), chosen);
    chosen.deleteRecursively();
    EXPECT_EQ (restored.getExportFolder(), defaultExportFolder());
}

// ---------------------------------------------------------------------------
// Archive, trash and clearing

TEST_F (TakeEditsTest, ArchiveMovesTakesAndTheirEditsIntoADatedFolder)
{
    makeTakes ({ "Vellumine_002_OUT.wav", "Vellumine_001_WET.wav" });
    list[0].fadeOut = 0.5f;
    saveTakeEdits (list);
    list[1].start = 0.5f;   // not saved yet: the archive still keeps it

    juce::String error;
    const auto before = juce::Time::getCurrentTime();
    EXPECT_EQ (archiveTakes (list, true, error), 2);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (list.empty());

    const auto archives = vault.findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    const auto archive = archives[0];
    EXPECT_TRUE (archive.getFileName() == archiveFolderName (before)
                 || archive.getFileName() == archiveFolderName (juce::Time::getCurrentTime()));
    EXPECT_TRUE (archive.getFileName().matchesWildcard ("Archive *-*-* *.*.*", false));

    EXPECT_EQ (namesIn (archive, true),
               juce::StringArray ({ "Vellumine_001_WET.wav", "Vellumine_002_OUT.wav", "vlmn_edits.json" }));
    const auto copied = juce::JSON::parse (archive.getChildFile ("vlmn_edits.json").loadFileAsString());
    EXPECT_EQ ((double) copied["Vellumine_002_OUT.wav"]["fo"], 0.5);
    EXPECT_EQ ((double) copied["Vellumine_001_WET.wav"]["s"], 0.5);

    const auto left = readEditsFile (vault);
    ASSERT_NE (left.getDynamicObject(), nullptr) << "the vault keeps its own edits file";
    EXPECT_TRUE (left.getDynamicObject()->getProperties().isEmpty()) << "but not the members of moved takes";
}

TEST_F (TakeEditsTest, ArchiveNeverOverwritesAnEarlierArchive)
{
    makeTakes ({ "Vellumine_001_WET.wav" });
    vault.getChildFile (editsFileName).replaceWithText ("{}");

    // Earlier archives of this second (and the next, should the clock tick)
    // already hold a take and an edits copy of the same names.
    const auto now = juce::Time::getCurrentTime();
    juce::Array<juce::File> earlier;
    for (int second = 0; second < 3; ++second)
    {
        const auto folder = vault.getChildFile (archiveFolderName (now + juce::RelativeTime::seconds (second)));
        folder.createDirectory();
        folder.getChildFile ("Vellumine_001_WET.wav").replaceWithText ("earlier take");
        folder.getChildFile ("vlmn_edits.json").replaceWithText ("earlier edits");
        earlier.add (folder);
    }

    juce::String error;
    EXPECT_EQ (archiveTakes (list, true, error), 1);
    EXPECT_TRUE (error.isEmpty()) << error;

    for (const auto& folder : earlier)
    {
        EXPECT_EQ (folder.getChildFile ("Vellumine_001_WET.wav").loadFileAsString(), "earlier take");
        EXPECT_EQ (folder.getChildFile ("vlmn_edits.json").loadFileAsString(), "earlier edits");
        EXPECT_EQ (namesIn (folder, true).size(), 2);
    }

    const auto archives = vault.findChildFiles (juce::File::findDirectories, false, "Archive *");
    EXPECT_EQ (archives.size(), 4);
    bool found = false;
    for (const auto& folder : archives)
        if (folder.getFileName().endsWith (" (2)") && folder.getChildFile ("Vellumine_001_WET.wav").getSize() > 100)
            found = folder.getChildFile ("vlmn_edits.json").existsAsFile();
    EXPECT_TRUE (found);
}

TEST_F (TakeEditsTest, ArchiveWithoutAnArchiveFolderTouchesNothing)
{
    // A plain file holds the vault's name, so no folder can be made inside it.
    const auto take = writeConstantTake (homeFolder().getChildFile ("loose.wav"), 100, 0.5f);
    vault.deleteRecursively();
    vault.replaceWithText ("not a folder");
    TakeRecord record;
    record.file = take;
    record.name = "loose";
    list.push_back (record);

    juce::String error;
    EXPECT_EQ (archiveTakes (list, true, error), 0);
    EXPECT_EQ (error, "Could not create the archive folder");
    ASSERT_EQ (list.size(), 1u) << "the list is not rescanned";
    EXPECT_TRUE (take.existsAsFile());
    EXPECT_EQ (vault.loadFileAsString(), "not a folder");
    vault.deleteFile();
}

TEST_F (TakeEditsTest, ArchivingAnEmptyVaultMakesTheFolderAndMovesNothing)
{
    vault.getChildFile (editsFileName).replaceWithText ("{}");
    juce::String error;
    EXPECT_EQ (archiveTakes (list, true, error), 0);
    EXPECT_TRUE (error.isEmpty());
    const auto archives = vault.findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    EXPECT_EQ (namesIn (archives[0], true), juce::StringArray ({ "vlmn_edits.json" }));
}

TEST_F (TakeEditsTest, TrashLandsInTheFreedesktopTrashWithRestoreInformation)
{
    makeTakes ({ "Vellumine_002_WET.wav", "Vellumine_001_WET.wav" });
    list[0].start = 0.5f;
    list[1].start = 0.5f;
    saveTakeEdits (list);
    const auto original = list[0].file;
    list[1].file.deleteFile();   // already gone: counts as moved

    juce::String error;
    EXPECT_EQ (archiveTakes (list, false, error), 2);
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_TRUE (list.empty());
    EXPECT_FALSE (original.exists());

    const auto trashed = trashFolder().getChildFile ("files").getChildFile (original.getFileName());
    EXPECT_TRUE (trashed.existsAsFile());
    const auto info = trashFolder().getChildFile ("info").getChildFile (original.getFileName() + ".trashinfo");
    ASSERT_TRUE (info.existsAsFile());

    juce::StringArray lines;
    lines.addLines (info.loadFileAsString());
    EXPECT_EQ (lines[0], "[Trash Info]");
    juce::String path;
    for (const auto& line : lines)
        if (line.startsWith ("Path="))
            path = juce::URL::removeEscapeChars (line.fromFirstOccurrenceOf ("Path=", false, false));
#if JUCE_WINDOWS
    // Wine writes the file's Unix path: the Windows one below its drive.
    const auto belowDrive = original.getFullPathName().fromFirstOccurrenceOf (":", false, false).replaceCharacter ('\\', '/');
    EXPECT_TRUE (path.endsWith (belowDrive)) << belowDrive << "\n" << lines.joinIntoString ("\n");
#else
    EXPECT_EQ (path, original.getFullPathName()) << lines.joinIntoString ("\n");
#endif

    const auto left = readEditsFile (vault);
    ASSERT_NE (left.getDynamicObject(), nullptr);
    EXPECT_TRUE (left.getDynamicObject()->getProperties().isEmpty());
}

TEST_F (TakeEditsTest, WithoutATrashTheTakesStayWhereTheyWere)
{
    makeTakes ({ "Vellumine_001_WET.wav" });
    const auto takeBytes = list[0].file.getSize();
    list[0].start = 0.5f;
    saveTakeEdits (list);

    // The trash folder cannot be made: a plain file holds its name.
    makeTrashUnusable();

    juce::String error;
    EXPECT_EQ (archiveTakes (list, false, error), 0);
    EXPECT_TRUE (error.contains ("stay in the vault")) << error;
    ASSERT_EQ (list.size(), 1u);
    EXPECT_TRUE (list[0].file.existsAsFile());
    EXPECT_EQ (list[0].start, 0.5f) << "its edits stay too";

    error.clear();
    EXPECT_FALSE (trashTake (list, 0, error));
    EXPECT_TRUE (error.contains ("stays in the vault")) << error;
    EXPECT_TRUE (list[0].file.existsAsFile());
    EXPECT_EQ (list[0].file.getSize(), takeBytes) << "the whole take is back";
    EXPECT_EQ (vault.findChildFiles (juce::File::findFiles, false, ".vlmn_trash_keep_*").size(), 0)
        << "no second name left behind";

    // The editor's DELETE: the processor keeps the take and says why.
    VellumineProcessor processor;
    processor.getTakes() = list;
    error.clear();
    EXPECT_FALSE (processor.deleteTake (0, error));
    EXPECT_TRUE (error.contains ("stays in the vault")) << error;
    ASSERT_EQ (processor.getTakes().size(), 1u);
    EXPECT_TRUE (processor.getTakes()[0].file.existsAsFile());
}

// A vault the system will not change keeps every take, and each failure says
// what failed: the vault, not the trash.
TEST_F (TakeEditsTest, AReadOnlyVaultKeepsItsTakesAndSaysSo)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Folder permissions are not POSIX modes on Windows";
#else
    makeTakes ({ "Vellumine_002_WET.wav", "Vellumine_001_WET.wav" });
    list[0].start = 0.5f;
    saveTakeEdits (list);
    const auto edits = vault.getChildFile (editsFileName).loadFileAsString();

    const auto report = runWithoutPrivileges ([&]
    {
        ::chmod (vault.getFullPathName().toRawUTF8(), 0555);
        juce::String out, error;

        const auto row = [&] (const char* what, const juce::String& result)
        {
            out << what << ": " << result << " / " << error << "\n";
            error.clear();
        };

        row ("delete", trashTake (list, 0, error) ? "moved" : "kept");
        row ("trash all", juce::String (archiveTakes (list, false, error)));
        row ("archive", juce::String (archiveTakes (list, true, error)));
        row ("rename", renameTake (list, 0, "new name", error) ? "renamed" : "kept");
        row ("render", editedTakeFile (list, 0, error).getFileName());
        out << "list: " << (int) list.size();
        return out;
    });
    ::chmod (vault.getFullPathName().toRawUTF8(), 0755);

    if (report.notRun.isNotEmpty())
        GTEST_SKIP() << report.notRun;

    EXPECT_EQ (report.output,
               "delete: kept / The vault is read-only; the take stays in the vault\n"
               "trash all: 0 / The vault is read-only; the takes stay in the vault\n"
               "archive: 0 / Could not create the archive folder\n"
               "rename: kept / Rename failed on disk\n"
               "render:  / Could not open the render file\n"
               "list: 2");

    EXPECT_EQ (namesIn (vault, true), juce::StringArray ({ ".vlmn_edits.json", "Vellumine_001_WET.wav", "Vellumine_002_WET.wav" }));
    EXPECT_EQ (vault.getChildFile (editsFileName).loadFileAsString(), edits);
    EXPECT_FALSE (trashFolder().getChildFile ("files").getChildFile ("Vellumine_002_WET.wav").exists());
#endif
}

TEST_F (TakeEditsTest, DeletingATakeTrashesItAndDropsItsEdits)
{
    makeTakes ({ "b.wav", "a.wav" });
    list[0].start = 0.5f;
    list[1].start = 0.5f;
    saveTakeEdits (list);

    VellumineProcessor processor;
    processor.getTakes() = list;
    juce::String error;
    ASSERT_TRUE (processor.deleteTake (0, error)) << error;
    ASSERT_EQ (processor.getTakes().size(), 1u);
    EXPECT_EQ (processor.getTakes()[0].name, "a");
    EXPECT_TRUE (trashFolder().getChildFile ("files").getChildFile ("b.wav").existsAsFile());

    const auto root = readEditsFile (vault);
    EXPECT_FALSE (root.getDynamicObject()->hasProperty ("b.wav"));
    EXPECT_TRUE (root.getDynamicObject()->hasProperty ("a.wav"));

    EXPECT_FALSE (processor.deleteTake (3, error));
    EXPECT_EQ (error, "No capture selected");
}

TEST_F (TakeEditsTest, ClearVaultMovesEveryTakeAndLogsTheCount)
{
    makeTakes ({ "b.wav", "a.wav" });
    VellumineProcessor processor;
    test::stopOwnTimer (processor);
    scanTakes (processor.getTakes(), {});

    juce::String error;
    EXPECT_EQ (processor.clearVault (true, error), 2);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (processor.getTakes().empty());

    processor.flushFlightRecorder();
    const auto log = processor.getFlightLogFile().loadFileAsString();
    EXPECT_TRUE (log.contains ("CLEAR-ALL  a=2 b=0")) << log;
}

// A take whose file is a named pipe fails its render and export with a
// sentence instead of waiting for a writer.
TEST_F (TakeEditsTest, ATakeThatIsNotARegularFileFailsWithoutWaiting)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noNamedPipes;
#else
    NamedPipe pipe (vault.getChildFile ("pipe.wav"));
    ASSERT_TRUE (pipe.made);
    TakeRecord take;
    take.file = pipe.file;
    take.name = "pipe";
    list.push_back (take);

    const auto exports = homeFolder().getChildFile ("exports");
    juce::String error;
    EXPECT_TRUE (pipe.finishesInTime ([&] { EXPECT_FALSE (exportTakes (list, 0, exports, error)); }));
    EXPECT_EQ (error, "Capture file could not be read");
    EXPECT_FALSE (exports.getChildFile ("pipe.wav").exists());

    list[0].start = 0.5f;
    error.clear();
    EXPECT_TRUE (pipe.finishesInTime ([&] { EXPECT_EQ (editedTakeFile (list, 0, error), juce::File()); }));
    EXPECT_EQ (error, "Capture file could not be read");
#endif
}

// Edits not saved yet stay with every take the archive leaves in the vault.
TEST_F (TakeEditsTest, ArchivingKeepsUnsavedEditsOfTheTakesThatStay)
{
    makeTakes ({ "stays..here.wav", "Vellumine_001_WET.wav" });
    ASSERT_EQ (list[0].file.getFileName(), "stays..here.wav");
    list[0].start = 0.25f, list[0].fadeOut = 0.5f, list[0].fullOutput = 1;

    juce::String error;
    EXPECT_EQ (archiveTakes (list, true, error), 1);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].file.getFileName(), "stays..here.wav");
    EXPECT_EQ (list[0].start, 0.25f);
    EXPECT_EQ (list[0].fadeOut, 0.5f);
    EXPECT_EQ (list[0].fullOutput, 1);
}

// A dangling link under a wanted name takes that name: an export or a rename
// goes to the next free name instead of failing.
TEST_F (TakeEditsTest, ADanglingLinkTakesItsName)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noSymbolicLinks;
#endif
    makeTakes ({ "take.wav", "other.wav" });
    const auto exports = homeFolder().getChildFile ("Exports");
    // Outside the vault, so left by an earlier run of the same program.
    exports.deleteRecursively();
    exports.createDirectory();
    ASSERT_TRUE (homeFolder().getChildFile ("nowhere").createSymbolicLink (exports.getChildFile ("take.wav"), true));

    juce::String error;
    EXPECT_TRUE (exportTakes (list, 0, exports, error)) << error;
    EXPECT_TRUE (exports.getChildFile ("take(2).wav").existsAsFile());
    EXPECT_FALSE (homeFolder().getChildFile ("nowhere").exists());

    ASSERT_TRUE (homeFolder().getChildFile ("nowhere").createSymbolicLink (vault.getChildFile ("renamed.wav"), true));
    EXPECT_TRUE (renameTake (list, 1, "renamed", error)) << error;
    EXPECT_EQ (list[1].file.getFileName(), "renamed(2).wav");
    EXPECT_FALSE (homeFolder().getChildFile ("nowhere").exists());
}

// Renders go only into a real "Edits" folder inside the vault: one that is a
// link out of it receives nothing.
TEST_F (TakeEditsTest, AnEditsFolderThatIsALinkReceivesNoRender)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noSymbolicLinks;
#endif
    makeTakes ({ "take.wav" });
    list[0].start = 0.5f;
    const auto outside = homeFolder().getChildFile ("outside");
    outside.createDirectory();
    outside.getChildFile ("take_edit.wav").replaceWithText ("kept");
    ASSERT_TRUE (outside.createSymbolicLink (vault.getChildFile ("Edits"), true));

    juce::String error;
    EXPECT_EQ (editedTakeFile (list, 0, error), juce::File());
    EXPECT_EQ (error, "Could not open the render file");
    EXPECT_EQ (outside.getChildFile ("take_edit.wav").loadFileAsString(), "kept");
    EXPECT_EQ (namesIn (outside, true), juce::StringArray ("take_edit.wav"));

    // A real folder takes the render.
    vault.getChildFile ("Edits").deleteFile();
    error.clear();
    EXPECT_EQ (editedTakeFile (list, 0, error), vault.getChildFile ("Edits").getChildFile ("take_edit.wav")) << error;
}
