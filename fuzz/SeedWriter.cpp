// Writes the fuzzing targets' first inputs with the plug-in itself: a saved
// host state, a case file, the vault's edits file, a recorded take and the
// names of the files the vault and the flight recorder make. Built with the
// plain build (it needs the whole plug-in); scripts/fuzz.sh runs it.
//
//   vellumine_fuzz_seeds <folder>   writes <folder>/<target>/<seed files>

#include "processor/VellumineProcessor.h"
#include "vault/CaseFiles.h"
#include "vault/EditsFile.h"
#include "vault/TakeList.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
bool write (const juce::File& folder, const juce::String& target, const juce::String& name, const juce::MemoryBlock& data)
{
    const auto dir = folder.getChildFile (target);
    return dir.createDirectory() && dir.getChildFile (name).replaceWithData (data.getData(), data.getSize());
}

bool copy (const juce::File& folder, const juce::String& target, const juce::String& name, const juce::File& from)
{
    juce::MemoryBlock data;
    return from.loadFileAsData (data) && write (folder, target, name, data);
}

// One block of a quiet two-channel signal through the processor.
void feed (vlmn::VellumineProcessor& processor, int blocks, int blockSize, int& fed)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i, ++fed)
        {
            buffer.setSample (0, i, 0.5f * std::sin (0.013f * (float) fed));
            buffer.setSample (1, i, -0.4f * std::sin (0.007f * (float) fed));
        }
        processor.processBlock (buffer, midi);
    }
}

void setParameter (vlmn::VellumineProcessor& processor, vlmn::Param p, float value)
{
    auto* parameter = processor.parameters.getParameter (vlmn::parameterId (p));
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vellumine_fuzz_seeds <folder>\n";
        return 2;
    }

    // Everything the plug-in writes goes below a throw-away HOME.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto home = out.getChildFile ("home");
    home.deleteRecursively();
    if (! home.createDirectory())
        return 1;
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR" })
        unsetenv (name);

    const juce::ScopedJuceInitialiser_GUI framework;
    bool ok = true;
    {
        constexpr int blockSize = 512;
        vlmn::VellumineProcessor processor;
        processor.setPlayConfigDetails (2, 2, 44100.0, blockSize);
        processor.prepareToPlay (44100.0, blockSize);

        // A take of the full output, an eighth of a second long, with edits.
        setParameter (processor, vlmn::Param::vaultSource, 1.0f);
        int fed = 0;
        processor.startRecording();
        processor.timerCallback();
        feed (processor, 10, blockSize, fed);
        processor.stopRecording();
        feed (processor, 2, blockSize, fed);
        processor.timerCallback();

        auto& takes = processor.getTakes();
        if (takes.empty())
        {
            std::cerr << "no take was recorded: " << processor.takeStatusMessage() << "\n";
            return 1;
        }
        takes.front().start = 0.125f;
        takes.front().end = 0.75f;
        takes.front().fadeIn = 0.25f;
        processor.saveTakeEdits();
        processor.flushFlightRecorder();

        ok &= copy (out, "takewav", "recorded.wav", takes.front().file);
        ok &= copy (out, "editsfile", "edits.json", vlmn::getVaultFolder().getChildFile (vlmn::editsFileName));

        // The states: fresh, and with values and editor properties set.
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        ok &= write (out, "state", "fresh", block);
        setParameter (processor, vlmn::Param::mix, 37.5f);
        setParameter (processor, vlmn::Param::advSyncDiv, 8.0f);
        processor.setEditorProperty ("guiScale2", 1.25);
        processor.setEditorProperty ("vaultOpen", true);
        processor.setExportFolder (home.getChildFile ("Exports").getFullPathName());
        processor.getStateInformation (block);
        ok &= write (out, "state", "changed", block);

        const auto caseFile = home.getChildFile ("Seed.vlmncase");
        ok &= vlmn::saveCaseFile (processor, caseFile);
        ok &= copy (out, "casefile", "saved.vlmncase", caseFile);
        ok &= copy (out, "statexml", "saved.vlmncase", caseFile);
        ok &= write (out, "statexml", "changed", juce::MemoryBlock (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9));

        // The names the vault and the flight recorder gave their files, one
        // input of names separated by '/'.
        juce::StringArray names;
        for (const auto& folder : { vlmn::getVaultFolder(), vlmn::FlightRecorder::logFolder() })
            for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());
        names.add (".vlmn_take_1765780000000.tmp.wav");
        const auto joined = names.joinIntoString ("/");
        ok &= write (out, "foldernames", "made", juce::MemoryBlock (joined.toRawUTF8(), joined.getNumBytesAsUTF8()));
    }

    home.deleteRecursively();
    std::cout << (ok ? "seeds written to " : "could not write every seed to ") << out.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
