/*
 * Lays out, draws and runs an in-editor file chooser that opens a file, saves one or chooses a
 * folder, depending on the mode derived from the browser flags. The constructor finds a folder to
 * start in and calls showFolder, which lists the folder's rows and refills the places box; the
 * list, buttons, places box and name box then lead through act, openRow or cancel to finish.
 * finish reports the result once, asynchronously, through onFinished. paint and resized both take
 * their rectangles from fileChooserPanelLayout, so the drawn title and the child bounds agree.
 */
#include "FileChooserPanel.h"

#include "../look/Fonts.h"
#include "../vault/DocumentsFolder.h"

namespace vlmn
{

namespace
{
constexpr int margin = 14, gap = 10, lineHeight = 26, buttonWidth = 110, buttonHeight = 30, upWidth = 62;
} // namespace

// Example for a 500 × 400 panel with a name box: inner is 472, places is 400 wide and up starts at
// x 424, the buttons sit at y 356 (action at x 376, cancel at x 256), the name box at y 320, and
// the list runs from y 78 to y 310.
FileChooserPanelLayout fileChooserPanelLayout (juce::Point<int> size, bool withNameBox) noexcept
{
    const int w = size.x, h = size.y, inner = w - 2 * margin;
    FileChooserPanelLayout l;
    l.title = { margin, 10, inner, lineHeight };
    l.places = { margin, 42, inner - upWidth - gap, lineHeight };
    l.up = { w - margin - upWidth, 42, upWidth, lineHeight };

    const int buttonsTop = h - margin - buttonHeight;
    l.action = { w - margin - buttonWidth, buttonsTop, buttonWidth, buttonHeight };
    l.cancel = { l.action.getX() - gap - buttonWidth, buttonsTop, buttonWidth, buttonHeight };

    const int listTop = l.places.getBottom() + gap;
    int listBottom = buttonsTop - gap;
    if (withNameBox)
    {
        l.nameBox = { margin, buttonsTop - gap - lineHeight, inner, lineHeight };
        listBottom = l.nameBox.getY() - gap;
    }
    l.list = { margin, listTop, inner, listBottom - listTop };
    return l;
}

juce::Rectangle<int> fileChooserPanelBounds (juce::Rectangle<int> shown) noexcept
{
    // Centres the panel horizontally; vertically it is centred but never closer than 12 to the
    // top, so a panel taller than the shown area starts 12 below its top and overflows at the
    // bottom.
    const int top = shown.getY() + std::max (12, (shown.getHeight() - fileChooserPanelHeight) / 2);
    return { shown.getCentreX() - fileChooserPanelWidth / 2, top, fileChooserPanelWidth, fileChooserPanelHeight };
}

juce::String fileChooserActionText (ChooserMode mode)
{
    switch (mode)
    {
        case ChooserMode::saveFile: return "SAVE";
        case ChooserMode::chooseFolder: return "CHOOSE";
        // Open mode falls through to the LOAD text below the switch.
        case ChooserMode::openFile: break;
    }
    return "LOAD";
}

FileChooserPanel::FileChooserPanel (const juce::String& t, const juce::File& start, const juce::String& p, int browserFlags)
    : title (t), pattern (p), mode (chooserModeFor (browserFlags))
{
    setName (title);
    actionButton.setButtonText (fileChooserActionText (mode));

    // Only the name box takes the keyboard: a click on the list, a button or
    // the places box leaves nothing that acts on keys.
    for (auto* c : std::initializer_list<juce::Component*> { &placesBox, &upButton, &actionButton, &cancelButton, &list })
    {
        c->setWantsKeyboardFocus (false);
        c->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (c);
    }

    list.setModel (this);
    list.setRowHeight (fileChooserRowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff07111e));
    list.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff2a4a68));
    list.setOutlineThickness (1);

    nameBox.setFont (sansFont (13.0f));
    nameBox.setTextToShowWhenEmpty ("file name", juce::Colour (0xff3d5a76));
    nameBox.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2a4a68));
    nameBox.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xff7fb9df));
    nameBox.onReturnKey = [this] { act(); };
    addChildComponent (nameBox);
    // Only save mode shows the name box; layout and paint reserve its row only in that mode too.
    nameBox.setVisible (mode == ChooserMode::saveFile);

    upButton.onClick = [this]
    {
        const auto parent = folder.getParentDirectory();
        if (parent != folder)
            showFolder (parent);
    };
    actionButton.onClick = [this] { act(); };
    cancelButton.onClick = [this] { cancel(); };
    placesBox.onChange = [this]
    {
        // Places are added with ids i + 1 (id 0 means no selection in a combo box), so one is
        // subtracted to get the index.
        const int index = placesBox.getSelectedId() - 1;
        if (juce::isPositiveAndBelow (index, places.size()) && places[index] != folder)
            showFolder (places[index]);
    };

    // A file to start from opens its folder with its name in the box; a
    // folder that is gone opens the nearest one above it that is there.
    auto shownFolder = start;
    if (start.existsAsFile())
    {
        shownFolder = start.getParentDirectory();
        nameBox.setText (start.getFileName(), false);
    }
    // Climbs from a missing folder until an existing directory, the file-system root or an empty
    // File is reached, so the loop always ends.
    while (! shownFolder.isDirectory() && shownFolder.getParentDirectory() != shownFolder && shownFolder != juce::File())
        shownFolder = shownFolder.getParentDirectory();
    if (! shownFolder.isDirectory())
        shownFolder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    showFolder (shownFolder);
}

FileChooserPanel::~FileChooserPanel()
{
    // Detaches the list from this panel before the members are destroyed, so the list does not
    // call back into a panel that is being torn down.
    list.setModel (nullptr);
}

void FileChooserPanel::showFolder (const juce::File& f)
{
    folder = f;
    // Replacing rows invalidates any earlier selection, so the selection is cleared and the view
    // is scrolled back to the first row.
    rows = listChooserFolder (folder, mode, pattern);
    list.deselectAllRows();
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (0);
    list.repaint();
    fillPlaces();
}

void FileChooserPanel::fillPlaces()
{
    places = chooserPlaces (folder, { juce::File::getSpecialLocation (juce::File::userHomeDirectory), userDocumentsFolder(),
                                      juce::File::getSpecialLocation (juce::File::userDesktopDirectory) });
    placesBox.clear (juce::dontSendNotification);
    bool separated = false;
    for (int i = 0; i < places.size(); ++i)
    {
        // The folder and those above it, then the usual places.
        if (! separated && places[i] != folder && ! folder.isAChildOf (places[i]))
        {
            placesBox.addSeparator();
            separated = true;
        }
        placesBox.addItem (places[i].getFullPathName(), i + 1);
    }
    placesBox.setSelectedId (1, juce::dontSendNotification);
}

const ChooserEntry* FileChooserPanel::selectedEntry() const
{
    const int row = list.getSelectedRow();
    return juce::isPositiveAndBelow (row, (int) rows.size()) ? &rows[(size_t) row] : nullptr;
}

void FileChooserPanel::openRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;
    // Copied rather than referenced: showFolder replaces rows, which would leave a reference
    // dangling.
    const auto entry = rows[(size_t) row];
    const auto file = chooserChild (folder, entry.name);
    if (entry.isFolder)
        showFolder (file);
    else
        finish (file);
}

void FileChooserPanel::act()
{
    const auto* entry = selectedEntry();
    switch (mode)
    {
        // Needs a selected row: a selected folder is opened and a selected file ends the chooser.
        case ChooserMode::openFile:
            if (entry != nullptr)
                openRow (list.getSelectedRow());
            return;

        case ChooserMode::chooseFolder:
            // With no row selected, the folder being shown is the one chosen.
            finish (entry != nullptr ? chooserChild (folder, entry->name) : folder);
            return;

        case ChooserMode::saveFile:
        {
            const auto typed = nameBox.getText();
            // An empty name makes the button open the selected folder instead, or do nothing.
            if (typed.trim().isEmpty())
            {
                if (entry != nullptr && entry->isFolder)
                    openRow (list.getSelectedRow());
                return;
            }
            const auto target = typedChooserTarget (folder, typed);
            // A typed name that resolves to a directory navigates there rather than finishing; any
            // other target is returned even if it does not exist yet.
            if (target.isDirectory())
            {
                nameBox.clear();
                showFolder (target);
                return;
            }
            finish (target);
            return;
        }
    }
}

void FileChooserPanel::cancel()
{
    finish ({});
}

void FileChooserPanel::finish (const juce::File& result)
{
    // Guards against a second result, for example from return and a button click arriving
    // together, or a double-click after the panel is already done.
    if (finished)
        return;
    finished = true;
    setVisible (false);

    // Later, so the owner may delete the panel, whose button is still inside
    // its click now.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<FileChooserPanel> (this), result, done = onFinished]
    {
        if (self != nullptr && done != nullptr)
            done (result);
    });
}

int FileChooserPanel::getNumRows()
{
    return (int) rows.size();
}

void FileChooserPanel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) rows.size()))
        return;
    const auto& entry = rows[(size_t) row];

    if (selected)
    {
        g.setColour (juce::Colour (0xff2a4a68));
        g.fillRect (0, 0, width, height);
    }

    constexpr int tagWidth = 64;
    // Text is inset by 10 on each side; for a folder the FOLDER tag takes the right 64 pixels, so
    // the name is clipped before it.
    auto textArea = juce::Rectangle<int> (10, 0, width - 20, height);
    if (entry.isFolder)
    {
        g.setColour (juce::Colour (0xff7fa2bd));
        g.setFont (sansFont (10.0f, juce::Font::bold));
        g.drawText ("FOLDER", textArea.removeFromRight (tagWidth), juce::Justification::centredRight, false);
    }

    g.setColour (entry.isFolder ? juce::Colour (0xff7fb9df) : juce::Colour (0xffc9e4f8));
    g.setFont (sansFont (13.0f, entry.isFolder ? juce::Font::bold : juce::Font::plain));
    g.drawText (entry.name, textArea, juce::Justification::centredLeft, true);
}

void FileChooserPanel::selectedRowsChanged (int)
{
    // In save mode, selecting a file copies its name into the box so that SAVE overwrites it;
    // selecting a folder leaves the typed name unchanged.
    if (mode == ChooserMode::saveFile)
        if (const auto* entry = selectedEntry(); entry != nullptr && ! entry->isFolder)
            nameBox.setText (entry->name, false);
}

void FileChooserPanel::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // A double-click on a file in save mode saves under that name at once; any other double-click
    // opens the row through openRow.
    if (mode == ChooserMode::saveFile && juce::isPositiveAndBelow (row, (int) rows.size()) && ! rows[(size_t) row].isFolder)
    {
        nameBox.setText (rows[(size_t) row].name, false);
        act();
        return;
    }
    openRow (row);
}

void FileChooserPanel::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    // A translucent black copy of the shape, shifted down by 2, serves as the shadow under the
    // panel.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
    g.fillRoundedRectangle (r.translated (0.0f, 2.0f), 9.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff16293d), 0.0f, 0.0f, juce::Colour (0xff0a1422), 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, 9.0f);
    g.setColour (juce::Colour (0xff3f6a92));
    g.drawRoundedRectangle (r, 9.0f, 1.2f);

    const auto layout = fileChooserPanelLayout ({ getWidth(), getHeight() }, mode == ChooserMode::saveFile);
    g.setColour (juce::Colour (0xffc9e4f8));
    g.setFont (georgiaFont (17.0f));
    g.drawText (title.toUpperCase(), layout.title, juce::Justification::centredLeft, true);
}

void FileChooserPanel::resized()
{
    const auto layout = fileChooserPanelLayout ({ getWidth(), getHeight() }, mode == ChooserMode::saveFile);
    placesBox.setBounds (layout.places);
    upButton.setBounds (layout.up);
    list.setBounds (layout.list);
    nameBox.setBounds (layout.nameBox);
    actionButton.setBounds (layout.action);
    cancelButton.setBounds (layout.cancel);
}

} // namespace vlmn
