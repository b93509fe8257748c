/*
 * Exercises saving and loading of case files, the XML files that hold a processor's whole
 * parameter state, from the file name rule through the written bytes to what a load changes. A
 * fixture gives every test an empty case-file folder and deletes it afterwards; helpers write raw
 * bytes, read them back and parse a saved file into an order-free map. Loads of suspect files run
 * on a worker thread with a ten-second limit, so a read that blocks or never ends fails the test
 * instead of hanging it. The tests pin the name rule, the exact byte format, round trips,
 * migration of older files, refusal of bad files with no change to state or host, and the gestures
 * the host sees during a load.
 */
#include "StateTestSupport.h"
#include "processor/PluginState.h"
#include "vault/CaseFiles.h"
#include "vault/TakeEdits.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <future>
#include <set>
#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <fcntl.h>
 #include <unistd.h>
#endif

using namespace vlmn;
using namespace vlmn::test;

namespace
{
class CaseFileTest : public testing::Test
{
protected:
    // Works in the folder caseFileFolder returns: leftovers from an earlier run are removed first,
    // and the test stops if the folder cannot be created.
    void SetUp() override
    {
        folder = caseFileFolder();
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Names resolve inside the test folder without going through caseFileTarget, so the exact name
    // given is used.
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    // Writes the bytes verbatim, with no encoding or line-ending change, so each test controls
    // every byte a load sees.
    juce::File writeFile (const juce::String& name, const std::string& bytes) const
    {
        const auto f = file (name);
        f.replaceWithData (bytes.data(), bytes.size());
        return f;
    }

    // A processor far from the defaults, with a preset index a load must replace.
    static void makeDistinct (VellumineProcessor& p)
    {
        // The shared helper moves values off their defaults; the loop crossfade value and preset
        // index 3 are added so a load that leaves either untouched is visible.
        test::makeDistinct (p);
        setValue (p, Param::advLoopXfade, 37.0f);
        p.setFactoryPresetIndex (3);
    }

    // Set fresh by SetUp for each test.
    juce::File folder;
};

// Returns the whole file as a std::string for byte-level comparisons of header and line endings.
std::string bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return block.toString().toStdString();
}

// Root attributes and PARAM id/value pairs of a saved file, in no order.
std::map<juce::String, juce::String> contentsOf (const juce::File& f)
{
    // Attributes go in by name and each child under its tag plus id, so two files with equal
    // values but children in another order compare equal; an unparsable file gives an empty map.
    std::map<juce::String, juce::String> contents;
    const auto xml = juce::parseXML (f);
    if (xml == nullptr)
        return contents;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        contents[xml->getAttributeName (i)] = xml->getAttributeValue (i);
    for (auto* child : xml->getChildIterator())
        contents[child->getTagName() + " " + child->getStringAttribute ("id")] = child->getStringAttribute ("value");
    return contents;
}

// The state text of a valid case file with some values changed.
std::string caseText (const std::vector<std::pair<std::string, std::string>>& params,
                      const std::string& rootAttributes = "vlmn_version=\"2\"",
                      const std::string& root = "PARAMS")
{
    // The defaults make a valid version 2 PARAMS file; tests pass other root attributes or another
    // root tag to build older or refused files.
    return stateText (params, rootAttributes, root);
}

// Runs a load on another thread: a load that blocks (a FIFO's open) or never
// ends (/dev/zero) becomes a failure here instead of a hung test program.
juce::Result loadWithin (VellumineProcessor& processor, const juce::File& f, std::function<void()> unblock = {})
{
    // The task captures processor and f by reference, which holds because this function always
    // waits for the task before returning, even after a timeout.
    auto pending = std::async (std::launch::async, [&] { return installCaseFile (processor, f); });
    // After ten seconds the optional unblock callback can free a stuck open; the future is still
    // awaited so the worker never outlives the references, and a fixed message marks the hang.
    if (pending.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
    {
        if (unblock)
            unblock();
        pending.wait();
        return juce::Result::fail ("the load did not come back");
    }
    return pending.get();
}
} // namespace

TEST_F (CaseFileTest, FolderIsBelowTheDocumentsFolderSharedWithExports)
{
#if JUCE_WINDOWS
    // The Documents known folder, for case files and exports alike.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // On Windows both folders hang off the Documents known folder, and the rest of the test, which
    // uses the desktop configuration file, does not apply.
    ASSERT_TRUE (documents.isDirectory());
    EXPECT_EQ (caseFileFolder(), documents.getChildFile ("Quorvane").getChildFile ("Vellumine Presets"));
    EXPECT_EQ (defaultExportFolder(), documents.getChildFile ("Quorvane").getChildFile ("Vellumine Exports"));
    return;
#endif
    // Elsewhere the default is Documents under the home folder.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    EXPECT_EQ (caseFileFolder(), home.getChildFile ("Documents/Quorvane/Vellumine Presets"));

    // The desktop's configured Documents folder counts when it exists, for
    // case files and exports alike.
    const auto config = home.getChildFile (".config/user-dirs.dirs");
    // Writes a user-dirs.dirs naming Papers under $HOME as the Documents folder; it is removed at
    // the end of the test.
    ASSERT_TRUE (config.getParentDirectory().createDirectory());
    ASSERT_TRUE (config.replaceWithText ("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"));
    // While Papers does not exist, the configured folder is ignored and the default stays.
    EXPECT_EQ (caseFileFolder(), home.getChildFile ("Documents/Quorvane/Vellumine Presets")) << "not there yet";

    // Once Papers exists, both the case-file and export folders move below it, so the
    // configuration is not cached from the earlier call.
    ASSERT_TRUE (home.getChildFile ("Papers").createDirectory());
    EXPECT_EQ (caseFileFolder(), home.getChildFile ("Papers/Quorvane/Vellumine Presets"));
    EXPECT_EQ (defaultExportFolder(), home.getChildFile ("Papers/Quorvane/Vellumine Exports"));

    // Removing both brings back the default folder for the tests that follow.
    config.deleteFile();
    home.getChildFile ("Papers").deleteRecursively();
}

TEST_F (CaseFileTest, NameRuleAndTheQuestionBeforeReplacing)
{
    // Whatever extension is typed is replaced by .vlmncase, and only the last dot-segment counts,
    // so Night.Set.xml keeps Night.Set.
    const std::pair<const char*, const char*> names[] = {
        { "Live.txt", "Live.vlmncase" },
        { "Live", "Live.vlmncase" },
        { "Live.v2", "Live.vlmncase" },
        { "Live.vlmncase", "Live.vlmncase" },
        { "Night.Set.xml", "Night.Set.vlmncase" },
    };
    for (const auto& [typed, written] : names)
        EXPECT_EQ (caseFileTarget (file (typed)), file (written)) << typed;

    // Nothing exists yet, so no confirmation is needed.
    EXPECT_FALSE (planCaseFileSave (file ("Live.v2")).needsConfirmation);

    // A cancelled chooser gives no file: nothing to ask, nothing written.
    VellumineProcessor processor;
    // An empty File stands for a cancelled chooser: the target stays empty, and save and load both
    // return false.
    EXPECT_EQ (caseFileTarget (juce::File()), juce::File());
    EXPECT_FALSE (planCaseFileSave (juce::File()).needsConfirmation);
    EXPECT_FALSE (saveCaseFile (processor, juce::File()));
    EXPECT_FALSE (loadCaseFile (processor, juce::File()));

    // Saving Live creates Live.vlmncase, so the later plan for Live.v2 targets an existing file.
    ASSERT_TRUE (saveCaseFile (processor, file ("Live")));

    const auto plan = planCaseFileSave (file ("Live.v2"));
    EXPECT_EQ (plan.target, file ("Live.vlmncase"));
    EXPECT_TRUE (plan.needsConfirmation);

    // The question names the target file and uses fixed button labels.
    const auto question = caseFileReplaceQuestion (plan.target);
    EXPECT_TRUE (question.message.contains ("Live.vlmncase")) << question.message;
    EXPECT_EQ (question.replaceButton, "REPLACE");
    EXPECT_EQ (question.cancelButton, "CANCEL");

    // Replacing, once confirmed, writes the new state over the old file.
    const auto before = bytesOf (plan.target);
    // Setting mix to 80 makes the second save differ from the first.
    setValue (processor, Param::mix, 80.0f);
    ASSERT_TRUE (saveCaseFile (processor, file ("Live.v2")));
    const auto after = bytesOf (plan.target);
    EXPECT_NE (after, before);
    EXPECT_NE (after.find ("value=\"80"), std::string::npos);
    // Exactly one file remains: the save replaced Live.vlmncase instead of writing beside it, and
    // left no temporary file.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST_F (CaseFileTest, ChoosersOpenInTheCaseFileFolder)
{
    using Browser = juce::FileBrowserComponent;
    // true gives the save spec, checked for title, folder, pattern and flags; false gives the load
    // spec, checked for title and flags.
    const auto save = caseFileChooserSpec (true);
    EXPECT_EQ (save.title, "Save case file");
    EXPECT_EQ (save.folder, caseFileFolder());
    EXPECT_EQ (save.pattern, "*.vlmncase");
    EXPECT_EQ (save.flags, Browser::saveMode | Browser::canSelectFiles);

    const auto load = caseFileChooserSpec (false);
    EXPECT_EQ (load.title, "Load case file");
    EXPECT_EQ (load.flags, Browser::openMode | Browser::canSelectFiles);
}

TEST_F (CaseFileTest, SavedFileIsWindowsStyleXmlOfTheWholeStateWithoutTheExportFolder)
{
    VellumineProcessor processor;
    makeDistinct (processor);
    // advOpen is a plain property of the state tree, not a parameter; the saved file must carry it
    // as a root attribute with value 1.
    processor.parameters.state.setProperty ("advOpen", true, nullptr);
    // A live export folder is set so the save can be checked for leaving it out.
    processor.setExportFolder (folder.getFullPathName());
    // The snapshot is compared after saving to show the save does not change the live tree.
    const auto liveBefore = snapshot (processor);

    // A typed .txt name is redirected: no .txt file appears, only Live.vlmncase.
    ASSERT_TRUE (saveCaseFile (processor, file ("Live.txt")));
    EXPECT_FALSE (file ("Live.txt").exists());
    const auto saved = file ("Live.vlmncase");
    ASSERT_TRUE (saved.existsAsFile());

    const auto bytes = bytesOf (saved);
    // Expected start: an XML declaration with UTF-8 encoding, a CRLF, an empty CRLF line, then the
    // PARAMS root.
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS";
    EXPECT_EQ (bytes.substr (0, header.size()), header);
    // Every line feed must follow a carriage return, so the whole file uses CRLF endings,
    // including the final one checked next.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "bare line feed at " << i;
        }
    }
    EXPECT_EQ (bytes.substr (bytes.size() - 2), "\r\n");

    const auto xml = juce::parseXML (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("vlmn_version"), "2");
    EXPECT_EQ (xml->getStringAttribute ("advOpen"), "1");
    // The export folder appears neither as the attribute nor anywhere in the bytes as its path.
    EXPECT_FALSE (xml->hasAttribute ("vaultExportDir"));
    EXPECT_EQ (bytes.find (folder.getFullPathName().toStdString()), std::string::npos);

    // PARAM ids go into a set, so a duplicated id would leave fewer ids than child elements.
    std::set<juce::String> ids;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        ids.insert (child->getStringAttribute ("id"));
    EXPECT_EQ (xml->getNumChildElements(), numParameters);
    EXPECT_EQ ((int) ids.size(), numParameters);
    // Each entry of parameterTable appears exactly once.
    for (const auto& spec : parameterTable)
        EXPECT_EQ (ids.count (parameterId (spec.param)), 1u) << parameterId (spec.param);

    // The live tree keeps its export folder and gets no version of its own.
    EXPECT_EQ (snapshot (processor), liveBefore);
    // vlmn_version goes into the written file only; the live tree must not gain it.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("vlmn_version"));
    EXPECT_EQ (processor.getExportFolder(), folder);
}

TEST_F (CaseFileTest, RoundTripKeepsValuesAndLeavesNoPresetNamed)
{
    VellumineProcessor processor;
    makeDistinct (processor);
    setValue (processor, Param::mix, 37.5f);
    setValue (processor, Param::advSyncDiv, 13.0f);
    const auto saved = allValues (processor);
    ASSERT_TRUE (saveCaseFile (processor, file ("Live")));

    // Values move away and the preset index is set to 0, so the load has something to undo.
    setValue (processor, Param::mix, 80.0f);
    setValue (processor, Param::freeze, 10.0f);
    processor.setFactoryPresetIndex (0);

    ASSERT_TRUE (loadCaseFile (processor, file ("Live.vlmncase")));
    EXPECT_EQ (valueOf (processor, Param::mix), 37.5f);
    // Saved as version 2, the sync length is not migrated a second time.
    EXPECT_EQ (valueOf (processor, Param::advSyncDiv), 13.0f);
    EXPECT_EQ (allValues (processor), saved);
    // A loaded case file is not a factory preset, so the index becomes -1.
    EXPECT_EQ (processor.getFactoryPresetIndex(), -1);

    // The loaded state saves again as it was loaded (the children may come
    // in another order).
    ASSERT_TRUE (saveCaseFile (processor, file ("Again")));
    // contentsOf compares attributes and values only, so a save of the loaded state must match the
    // original file entry for entry.
    EXPECT_EQ (contentsOf (file ("Again.vlmncase")), contentsOf (file ("Live.vlmncase")));

    // A fresh instance loads it the same way.
    VellumineProcessor other;
    // A second processor shows the file alone carries the state, with nothing left over from the
    // first instance.
    ASSERT_TRUE (loadCaseFile (other, file ("Live.vlmncase")));
    EXPECT_EQ (allValues (other), saved);
}

// Paths are UTF-8 in our code and must reach the system whole: on Windows
// only the wide calls carry these names.
TEST_F (CaseFileTest, RoundTripUnderANonAsciiFolderName)
{
    // The folder and file names carry multibyte UTF-8 sequences, built through CharPointer_UTF8 so
    // juce::File receives them as Unicode text.
    const auto inner = folder.getChildFile (juce::CharPointer_UTF8 ("\xc3\x9c" "bung \xe6\x97\xa5\xe6\x9c\xac"));
    ASSERT_TRUE (inner.createDirectory());
    const auto chosen = inner.getChildFile (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e"));

    VellumineProcessor processor;
    makeDistinct (processor);
    const auto saved = allValues (processor);
    ASSERT_TRUE (saveCaseFile (processor, chosen));
    // caseFileTarget adds the extension, so the saved file is looked up under the name the save
    // used.
    ASSERT_TRUE (caseFileTarget (chosen).existsAsFile());

    VellumineProcessor other;
    ASSERT_TRUE (loadCaseFile (other, caseFileTarget (chosen)));
    EXPECT_EQ (allValues (other), saved);
}

TEST_F (CaseFileTest, OlderAndHandEditedFilesLoadLikeAHostState)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Param param;
        float expected;
    };
    // Each case must load with one parameter at a known value: files without a version or with
    // version 1 have adv_sync_div 3 migrated to 11, a non-number or a missing parameter falls back
    // to its default, stray text between elements is dropped, and a leading byte-order mark is
    // accepted.
    const Case cases[] = {
        { "no version: the first version's sync length", caseText ({ { "adv_sync_div", "3" } }, ""), Param::advSyncDiv, 11.0f },
        { "version 1", caseText ({ { "adv_sync_div", "3" } }, "vlmn_version=\"1\""), Param::advSyncDiv, 11.0f },
        { "not a number: the default", caseText ({ { "mix", "nan" } }), Param::mix, specOf (Param::mix).defaultValue },
        { "missing: the default", caseText ({ { "freeze", "20" } }), Param::mix, specOf (Param::mix).defaultValue },
        { "text between elements is dropped",
          "<?xml version=\"1.0\"?>\n<PARAMS vlmn_version=\"2\">\n  notes\n  <PARAM id=\"mix\" value=\"66\"/>\n</PARAMS>\n",
          Param::mix, 66.0f },
        { "a byte-order mark", "\xEF\xBB\xBF" + caseText ({ { "mix", "64" } }), Param::mix, 64.0f },
    };

    for (const auto& c : cases)
    {
        // A fresh distinct processor per case, so a missing parameter must be reset to its default
        // rather than kept at the distinct value.
        VellumineProcessor processor;
        makeDistinct (processor);
        const auto result = installCaseFile (processor, writeFile ("Hand.vlmncase", c.bytes));
        EXPECT_TRUE (result.wasOk()) << c.what << ": " << result.getErrorMessage();
        EXPECT_EQ (valueOf (processor, c.param), c.expected) << c.what;
        // Even a migrated or partial file clears the preset index.
        EXPECT_EQ (processor.getFactoryPresetIndex(), -1) << c.what;
    }
}

TEST_F (CaseFileTest, RefusedFilesChangeNothing)
{
    // A file in the home folder whose words must never reach the state; the entity case below
    // points at it.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto secret = home.getChildFile ("secret.txt");
    ASSERT_TRUE (secret.replaceWithText ("s3cr3t-words"));

    // Builds a PARAMS root holding depth - 1 nested a elements, so the document is depth elements
    // deep counting the root.
    const auto nested = [] (int depth) {
        std::string inner;
        for (int i = 1; i < depth; ++i)
            inner += "<a>";
        for (int i = 1; i < depth; ++i)
            inner += "</a>";
        return "<PARAMS vlmn_version=\"2\">" + inner + "</PARAMS>";
    };

    // A valid file padded with a comment to exactly `size` bytes.
    const auto padded = [] (size_t size) {
        // The comment opener is added before measuring and 3 bytes are left for the closer, so the
        // result is exactly size bytes; size must be at least the text's length plus 3.
        auto text = caseText ({ { "mix", "70" } }) + "<!--";
        text += std::string (size - text.size() - 3, ' ') + "-->";
        return text;
    };

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Every case must fail: a root tag other than PARAMS in exactly that case, a value out of
    // range, a file one byte over state::maxXmlBytes or one level over state::maxXmlDepth, a
    // parameter entity naming a local file, an external document type on an endless device, text
    // that is not XML, an empty file, and a byte that is not valid UTF-8.
    const Case cases[] = {
        { "root Preset", caseText ({ { "mix", "70" } }, "vlmn_version=\"2\"", "Preset") },
        { "root params", caseText ({ { "mix", "70" } }, "vlmn_version=\"2\"", "params") },
        { "mix out of range", caseText ({ { "mix", "150" } }) },
        { "one byte too many", padded (state::maxXmlBytes + 1) },
        { "nested too deeply", nested (state::maxXmlDepth + 1) },
        { "a parameter entity naming a file",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMS [\n<!ENTITY % leak SYSTEM \"" + secret.getFullPathName().toStdString()
              + "\">\n%leak;\n]>\n<PARAMS vlmn_version=\"2\" guiScale2=\"&leak;\"><PARAM id=\"mix\" value=\"70\"/></PARAMS>" },
        { "an external document type that never ends",
          "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMS SYSTEM \"/dev/zero\">\n<PARAMS><PARAM id=\"mix\" value=\"70\"/></PARAMS>" },
        { "not XML", "mix=70" },
        { "empty", "" },
        { "not UTF-8", caseText ({ { "mix", "70" } }, "vlmn_version=\"2\" name=\"\xFF\"") },
    };

    for (const auto& c : cases)
    {
        VellumineProcessor processor;
        makeDistinct (processor);
        // The export folder is set so the snapshot covers it too.
        processor.setExportFolder (folder.getFullPathName());
        const auto before = snapshot (processor);
        const auto valuesBefore = allValues (processor);
        // HostLog records what the host is told; a refused load must tell it nothing.
        HostLog log (processor);

        // loadWithin turns the /dev/zero document type case into a failure if the load never
        // returns.
        const auto result = loadWithin (processor, writeFile ("Bad.vlmncase", c.bytes));
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_EQ (allValues (processor), valuesBefore) << c.what;
        EXPECT_EQ (snapshot (processor), before) << c.what;
        // The state must not contain the home file's words, so the entity was not expanded
        // anywhere.
        EXPECT_FALSE (snapshot (processor).contains ("s3cr3t")) << c.what;
        EXPECT_EQ (processor.getFactoryPresetIndex(), 3) << c.what;
        EXPECT_TRUE (log.events.empty()) << c.what;
        // loadCaseFile must also return false for the same file.
        EXPECT_FALSE (loadCaseFile (processor, file ("Bad.vlmncase"))) << c.what;
    }

    // One byte less is a file of the largest size taken.
    VellumineProcessor processor;
    // A file exactly state::maxXmlBytes long loads, so the limit is inclusive and the one-over
    // case above is the first refused size.
    ASSERT_TRUE (installCaseFile (processor, writeFile ("Big.vlmncase", padded (state::maxXmlBytes))).wasOk());
    EXPECT_EQ (valueOf (processor, Param::mix), 70.0f);

    secret.deleteFile();
}

TEST_F (CaseFileTest, OnlyRegularFilesAreRead)
{
    VellumineProcessor processor;
    makeDistinct (processor);
    const auto before = snapshot (processor);

#if JUCE_WINDOWS
    std::cout << "[   NOTE   ] Windows has no /dev/zero and no FIFO in a folder: only folders and missing files are tried\n";
#else
    // Both "exist as a file" to the framework.
    const juce::File zero ("/dev/zero");
    // /dev/zero passes existsAsFile, so the load must refuse it some other way; reading it would
    // never end.
    ASSERT_TRUE (zero.existsAsFile());
    EXPECT_TRUE (loadWithin (processor, zero).failed());

    const auto fifo = file ("Pipe.vlmncase");
    // A FIFO in the test folder with owner read and write; opening it for reading waits until a
    // writer appears.
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (fifo.existsAsFile());
    // If the load hangs in open, the callback opens the FIFO for writing without blocking and
    // closes it at once, freeing the reader so the worker can be awaited.
    const auto result = loadWithin (processor, fifo, [&] {
        // Lets a load that waits for a writer go on.
        const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    });
    EXPECT_TRUE (result.failed());
    // The failure must come from the load itself, not from the timeout, so the load refuses the
    // FIFO without waiting on it.
    EXPECT_NE (result.getErrorMessage(), "the load did not come back");
#endif

    // A directory and a missing file fail too, and none of these attempts changes the state or the
    // preset index.
    EXPECT_TRUE (loadWithin (processor, folder).failed());
    EXPECT_TRUE (loadWithin (processor, file ("Missing.vlmncase")).failed());
    EXPECT_EQ (snapshot (processor), before);
    EXPECT_EQ (processor.getFactoryPresetIndex(), 3);
}

TEST_F (CaseFileTest, ExportFolderNeverComesFromAFile)
{
    const auto elsewhere = folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    // The file carries a vaultExportDir attribute naming another folder, which a load must ignore.
    const auto text = caseText ({ { "mix", "70" } },
                                "vlmn_version=\"2\" vaultExportDir=\"" + elsewhere.getFullPathName().toStdString() + "\"");
    const auto f = writeFile ("Shared.vlmncase", text);

    VellumineProcessor withFolder;
    withFolder.setExportFolder (folder.getFullPathName());
    // The processor keeps its own export folder, both as getExportFolder and as the state
    // property.
    ASSERT_TRUE (loadCaseFile (withFolder, f));
    EXPECT_EQ (valueOf (withFolder, Param::mix), 70.0f);
    EXPECT_EQ (withFolder.getExportFolder(), folder);
    EXPECT_EQ (withFolder.parameters.state.getProperty ("vaultExportDir").toString(), folder.getFullPathName());

    // Without a live folder the attribute is not adopted either: the property stays absent and the
    // default export folder is used.
    VellumineProcessor withoutFolder;
    ASSERT_TRUE (loadCaseFile (withoutFolder, f));
    EXPECT_FALSE (withoutFolder.parameters.state.hasProperty ("vaultExportDir"));
    EXPECT_EQ (withoutFolder.getExportFolder(), defaultExportFolder());
}

// A loaded case file keeps nothing it smuggles in: the next host state and
// the next case file are about as small as a fresh instance's and read back
// to the same values. A file that repeats an attribute (the export folder
// above all) or a parameter is refused whole.
TEST_F (CaseFileTest, HostileFilesAreRefusedOrSaveBackSmall)
{
    VellumineProcessor fresh;
    // A fresh processor's host state size and case file size set the ceiling for what a load may
    // leave behind.
    const auto freshBlock = savedBlock (fresh).getSize();
    ASSERT_TRUE (saveCaseFile (fresh, file ("Fresh")));
    const auto freshFile = file ("Fresh.vlmncase").getSize();

    // hostileStates supplies the text, a description and whether the load should be accepted;
    // refused ones must change nothing.
    for (const auto& c : hostileStates())
    {
        VellumineProcessor processor;
        makeDistinct (processor);
        processor.setExportFolder (folder.getFullPathName());
        const auto before = snapshot (processor);

        const auto result = loadWithin (processor, writeFile ("Odd.vlmncase", c.text));
        EXPECT_EQ (result.wasOk(), c.accepted) << c.what << ": " << result.getErrorMessage();
        if (! c.accepted)
        {
            EXPECT_EQ (snapshot (processor), before) << c.what;
            EXPECT_EQ (processor.getFactoryPresetIndex(), 3) << c.what;
            continue;
        }

        // What the file smuggles in sets nothing: every other value is back
        // at its default.
        auto expected = defaultValues();
        // Accepted files set mix to 70; every other value is expected at its default.
        expected[(size_t) indexOf (Param::mix)] = 70.0f;
        EXPECT_EQ (allValues (processor), expected) << c.what;
        EXPECT_EQ (processor.getExportFolder(), folder) << c.what;

        // The live export folder is the only addition to a fresh state.
        const auto extra = (juce::int64) folder.getFullPathName().getNumBytesAsUTF8() + 64;
        const auto block = savedBlock (processor);
        EXPECT_LT ((juce::int64) block.getSize(), (juce::int64) freshBlock + extra) << c.what;
        ASSERT_TRUE (saveCaseFile (processor, file ("Again")));
        EXPECT_LT (file ("Again.vlmncase").getSize(), freshFile + 64) << c.what;

        VellumineProcessor reopened;
        // Restoring the block into a new processor and loading the resaved case file must both
        // give the same values, so the small output is still complete.
        ASSERT_TRUE (restore (reopened, block).wasOk()) << c.what;
        EXPECT_EQ (allValues (reopened), allValues (processor)) << c.what;
        VellumineProcessor loaded;
        ASSERT_TRUE (loadCaseFile (loaded, file ("Again.vlmncase"))) << c.what;
        EXPECT_EQ (allValues (loaded), allValues (processor)) << c.what;
    }
}

TEST_F (CaseFileTest, LoadingGivesOneGesturePerChangedParameter)
{
    VellumineProcessor processor;
    // A file changing two parameters from their defaults.
    const auto f = writeFile ("Two.vlmncase", caseText ({ { "mix", "70" }, { "freeze", "20" } }));

    HostLog log (processor);
    ASSERT_TRUE (loadCaseFile (processor, f));

    const auto freeze = indexOf (Param::freeze);
    const auto mix = indexOf (Param::mix);
    const auto normalised = [&] (Param p, float v) { return parameterOf (processor, p).convertTo0to1 (v); };
    // Each changed parameter gets a begin, a value with its normalised value, and an end, one
    // parameter after another; freeze comes before mix, although mix comes first in the file.
    const std::vector<HostLog::Event> expected {
        { 'b', freeze, 0.0f }, { 'v', freeze, normalised (Param::freeze, 20.0f) }, { 'e', freeze, 0.0f },
        { 'b', mix, 0.0f }, { 'v', mix, normalised (Param::mix, 70.0f) }, { 'e', mix, 0.0f },
    };
    EXPECT_EQ (log.events, expected);

    // Loading the same values again tells the host nothing, so unchanged parameters are skipped.
    log.events.clear();
    ASSERT_TRUE (loadCaseFile (processor, f));
    EXPECT_TRUE (log.events.empty());

    // A file saved from a state far from the defaults loads back silently too,
    // values between the grid steps of a parameter included.
    VellumineProcessor source;
    makeDistinct (source);
    ASSERT_TRUE (saveCaseFile (source, file ("Full")));
    ASSERT_TRUE (loadCaseFile (processor, file ("Full.vlmncase")));
    log.events.clear();
    ASSERT_TRUE (loadCaseFile (processor, file ("Full.vlmncase")));
    EXPECT_TRUE (log.events.empty());

    // 37.3 snaps to the mix grid and reads back as 37.5, so a reload must compare snapped values
    // or it would announce a change every time.
    const auto offGrid = writeFile ("OffGrid.vlmncase", caseText ({ { "mix", "37.3" }, { "adv_sample_time", "1234.4" } }));
    ASSERT_TRUE (loadCaseFile (processor, offGrid));
    EXPECT_EQ (valueOf (processor, Param::mix), 37.5f);
    log.events.clear();
    ASSERT_TRUE (loadCaseFile (processor, offGrid));
    EXPECT_TRUE (log.events.empty());

    // Every value change the host saw came inside its parameter's gesture.
    ASSERT_TRUE (loadCaseFile (processor, f));
    // Tracks open gestures by index: a value event must fall inside a begin for its index, and an
    // end closes it.
    std::vector<int> open;
    for (const auto& e : log.events)
    {
        if (e.kind == 'b')
            open.push_back (e.index);
        else if (e.kind == 'v')
            EXPECT_NE (std::find (open.begin(), open.end(), e.index), open.end()) << e.index;
        else
            open.erase (std::remove (open.begin(), open.end(), e.index), open.end());
    }
}

TEST_F (CaseFileTest, HostRestoresStillTellNoGestures)
{
    VellumineProcessor source;
    setValue (source, Param::mix, 70.0f);
    // A host state block, not a case file, restored into a second processor.
    const auto block = savedBlock (source);

    VellumineProcessor target;
    HostLog log (target);
    // A host restore reports value changes but no begin or end events, unlike a case file load.
    ASSERT_TRUE (restore (target, block).wasOk());
    ASSERT_FALSE (log.events.empty());
    for (const auto& e : log.events)
        EXPECT_EQ (e.kind, 'v');
}
