#pragma once

// The editor's own file chooser, used where the system has no file dialog of
// its own (Linux without zenity or kdialog). The framework's browser would
// list folders with its directory iterator, which overruns its heap buffer on
// a name that is not UTF-8 and takes the host down; this one reads folders
// through listFolder (ChooserListing.h). A panel over the editor's canvas, in
// the editor's look: nothing modal, and the call that opens it returns at
// once; the choice arrives later through onFinished. Message thread.

#include "../vault/ChooserListing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vlmn
{

// The panel's parts in its own coordinates (design units).
struct FileChooserPanelLayout
{
    juce::Rectangle<int> title, places, up, list, nameBox, action, cancel;
};

inline constexpr int fileChooserPanelWidth = 620;
inline constexpr int fileChooserPanelHeight = 470;
inline constexpr int fileChooserRowHeight = 24;

// The parts of a panel of `size`; the name box only when saving (an empty
// rectangle otherwise, and the list takes its room).
FileChooserPanelLayout fileChooserPanelLayout (juce::Point<int> size, bool withNameBox) noexcept;

// Where the panel sits on a canvas whose shown part is `shown`: centred
// across, and in the shown height, at least 12 units from its top.
juce::Rectangle<int> fileChooserPanelBounds (juce::Rectangle<int> shown) noexcept;

// The action button's caption for a mode: "SAVE", "LOAD" or "CHOOSE".
juce::String fileChooserActionText (ChooserMode mode);

class FileChooserPanel : public juce::Component,
                         private juce::ListBoxModel
{
public:
    FileChooserPanel (const juce::String& title, const juce::File& folder, const juce::String& pattern, int browserFlags);
    ~FileChooserPanel() override;

    // Called once, on a later turn of the message loop than the click that
    // ends the choice, with the chosen file or folder, or an empty file when
    // the user cancelled. The panel has hidden itself by then; its owner
    // deletes it.
    std::function<void (const juce::File&)> onFinished;

    // Shows `folder`'s rows (read from the disk now) and clears the selection.
    void showFolder (const juce::File& folder);
    // The action button: open the selected folder, or choose.
    void act();
    void cancel();

    const juce::File& getFolder() const noexcept { return folder; }
    const std::vector<ChooserEntry>& getRows() const noexcept { return rows; }
    ChooserMode getMode() const noexcept { return mode; }

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox placesBox;
    juce::TextButton upButton { "UP" }, actionButton, cancelButton { "CANCEL" };
    juce::ListBox list;
    juce::TextEditor nameBox;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    // The selected row, when there is one.
    const ChooserEntry* selectedEntry() const;
    void openRow (int row);
    void finish (const juce::File& result);
    void fillPlaces();

    const juce::String title, pattern;
    const ChooserMode mode;
    juce::File folder;
    std::vector<ChooserEntry> rows;
    juce::Array<juce::File> places;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileChooserPanel)
};

} // namespace vlmn
