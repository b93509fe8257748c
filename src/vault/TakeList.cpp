#include "TakeList.h"

#include "EditsFile.h"
#include "FolderListing.h"
#include "LiveTakes.h"
#include "PlatformFiles.h"
#include "TakeWavFile.h"

#include <algorithm>

namespace vlmn
{

namespace
{
// Take numbers longer than this are not ours: they would overflow the count.
constexpr int maxTakeNumberDigits = 9;
constexpr int maxTakeNumber = 999999999;

// One above the highest of `numbers`; when that would pass the highest
// number we count, the lowest number none of them holds, so that a vault
// holding Vellumine_999999999 still numbers its next takes instead of
// piling bracketed copies onto one name.
int numberAfter (std::vector<int> numbers)
{
    const auto highest = numbers.empty() ? 0 : *std::max_element (numbers.begin(), numbers.end());
    if (highest < maxTakeNumber)
        return highest + 1;

    std::sort (numbers.begin(), numbers.end());
    int candidate = 1;
    for (const auto n : numbers)
    {
        if (n == candidate)
            ++candidate;
        else if (n > candidate)
            break;
    }

    return std::min (candidate, maxTakeNumber);
}

int numberFollowing (int number)
{
    return number < maxTakeNumber ? number + 1 : 1;
}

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

// Gives `temp` the take name of `number`; when that name is taken meanwhile
// (another instance finishing at the same moment) or cannot be given, the one
// after it. Empty when no name could be given.
juce::File placeUnderNextNumber (const juce::File& folder, const juce::File& temp, int number, int source)
{
    int failures = 0;

    for (int attempt = 0; attempt < 1000 && failures < 3; ++attempt, number = numberFollowing (number))
    {
        auto candidate = folder.getChildFile (takeFileName (number, source));
        if (candidate.existsAsFile())
            candidate = candidate.getNonexistentSibling();

        const auto result = moveTake (temp, candidate);
        if (result == MoveResult::moved)
            return candidate;

        if (result == MoveResult::failed)
            ++failures;

        if (! temp.existsAsFile())
            break;
    }

    return {};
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

void scanTakes (std::vector<TakeRecord>& list, const juce::File& keep, juce::String* recoveryNote)
{
    list.clear();

    const auto folder = getVaultFolder();
    if (! folder.isDirectory())
        return;

    // Every file, hidden ones included: temporary takes start with a dot. The
    // name test ignores case on every system.
    // Our own listing: a name on disk that is not text never reaches the
    // framework's strings.
    juce::Array<juce::File> files;
    for (auto& f : listFolder (folder, FolderEntryKind::files))
        files.add (std::move (f));
    // Only regular files: a pipe or a socket under a take's name would block
    // the first open.
    files.removeIf ([] (const juce::File& f)
    {
        return ! f.getFileName().endsWithIgnoreCase (".wav") || ! platform::isRegularFile (f);
    });

    const auto now = juce::Time::currentTimeMillis();
    const auto emptySize = emptyTakeFileSize();
    juce::StringArray recoveredNames;
    int nextNumber = 0;

    for (int i = 0, count = files.size(); i < count; ++i)
    {
        const auto f = files.getReference (i);
        if (! isTemporaryTakeName (f.getFileName()) || f == keep || isLiveTake (f))
            continue;

        // A recorder, in this process or another, holds the lock of the file
        // it writes until the take is finalised: however old, it is in use.
        const auto lock = platform::tryLockFile (f);
        if (! lock.isHeld())
            continue;

        const auto age = now - modifiedMsOf (f);
        const auto facts = probeWavFile (f);
        const auto framesOnDisk = facts.readable && facts.numChannels > 0 && facts.bitsPerSample >= 8
                                      ? (facts.fileSize - facts.dataStart) / (facts.numChannels * (facts.bitsPerSample / 8))
                                      : 0;

        if (framesOnDisk > 0 && age >= interruptedTakeQuietMs)
        {
            // Left by an interrupted recording: its header is rewritten from
            // what is on disk and it gets the next number.
            if (! repairInterruptedTake (f).readable)
                continue;

            if (nextNumber == 0)
            {
                std::vector<int> numbers;
                for (const auto& other : files)
                    if (! other.getFileName().startsWith ("."))
                        numbers.push_back (takeNumberOf (other.getFileName()));
                nextNumber = numberAfter (std::move (numbers));
            }

            const auto source = f.getFileName().contains ("_OUT.") ? 1 : 0;
            const auto target = placeUnderNextNumber (folder, f, nextNumber, source);
            if (target != juce::File())
            {
                forgetTakeEdits (folder, target.getFileName());
                recoveredNames.add (target.getFileName());
                files.add (target);
                nextNumber = numberFollowing (takeNumberOf (target.getFileName()));
            }
        }
        else if (framesOnDisk == 0 && age >= staleTempTakeMs && f.getSize() <= emptySize)
        {
            // Nothing recorded: a take that never got its first block.
            f.deleteFile();
        }
    }

    if (recoveryNote != nullptr && ! recoveredNames.isEmpty())
        *recoveryNote = "Recovered a take left by an interrupted recording: " + recoveredNames.joinIntoString (", ");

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

void rescanKeepingEdits (std::vector<TakeRecord>& list, const juce::File& keep, juce::String* recoveryNote)
{
    auto previous = std::move (list);
    std::sort (previous.begin(), previous.end(), [] (const TakeRecord& a, const TakeRecord& b)
    {
        return a.file.getFullPathName() < b.file.getFullPathName();
    });

    scanTakes (list, keep, recoveryNote);

    for (auto& take : list)
    {
        const auto path = take.file.getFullPathName();
        const auto found = std::lower_bound (previous.begin(), previous.end(), path,
                                             [] (const TakeRecord& t, const juce::String& p) { return t.file.getFullPathName() < p; });
        if (found == previous.end() || found->file != take.file)
            continue;

        take.start = found->start;
        take.end = found->end;
        take.fadeIn = found->fadeIn;
        take.fadeOut = found->fadeOut;
        take.fullOutput = found->fullOutput;
    }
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
    std::vector<int> numbers;
    numbers.reserve (list.size());
    for (const auto& take : list)
        numbers.push_back (takeNumberOf (take.name));

    return numberAfter (std::move (numbers));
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
                         double sampleRate, int source, juce::String& error, juce::String* recoveryNote)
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

    rescanKeepingEdits (list, temp, recoveryNote);

    const auto target = placeUnderNextNumber (folder, temp, nextTakeNumber (list), source);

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
