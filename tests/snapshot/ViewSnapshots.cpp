// Writes a picture of each of the editor's six views at scale 1 into the
// folder given as the first argument, for a person to look at, and the vault
// drawer with takes in it.

#include "support/EditorRig.h"
#include "support/TemporaryHome.h"

#include "vault/TakeList.h"

#include <functional>
#include <iostream>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
// A stereo 24-bit take of `seconds` holding a decaying tone, `minutesAgo` old.
void writeTake (const juce::String& name, double seconds, double rate, int minutesAgo)
{
    const auto file = getVaultFolder().getChildFile (name + ".wav");
    file.deleteFile();
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> buffer (2, n);
    for (int i = 0; i < n; ++i)
    {
        const auto t = (double) i / rate;
        const auto v = (float) (0.8 * std::exp (-2.0 * t / seconds) * std::sin (t * 2.0 * juce::MathConstants<double>::pi * 3.0)
                                * std::sin (t * 900.0));
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, -0.7f * v);
    }
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        new juce::FileOutputStream (file), rate, juce::AudioChannelSet::stereo(), 24, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, n);
    writer.reset();
    file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutesAgo));
}

// Three takes in the drawer: the middle one selected and trimmed, the rename
// box open over the last.
void showTakes (VellumineEditor& e)
{
    e.timerCallback();
    e.takeList.selectRow (1);
    // What a drag of the lane's handles does.
    e.waveLane.start = 0.12f;
    e.waveLane.end = 0.8f;
    e.waveLane.fadeIn = 0.2f;
    e.waveLane.fadeOut = 0.3f;
    e.waveLane.onEditChanged (0.12f, 0.8f, 0.2f, 0.3f);
    e.listBoxItemDoubleClicked (2, mouseEventAt (e.takeList, {}));
    e.renameBox.setText ("Night shift", juce::dontSendNotification);
}
} // namespace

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
        { "vault-takes", [] (VellumineEditor& e) { e.setVaultOpen (true, true); showTakes (e); } },
        { "full-takes", [] (VellumineEditor& e) { e.setVaultFull (true); showTakes (e); } },
    };

    getVaultFolder().createDirectory();
    writeTake ("Vellumine_001_WET", 2.5, 48000.0, 30);
    writeTake ("Vellumine_002_OUT", 12.0, 44100.0, 12);
    writeTake ("Vellumine_003_WET", 0.42, 48000.0, 2);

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
