#include "HostileNames.h"
#include "VaultFixtures.h"

#include <gtest/gtest.h>

#include <map>

#if JUCE_WINDOWS
 #include "vault/PlatformFiles.h"
#endif

using namespace vlmn;
using namespace vlmn::test;

namespace
{
struct VaultTest : ::testing::Test
{
    void SetUp() override
    {
        vault = freshVault();
        setTakeFileMover (nullptr);
    }

    void TearDown() override { setTakeFileMover (nullptr); }

    juce::StringArray listedNames()
    {
        scanTakes (list, {});
        juce::StringArray names;
        for (const auto& t : list)
            names.add (t.file.getFileName());
        return names;
    }

    // A finished temporary take holding `samples` samples.
    juce::File tempTake (const juce::String& stamp = "1000_abc", int samples = 441)
    {
        return writeTake (vault.getChildFile (juce::String (tempTakePrefix) + stamp + tempTakeSuffix), samples);
    }

    juce::File vault;
    std::vector<TakeRecord> list;
};
} // namespace

TEST_F (VaultTest, FolderLiesBelowMusicAndIsNotCreatedByAsking)
{
    vault.deleteRecursively();
    const auto folder = getVaultFolder();
    EXPECT_EQ (folder.getFileName(), "Vellumine Vault");
    EXPECT_EQ (folder.getParentDirectory().getFileName(), "Quorvane");
    EXPECT_EQ (folder.getParentDirectory().getParentDirectory(),
               juce::File::getSpecialLocation (juce::File::userMusicDirectory));
    EXPECT_FALSE (folder.exists());

    scanTakes (list, {});
    EXPECT_TRUE (list.empty());
}

TEST_F (VaultTest, ScanListsWavFilesNewestFirstWhateverTheirCase)
{
    writeTake (vault.getChildFile ("Vellumine_001_WET.wav"), 100);
    writeTake (vault.getChildFile ("LOUD.WAV"), 100);
    writeTake (vault.getChildFile ("b.wav"), 100);
    writeTake (vault.getChildFile ("a.wav"), 100);
    writeTake (vault.getChildFile ("Notes.tmp.wav"), 100);
    writeTake (vault.getChildFile (".hidden.wav"), 100);
    vault.getChildFile ("readme.txt").replaceWithText ("not a take");
    vault.getChildFile ("Edits").createDirectory();
    writeTake (vault.getChildFile ("Edits").getChildFile ("Vellumine_001_WET_edit.wav"), 100);

    const auto now = juce::Time::currentTimeMillis() / 1000 * 1000;  // file times keep whole seconds
    const juce::Time same (now - 50000);
    vault.getChildFile ("a.wav").setLastModificationTime (same);
    vault.getChildFile ("b.wav").setLastModificationTime (same);
    vault.getChildFile ("Vellumine_001_WET.wav").setLastModificationTime (juce::Time (now - 10000));
    vault.getChildFile ("LOUD.WAV").setLastModificationTime (juce::Time (now - 90000));

    EXPECT_EQ (listedNames(), juce::StringArray ({ "Vellumine_001_WET.wav", "b.wav", "a.wav", "LOUD.WAV" }));
    EXPECT_TRUE (isNewerTake (vault.getChildFile ("b.wav"), vault.getChildFile ("a.wav")));
    EXPECT_FALSE (isNewerTake (vault.getChildFile ("a.wav"), vault.getChildFile ("b.wav")));

    EXPECT_EQ (list[0].name, "Vellumine_001_WET");
    EXPECT_EQ (list[0].fullOutput, 0);
    EXPECT_NEAR (list[0].lengthSeconds, 100.0 / 44100.0, 1e-9);
    EXPECT_EQ (list[0].sampleRate, 44100.0);
    EXPECT_EQ (list[0].modifiedMs, now - 10000);
}

TEST_F (VaultTest, ForeignAndBrokenFilesAreListedWithoutLengthAndNeverCrashTheScan)
{
    // A take cut short: the header promises a second, the file holds a quarter.
    {
        const auto full = writeTake (vault.getChildFile ("cut.wav"), 44100);
        juce::MemoryBlock bytes;
        full.loadFileAsData (bytes);
        const auto keep = bytes.getSize() - (size_t) (44100 * 6 * 3 / 4);
        full.replaceWithData (bytes.getData(), keep);
    }

    vault.getChildFile ("empty.wav").create();
    vault.getChildFile ("text.wav").replaceWithText ("RIFF but not really a wave file at all");

    // A rate of -1 with a bits field above 64: the path where a careless reader
    // divides INT_MIN by -1.
    RiffBuilder().tag ("RIFF").u32 (100).tag ("WAVE")
        .format (1, 2, 0xffffffff, 0x80000000, 6, 100)
        .tag ("data").u32 (12).bytes (12).saveTo (vault.getChildFile ("absurd-rate.wav"));

    // A metadata chunk that claims four gigabytes.
    RiffBuilder().tag ("RIFF").u32 (100).tag ("WAVE")
        .format (1, 2, 44100, 44100 * 6, 6, 24)
        .tag ("LIST").u32 (0xfffffff0).bytes (16)
        .tag ("data").u32 (12).bytes (12).saveTo (vault.getChildFile ("huge-list.wav"));

    // No channels, and a data chunk far larger than the file.
    RiffBuilder().tag ("RIFF").u32 (100).tag ("WAVE")
        .format (1, 0, 44100, 0, 0, 24)
        .tag ("data").u32 (0x7fffffff).bytes (60).saveTo (vault.getChildFile ("no-channels.wav"));

    RiffBuilder().tag ("RIFF").u32 (100).tag ("WAVE")
        .format (1, 2, 48000, 48000 * 6, 6, 24)
        .tag ("data").u32 (0x7ffffff0).bytes (600).saveTo (vault.getChildFile ("overclaim.wav"));

    scanTakes (list, {});
    ASSERT_EQ (list.size(), 7u);

    for (const auto& take : list)
    {
        SCOPED_TRACE (take.name.toStdString());
        if (take.name == "cut")
        {
            EXPECT_NEAR (take.lengthSeconds, 0.25, 0.001);
            EXPECT_EQ (take.sampleRate, 44100.0);
        }
        else if (take.name == "overclaim")
        {
            EXPECT_NEAR (take.lengthSeconds, 100.0 / 48000.0, 1e-9);  // what the file holds
        }
        else
        {
            EXPECT_EQ (take.lengthSeconds, 0.0);
            EXPECT_EQ (take.sampleRate, 0.0);
        }
    }
}

TEST_F (VaultTest, StaleTemporaryTakesGoOnlyWhenTheyHoldNoSamples)
{
    const auto staleEmpty = tempTake ("1_a", 0);
    const auto staleZeroBytes = vault.getChildFile (".vlmn_take_2_b.tmp.wav");
    staleZeroBytes.create();
    const auto young = tempTake ("4_d", 0);
    const auto kept = tempTake ("5_e", 0);
    const auto live = tempTake ("6_f", 0);

    for (const auto& f : { staleEmpty, staleZeroBytes, kept, live })
        setAge (f, staleTempTakeMs + 60000);
    setAge (young, staleTempTakeMs - 60000);

    registerLiveTake (live);
    scanTakes (list, kept);
    releaseLiveTake (live);

    EXPECT_TRUE (list.empty());  // temporary takes are never listed
    EXPECT_FALSE (staleEmpty.exists());
    EXPECT_FALSE (staleZeroBytes.exists());
    EXPECT_TRUE (young.exists());
    EXPECT_TRUE (kept.exists());
    EXPECT_TRUE (live.exists()) << "the take being recorded survives a host that stalled for hours";
}

// What a host that crashed mid-take leaves: the samples on disk behind a
// header that still claims none, and maybe half a frame.
juce::File interruptedTake (const juce::File& file, int frames, int extraBytes)
{
    writeTake (file, frames);
    const auto facts = probeWavFile (file);
    {
        juce::FileOutputStream out (file);
        out.setPosition (4);
        out.writeInt ((int) facts.dataStart - 8);
        out.setPosition (facts.dataStart - 4);
        out.writeInt (0);
        out.setPosition (facts.fileSize);
        out.writeRepeatedByte (0x7f, (size_t) extraBytes);
    }
    setAge (file, 60000);
    return file;
}

// A take left by an interrupted recording is recovered by the next scan: its
// header is rewritten from the samples on disk and it gets the next number.
// One that no recorder holds but that holds nothing goes.
TEST_F (VaultTest, TakesLeftByAnInterruptedRecordingAreRecovered)
{
    writeTake (vault.getChildFile ("Vellumine_004_WET.wav"), 100);
    setAge (vault.getChildFile ("Vellumine_004_WET.wav"), 3600000);
    const auto wet = interruptedTake (vault.getChildFile (".vlmn_take_0123456789abcdef_WET.tmp.wav"), 4410, 5);
    const auto out = interruptedTake (vault.getChildFile (".vlmn_take_fedcba9876543210_OUT.tmp.wav"), 441, 0);
    const auto empty = interruptedTake (vault.getChildFile (".vlmn_take_00000000000000aa_WET.tmp.wav"), 0, 0);
    setAge (empty, staleTempTakeMs + 60000);
    ASSERT_EQ (probeWavFile (wet).lengthInSamples, 0) << "the fixture claims no samples";

    juce::String note;
    scanTakes (list, {}, &note);

    EXPECT_FALSE (wet.exists());
    EXPECT_FALSE (out.exists());
    EXPECT_FALSE (empty.exists());
    EXPECT_EQ (listedNames().size(), 3);

    // Numbered in scan order after the highest number there is.
    std::map<juce::String, juce::int64> lengths;
    for (const auto& name : listedNames())
        lengths[name] = probeWavFile (vault.getChildFile (name)).lengthInSamples;
    const auto wetName = lengths.count ("Vellumine_005_WET.wav") ? "Vellumine_005_WET.wav" : "Vellumine_006_WET.wav";
    const auto outName = lengths.count ("Vellumine_005_OUT.wav") ? "Vellumine_005_OUT.wav" : "Vellumine_006_OUT.wav";
    EXPECT_EQ (lengths[wetName], 4410);
    EXPECT_EQ (lengths[outName], 441);

    const auto recovered = probeWavFile (vault.getChildFile (wetName));
    EXPECT_EQ (recovered.fileSize, recovered.dataEnd) << "the half frame is cut";
    EXPECT_TRUE (note.startsWith ("Recovered a take left by an interrupted recording: ")) << note;
    EXPECT_TRUE (note.contains (wetName) && note.contains (outName)) << note;

    const auto reader = openTakeReader (vault.getChildFile (wetName), recovered);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> samples (2, 4410);
    ASSERT_TRUE (reader->read (&samples, 0, 4410, 0, true, true));
    EXPECT_NEAR (samples.getSample (0, 4409), 0.001f * 9.0f, 1.0e-6f);
}

// A temporary take another process holds (its recorder's lock) is never
// touched by a scan, however old it is and whatever it holds.
TEST_F (VaultTest, ATemporaryTakeLockedByAnotherProcessIsLeftAlone)
{
    const auto empty = tempTake ("0000000000000001_WET", 0);
    const auto full = interruptedTake (vault.getChildFile (".vlmn_take_0000000000000002_WET.tmp.wav"), 441, 0);
    setAge (empty, staleTempTakeMs * 3);
    setAge (full, staleTempTakeMs * 3);

    // A descriptor of its own: to the lock, another open is another owner,
    // exactly as another process is.
#if JUCE_WINDOWS
    // Windows locks through a handle of its own (the recorder's own call).
    std::vector<platform::FileLock> held;
    for (const auto& f : { empty, full })
    {
        held.push_back (platform::tryLockFile (f));
        ASSERT_TRUE (held.back().isHeld());
    }
#else
    std::vector<int> held;
    for (const auto& f : { empty, full })
    {
        const auto fd = ::open (f.getFullPathName().toRawUTF8(), O_RDONLY);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::flock (fd, LOCK_EX | LOCK_NB), 0);
        held.push_back (fd);
    }
#endif

    scanTakes (list, {});
    EXPECT_TRUE (empty.existsAsFile());
    EXPECT_TRUE (full.existsAsFile());
    EXPECT_TRUE (list.empty());

#if JUCE_WINDOWS
    held.clear();
#else
    for (const auto fd : held)
        ::close (fd);
#endif

    scanTakes (list, {});
    EXPECT_FALSE (empty.exists());
    EXPECT_FALSE (full.exists());
    EXPECT_EQ (listedNames(), juce::StringArray ("Vellumine_001_WET.wav"));
}

TEST_F (VaultTest, TakeNumbersComeFromTheNameOnly)
{
    struct Case { const char* name; int number; };
    const Case cases[] = {
        { "Vellumine_002_WET", 2 },     { "Vellumine_9", 9 },          { "Vellumine_1234_OUT", 1234 },
        { "My take", 0 },               { "Vellumine_x", 0 },          { "Vellumine_", 0 },
        { "old Vellumine_017_OUT", 17 }, { "Vellumine_3_Vellumine_8", 3 },
        { "Vellumine_999999999_WET", 999999999 },
        { "Vellumine_99999999999999999999_WET", 0 },  // too long to be ours: never overflows the count
    };

    for (const auto& c : cases)
        EXPECT_EQ (takeNumberOf (c.name), c.number) << c.name;

    EXPECT_EQ (takeFileName (7, 0), "Vellumine_007_WET.wav");
    EXPECT_EQ (takeFileName (1000, 1), "Vellumine_1000_OUT.wav");
    EXPECT_EQ (nextTakeNumber ({}), 1);
}

TEST_F (VaultTest, NumberingWithForeignFilesAndGaps)
{
    writeTake (vault.getChildFile ("Vellumine_001_WET.wav"), 10);
    writeTake (vault.getChildFile ("Vellumine_005_OUT.WAV"), 10);  // a gap below the highest is not reused
    vault.getChildFile ("My take.wav").replaceWithText ("junk");
    vault.getChildFile ("Vellumine_077_WET.txt").replaceWithText ("not a wav");
    vault.getChildFile ("Vellumine_099_WET.wav").createDirectory();  // a folder, not a take
    vault.getChildFile ("Vellumine_123456789012_WET.wav").create();

    scanTakes (list, {});
    EXPECT_EQ (nextTakeNumber (list), 6);

    juce::String error;
    const auto first = finalizeTake (list, tempTake ("1_a"), 441, 44100.0, 0, error);
    EXPECT_EQ (first.getFileName(), "Vellumine_006_WET.wav") << error;
}

TEST_F (VaultTest, NumbersGrowPastThreeDigits)
{
    writeTake (vault.getChildFile ("Vellumine_999_WET.wav"), 10);

    juce::String error;
    EXPECT_EQ (finalizeTake (list, tempTake ("1_a"), 441, 44100.0, 1, error).getFileName(), "Vellumine_1000_OUT.wav");
    EXPECT_EQ (finalizeTake (list, tempTake ("2_b"), 441, 44100.0, 0, error).getFileName(), "Vellumine_1001_WET.wav");

    scanTakes (list, {});
    EXPECT_EQ (nextTakeNumber (list), 1002);
}

// The highest number counted cannot grow: the next takes take the lowest
// free numbers instead of bracketed copies of one name.
TEST_F (VaultTest, PastTheHighestNumberTheLowestFreeNumbersFollow)
{
    writeTake (vault.getChildFile ("Vellumine_999999999_OUT.wav"), 10);
    writeTake (vault.getChildFile ("Vellumine_001_WET.wav"), 10);
    writeTake (vault.getChildFile ("Vellumine_002_WET.wav"), 10);
    writeTake (vault.getChildFile ("Vellumine_005_WET.wav"), 10);

    scanTakes (list, {});
    EXPECT_EQ (nextTakeNumber (list), 3);

    juce::String error;
    EXPECT_EQ (finalizeTake (list, tempTake ("1_a"), 441, 44100.0, 0, error).getFileName(), "Vellumine_003_WET.wav") << error;
    EXPECT_EQ (finalizeTake (list, tempTake ("2_b"), 441, 44100.0, 1, error).getFileName(), "Vellumine_004_OUT.wav") << error;
    EXPECT_EQ (finalizeTake (list, tempTake ("3_c"), 441, 44100.0, 0, error).getFileName(), "Vellumine_006_WET.wav") << error;

    std::vector<TakeRecord> top (1);
    top[0].name = "Vellumine_999999998_WET";
    EXPECT_EQ (nextTakeNumber (top), 999999999);
    top[0].name = "Vellumine_999999999_WET";
    EXPECT_EQ (nextTakeNumber (top), 1);
}

TEST_F (VaultTest, FinalizeNamesTheTakeAndPutsItFirst)
{
    writeTake (vault.getChildFile ("Vellumine_002_WET.wav"), 10);
    const auto temp = tempTake();

    juce::String error;
    const auto final = finalizeTake (list, temp, 441, 44100.0, 1, error);

    ASSERT_EQ (final, vault.getChildFile ("Vellumine_003_OUT.wav"));
    EXPECT_TRUE (error.isEmpty());
    EXPECT_FALSE (temp.exists());
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].file, final);
    EXPECT_EQ (list[0].name, "Vellumine_003_OUT");
    EXPECT_EQ (list[0].fullOutput, 1);
    EXPECT_DOUBLE_EQ (list[0].lengthSeconds, 0.01);
    EXPECT_EQ (list[0].sampleRate, 44100.0);
}

TEST_F (VaultTest, FinalizeRefusesWhatHoldsNoSamples)
{
    juce::String error;
    const auto temp = tempTake ("1_a", 0);
    EXPECT_EQ (finalizeTake (list, temp, 0, 44100.0, 0, error), juce::File());
    EXPECT_EQ (error, "Nothing captured");
    EXPECT_FALSE (temp.exists());

    error.clear();
    EXPECT_EQ (finalizeTake (list, vault.getChildFile (".vlmn_take_gone.tmp.wav"), 100, 44100.0, 0, error), juce::File());
    EXPECT_EQ (error, "Nothing captured");
    EXPECT_EQ (finalizeTake (list, {}, 100, 44100.0, 0, error), juce::File());
}

TEST_F (VaultTest, ATakenNameMovesTheTakeToTheNextNumberNeverOverTheOtherFile)
{
    // A folder under the next take name: the rename into it fails. The take
    // goes to the number after it instead of being thrown away.
    writeTake (vault.getChildFile ("Vellumine_003_WET.wav"), 10);
    vault.getChildFile ("Vellumine_004_WET.wav").getChildFile ("inside").create();

    juce::String error;
    const auto final = finalizeTake (list, tempTake(), 441, 44100.0, 0, error);
    EXPECT_EQ (final.getFileName(), "Vellumine_005_WET.wav") << error;
    EXPECT_TRUE (vault.getChildFile ("Vellumine_004_WET.wav").getChildFile ("inside").existsAsFile());
}

TEST_F (VaultTest, TwoInstancesFinishingAtOnceBothKeepTheirTakes)
{
    // The other instance claims the name between our scan and our rename.
    // Static for the capture-less mover; emptied so that a repeated run
    // starts with the name unclaimed again.
    static juce::File otherTake;
    otherTake = juce::File();
    setTakeFileMover ([] (const juce::File& from, const juce::File& to)
    {
        if (otherTake == juce::File())
        {
            otherTake = to;
            writeTake (to, 4410);
        }
        return moveFileWithoutReplacing (from, to);
    });

    juce::String error;
    const auto ours = finalizeTake (list, tempTake ("1_a", 441), 441, 44100.0, 0, error);

    EXPECT_EQ (otherTake.getFileName(), "Vellumine_001_WET.wav");
    EXPECT_EQ (ours.getFileName(), "Vellumine_002_WET.wav") << error;
    EXPECT_EQ (probeWavFile (otherTake).lengthInSamples, 4410);
    EXPECT_EQ (probeWavFile (ours).lengthInSamples, 441);
}

TEST_F (VaultTest, MovingNeverReplacesAnExistingFile)
{
    const auto from = writeTake (vault.getChildFile ("from.wav"), 100);
    const auto to = writeTake (vault.getChildFile ("to.wav"), 200);

    EXPECT_EQ (moveFileWithoutReplacing (from, to), MoveResult::nameTaken);
    EXPECT_EQ (probeWavFile (to).lengthInSamples, 200);
    EXPECT_TRUE (from.existsAsFile());

    EXPECT_EQ (moveFileWithoutReplacing (from, vault.getChildFile ("new.wav")), MoveResult::moved);
    EXPECT_FALSE (from.exists());
    EXPECT_EQ (probeWavFile (vault.getChildFile ("new.wav")).lengthInSamples, 100);
}

TEST_F (VaultTest, ARecordingThatCannotBeNamedIsKeptAndReported)
{
    setTakeFileMover ([] (const juce::File&, const juce::File&) { return MoveResult::failed; });

    const auto temp = tempTake ("1_a", 4410);
    juce::String error;
    EXPECT_EQ (finalizeTake (list, temp, 4410, 44100.0, 0, error), juce::File());
    EXPECT_TRUE (error.startsWith ("Could not finalize the take file")) << error;
    EXPECT_TRUE (error.contains (temp.getFullPathName())) << error;
    EXPECT_TRUE (temp.existsAsFile());

    // A later scan, once the name can be given, recovers it.
    setTakeFileMover (nullptr);
    setAge (temp, staleTempTakeMs * 5);
    scanTakes (list, {});
    EXPECT_FALSE (temp.exists());
    EXPECT_EQ (probeWavFile (vault.getChildFile ("Vellumine_001_WET.wav")).lengthInSamples, 4410);
}

TEST_F (VaultTest, ARecycledNameStartsWithDefaultEdits)
{
    // Take 001 was deleted; its edits are still in the file.
    vault.getChildFile (editsFileName).replaceWithText (
        R"({ "Vellumine_001_WET.wav": { "s": 0.3, "e": 0.6, "fi": 0.2, "fo": 0.1, "src": 1 },)"
        R"(  "Other.wav": { "s": 0.5, "e": 0.9, "fi": 0, "fo": 0 } })");
    writeTake (vault.getChildFile ("Other.wav"), 100);

    juce::String error;
    const auto final = finalizeTake (list, tempTake(), 441, 44100.0, 0, error);
    ASSERT_EQ (final.getFileName(), "Vellumine_001_WET.wav") << error;

    scanTakes (list, {});
    for (const auto& take : list)
    {
        if (take.file == final)
        {
            EXPECT_EQ (take.start, 0.0f);
            EXPECT_EQ (take.end, 1.0f);
            EXPECT_EQ (take.fadeIn, 0.0f);
            EXPECT_EQ (take.fadeOut, 0.0f);
            EXPECT_EQ (take.fullOutput, 0);
        }
        else
        {
            EXPECT_FLOAT_EQ (take.start, 0.5f);  // other takes keep theirs
            EXPECT_FLOAT_EQ (take.end, 0.9f);
        }
    }

    EXPECT_TRUE (vault.getChildFile (editsFileName).loadFileAsString().contains ("\r\n"));
}

TEST_F (VaultTest, EditsFileIsAppliedWithItsRules)
{
    for (auto name : { "a_WET.wav", "b_WET.wav", "c_WET.wav", "d_OUT.wav", "e_WET.wav", "f_WET.wav" })
        writeTake (vault.getChildFile (name), 100);

    vault.getChildFile (editsFileName).replaceWithText (R"({
        "a_WET.wav": { "s": 0.8, "e": 0.2 },
        "b_WET.wav": { "s": -1, "e": 2, "fi": 0.25, "fo": 7 },
        "c_WET.wav": { "s": 0.1, "e": 0.9, "src": 1 },
        "d_OUT.wav": { "s": 0.1, "e": 0.9, "src": 0 },
        "e_WET.wav": [ 0.5, 0.6 ],
        "f_WET.wav": { "s": 0.2 },
        "gone.wav": { "s": 0.4, "e": 0.5 } })");

    scanTakes (list, {});
    ASSERT_EQ (list.size(), 6u);

    struct Expect { float start, end, fadeIn, fadeOut; int fullOutput; };
    const std::map<juce::String, Expect> expected {
        { "a_WET", { 0.0f, 1.0f, 0.0f, 0.0f, 0 } },
        { "b_WET", { 0.0f, 1.0f, 0.25f, 1.0f, 0 } },
        { "c_WET", { 0.1f, 0.9f, 0.0f, 0.0f, 1 } },
        { "d_OUT", { 0.1f, 0.9f, 0.0f, 0.0f, 0 } },
        { "e_WET", { 0.0f, 1.0f, 0.0f, 0.0f, 0 } },  // not an object: ignored
        { "f_WET", { 0.0f, 1.0f, 0.0f, 0.0f, 0 } },  // a missing end reads as 0
    };

    for (const auto& take : list)
    {
        SCOPED_TRACE (take.name.toStdString());
        const auto& e = expected.at (take.name);
        EXPECT_FLOAT_EQ (take.start, e.start);
        EXPECT_FLOAT_EQ (take.end, e.end);
        EXPECT_FLOAT_EQ (take.fadeIn, e.fadeIn);
        EXPECT_FLOAT_EQ (take.fadeOut, e.fadeOut);
        EXPECT_EQ (take.fullOutput, e.fullOutput);
    }
}

// An edits file written by hand or by another tool may leave out every space:
// forty members of four numbers each, every number ended by ',' or '}', are
// read member by member.
TEST_F (VaultTest, ACompactEditsFileOfManyMembersIsReadWhole)
{
    constexpr int takes = 40;
    std::string text = "{";
    for (int i = 0; i < takes; ++i)
    {
        const auto name = "t" + std::to_string (100 + i) + "_WET.wav";
        writeTake (vault.getChildFile (name), 100);
        // s = i/100, e = (50 + i)/100, fi = 0.125, fo = 0.25.
        const auto hundredths = [] (int n) { return std::string (n < 10 ? "0.0" : "0.") + std::to_string (n); };
        text += (i > 0 ? ",\"" : "\"") + name + "\":{\"s\":" + hundredths (i) + ",\"e\":" + hundredths (50 + i)
                + ",\"fi\":0.125,\"fo\":0.25}";
    }
    text += "}";
    ASSERT_EQ (text.find (' '), std::string::npos);
    vault.getChildFile (editsFileName).replaceWithData (text.data(), text.size());

    scanTakes (list, {});
    ASSERT_EQ (list.size(), (size_t) takes);
    for (const auto& take : list)
    {
        SCOPED_TRACE (take.name.toStdString());
        const auto i = take.name.substring (1, 4).getIntValue() - 100;
        EXPECT_FLOAT_EQ (take.start, (float) i / 100.0f);
        EXPECT_FLOAT_EQ (take.end, 0.5f + (float) i / 100.0f);
        EXPECT_FLOAT_EQ (take.fadeIn, 0.125f);
        EXPECT_FLOAT_EQ (take.fadeOut, 0.25f);
    }
}

TEST_F (VaultTest, UnusableEditsFilesLeaveTheDefaults)
{
    writeTake (vault.getChildFile ("a_WET.wav"), 100);
    const auto edits = vault.getChildFile (editsFileName);

    // Each file also holds a usable member for the take: refusing the file
    // is what leaves the defaults.
    const juce::String member (R"("a_WET.wav": { "s": 0.5, "e": 0.75 })");
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    };

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "not an object", "[1, 2, 3]" },
        { "broken", "{ broken" },
        { "empty", {} },
        { "nested too deep", "{ " + member + R"(, "x": )" + nested (200000) + "}" },
        // The parser also reads '...' strings: a double quote inside one
        // must not hide the nesting that follows from the guard.
        { "nesting hidden behind a quote in a single-quoted string",
          "{ " + member + R"(, "x": ['"', )" + nested (100) + R"(, '"'] })" },
        { "larger than any vault's edits", "{ " + member + R"(, "pad": ")" + juce::String::repeatedString ("x", 1100000) + R"(" })" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        edits.replaceWithText (c.text);
        scanTakes (list, {});
        ASSERT_EQ (list.size(), 1u);
        EXPECT_EQ (list[0].start, 0.0f);
        EXPECT_EQ (list[0].end, 1.0f);
    }

    // The same member in a plain file is applied: the rows above fail for
    // their hostile part alone.
    edits.replaceWithText ("{ " + member + R"(, "pad": ")" + juce::String::repeatedString ("x", 1000) + R"(", "q": ['a'] })");
    scanTakes (list, {});
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].start, 0.5f);
}

// Edits files the framework's parser must never see: numbers whose whole part
// or exponent overflows its counters, and text that is not UTF-8 (a string
// stepping over a cut character runs past its end). Each holds a usable
// member for the take, so refusing the file is what leaves the defaults.
TEST_F (VaultTest, EditsFilesWithOverlongNumbersOrBrokenTextAreRefused)
{
    writeTake (vault.getChildFile ("a_WET.wav"), 100);
    const auto edits = vault.getChildFile (editsFileName);
    const std::string member (R"("a_WET.wav": { "s": 0.5, "e": 0.75 })");

    struct Case { const char* what; std::string text; };
    const Case cases[] = {
        { "a whole part of 30 digits", "{ " + member + R"(, "x": 123456789012345678901234567890 })" },
        { "a negative whole part of 20 digits", "{ " + member + R"(, "x": - 99999999999999999999 })" },
        { "a whole part of 20 digits before a fraction", "{ " + member + R"(, "x": [ 99999999999999999999.5 ] })" },
        { "an exponent of 12 digits", "{ " + member + R"(, "x": 1e999999999999 })" },
        { "a negative exponent of 12 digits", "{ " + member + R"(, "x": 1.5E-999999999999 })" },
        { "a lead byte with nothing after it", "{ " + member + " }\xff" },
        { "an overlong form in a key", "{ " + member + ", \"\xc0\xaf\": 1 }" },
        { "an encoded surrogate in a string", "{ " + member + ", \"x\": \"\xed\xa0\x80\" }" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        edits.replaceWithData (c.text.data(), c.text.size());
        scanTakes (list, {});
        ASSERT_EQ (list.size(), 1u);
        EXPECT_EQ (list[0].start, 0.0f);
        EXPECT_EQ (list[0].end, 1.0f);
    }

    // Numbers as long as ours, a byte-order mark and long strings of digits
    // are read.
    const std::string plain = "\xef\xbb\xbf{ " + member
                              + R"(, "x": [ 123456789012345, 0.123456789012345678901234567890, 1.5e-300, "12345678901234567890" ] })";
    edits.replaceWithData (plain.data(), plain.size());
    scanTakes (list, {});
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].start, 0.5f);
    EXPECT_EQ (list[0].end, 0.75f);
}

// Every number of a member is checked for range and finiteness before use:
// none is cast while it may lie outside the type it is cast to.
TEST_F (VaultTest, EditNumbersFarOutOfRangeAreClampedOrIgnored)
{
    struct Case { const char* member; float start, end; int fullOutput; };
    const Case cases[] = {
        { R"({ "s": 0.25, "e": 1e300, "src": 1e10 })", 0.25f, 1.0f, 0 },
        { R"({ "s": -1e300, "e": 0.5, "src": -1e10 })", 0.0f, 0.5f, 0 },
        // 2^32 + 1: an int cast keeps the low word, 1.
        { R"({ "s": 0.1, "e": 0.2, "src": 4294967297 })", 0.1f, 0.2f, 0 },
        { R"({ "s": 0.1, "e": 0.2, "src": 1.5 })", 0.1f, 0.2f, 1 },
        { R"({ "s": 0.1, "e": 0.2, "src": 1 })", 0.1f, 0.2f, 1 },
        { R"({ "s": "0.3", "e": [ 1 ], "src": "1" })", 0.0f, 1.0f, 0 },  // not numbers
    };

    writeTake (vault.getChildFile ("g_WET.wav"), 100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.member);
        vault.getChildFile (editsFileName).replaceWithText (juce::String (R"({ "g_WET.wav": )") + c.member + " }");
        scanTakes (list, {});
        ASSERT_EQ (list.size(), 1u);
        EXPECT_FLOAT_EQ (list[0].start, c.start);
        EXPECT_FLOAT_EQ (list[0].end, c.end);
        EXPECT_EQ (list[0].fullOutput, c.fullOutput);
    }
}

// A named pipe, or a link to one, called like a take or like the edits file
// is skipped: opening it would wait for a writer that never comes.
TEST_F (VaultTest, WhatIsNotARegularFileNeverHangsTheScan)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << noNamedPipes;
#else
    writeTake (vault.getChildFile ("real.wav"), 100);

    struct Case { const char* what; const char* pipeName; const char* linkName; };
    const Case cases[] = {
        { "a pipe called like a take", "pipe.wav", nullptr },
        { "a link to a pipe called like a take", "pipe", "link.wav" },
        { "a pipe as the edits file", editsFileName, nullptr },
        { "a link to a pipe as the edits file", "pipe", editsFileName },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NamedPipe pipe (vault.getChildFile (c.pipeName));
        ASSERT_TRUE (pipe.made);
        if (c.linkName != nullptr)
        {
            ASSERT_TRUE (pipe.file.createSymbolicLink (vault.getChildFile (c.linkName), true));
        }

        EXPECT_TRUE (pipe.finishesInTime ([&] { scanTakes (list, {}); }));
        EXPECT_EQ (listedNames(), juce::StringArray ("real.wav"));

        if (c.linkName != nullptr)
            vault.getChildFile (c.linkName).deleteFile();
    }
#endif
}

// Finalising a take rescans the list: trims and fades not saved yet stay with
// the takes that hold them.
TEST_F (VaultTest, FinalizingKeepsUnsavedEditsOfTheOtherTakes)
{
    writeTake (vault.getChildFile ("Vellumine_001_WET.wav"), 1000);
    writeTake (vault.getChildFile ("Vellumine_002_OUT.wav"), 1000);
    vault.getChildFile (editsFileName).replaceWithText (R"({ "Vellumine_002_OUT.wav": { "s": 0.1, "e": 0.9 } })");
    scanTakes (list, {});
    ASSERT_EQ (list.size(), 2u);
    for (auto& take : list)
    {
        take.start = 0.25f;
        take.fadeIn = 0.125f;
        take.fullOutput = 1 - take.fullOutput;
    }

    juce::String error;
    ASSERT_NE (finalizeTake (list, tempTake(), 441, 44100.0, 0, error), juce::File()) << error;
    ASSERT_EQ (list.size(), 3u);
    for (size_t i = 1; i < 3; ++i)
    {
        SCOPED_TRACE (list[i].name.toStdString());
        EXPECT_EQ (list[i].start, 0.25f);
        EXPECT_EQ (list[i].fadeIn, 0.125f);
        EXPECT_EQ (list[i].fullOutput, list[i].name.contains ("_OUT") ? 0 : 1);
    }
    EXPECT_EQ (list[0].start, 0.0f) << "the new take starts clean";
}

// A name on disk that is not text (an overlong form, a lone continuation
// byte, an encoded surrogate, a 0xFF byte) is skipped by the scan: the takes
// beside it are listed and numbered as if it were not there, and it stays on
// disk. The framework's own listing wrote past a heap buffer on such names.
TEST_F (VaultTest, NamesThatAreNotTextAreSkippedAndTheTakesBesideThemListed)
{
    RawNamedFiles hostile;
    hostile.removeAllIn (vault);

    writeTake (vault.getChildFile ("Vellumine_001_WET.wav"), 10);
    writeTake (vault.getChildFile ("Vellumine_002_OUT.wav"), 10);
    writeTake (vault.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.wav")), 10);
    hostile.createAll (vault, "Vellumine_900", "_WET.wav");
    hostile.createAll (vault, tempTakePrefix, tempTakeSuffix);

    auto names = listedNames();
    names.sort (false);
    EXPECT_EQ (names.joinIntoString ("|"),
               juce::String (juce::CharPointer_UTF8 ("Vellumine_001_WET.wav|Vellumine_002_OUT.wav|caf\xc3\xa9.wav")));
    EXPECT_EQ (nextTakeNumber (list), 3);

    juce::String error;
    EXPECT_EQ (finalizeTake (list, tempTake ("1_a"), 441, 44100.0, 0, error).getFileName(), "Vellumine_003_WET.wav") << error;
    EXPECT_TRUE (hostile.allStillThere());
    hostile.removeAll();
}
