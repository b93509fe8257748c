// LOAD, SAVE and SET FOLDER in a host on a desktop with no file dialog
// program (no zenity, no kdialog): the editor's own chooser opens, in folders
// that hold names which are not text. The framework's own browser overran a
// heap buffer listing such a folder and took the host down; here the host
// lives, the files whose names are text are listed and chosen, and the others
// stay on disk untouched. Driven as a user does, with clicks and keys through
// the X server, and seen on the screen.

#include "HostedPlugin.h"
#include "ScreenInput.h"

#include "support/MessageThread.h"
#include "unit/HostileNames.h"

#include <cmath>
#include <functional>
#include <iostream>

using namespace vlmn::test;

#if JUCE_LINUX

namespace
{
// A loaded machine paints late: the waits end on the event, or fail after
// 20 s. `onMessage` asks on the message thread (the plug-in's state); what
// the screen shows is read from the test's thread, with the message thread
// running meanwhile.
bool waitUntil (const std::function<bool()>& condition, bool onMessage, int ms = 20000)
{
    const auto ask = [&] { return onMessage ? onMessageThread (condition) : condition(); };
    for (int waited = 0; waited < ms; waited += 25)
    {
        if (ask())
            return true;
        letMessageThreadRun (25);
    }
    return ask();
}

bool waitForState (const std::function<bool()>& condition) { return waitUntil (condition, true); }
bool waitForScreen (const std::function<bool()>& condition) { return waitUntil (condition, false); }

juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

double mixIn (const juce::ValueTree& state)
{
    for (const auto& child : state)
        if (child.getProperty ("id").toString() == "mix")
            return (double) child.getProperty ("value");
    return -1.0;
}

// A case file of the plug-in's own state with MIX at `mix`.
void writeCaseFile (const juce::ValueTree& state, const juce::File& file, float mix)
{
    auto tree = state.createCopy();
    tree.removeProperty ("vaultExportDir", nullptr);
    for (auto child : tree)
        if (child.getProperty ("id").toString() == "mix")
            child.setProperty ("value", mix, nullptr);
    const auto xml = tree.createXml();
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (xml->writeTo (file));
}

// The chooser on the screen at scale 1 (design units are pixels). It is a
// panel 620 x 470 centred across the shown view and down its height: at
// ((1180 - 620) / 2, (shown height - 470) / 2). Inside it the list starts at
// (14, 78) with a one-pixel outline and rows 24 high; its bottom is at 416
// (380 when saving, with the name box at (14, 390, 592, 26)); the action
// button is at (496, 426, 110, 30).
struct ChooserOnScreen
{
    ChooserOnScreen (juce::Point<int> editorOnScreen, int shownHeight)
        : panel (editorOnScreen.x + 280, editorOnScreen.y + (shownHeight - 470) / 2, 620, 470)
    {
    }

    juce::Rectangle<int> row (int i) const { return { panel.getX() + 15, panel.getY() + 79 + 24 * i, 590, 24 }; }
    juce::Point<int> rowPoint (int i) const { return row (i).getCentre().withX (row (i).getX() + 100); }
    juce::Point<int> action() const { return panel.getPosition() + juce::Point<int> (551, 441); }
    juce::Point<int> nameBox() const { return panel.getPosition() + juce::Point<int> (310, 403); }

    // The pixels of a row's text area that are not the list's ground.
    static int inkIn (const juce::Image& pixels)
    {
        int ink = 0;
        for (int y = 4; y < pixels.getHeight() - 4; ++y)
            for (int x = 0; x < pixels.getWidth(); ++x)
                if (pixels.getPixelAt (x, y).getPixelARGB().getNativeARGB() != juce::Colour (0xff07111e).getARGB())
                    ++ink;
        return ink;
    }

    int inkInRow (int i) const { return inkIn (screenPixels (row (i).withWidth (300))); }

    // The name box has the keyboard: its outline is drawn two pixels wide in
    // light blue then, one pixel in dark blue else. Its top two rows, at
    // (14, 390, 592, 26) in the panel.
    bool nameBoxHasKeyboard() const
    {
        const auto edge = screenPixels ({ panel.getX() + 14, panel.getY() + 390, 592, 2 });
        int lit = 0;
        for (int y = 0; y < edge.getHeight(); ++y)
            for (int x = 0; x < edge.getWidth(); ++x)
                if (edge.getPixelAt (x, y).getPixelARGB().getNativeARGB() == juce::Colour (0xff7fb9df).getARGB())
                    ++lit;
        return lit > 2 * 592 * 9 / 10;
    }

    // The list shows exactly `count` rows: each of them carries text, the
    // one after them and a row far below are bare ground. A panel not yet
    // painted shows the editor's picture there, which is never bare.
    bool showsRows (int count) const
    {
        for (int i = 0; i < count; ++i)
            if (inkInRow (i) < 20)
                return false;
        return inkInRow (count) == 0 && inkInRow (10) == 0;
    }

    juce::Rectangle<int> panel;
};

// The screen shows a control drawn in `area`: not one plain colour (the
// host's empty window, or the desktop outside it), and the same in two looks
// a moment apart (its painting is done).
bool drawnIn (juce::Rectangle<int> area)
{
    const auto first = screenPixels (area);
    if (! first.isValid())
        return false;
    int differing = 0;
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            if (first.getPixelAt (x, y) != first.getPixelAt (0, 0))
                ++differing;
    if (differing < 40)
        return false;
    letMessageThreadRun (50);
    const auto second = screenPixels (area);
    for (int y = 0; y < first.getHeight(); ++y)
        for (int x = 0; x < first.getWidth(); ++x)
            if (first.getPixelAt (x, y) != second.getPixelAt (x, y))
                return false;
    return true;
}

// Clicks a button that opens a chooser and waits until the chooser shows.
bool openChooserWith (juce::Point<int> button, const std::function<bool()>& shown)
{
    return clickOnScreen (button) && waitForScreen (shown);
}

// The places of the buttons on the design, over the pictures (main area 713
// high) and in the drawn layout (800) a missing picture falls back to.
struct Buttons
{
    juce::Point<int> save, load, vault, setFolder;
};
// SAVE (315, 31, 54, 26), LOAD (374, 31, 54, 26), VAULT (412, 668, 160, 34),
// SET FOLDER in the drawer 12 below the main area: (1030, 725 + 94, 126, 26).
constexpr Buttons overPictures { { 342, 44 }, { 401, 44 }, { 492, 685 }, { 1093, 832 } };
// SAVE (286, 36, 50, 26), LOAD (340, 36, 50, 26), VAULT (420, 766, 160, 30),
// SET FOLDER (1030, 812 + 94, 126, 26).
constexpr Buttons drawn { { 311, 49 }, { 365, 49 }, { 500, 781 }, { 1093, 919 } };
} // namespace

TEST (EditorHost, TheOwnChooserBrowsesFoldersWithNamesThatAreNotTextAndTheHostLives)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a file dialog program is installed: the system's dialog opens instead";

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Quorvane");
    const auto presets = documents.getChildFile ("Vellumine Presets");
    const auto older = presets.getChildFile ("Older");
    const auto exports = documents.getChildFile ("Vellumine Exports");
    const auto gig = exports.getChildFile ("Gig");
    for (const auto& f : { older, gig.getChildFile ("Deeper"), gig.getChildFile ("Later") })
        ASSERT_TRUE (f.createDirectory());

    RawNamedFiles hostile;
    for (const auto& f : { presets, older, exports, gig })
    {
        hostile.createCaseFileNames (f);
        hostile.createFolder (f, "voil\xe0 - dossier");
    }
    hostile.createAll (presets, "x", ".vlmncase");

    struct OnMessageThread
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        ~OnMessageThread() { closeHosted (instance, [this] { editor.reset(); }); }
    } objects;
    auto& instance = objects.instance;

    juce::Point<int> origin;
    int mainHeight = 0;
    onMessageThread ([&]
    {
        instance = loadBuiltModule();
        ASSERT_NE (instance, nullptr);
        instance->prepareToPlay (hostRate, hostBlockSize);

        const auto state = hostStateOf (*instance);
        auto tree = pluginStateOf (state);
        writeCaseFile (tree, presets.getChildFile ("Bright.vlmncase"), 20.0f);
        writeCaseFile (tree, presets.getChildFile ("Dark.vlmncase"), 70.0f);
        writeCaseFile (tree, older.getChildFile ("Deep.vlmncase"), 45.0f);

        tree.setProperty ("guiScale2", 1.0, nullptr);
        const auto scaled = hostStateWithTree (state, tree);
        instance->setStateInformation (scaled.getData(), (int) scaled.getSize());

        objects.editor.reset (instance->createEditorIfNeeded());
        ASSERT_NE (objects.editor, nullptr);
        objects.editor->addToDesktop (0);
        objects.editor->setTopLeftPosition (20, 20);
        objects.editor->setVisible (true);
        origin = objects.editor->getScreenPosition();
        mainHeight = objects.editor->getHeight();
    });
    ASSERT_NE (objects.editor, nullptr);
    ASSERT_TRUE (mainHeight == 713 || mainHeight == 800) << mainHeight;
    const auto& at = mainHeight == 713 ? overPictures : drawn;
    const auto onScreen = [&origin] (juce::Point<int> design) { return origin + design; };
    const auto mix = [&] { return onMessageThread ([&] { return mixIn (pluginStateOf (hostStateOf (*instance))); }); };

    // LOAD: the two case files whose names are text, below the folder.
    const ChooserOnScreen closed (origin, mainHeight);
    ASSERT_TRUE (openChooserWith (onScreen (at.load), [&] { return closed.showsRows (3); }))
        << "LOAD did not list Older, Bright and Dark alone";
    ASSERT_TRUE (clickOnScreen (closed.rowPoint (2)));
    ASSERT_TRUE (clickOnScreen (closed.action()));
    EXPECT_TRUE (waitForState ([&] { return std::abs (mix() - 70.0) < 1.0e-3; })) << "MIX is " << mix();

    // Into the folder below: the one case file in it.
    ASSERT_TRUE (openChooserWith (onScreen (at.load), [&] { return closed.showsRows (3); }));
    ASSERT_TRUE (doubleClickOnScreen (closed.rowPoint (0)));
    ASSERT_TRUE (waitForScreen ([&] { return closed.showsRows (1); })) << "Older did not open";
    ASSERT_TRUE (clickOnScreen (closed.rowPoint (0)));
    ASSERT_TRUE (clickOnScreen (closed.action()));
    EXPECT_TRUE (waitForState ([&] { return std::abs (mix() - 45.0) < 1.0e-3; })) << "MIX is " << mix();

    // SAVE: a name typed into the box.
    ASSERT_TRUE (openChooserWith (onScreen (at.save), [&] { return closed.showsRows (3); }));
    ASSERT_TRUE (clickOnScreen (closed.nameBox()));
    ASSERT_TRUE (waitForScreen ([&] { return closed.nameBoxHasKeyboard(); })) << "the name box did not take the keyboard";
    ASSERT_TRUE (typeOnScreen ("kept"));
    ASSERT_TRUE (clickOnScreen (closed.action()));
    EXPECT_TRUE (waitForState ([&] { return presets.getChildFile ("kept.vlmncase").existsAsFile(); }))
        << "SAVE wrote no kept.vlmncase";

    // SET FOLDER in the vault drawer: browse into Gig and choose it.
    ASSERT_TRUE (clickOnScreen (onScreen (at.vault)));
    ASSERT_TRUE (waitForState ([&] { return objects.editor->getHeight() > mainHeight + 200; })) << "the vault did not open";
    const auto setFolderButton = juce::Rectangle<int> (100, 16).withCentre (onScreen (at.setFolder));
    ASSERT_TRUE (waitForScreen ([&] { return drawnIn (setFolderButton); })) << "SET FOLDER was not drawn";
    const ChooserOnScreen withVault (origin, mainHeight + 252);
    ASSERT_TRUE (openChooserWith (onScreen (at.setFolder), [&] { return withVault.showsRows (1); }))
        << "SET FOLDER did not list Gig alone";
    ASSERT_TRUE (doubleClickOnScreen (withVault.rowPoint (0)));
    ASSERT_TRUE (waitForScreen ([&] { return withVault.showsRows (2); })) << "Gig did not open with Deeper and Later";
    ASSERT_TRUE (clickOnScreen (withVault.action()));
    const auto exportFolder = [&]
    { return onMessageThread ([&] { return pluginStateOf (hostStateOf (*instance)).getProperty ("vaultExportDir").toString(); }); };
    EXPECT_TRUE (waitForState ([&] { return exportFolder() == gig.getFullPathName(); })) << exportFolder();

    // The host goes on: the plug-in still renders.
    onMessageThread ([&]
    {
        juce::AudioBuffer<float> buffer (2, hostBlockSize);
        buffer.clear();
        juce::MidiBuffer midi;
        instance->processBlock (buffer, midi);
    });
    EXPECT_TRUE (hostile.allStillThere()) << "a name that is not text is left alone on disk";
}

#endif
