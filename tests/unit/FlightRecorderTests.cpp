#include "HostileNames.h"

#include "vault/FlightRecorder.h"
#include "vault/FolderListing.h"
#include "processor/SharedRandom.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vlmn;

namespace
{
std::uint32_t fakeNow = 5000;
std::uint32_t fakeClock() { return fakeNow; }

juce::StringArray logLines (const FlightRecorder& recorder)
{
    juce::StringArray lines;
    lines.addTokens (recorder.getLogFile().loadFileAsString(), "\n", {});
    return lines;
}

struct FlightRecorderTest : ::testing::Test
{
    void SetUp() override
    {
        FlightRecorder::logFolder().deleteRecursively();
        fakeNow = 5000;
        recorder.setClock (fakeClock);
    }

    FlightRecorder recorder;
};
} // namespace

TEST_F (FlightRecorderTest, NothingPushedMeansNoFile)
{
    recorder.flush();
    EXPECT_EQ (recorder.getLogFile(), juce::File());
    EXPECT_FALSE (FlightRecorder::logFolder().exists());
}

TEST_F (FlightRecorderTest, WritesHeaderAndEventLinesWithCrLf)
{
    recorder.push (flightSession, 48000, 512);
    fakeNow += 12500;
    recorder.push (flightTakeFinal, 3, 0);
    recorder.push (flightSeek, 0, 5);
    recorder.push (flightStopPreview);
    recorder.push (99, 1, 2);
    recorder.flush();

    const auto file = recorder.getLogFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), FlightRecorder::logFolder());
    const auto name = file.getFileName();
    EXPECT_TRUE (name.matchesWildcard ("vault-????????-??????-????.log", false)) << name;
    const int n = name.fromLastOccurrenceOf ("-", false, false).upToFirstOccurrenceOf (".", false, false).getIntValue();
    EXPECT_GE (n, 1000);
    EXPECT_LE (n, 9999);

    const auto text = file.loadFileAsString();
    EXPECT_EQ (text.indexOf ("\n"), text.indexOf ("\r\n") + 1) << "every line ends in CR LF";
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);

    const auto lines = logLines (recorder);
    EXPECT_TRUE (lines[0].startsWith (juce::String (juce::CharPointer_UTF8 ("VLMN vault flight recorder \xe2\x80\x94 "))));
    EXPECT_EQ (lines[1], "    0.000  session  a=48000 b=512\r");
    EXPECT_EQ (lines[2], "   12.500  take-final  a=3 b=0\r");
    EXPECT_EQ (lines[3], "   12.500  seek  a=0 b=5\r");
    EXPECT_EQ (lines[4], "   12.500  stop-preview\r");
    EXPECT_EQ (lines[5], "   12.500  ?  a=1 b=2\r");

    // A later flush appends to the same file, times still from the first event.
    fakeNow += 1000;
    recorder.push (flightTransport, 1, 0);
    recorder.flush();
    EXPECT_EQ (recorder.getLogFile(), file);
    EXPECT_EQ (logLines (recorder)[6], "   13.500  transport  a=1 b=0\r");
}

TEST_F (FlightRecorderTest, OverflowNoteCountsLostEventsThenNewest512)
{
    for (int i = 0; i < 600; ++i)
        recorder.push (flightSeek, i, 0);
    recorder.flush();

    const auto lines = logLines (recorder);
    EXPECT_EQ (lines[1], juce::String (juce::CharPointer_UTF8 ("  (log ring overflowed \xe2\x80\x94 88 events lost)\r")));
    EXPECT_EQ (lines[2], "    0.000  seek  a=88 b=0\r");
    EXPECT_EQ (lines[513], "    0.000  seek  a=599 b=0\r");
}

TEST_F (FlightRecorderTest, HalfWrittenSlotWaitsForTheNextFlush)
{
    recorder.push (flightRecord, 1);
    recorder.push (flightStop);
    // Catch event 1 as a producer that has claimed it but not published it.
    recorder.slotFor (1).sequence.store (-1);
    recorder.flush();
    auto lines = logLines (recorder);
    EXPECT_EQ (lines.size(), 3);  // header, one event, trailing empty token
    EXPECT_EQ (lines[1], "    0.000  RECORD  a=1 b=0\r");

    recorder.slotFor (1).sequence.store (2);
    recorder.flush();
    lines = logLines (recorder);
    EXPECT_EQ (lines[2], "    0.000  STOP\r");
}

TEST_F (FlightRecorderTest, LappedSlotIsReportedAsLost)
{
    recorder.push (flightRecord, 1);
    recorder.push (flightStop);
    // Event 1's slot now holds an event 512 places later.
    recorder.slotFor (1).sequence.store (1 + 512 + 1);
    recorder.flush();
    const auto lines = logLines (recorder);
    EXPECT_EQ (lines[2], juce::String (juce::CharPointer_UTF8 ("  (event 1 lost \xe2\x80\x94 ring lapped)\r")));
}

TEST_F (FlightRecorderTest, KeepsAtMostTwentyOwnLogsAndNeverTouchesOthers)
{
    const auto folder = FlightRecorder::logFolder();
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i < 25; ++i)
        folder.getChildFile ("vault-20200101-0000" + juce::String (i).paddedLeft ('0', 2) + "-1000.log").create();
    folder.getChildFile ("aaa-other.log").create();
    folder.getChildFile ("notes.txt").create();

    recorder.push (flightSession);
    recorder.flush();

    int own = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "vault-*.log"))
        own += 1, (void) f;
    EXPECT_EQ (own, 20);
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE (folder.getChildFile ("vault-20200101-0000" + juce::String (i).paddedLeft ('0', 2) + "-1000.log").exists()) << i;
    EXPECT_TRUE (folder.getChildFile ("vault-20200101-000006-1000.log").exists());
    EXPECT_TRUE (folder.getChildFile ("aaa-other.log").exists());
    EXPECT_TRUE (folder.getChildFile ("notes.txt").exists());
}

// Two instances that start in the same second and draw the same number each
// get a log of their own: one log holding both would show one instance's
// events twice as often as they happened.
TEST_F (FlightRecorderTest, InstancesThatDrawTheSameNameKeepSeparateLogs)
{
    FlightRecorder other;
    other.setClock (fakeClock);
    recorder.push (flightPreviewLoaded, 1, 100);
    other.push (flightPreviewLoaded, 0, 200);

    threadRandom().setSeed (777);
    recorder.flush();
    threadRandom().setSeed (777);
    other.flush();

    ASSERT_TRUE (recorder.getLogFile().existsAsFile());
    ASSERT_TRUE (other.getLogFile().existsAsFile());
    EXPECT_NE (recorder.getLogFile().getFullPathName(), other.getLogFile().getFullPathName());

    const auto mine = recorder.getLogFile().loadFileAsString();
    const auto theirs = other.getLogFile().loadFileAsString();
    EXPECT_TRUE (mine.contains ("prev-loaded  a=1 b=100")) << mine;
    EXPECT_FALSE (mine.contains ("b=200")) << mine;
    EXPECT_TRUE (theirs.contains ("prev-loaded  a=0 b=200")) << theirs;
    EXPECT_FALSE (theirs.contains ("b=100")) << theirs;
}

// The log folder is shared by every instance in every host: a name in it that
// is not text is skipped (and left alone) when the old logs are pruned, and
// the new log is written all the same.
TEST_F (FlightRecorderTest, PruningSkipsNamesThatAreNotText)
{
    const auto folder = FlightRecorder::logFolder();
    ASSERT_TRUE (folder.createDirectory());
    test::RawNamedFiles hostile;
    for (int i = 0; i < 25; ++i)
        folder.getChildFile ("vault-20200101-0000" + juce::String (i).paddedLeft ('0', 2) + "-1000.log").create();
    hostile.createAll (folder, "vault-20200101-000000-", ".log");
    hostile.createAll (folder, "vault-20991231-235959-", ".log");

    recorder.push (flightSession);
    recorder.flush();
    EXPECT_TRUE (recorder.getLogFile().existsAsFile());

    int own = 0;
    for (const auto& f : listFolder (folder, FolderEntryKind::files))
        own += f.getFileName().startsWith ("vault-") ? 1 : 0;
    EXPECT_EQ (own, 20);
    EXPECT_FALSE (folder.getChildFile ("vault-20200101-000005-1000.log").exists());
    EXPECT_TRUE (folder.getChildFile ("vault-20200101-000006-1000.log").exists());
    EXPECT_TRUE (hostile.allStillThere());
    hostile.removeAll();
}

TEST_F (FlightRecorderTest, TimeDifferencesSurviveCounterWrap)
{
    fakeNow = 0xFFFFFC18u;  // 1 s before the 32-bit counter wraps
    recorder.push (flightTransport, 1);
    fakeNow = 1000;         // 2 s later, after the wrap
    recorder.push (flightTransport, 0, 1);
    recorder.flush();
    EXPECT_EQ (logLines (recorder)[2], "    2.000  transport  a=0 b=1\r");
}

// Two threads pushing at once can order an event before an earlier-stamped
// one: its time prints as no time at all, never as a wrapped difference.
TEST_F (FlightRecorderTest, AnEventStampedBeforeTheFirstPrintsAsNoTime)
{
    fakeNow = 5000;
    recorder.push (flightTransport, 1);
    fakeNow = 4999;
    recorder.push (flightTransport, 0, 1);
    fakeNow = 7500;
    recorder.push (flightTransport, 2);
    recorder.flush();
    const auto lines = logLines (recorder);
    EXPECT_EQ (lines[1], "    0.000  transport  a=1 b=0\r");
    EXPECT_EQ (lines[2], "    0.000  transport  a=0 b=1\r");
    EXPECT_EQ (lines[3], "    2.500  transport  a=2 b=0\r");
}

TEST_F (FlightRecorderTest, ConcurrentProducersLoseNothingBelowRingSize)
{
    recorder.setClock ([] { return (std::uint32_t) 0; });
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back ([this, t] { for (int i = 0; i < 100; ++i) recorder.push (flightSeek, t, i); });
    for (auto& p : producers)
        p.join();
    recorder.flush();
    const auto lines = logLines (recorder);
    EXPECT_EQ (lines.size(), 1 + 400 + 1);
    for (int i = 1; i <= 400; ++i)
        EXPECT_TRUE (lines[i].contains ("seek")) << lines[i];
}

// Writers on several threads while the message thread flushes: every event
// reaches the log once, each writer's in its own order, and the reader never
// takes a half-written slot.
TEST_F (FlightRecorderTest, WritersRacingAFlushingReaderLoseNothingAndKeepTheirOrder)
{
    recorder.setClock ([] { return (std::uint32_t) 0; });
    constexpr int writers = 3, perWriter = 150;  // below the ring's size
    std::atomic<int> finished { 0 };
    std::vector<std::thread> producers;
    for (int t = 0; t < writers; ++t)
        producers.emplace_back ([this, t, &finished]
        {
            for (int i = 0; i < perWriter; ++i)
            {
                recorder.push (flightSeek, t, i);
                if (i % 16 == 0)
                    std::this_thread::yield();
            }
            ++finished;
        });
    while (finished.load() < writers)
        recorder.flush();
    for (auto& p : producers)
        p.join();
    recorder.flush();

    int next[writers] = {};
    int events = 0;
    for (const auto& line : logLines (recorder))
    {
        if (! line.contains ("seek"))
            continue;
        ++events;
        const auto a = line.fromFirstOccurrenceOf ("a=", false, false).getIntValue();
        const auto b = line.fromFirstOccurrenceOf ("b=", false, false).getIntValue();
        ASSERT_TRUE (a >= 0 && a < writers) << line;
        EXPECT_EQ (b, next[a]) << line;
        next[a] = b + 1;
    }
    EXPECT_EQ (events, writers * perWriter);
}
