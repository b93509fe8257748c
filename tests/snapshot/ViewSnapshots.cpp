// Writes a picture of each of the editor's six views into the folder given
// as the first argument, for a person to look at: at scale 1 with the drawn
// look ("closed.png") and over synthetic pictures standing in for the art
// ("art-closed.png"); with the program's own pictures at scales 0.8, 1 and 2
// ("shipped-closed-1.png", "shipped-closed-0.8.png", "shipped-closed-2.png");
// each of them also with every live part of the canvas showing
// ("live-closed.png", "shipped-live-closed-2.png"); and the vault drawer and
// the full vault view with three takes ("vault-takes.png", "full-takes.png");
// and the editor's own file chooser as LOAD, SAVE and SET FOLDER open it
// where the system has no file dialog ("load-chooser.png", "save-chooser.png",
// "folder-chooser.png"); and the window in the middle of a corner drag and
// once it has stopped ("drag-both-1.6-draft.png", "drag-both-1.6-settled.png").

#include "editor/EditorGeometry.h"
#include "support/CanvasScenes.h"
#include "support/EditorRig.h"
#include "support/TemporaryHome.h"
#include "support/TestSupport.h"

#include "vault/CaseFiles.h"
#include "vault/TakeList.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <tuple>
#include <vector>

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

void writeThreeTakes()
{
    getVaultFolder().createDirectory();
    writeTake ("Vellumine_001_WET", 2.5, 48000.0, 30);
    writeTake ("Vellumine_002_OUT", 12.0, 44100.0, 12);
    writeTake ("Vellumine_003_WET", 0.42, 48000.0, 2);
}

// A few case files and folders for the chooser to list, and the chooser
// opened by `open` with its second row selected.
void showChooser (VellumineEditor& e, const std::function<void()>& open)
{
    const auto folder = caseFileFolder();
    folder.getChildFile ("Older").createDirectory();
    folder.getChildFile ("Live sets").createDirectory();
    for (auto* name : { "Bright.vlmncase", "Dark hall.vlmncase", "Night drive - long version with a name that does not fit.vlmncase" })
        folder.getChildFile (name).replaceWithText ("<PARAMS/>");
    open();
    if (e.chooserPanel != nullptr)
    {
        e.chooserPanel->list.selectRow (1);
        if (e.chooserPanel->nameBox.isVisible())
            e.chooserPanel->nameBox.setText ("Live set");
    }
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

// Musical speed at an octave up in pitch-only mode, a take recording for a
// second and a half on the track "Bass", a waiting capture, sync without a
// host tempo and a failed export.
void showLiveValues (EditorRig& rig)
{
    auto& p = rig.p();
    auto& e = rig.e();
    bool known = true;
    for (const auto& [id, value] : { std::pair { "adv_musical_speed", 1.0f }, std::pair { "adv_pitch_mode", 1.0f },
                                     std::pair { "adv_sample_mode", 1.0f }, std::pair { "speed", 75.0f },
                                     std::pair { "vault_rec_mode", 1.0f }, std::pair { "vault_source", 1.0f } })
        known = setParameter (p.parameters, id, value) && known;
    jassert (known);

    juce::AudioProcessor::TrackProperties track;
    track.name = "Bass";
    p.updateTrackProperties (track);

    p.setPlayConfigDetails (2, 2, 48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    p.startRecording();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 141; ++i)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample (c, n, 0.2f * std::sin (0.05f * (float) (i * 512 + n)));
        p.processBlock (buffer, midi);
    }

    // One tick of the editor shows the take as it rolls: "STOP" / "RECORDING"
    // on the record button and CANCEL TAKE enabled.
    e.timerCallback();

    p.displaySpeed.store (75.0f);
    p.captureTriggerPending.store (true);
    e.recordGlow = 1.0f;
    e.recordBlinkPhase = 0.25f;
    e.tickCount = 4;
    e.vaultStatus = "EXPORT FAILED - THE FOLDER IS NOT WRITABLE";

    // A held layer playing backwards on the card, glowing (shown over the art).
    auto& card = e.wantedCard;
    for (size_t i = 0; i < card.shapeValues.size(); ++i)
        card.shapeValues[i] = (float) (0.1 + 0.5 * std::exp (-0.02 * (double) i) * std::abs (std::sin (0.23 * (double) i)));
    card.shapeMode = 2;
    card.shapeSerial = 1;
    card.shapePosition = 0.37f;
    card.shapeDirection = -1.0f;
    card.heldGlow = 0.7f;
    card.recordGlow = 0.5f;
    card.recordBlinkPhase = 0.25f;
    card.repaint();
    e.updateAdvancedVisibility();
    e.refreshCanvasReadouts();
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
        { "vault-takes", [] (VellumineEditor& e) { writeThreeTakes(); e.setVaultOpen (true, true); showTakes (e); } },
        { "full-takes", [] (VellumineEditor& e) { writeThreeTakes(); e.setVaultFull (true); showTakes (e); } },
        { "load-chooser", [] (VellumineEditor& e) { showChooser (e, [&e] { e.loadButton.onClick(); }); } },
        { "save-chooser", [] (VellumineEditor& e) { showChooser (e, [&e] { e.saveButton.onClick(); }); } },
        { "folder-chooser", [] (VellumineEditor& e)
          {
              e.setVaultOpen (true, true);
              showChooser (e, [&e]
              {
                  e.processorRef.setExportFolder (caseFileFolder().getFullPathName());
                  e.setFolderCommand();
              });
          } },
    };

    const auto standIns = EditorArt::fromImages (syntheticPicture (artPictureWidth, artPictureHeight, 11),
                                                 syntheticPicture (artPictureWidth, artPictureHeight, 90), {}, {});
    enum class Pictures { none, standIns, shipped };
    const std::tuple<Pictures, const char*, std::vector<float>> kinds[] {
        { Pictures::none, "", { 1.0f } },
        { Pictures::standIns, "art-", { 1.0f } },
        { Pictures::shipped, "shipped-", { 0.8f, 1.0f, 2.0f } },
    };

    int failures = 0;
    const auto write = [&] (const juce::Image& picture, const juce::String& fileName)
    {
        const auto file = folder.getChildFile (fileName + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (picture, out))
        {
            std::cerr << "could not write " << file.getFullPathName() << "\n";
            ++failures;
            return;
        }
        std::cout << file.getFullPathName() << " " << picture.getWidth() << " x " << picture.getHeight() << "\n";
    };
    for (const auto& [kind, prefix, scales] : kinds)
    {
        for (const float scale : scales)
        {
            for (const bool live : { false, true })
            {
                for (const auto& [name, show] : views)
                {
                    // Each view starts from an empty vault.
                    getVaultFolder().deleteRecursively();
                    EditorRig rig (scale);
                    if (kind == Pictures::standIns)
                        rig.art = standIns;
                    else if (kind == Pictures::shipped)
                        rig.art = EditorArt::shared();
                    auto& editor = rig.open();
                    show (editor);
                    if (live)
                        showLiveValues (rig);

                    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                    auto fileName = juce::String (prefix) + (live ? "live-" : "") + name;
                    if (kind == Pictures::shipped)
                        fileName << "-" << juce::String (scale, scale == std::floor (scale) ? 0 : 1);
                    write (picture, fileName);
                }
            }
        }
    }

    // A corner drag with the program's own pictures, from scale 1 up to 1.6
    // and down to 0.7: the window as it shows in the middle of the drag
    // ("drag-closed-1.6-draft.png") and once the size has held
    // ("drag-closed-1.6-settled.png").
    const std::pair<const char*, std::function<void (VellumineEditor&)>> dragViews[] {
        { "closed", [] (VellumineEditor&) {} },
        { "both", [] (VellumineEditor& e) { e.setAdvancedOpen (true, true); e.setVaultOpen (true, true); } },
    };
    for (const auto& [name, show] : dragViews)
        for (const auto& [scales, label] : { std::pair { std::vector<float> { 1.2f, 1.4f, 1.6f }, "1.6" },
                                             std::pair { std::vector<float> { 0.9f, 0.8f, 0.7f }, "0.7" } })
        {
            getVaultFolder().deleteRecursively();
            EditorRig rig (1.0f);
            rig.art = EditorArt::shared();
            auto& editor = rig.open();
            show (editor);
            // The refresh timer has run before the user grabs the corner.
            for (int i = 0; i < 4; ++i)
                editor.timerCallback();
            (void) editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
            for (const float scale : scales)
            {
                const auto size = windowSize (scale, editor.shownDesignHeight());
                editor.setSize (size.x, size.y);
                const auto draft = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
                if (scale == scales.back())
                    write (draft, juce::String ("drag-") + name + "-" + label + "-draft");
            }
            for (int i = 0; i < 4; ++i)
                editor.timerCallback();
            write (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f),
                   juce::String ("drag-") + name + "-" + label + "-settled");
        }

    return failures == 0 ? 0 : 1;
}
