#include "TakeList.h"

#include "EditsFile.h"
#include "LiveTakes.h"
#include "TakeWavFile.h"

#include <algorithm>

namespace vlmn
{

namespace
{
// Take numbers longer than this are not ours: they would overflow the count.
constexpr int maxTakeNumberDigits = 9;

juce::int64 modifiedMsOf (const juce::File& f)
{
    return f.getLastModificationTime().toMilliseconds();
}

// The list's order on times and names already read: newer first, equal
// times by descending file names.
bool comesFirst (juce::int64 modifiedA, const juce::String& nameA, juce::int64 modifiedB, const juce::String& nameB)
{
    if (modifiedA != modifiedB)
        return modifiedA > modifiedB;

    return nameA.compare (nameB) > 0;
}

bool isTemporaryTakeName (const juce::String& name)
{
    return name.startsWith (tempTakePrefix);
}

TakeFileMover& currentMover()
{
    static TakeFileMover mover = nullptr;
    return mover;
}

MoveResult moveTake (const juce::File& from, const juce::File& to)
{
    if (auto mover = currentMover())
        return mover (from, to);

    return moveFileWithoutReplacing (from, to);
}
} // namespace

juce::File getVaultFolder()
{
    auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);

    // Without a Music folder the vault lives below the home folder, never in
    // whatever the current directory happens to be.
    if (music.getFullPathName().isEmpty())
        music = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music");

    return music.getChildFile ("Quorvane").getChildFile ("Vellumine Vault");
}

bool isNewerTake (const juce::File& a, const juce::File& b)
{
    return comesFirst (modifiedMsOf (a), a.getFileName(), modifiedMsOf (b), b.getFileName());
}

void scanTakes (std::vector<TakeRecord>& list, const juce::File& keep)
{
    list.clear();

    const auto folder = getVaultFolder();
    if (! folder.isDirectory())
        return;

    // Every file, hidden ones included: temporary takes start with a dot. The
    // name test ignores case on every system.
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
    files.removeIf ([] (const juce::File& f) { return ! f.getFileName().endsWithIgnoreCase (".wav"); });

    const auto now = juce::Time::currentTimeMillis();
    const auto emptySize = emptyTakeFileSize();

    for (const auto& f : files)
    {
        if (! isTemporaryTakeName (f.getFileName()) || f == keep || isLiveTake (f))
            continue;

        // A leftover that holds samples is somebody's recording (a host that
        // crashed, a name that could not be given): it stays on disk.
        if (modifiedMsOf (f) < now - staleTempTakeMs && f.getSize() <= emptySize)
            f.deleteFile();
    }

    for (int i = files.size(); --i >= 0;)
    {
        const auto name = files.getReference (i).getFileName();
        if (name.startsWith (".") || name.contains (".tmp"))
            files.remove (i);
    }

    struct Entry
    {
        juce::File file;
        juce::int64 modified;
        juce::String fileName;
    };

    std::vector<Entry> entries;
    entries.reserve ((size_t) files.size());
    for (const auto& f : files)
        entries.push_back ({ f, modifiedMsOf (f), f.getFileName() });

    // Each time is read once: a file touched during the sort cannot upset it.
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
    {
        return comesFirst (a.modified, a.fileName, b.modified, b.fileName);
    });

    list.reserve (entries.size());
    for (const auto& e : entries)
    {
        TakeRecord take;
        take.file = e.file;
        take.name = e.file.getFileNameWithoutExtension();
        take.fullOutput = take.name.contains ("_OUT") ? 1 : 0;
        take.modifiedMs = e.modified;

        const auto facts = probeWavFile (e.file);
        if (facts.readable && facts.sampleRate > 0.0)
        {
            take.lengthSeconds = (double) facts.lengthInSamples / facts.sampleRate;
            take.sampleRate = facts.sampleRate;
        }

        list.push_back (std::move (take));
    }

    applyTakeEdits (list, readEditsFile (folder));
}

int takeNumberOf (const juce::String& name)
{
    const auto at = name.indexOf ("Vellumine_");
    if (at < 0)
        return 0;

    int number = 0, digits = 0;
    for (auto p = name.getCharPointer() + (at + 10); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
    {
        if (++digits > maxTakeNumberDigits)
            return 0;
        number = number * 10 + (int) (*p - '0');
    }

    return number;
}

int nextTakeNumber (const std::vector<TakeRecord>& list)
{
    int highest = 0;
    for (const auto& take : list)
        highest = std::max (highest, takeNumberOf (take.name));

    return highest + 1;
}

juce::String takeFileName (int number, int source)
{
    return "Vellumine_" + juce::String (number).paddedLeft ('0', 3) + (source == 1 ? "_OUT" : "_WET") + ".wav";
}

void setTakeFileMover (TakeFileMover mover) noexcept
{
    currentMover() = mover;
}

juce::File finalizeTake (std::vector<TakeRecord>& list, const juce::File& temp, int samplesWritten,
                         double sampleRate, int source, juce::String& error)
{
    if (temp.getFullPathName().isEmpty() || ! temp.existsAsFile() || samplesWritten < 1)
    {
        error = "Nothing captured";
        if (temp.getFullPathName().isNotEmpty())
            temp.deleteFile();
        return {};
    }

    const auto folder = getVaultFolder();
    if (! folder.isDirectory())
        folder.createDirectory();

    if (! folder.isDirectory())
    {
        // The recording is kept where it lies.
        error = "Vault folder could not be created";
        return {};
    }

    scanTakes (list, temp);

    // The next number; when its name is taken meanwhile (another instance
    // finishing at the same moment) or cannot be given, the one after it.
    juce::File target;
    int number = nextTakeNumber (list);
    int failures = 0;

    for (int attempt = 0; attempt < 1000 && failures < 3; ++attempt, ++number)
    {
        auto candidate = folder.getChildFile (takeFileName (number, source));
        if (candidate.existsAsFile())
            candidate = candidate.getNonexistentSibling();

        const auto result = moveTake (temp, candidate);
        if (result == MoveResult::moved)
        {
            target = candidate;
            break;
        }

        if (result == MoveResult::failed)
            ++failures;

        if (! temp.existsAsFile())
            break;
    }

    if (target == juce::File())
    {
        error = "Could not finalize the take file";
        if (temp.existsAsFile())
            error << "; the recording is kept as " << temp.getFullPathName();
        return {};
    }

    // A recycled name must not inherit the trims and fades of a take that
    // carried it before.
    forgetTakeEdits (folder, target.getFileName());

    TakeRecord take;
    take.file = target;
    take.name = target.getFileNameWithoutExtension();
    take.lengthSeconds = samplesWritten / std::max (sampleRate, 1.0);
    take.sampleRate = sampleRate;
    take.fullOutput = source == 1 ? 1 : 0;
    take.modifiedMs = juce::Time::currentTimeMillis();
    list.insert (list.begin(), take);
    return target;
}

} // namespace vlmn
