// The vault's edits file, read from the vault folder and applied to a take
// list, as every scan does.

#include "FuzzSupport.h"
#include "vault/EditsFile.h"
#include "vault/TakeList.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace vlmn;
    // The first call makes a per-process scratch folder HOME, so the vault folder lies inside it.
    fuzz::scratch();
    const auto folder = getVaultFolder();
    folder.createDirectory();
    const auto file = folder.getChildFile (editsFileName);
    // The raw input becomes the edits file byte for byte, so the reader meets it as it would on
    // disk.
    fuzz::require (file.replaceWithData (data, size), "the edits file is written");

    const auto root = readEditsFile (folder);

    std::vector<TakeRecord> list;
    // Three takes of two seconds at 48 kHz whose edits the file may name; their sound files are
    // never created.
    for (const auto* name : { "Vellumine_001_OUT", "Vellumine_002_WET", "Vellumine_010_OUT" })
    {
        TakeRecord take;
        take.name = name;
        take.file = folder.getChildFile (juce::String (name) + ".wav");
        take.lengthSeconds = 2.0;
        take.sampleRate = 48000.0;
        list.push_back (take);
    }
    applyTakeEdits (list, root);

    // A non-finite fraction is let through, but any finite one must land in 0..1 once passed
    // through editFraction with 0 as its fallback.
    for (const auto& take : list)
        for (const auto fraction : { take.start, take.end, take.fadeIn, take.fadeOut })
            fuzz::require (! std::isfinite (fraction) || (editFraction (fraction, 0.0f) >= 0.0f && editFraction (fraction, 0.0f) <= 1.0f),
                           "an edit fraction a preview uses lies in 0..1");
    return 0;
}
