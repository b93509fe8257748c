// Writes the fuzzing targets' first inputs with the plug-in itself: a saved
// host state, a case file, the vault's edits file, a recorded take and the
// names of the files the vault and the flight recorder make, each also as
// long as the plug-in makes it. Built with the plain build (it needs the
// whole plug-in); scripts/fuzz.sh runs it.
//
//   vellumine_fuzz_seeds <folder>   writes <folder>/<target>/<seed files>

#include "processor/EditorProperties.h"
#include "processor/PluginState.h"
#include "processor/VellumineProcessor.h"
#include "vault/CaseFiles.h"
#include "vault/EditsFile.h"
#include "vault/TakeEdits.h"
#include "vault/TakeList.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// `start` followed by as many `piece`s as fit in `bytes` bytes of UTF-8.
juce::String filledTo (int bytes, const juce::String& start, const juce::String& piece)
{
    auto s = start;
    while (s.getNumBytesAsUTF8() + piece.getNumBytesAsUTF8() <= (size_t) bytes)
        s += piece;
    return s;
}

// One take of the full output, `blocks` blocks long.
bool recordTake (vlmn::VellumineProcessor& processor, int blocks, int blockSize, int& fed)
{
    const auto before = processor.getTakes().size();
    processor.startRecording();
    processor.timerCallback();
    feed (processor, blocks, blockSize, fed);
    processor.stopRecording();
    feed (processor, 2, blockSize, fed);
    processor.timerCallback();
    if (processor.getTakes().size() > before)
        return true;
    std::cerr << "no take was recorded: " << processor.takeStatusMessage() << "\n";
    return false;
}

// Names joined by '/', the folder-name target's input, `perInput` names to
// an input (as many as it reads).
bool writeNames (const juce::File& out, const juce::String& seed, const juce::StringArray& names, int perInput)
{
    bool ok = true;
    for (int first = 0, n = 1; first < names.size(); first += perInput, ++n)
    {
        juce::StringArray part;
        for (int i = first; i < juce::jmin (names.size(), first + perInput); ++i)
            part.add (names[i]);
        const auto joined = part.joinIntoString ("/");
        ok &= write (out, "foldernames", seed + juce::String (n),
                     juce::MemoryBlock (joined.toRawUTF8(), joined.getNumBytesAsUTF8()));
    }
    return ok;
}

// The names of the files in the vault and log folders, and in the vault's
// folder of renders.
juce::StringArray namesMade()
{
    juce::StringArray names;
    for (const auto& folder : { vlmn::getVaultFolder(), vlmn::getVaultFolder().getChildFile ("Edits"), vlmn::FlightRecorder::logFolder() })
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());
    return names;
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
        if (! recordTake (processor, 10, blockSize, fed))
            return 1;

        auto& takes = processor.getTakes();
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
        // The processor's state as a host's block and as a case file, and
        // both texts for the XML reader (the block's text lies between its
        // 8-byte header and its closing zero).
        const auto writeStates = [&] (const juce::String& seed, const juce::String& caseName)
        {
            processor.getStateInformation (block);
            ok &= write (out, "state", seed, block);
            const auto caseFile = home.getChildFile (caseName);
            ok &= vlmn::saveCaseFile (processor, caseFile);
            ok &= copy (out, "casefile", caseName, caseFile);
            ok &= copy (out, "statexml", caseName, caseFile);
            ok &= write (out, "statexml", seed, juce::MemoryBlock (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9));
        };
        writeStates ("changed", "saved.vlmncase");

        // The names the vault and the flight recorder gave their files, one
        // input of names separated by '/'.
        auto names = namesMade();
        names.add (".vlmn_take_1765780000000.tmp.wav");
        const auto joined = names.joinIntoString ("/");
        ok &= write (out, "foldernames", "made", juce::MemoryBlock (joined.toRawUTF8(), joined.getNumBytesAsUTF8()));

        // Long inputs, as large as each reader meets them, so that fuzzing
        // starts from there rather than growing towards them by chance.
        // A take of about a second, its end far past the frames the target
        // reads.
        if (! recordTake (processor, 80, blockSize, fed))
            return 1;
        const auto longestTake = std::max_element (takes.begin(), takes.end(), [] (const auto& a, const auto& b)
                                               { return a.file.getSize() < b.file.getSize(); });
        ok &= copy (out, "takewav", "long.wav", longestTake->file);

        // A vault of many takes, some renamed to the longest name a take may
        // have in characters of one to four bytes, each with edits and a
        // render: its edits file and the names of its files, the longest
        // near the 255 bytes of a file name.
        const juce::String pieces[] = { "x", juce::CharPointer_UTF8 ("\xc3\xa9"), juce::CharPointer_UTF8 ("\xe2\x82\xac"),
                                        juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5"), juce::CharPointer_UTF8 ("a \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5") };
        constexpr int manyTakes = 96;
        while ((int) takes.size() < manyTakes)
            if (! recordTake (processor, 1, blockSize, fed))
                return 1;
        for (int i = 0; i < (int) takes.size(); ++i)
        {
            if (i % 3 == 0)
            {
                juce::String error;
                const auto name = filledTo (vlmn::maxTakeNameBytes, juce::String (i) + " ", pieces[(size_t) (i / 3) % std::size (pieces)]);
                if (! processor.renameTakeAt (i, name, error))
                {
                    std::cerr << "could not rename a take: " << error << "\n";
                    return 1;
                }
            }
            auto& take = takes[(size_t) i];
            take.start = (float) (i % 7) / 16.0f;
            take.end = 1.0f - (float) (i % 5) / 16.0f;
            take.fadeIn = (float) (i % 3) / 8.0f;
            take.fadeOut = 1.0f / 3.0f;
            juce::String error;
            if (i % 3 == 0 && vlmn::editedTakeFile (takes, i, error) == juce::File())
            {
                std::cerr << "could not render a take: " << error << "\n";
                return 1;
            }
        }
        processor.saveTakeEdits();
        processor.flushFlightRecorder();
        ok &= copy (out, "editsfile", "many.json", vlmn::getVaultFolder().getChildFile (vlmn::editsFileName));

        auto made = namesMade();
        made.sort (false);
        ok &= writeNames (out, "many", made, 32);
        // The longest names the vault folder holds: a name of 255 bytes,
        // and those made from the longest take name (its file, its render,
        // the hidden temporaries of a render and of an export copy) and
        // from the longest temporary take.
        juce::StringArray longest;
        for (const auto& piece : pieces)
        {
            const auto take = filledTo (vlmn::maxTakeNameBytes, {}, piece);
            const auto tempTake = filledTo (vlmn::maxFileNameBytes - (int) std::strlen (vlmn::tempTakePrefix)
                                                - (int) std::strlen (vlmn::tempTakeSuffix), {}, piece);
            longest.addArray ({ filledTo (vlmn::maxFileNameBytes, {}, piece), take + ".wav", take + "_edit(1000).wav",
                                "." + take + "_edit_temp0123abcd.wav", "." + take + "(100000)_temp0123abcd.wav",
                                vlmn::tempTakePrefix + tempTake + vlmn::tempTakeSuffix });
        }
        ok &= writeNames (out, "longest", longest, 32);

        // Every editor property at the longest text a state keeps, of
        // characters the writer escapes and of several bytes each, in a
        // state and a case file.
        const juce::String escaped = juce::CharPointer_UTF8 ("&<>\"' \xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5");
        namespace property = vlmn::editorProperty;
        for (const auto& id : { property::advancedOpen, property::vaultOpen, property::vaultFull, property::vaultZoom,
                                property::captureDisplay, property::vaultLoop })
            processor.setEditorProperty (id, filledTo (vlmn::state::maxPropertyBytes, {}, escaped));
        processor.setExportFolder (filledTo (vlmn::state::maxPropertyBytes, home.getFullPathName() + "/", escaped));
        writeStates ("longest", "longest.vlmncase");
    }

    home.deleteRecursively();
    std::cout << (ok ? "seeds written to " : "could not write every seed to ") << out.getFullPathName() << "\n";
    return ok ? 0 : 1;
}
