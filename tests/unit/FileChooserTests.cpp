// The editor's own file chooser: what a folder's rows are, what a typed name
// names, and the panel browsing a folder that holds names that are not text.

#include "HostileNames.h"

#include "editor/FileChooserPanel.h"
#include "support/MessageThread.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// Folder names get a trailing "/" and rows are joined with "|", so one string compares both order
// and kind; for example a folder Older and a file A.vlmncase give "Older/|A.vlmncase".
juce::String describe (const std::vector<ChooserEntry>& rows)
{
    juce::StringArray parts;
    for (const auto& r : rows)
        parts.add (r.isFolder ? r.name + "/" : r.name);
    return parts.joinIntoString ("|");
}

// Each literal is read as UTF-8, so a multi-byte sequence such as the one in "café" becomes one
// character instead of several 8-bit ones.
juce::StringArray names (std::initializer_list<const char*> list)
{
    juce::StringArray result;
    for (auto* n : list)
        result.add (juce::CharPointer_UTF8 (n));
    return result;
}
} // namespace

TEST (ChooserListing, TheBrowserFlagsGiveTheMode)
{
    using B = juce::FileBrowserComponent;
    // Save mode gives saveFile even when folders are selectable, and open mode with both files and
    // folders gives openFile; only open mode with folders alone gives chooseFolder.
    const struct
    {
        int flags;
        ChooserMode mode;
    } cases[] { { B::openMode | B::canSelectFiles, ChooserMode::openFile },
                { B::saveMode | B::canSelectFiles, ChooserMode::saveFile },
                { B::openMode | B::canSelectDirectories, ChooserMode::chooseFolder },
                { B::openMode | B::canSelectFiles | B::canSelectDirectories, ChooserMode::openFile },
                { B::saveMode | B::canSelectDirectories, ChooserMode::saveFile } };
    for (const auto& c : cases)
        EXPECT_EQ (chooserModeFor (c.flags), c.mode) << c.flags;

    // The case-file and export-folder choosers' flags (5, 6 and 9).
    EXPECT_EQ (fileChooserActionText (chooserModeFor (5)), "LOAD");
    // Each chooser mode maps to the text shown on the action button.
    EXPECT_EQ (fileChooserActionText (chooserModeFor (6)), "SAVE");
    EXPECT_EQ (fileChooserActionText (chooserModeFor (9)), "CHOOSE");
}

TEST (ChooserListing, RowsAreFoldersThenMatchingFilesInNaturalOrderWithoutHiddenNames)
{
    // A hidden ".cache" and the names "Take 9" and "Take 10" test both the filtering and the
    // natural, number-aware ordering.
    const auto folders = names ({ "Older", ".cache", "archive", "Take 10", "Take 9" });
    const auto files = names ({ "b.vlmncase", "A.vlmncase", "Take 10.vlmncase", "Take 2.vlmncase", "notes.txt",
                                ".hidden.vlmncase", "loud.VLMNCASE", "x.vlmncase.bak", "caf\xc3\xa9.vlmncase" });
    const auto cafe = juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9.vlmncase"));
    // Folders sort without regard to case and by number value, so "Take 9" comes before "Take 10";
    // ".cache" is dropped.
    const juce::String foldersShown = "archive/|Older/|Take 9/|Take 10/";
    // File names keep their case on Linux: "loud.VLMNCASE" is no case file there.
    const juce::String casedFile = juce::File::areFileNamesCaseSensitive() ? "" : "|loud.VLMNCASE";

    // A pattern may hold several wildcards split by ";". An empty pattern shows every visible file
    // in open mode and only folders in chooseFolder mode. ".hidden.vlmncase" never appears in any
    // of these cases.
    const struct
    {
        ChooserMode mode;
        const char* pattern;
        juce::String rows;
    } cases[] {
        { ChooserMode::openFile, "*.vlmncase", foldersShown + "|A.vlmncase|b.vlmncase|" + cafe + casedFile + "|Take 2.vlmncase|Take 10.vlmncase" },
        { ChooserMode::saveFile, "*.vlmncase", foldersShown + "|A.vlmncase|b.vlmncase|" + cafe + casedFile + "|Take 2.vlmncase|Take 10.vlmncase" },
        { ChooserMode::chooseFolder, "", foldersShown },
        { ChooserMode::openFile, "*.txt;*.bak", foldersShown + "|notes.txt|x.vlmncase.bak" },
        { ChooserMode::openFile, "", foldersShown + "|A.vlmncase|b.vlmncase|" + cafe + "|loud.VLMNCASE|notes.txt|Take 2.vlmncase|Take 10.vlmncase|x.vlmncase.bak" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (describe (chooserEntries (folders, files, c.mode, c.pattern)), c.rows) << c.pattern << " " << (int) c.mode;
}

#if ! JUCE_WINDOWS
// The chooser of our own is for desktops with no dialog program (Linux);
// Windows always shows its own dialog. Paths here are written as POSIX ones.
TEST (ChooserListing, ATypedNameIsJoinedToTheFolderByHand)
{
    const juce::File folder ("/data/Presets");
    const struct
    {
        const char* typed;
        // An expected path of "" stands for juce::File(), whose full path name is empty.
        const char* path;  // empty: nothing
    } cases[] { { "Live", "/data/Presets/Live" },
                { "  Live set.vlmncase ", "/data/Presets/Live set.vlmncase" },
                { "~Live", "/data/Presets/~Live" },
                { "~/Live", "/data/Presets/~/Live" },
                { "Older/Live", "/data/Presets/Older/Live" },
                { "/tmp/elsewhere", "/tmp/elsewhere" },
                { "   ", "" },
                { "", "" } };
    // Surrounding spaces are trimmed, "~" is kept as a plain name, relative sub-paths are joined
    // under the folder, an absolute path is taken as it is, and a blank entry gives no file.
    for (const auto& c : cases)
        EXPECT_EQ (typedChooserTarget (folder, c.typed).getFullPathName(), juce::String (c.path)) << c.typed;

    // Joining a child to the root gives "/etc", with no doubled slash.
    EXPECT_EQ (chooserChild (juce::File ("/"), "etc").getFullPathName(), "/etc");
}

TEST (ChooserListing, PlacesAreTheFolderItsParentsAndThenTheUsualPlaces)
{
    const auto paths = [] (const juce::Array<juce::File>& files)
    {
        juce::StringArray result;
        for (const auto& f : files)
            result.add (f.getFullPathName());
        return result.joinIntoString ("|");
    };
    // The start folder comes first, then each parent up to "/", then the extra places. "/home/u"
    // is already a parent so it is not repeated, the empty File is skipped, and the second Desktop
    // is dropped as a duplicate.
    EXPECT_EQ (paths (chooserPlaces (juce::File ("/home/u/Documents/Presets"),
                                     { juce::File ("/home/u"), juce::File ("/home/u/Desktop"), juce::File(), juce::File ("/home/u/Desktop") })),
               "/home/u/Documents/Presets|/home/u/Documents|/home/u|/home|/|/home/u/Desktop");
    // Root has no parents, and with no extra places only "/" remains.
    EXPECT_EQ (paths (chooserPlaces (juce::File ("/"), {})), "/");
}

//==============================================================================
// A folder of case files with names that are not text, and the panel opened
// on it, as SAVE, LOAD and SET FOLDER open it.
struct FileChooserPanelTest : ::testing::Test
{
    void SetUp() override
    {
        // Raw-named files from an earlier run are removed through the helper before the folder is
        // deleted.
        hostile.removeAllIn (folder);
        hostile.removeAllIn (older);
        folder.deleteRecursively();
        // createDirectory on "Older" also creates the test folder above it.
        ASSERT_TRUE (older.createDirectory());
        for (auto* name : { "b.vlmncase", "A.vlmncase", "notes.txt", ".hidden.vlmncase" })
            folder.getChildFile (name).replaceWithText ("<PARAMS/>");
        older.getChildFile ("c.vlmncase").replaceWithText ("<PARAMS/>");
        hostile.createCaseFileNames (folder);
        hostile.createCaseFileNames (older);
        hostile.createAll (folder, "x", ".vlmncase");
        // Later listings assume every raw-named file exists, so the test stops here if any is
        // missing.
        ASSERT_EQ (hostile.count(), 4 + (int) std::size (hostileNameParts));
    }

    void TearDown() override
    {
        // The panel must not rename or delete any entry it could not show.
        EXPECT_TRUE (hostile.allStillThere()) << "a name that is not text is left alone on disk";
        // The panel is a component, so it is destroyed on the message thread.
        onMessageThread ([&] { panel.reset(); });
        hostile.removeAll();
        folder.deleteRecursively();
    }

    FileChooserPanel& open (const juce::File& start, int flags, const juce::String& pattern = "*.vlmncase")
    {
        // The result is cleared so the outcome of an earlier panel in the same test cannot be read
        // as this one's.
        result.reset();
        panel = std::make_unique<FileChooserPanel> ("Load case file", start, pattern, flags);
        panel->setBounds (0, 0, fileChooserPanelWidth, fileChooserPanelHeight);
        panel->onFinished = [this] (const juce::File& f) { result = f; };
        return *panel;
    }

    void doubleClick (int row)
    {
        // The list model's callback is called directly, with an empty mouse position.
        panel->list.getModel()->listBoxItemDoubleClicked (row, mouseEventAt (panel->list, {}));
    }

    // What the panel handed on, once the message loop has run (from the
    // test's thread).
    std::optional<juce::File> finished()
    {
        // onFinished may fire after the message loop runs, so the loop is given time first, and
        // the result is then read on the message thread that writes it.
        letMessageThreadRun (30);
        return onMessageThread ([&] { return result; });
    }

    // Below the test program's own home: programs running side by side must
    // not share it.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("vlmn chooser test");
    const juce::File older = folder.getChildFile ("Older");
    RawNamedFiles hostile;
    std::unique_ptr<FileChooserPanel> panel;
    // Empty means onFinished never fired; juce::File() means it fired with no file, as CANCEL
    // does.
    std::optional<juce::File> result;
};

TEST_F (FileChooserPanelTest, LoadBrowsesIntoFoldersAndListsOnlyNamesThatAreText)
{
    onMessageThread ([&]
    {
        auto& p = open (folder, 5);
        EXPECT_EQ (p.actionButton.getButtonText(), "LOAD");
        EXPECT_FALSE (p.nameBox.isVisible());
        // The raw-named files and "notes.txt" are missing from the rows, and the folder comes
        // before the files.
        EXPECT_EQ (describe (p.getRows()), "Older/|A.vlmncase|b.vlmncase");
        EXPECT_EQ (p.placesBox.getText(), folder.getFullPathName());

        // Into the folder that holds more of them, and back up.
        doubleClick (0);
        EXPECT_EQ (p.getFolder(), older);
        EXPECT_EQ (describe (p.getRows()), "c.vlmncase");
        // onClick is called directly, so no mouse event is needed.
        p.upButton.onClick();
        EXPECT_EQ (p.getFolder(), folder);

        // LOAD with nothing selected does nothing; with a folder selected it
        // opens it; with a file it chooses it.
        p.act();
    });
    // act() with no selection did not call onFinished.
    EXPECT_FALSE (finished().has_value());
    onMessageThread ([&]
    {
        panel->list.selectRow (0);
        // With the folder row selected, act() goes into that folder instead of finishing.
        panel->act();
        EXPECT_EQ (panel->getFolder(), older);
        panel->list.selectRow (0);
        panel->act();
        // Choosing a file hides the panel as well as reporting the file.
        EXPECT_FALSE (panel->isVisible());
    });
    EXPECT_EQ (finished(), older.getChildFile ("c.vlmncase"));
}

TEST_F (FileChooserPanelTest, SaveTakesATypedOrSelectedNameAndATypedFolderOpensIt)
{
    onMessageThread ([&]
    {
        auto& p = open (folder, 6);
        EXPECT_EQ (p.actionButton.getButtonText(), "SAVE");
        EXPECT_TRUE (p.nameBox.isVisible());
        EXPECT_EQ (describe (p.getRows()), "Older/|A.vlmncase|b.vlmncase");

        // A selected file puts its name in the box; a folder does not.
        p.list.selectRow (2);
        // Selecting the file at row 2 copies its name into the box; selecting the folder at row 0
        // leaves the box unchanged.
        EXPECT_EQ (p.nameBox.getText(), "b.vlmncase");
        p.list.selectRow (0);
        EXPECT_EQ (p.nameBox.getText(), "b.vlmncase");
        p.nameBox.setText ("Older");
        // A typed name that is an existing folder opens it and clears the box; the next act() with
        // an empty box reports nothing.
        p.act();
        EXPECT_EQ (p.getFolder(), older);
        EXPECT_TRUE (p.nameBox.isEmpty());
        p.act();
    });
    EXPECT_FALSE (finished().has_value());

    onMessageThread ([&]
    {
        panel->nameBox.setText ("Live");
        // Return in the name box acts like SAVE, and the name is joined to the folder now shown,
        // "Older".
        panel->nameBox.onReturnKey();
    });
    EXPECT_EQ (finished(), older.getChildFile ("Live"));
}

TEST_F (FileChooserPanelTest, SetFolderChoosesTheSelectedOrTheShownFolderAndCancelGivesNothing)
{
    onMessageThread ([&]
    {
        // With an empty pattern in CHOOSE mode the rows are folders only.
        auto& p = open (folder, 9, {});
        EXPECT_EQ (p.actionButton.getButtonText(), "CHOOSE");
        EXPECT_EQ (describe (p.getRows()), "Older/");
        p.list.selectRow (0);
        // triggerClick goes through the button itself, not through act().
        p.actionButton.triggerClick();
    });
    EXPECT_EQ (finished(), older);

    // Nothing selected: the folder shown.
    onMessageThread ([&]
    {
        open (older, 9, {});
        EXPECT_EQ (describe (panel->getRows()), "");
        // "Older" has no subfolders, so with nothing selected the folder shown is chosen.
        panel->act();
    });
    EXPECT_EQ (finished(), older);

    // A place from the box, then CANCEL: an empty file, once.
    onMessageThread ([&]
    {
        open (older, 9, {});
        // Place 1 is the parent of the start folder, because places list the folder and then its
        // parents; a synchronous notification makes the panel move there at once.
        panel->placesBox.setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (panel->getFolder(), folder);
        panel->cancelButton.onClick();
        // act() after CANCEL must not report again, or the result would be the folder instead of
        // juce::File().
        panel->act();
    });
    EXPECT_EQ (finished(), juce::File());
}

TEST_F (FileChooserPanelTest, AStartThatIsAFileOrIsGoneOpensTheNearestFolder)
{
    onMessageThread ([&]
    {
        // Starting on a file opens its folder and puts the file's name in the name box.
        open (folder.getChildFile ("A.vlmncase"), 6);
        EXPECT_EQ (panel->getFolder(), folder);
        EXPECT_EQ (panel->nameBox.getText(), "A.vlmncase");

        // A start that no longer exists walks up to the nearest folder that does, here "Older".
        open (older.getChildFile ("gone").getChildFile ("deeper"), 9, {});
        EXPECT_EQ (panel->getFolder(), older);
    });
}
#endif

TEST (FileChooserPanelLayout, PartsLieInsideThePanelApartAndThePanelInsideEveryView)
{
    for (const bool withName : { false, true })
    {
        const juce::Rectangle<int> panel (0, 0, fileChooserPanelWidth, fileChooserPanelHeight);
        // The layout depends only on the panel size and whether the name box is shown.
        const auto l = fileChooserPanelLayout ({ panel.getWidth(), panel.getHeight() }, withName);
        std::vector<juce::Rectangle<int>> parts { l.title, l.places, l.up, l.list, l.action, l.cancel };
        if (withName)
            parts.push_back (l.nameBox);
        else
            EXPECT_TRUE (l.nameBox.isEmpty());
        for (size_t i = 0; i < parts.size(); ++i)
        {
            // Every part keeps a 10-pixel margin from the panel edge, and no two parts overlap.
            EXPECT_TRUE (panel.reduced (10).contains (parts[i])) << i;
            for (size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE (parts[i].intersects (parts[j])) << i << " " << j;
        }
        // At least ten rows show.
        EXPECT_GE (l.list.getHeight(), 10 * fileChooserRowHeight) << withName;
    }

    // Every view's shown design area: the main area (713 or 800), with a
    // drawer (252 more) or two, or the full vault (800).
    for (const int height : { 713, 800, 965, 1052, 1217, 1304 })
    {
        const juce::Rectangle<int> shown (0, 0, 1180, height);
        const auto b = fileChooserPanelBounds (shown);
        EXPECT_TRUE (shown.contains (b)) << height;
        // The shown width is 1180, so a horizontally centred panel has its centre at x = 590.
        EXPECT_EQ (b.getCentreX(), 590);
        // The panel is centred vertically using integer division; for a height of 713, y is (713 -
        // fileChooserPanelHeight) / 2.
        EXPECT_EQ (b.getY(), (height - fileChooserPanelHeight) / 2);
    }
}
