/*
 * Tests the clear-vault dialog texts and what each dialog answer does to a processor's takes, its
 * vault files and its flight log. The text functions for the message, title, answers, refusal and
 * status are checked by value alone. For the answer tests the fixture writes two take files, makes
 * one older, scans both into the processor, trims the older one and saves the edits, so every
 * answer starts from the same state. Archiving must move the files and the edits into one "Archive
 * *" folder and empty the take list. A failing trash keeps the takes, and any other answer changes
 * nothing.
 */
#include "VaultFixtures.h"

#include "processor/VellumineProcessor.h"
#include "vault/ClearVaultTexts.h"
#include "vault/TakeEdits.h"

#include <gtest/gtest.h>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Adds a processor to the inherited vault-and-trash fixture; tests build their takes through
// makeTwoTakes and read the log through log.
struct ClearVaultTest : VaultAndTrashTest
{
    // Two takes in the vault, the older one trimmed, scanned into the processor.
    void makeTwoTakes()
    {
        writeTake (vault.getChildFile ("Vellumine_001_WET.wav"), 4410);
        writeTake (vault.getChildFile ("Vellumine_002_WET.wav"), 4410);
        // Ageing 001 by 60000 puts it after 002 in the scanned list, so index 1 below is 001; the
        // archive test then finds the 0.25 trim under that name.
        setAge (vault.getChildFile ("Vellumine_001_WET.wav"), 60000);
        scanTakes (processor.getTakes(), {});
        // An ASSERT inside a void helper only returns from the helper; the calling test goes on.
        ASSERT_EQ (processor.getTakes().size(), 2u);
        processor.getTakes()[1].start = 0.25f;
        // Saving writes the trim into the vault's edits file, which archiving must carry along.
        processor.saveTakeEdits();
    }

    juce::String log()
    {
        // Flushing first lets entries just written reach the file before it is read.
        processor.flushFlightRecorder();
        return processor.getFlightLogFile().loadFileAsString();
    }

    VellumineProcessor processor;
};
} // namespace

TEST (ClearVaultTexts, QuestionRefusalsAndStatus)
{
    // The count picks the singular "capture" for one and the plural otherwise.
    EXPECT_TRUE (clearVaultMessage (1).startsWith ("1 capture in the vault.\n\nARCHIVE + CLEAR keeps every take"));
    EXPECT_TRUE (clearVaultMessage (3).startsWith ("3 captures in the vault.\n\n"));
    EXPECT_TRUE (clearVaultMessage (3).endsWith ("(recoverable).\n\nNothing is ever hard-deleted."));
    EXPECT_STREQ (clearVaultTitle, "Clear the Evidence Vault?");

    // Each answer pairs a button text with the result code the dialog returns.
    ASSERT_EQ (clearVaultAnswers.size(), 3u);
    EXPECT_STREQ (clearVaultAnswers[0].text, "ARCHIVE + CLEAR");
    EXPECT_EQ (clearVaultAnswers[0].result, 1);
    EXPECT_STREQ (clearVaultAnswers[1].text, "MOVE TO TRASH");
    EXPECT_EQ (clearVaultAnswers[1].result, 2);
    EXPECT_STREQ (clearVaultAnswers[2].text, "CANCEL");
    EXPECT_EQ (clearVaultAnswers[2].result, 0);

    // Recording outranks the count, so even an empty vault asks to stop recording first; only an
    // idle, non-empty vault gets the empty string, meaning no refusal.
    EXPECT_EQ (clearVaultRefusal (true, 4), "STOP RECORDING FIRST");
    EXPECT_EQ (clearVaultRefusal (true, 0), "STOP RECORDING FIRST");
    EXPECT_EQ (clearVaultRefusal (false, 0), "VAULT IS ALREADY EMPTY");
    EXPECT_EQ (clearVaultRefusal (false, 1), "");

    // The archive status never makes "TAKES" singular, so one take still reads "1 TAKES"; a
    // failure text replaces the count and is upper-cased.
    EXPECT_EQ (clearVaultStatus (true, 2, {}), "ARCHIVED 2 TAKES");
    EXPECT_EQ (clearVaultStatus (true, 1, {}), "ARCHIVED 1 TAKES");
    EXPECT_EQ (clearVaultStatus (false, 1, {}), "MOVED TO TRASH: 1");
    EXPECT_EQ (clearVaultStatus (false, 0, "Some files could not be moved"), "SOME FILES COULD NOT BE MOVED");
}

TEST_F (ClearVaultTest, ArchiveAnswerClearsAndTheNextTakeStartsClean)
{
    makeTwoTakes();

    EXPECT_EQ (answerClearVault (processor, clearAnswerArchive), juce::String ("ARCHIVED 2 TAKES"));
    EXPECT_TRUE (processor.getTakes().empty());
    EXPECT_TRUE (log().contains ("CLEAR-ALL  a=2 b=0"));

    const auto archives = vault.findChildFiles (juce::File::findDirectories, false, "Archive *");
    ASSERT_EQ (archives.size(), 1);
    EXPECT_TRUE (archives[0].getChildFile ("Vellumine_001_WET.wav").existsAsFile());
    EXPECT_TRUE (archives[0].getChildFile ("Vellumine_002_WET.wav").existsAsFile());
    const auto edits = juce::JSON::parse (archives[0].getChildFile ("vlmn_edits.json").loadFileAsString());
    // Edits are keyed by file name, and the archived file keeps 001's start of 0.25.
    EXPECT_EQ ((double) edits["Vellumine_001_WET.wav"]["s"], 0.25);

    // The number is free again; the name's old edits stay in the archive.
    EXPECT_EQ (nextTakeNumber (processor.getTakes()), 1);
    writeTake (vault.getChildFile (takeFileName (1, 0)), 4410);
    scanTakes (processor.getTakes(), {});
    ASSERT_EQ (processor.getTakes().size(), 1u);
    EXPECT_EQ (processor.getTakes()[0].name, "Vellumine_001_WET");
    // The new take 001 starts at 0.0 because the old edits left with the archive.
    EXPECT_EQ (processor.getTakes()[0].start, 0.0f);
}

TEST_F (ClearVaultTest, TrashFailureShowsTheSentenceAndKeepsTheTakes)
{
    makeTwoTakes();
    // A plain file now sits where the trash folder should be, so every move into it fails.
    makeTrashUnusable();
    ASSERT_TRUE (trashFolder().existsAsFile());

    const auto status = answerClearVault (processor, clearAnswerTrash);
    ASSERT_TRUE (status.has_value());
    EXPECT_TRUE (status->isNotEmpty());
    // The status must equal its own upper-cased copy, i.e. contain no lower-case letters.
    EXPECT_EQ (*status, status->toUpperCase());
    EXPECT_TRUE (status->contains ("STAY IN THE VAULT")) << *status;
    EXPECT_EQ (processor.getTakes().size(), 2u);
    EXPECT_TRUE (log().contains ("CLEAR-ALL  a=0 b=1"));
}

TEST_F (ClearVaultTest, OtherAnswersChangeNothing)
{
    makeTwoTakes();

    // Cancel and the out-of-range codes -1 and 3 all give no value.
    for (const auto result : { clearAnswerCancel, -1, 3 })
        EXPECT_FALSE (answerClearVault (processor, result).has_value()) << result;

    EXPECT_EQ (processor.getTakes().size(), 2u);
    EXPECT_TRUE (vault.getChildFile ("Vellumine_001_WET.wav").existsAsFile());
    EXPECT_FALSE (log().contains ("CLEAR-ALL"));
}
