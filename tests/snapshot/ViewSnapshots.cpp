// Writes a picture of each of the editor's six views at scale 1 into the
// folder given as the first argument, for a person to look at.

#include "support/EditorRig.h"
#include "support/TemporaryHome.h"

#include <functional>
#include <iostream>

using namespace vlmn;
using namespace vlmn::test;

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vellumine_snapshots <folder>\n";
        return 2;
    }

    const TemporaryHome home ("vellumine-snapshots");
    if (! home.isReady())
        return 2;

    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    const std::pair<const char*, std::function<void (VellumineEditor&)>> views[] {
        { "closed", [] (VellumineEditor&) {} },
        { "advanced", [] (VellumineEditor& e) { e.setAdvancedOpen (true, true); } },
        { "vault", [] (VellumineEditor& e) { e.setVaultOpen (true, true); } },
        { "both", [] (VellumineEditor& e) { e.setAdvancedOpen (true, true); e.setVaultOpen (true, true); } },
        { "zoomed", [] (VellumineEditor& e) { e.setVaultOpen (true, true); e.setVaultZoom (true); } },
        { "full", [] (VellumineEditor& e) { e.setVaultFull (true); } },
    };

    int failures = 0;
    for (const auto& [name, show] : views)
    {
        EditorRig rig (1.0f);
        auto& editor = rig.open();
        show (editor);

        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto file = folder.getChildFile (juce::String (name) + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, out))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            ++failures;
            continue;
        }
        std::cout << file.getFullPathName() << " " << picture.getWidth() << " x " << picture.getHeight() << "\n";
    }

    return failures == 0 ? 0 : 1;
}
