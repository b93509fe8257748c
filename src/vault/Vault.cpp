#include "Vault.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>

#if JUCE_WINDOWS
 #define NOMINMAX
 #define WIN32_LEAN_AND_MEAN
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace vlmn
{

namespace
{
// Take numbers longer than this are not ours: they would overflow the count.
constexpr int maxTakeNumberDigits = 9;

// An edits file that nests deeper than this is not ours either; refusing it
// keeps the parser's recursion short.
constexpr int maxEditsNesting = 32;
constexpr juce::int64 maxEditsFileBytes = 16 * 1024 * 1024;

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

juce::Array<juce::File>& liveTakes()
{
    // Message thread only, like every caller.
    static juce::Array<juce::File> files;
    return files;
}

int nestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            deepest = std::max (deepest, ++depth);
        else if (c == '}' || c == ']')
            --depth;
    }

    return deepest;
}

float readEditValue (const juce::var& object, const char* key)
{
    const auto* dyn = object.getDynamicObject();
    const auto& v = dyn->getProperty (key);
    const auto value = (v.isVoid() || v.isUndefined()) ? 0.0 : (double) v;
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, (float) value) : 0.0f;
}

void applyEdits (std::vector<TakeRecord>& list, const juce::var& root)
{
    auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return;

    for (auto& take : list)
    {
        const auto& member = rootObject->getProperty (take.file.getFileName());
        auto* edits = member.getDynamicObject();
        if (edits == nullptr)
            continue;

        take.start = readEditValue (member, "s");
        take.end = readEditValue (member, "e");
        take.fadeIn = readEditValue (member, "fi");
        take.fadeOut = readEditValue (member, "fo");

        if (take.start >= take.end)
        {
            take.start = 0.0f;
            take.end = 1.0f;
        }

        if (edits->hasProperty ("src"))
            take.fullOutput = ((int) edits->getProperty ("src") == 1) ? 1 : 0;
    }
}

// Writes `size` bytes to a new file and makes sure every one of them reached
// the disk: a refused or short write, or a failed flush, reports false.
bool writeCompletely (const juce::File& file, const void* data, size_t size, size_t bufferSize)
{
    {
        juce::FileOutputStream out (file, bufferSize);
        if (! out.openedOk() || out.truncate().failed())
            return false;

        if (size > 0 && ! out.write (data, size))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return file.getSize() == (juce::int64) size;
}

// Copies a file's bytes into a new file with the same checks.
bool copyCompletely (const juce::File& from, const juce::File& to)
{
    juce::FileInputStream in (from);
    if (! in.openedOk())
        return false;

    const auto size = in.getTotalLength();
    {
        juce::FileOutputStream out (to, 65536);
        if (! out.openedOk() || out.truncate().failed())
            return false;

        constexpr int blockBytes = 65536;
        juce::HeapBlock<char> block (blockBytes);
        juce::int64 copied = 0;

        for (;;)
        {
            const auto n = in.read (block.get(), blockBytes);
            if (n <= 0)
                break;
            if (! out.write (block.get(), (size_t) n))
                return false;
            copied += n;
        }

        out.flush();
        if (out.getStatus().failed() || copied != size)
            return false;
    }

    return to.getSize() == size;
}

// Tries `wanted`, then the framework's free sibling names, until the move or
// copy lands without replacing anything; another writer taking a name between
// the check and the move only costs one more try.
template <typename Operation>
juce::File placeUnderFreeName (const juce::File& from, const juce::File& wanted, Operation operation)
{
    auto candidate = wanted;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        if (candidate.exists())
            candidate = candidate.getNonexistentSibling();

        switch (operation (from, candidate))
        {
            case MoveResult::moved:     return candidate;
            case MoveResult::failed:    return {};
            case MoveResult::nameTaken: break;
        }
    }

    return {};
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

WavFacts probeWavFile (const juce::File& file)
{
    WavFacts facts;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return facts;

    const auto size = in.getTotalLength();
    if (size < 12)
        return facts;

    const auto riff = in.readInt();
    in.readInt();
    const auto wave = in.readInt();
    const bool rf64 = riff == (int) juce::ByteOrder::littleEndianInt ("RF64");

    if ((riff != (int) juce::ByteOrder::littleEndianInt ("RIFF") && ! rf64)
        || wave != (int) juce::ByteOrder::littleEndianInt ("WAVE"))
        return facts;

    bool haveFormat = false;
    juce::int64 frameBytes = 0;
    juce::int64 dataBytes = -1;
    juce::int64 pos = 12;

    for (int chunk = 0; chunk < 4096 && pos + 8 <= size; ++chunk)
    {
        if (! in.setPosition (pos))
            return facts;

        const auto id = in.readInt();
        const auto length = (juce::int64) (juce::uint32) in.readInt();
        const auto body = pos + 8;
        const auto available = size - body;

        if (id == (int) juce::ByteOrder::littleEndianInt ("data"))
        {
            // A truncated take (or the open-ended data chunk of RF64) counts
            // what the file really holds.
            dataBytes = (length > available || (rf64 && length == 0xffffffff)) ? available : length;
            facts.dataEnd = body + dataBytes;
            if (length > available)
                break;
        }
        else
        {
            // Debris after the samples (a write the disk half refused) ends
            // the walk; a broken chunk before them makes the file unreadable.
            if (length > available)
            {
                if (dataBytes >= 0)
                    break;
                return facts;
            }

            if (id == (int) juce::ByteOrder::littleEndianInt ("fmt ") && length >= 16)
            {
                const auto format = (int) (juce::uint16) in.readShort();
                const auto channels = (int) (juce::uint16) in.readShort();
                const auto rate = in.readInt();
                in.readInt();
                in.readShort();
                const auto bits = (int) (juce::uint16) in.readShort();

                if ((format != 1 && format != 3 && format != 0xfffe) || channels < 1 || channels > 256
                    || rate <= 0 || bits < 8 || bits > 64)
                    return facts;

                facts.numChannels = channels;
                facts.sampleRate = (double) rate;
                facts.bitsPerSample = bits;
                frameBytes = (juce::int64) channels * bits / 8;
                haveFormat = true;
            }
        }

        pos = body + length + (length & 1);
    }

    if (! haveFormat || dataBytes < 0 || frameBytes <= 0)
        return {};

    facts.fileSize = size;

    facts.lengthInSamples = dataBytes / frameBytes;
    facts.readable = true;
    return facts;
}

bool isDecodableTake (const WavFacts& facts) noexcept
{
    const auto bits = facts.bitsPerSample;
    return facts.readable && facts.sampleRate >= minTakeSampleRate && facts.sampleRate <= maxTakeSampleRate
           && (double) facts.lengthInSamples <= facts.sampleRate * maxTakeFileSeconds
           && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

std::unique_ptr<juce::AudioFormatReader> openTakeReader (const juce::File& file, const WavFacts& facts)
{
    if (! isDecodableTake (facts))
        return {};

    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};

    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels < 1 || reader->sampleRate != facts.sampleRate)
        return {};

    return reader;
}

void trimAfterSamples (const juce::File& take)
{
    const auto facts = probeWavFile (take);
    const auto end = facts.dataEnd + (facts.dataEnd & 1);

    if (! facts.readable || facts.fileSize <= end)
        return;

    juce::FileOutputStream out (take);
    if (out.openedOk() && out.setPosition (end))
        out.truncate();
}

juce::int64 emptyTakeFileSize()
{
    // The header's size does not depend on the rate: measure it once.
    static const juce::int64 measured = []
    {
        juce::MemoryBlock block;
        {
            auto* stream = new juce::MemoryOutputStream (block, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (
                juce::WavAudioFormat().createWriterFor (stream, 48000.0, juce::AudioChannelSet::stereo(), 24, {}, 0));
            if (writer == nullptr)
                delete stream;
        }
        return (juce::int64) block.getSize();
    }();

    return measured;
}

void registerLiveTake (const juce::File& file)
{
    liveTakes().addIfNotAlreadyThere (file);
}

void releaseLiveTake (const juce::File& file)
{
    liveTakes().removeAllInstancesOf (file);
}

bool isLiveTake (const juce::File& file)
{
    return liveTakes().contains (file);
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

    applyEdits (list, readEditsFile (folder));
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

MoveResult moveFileWithoutReplacing (const juce::File& from, const juce::File& to)
{
#if JUCE_WINDOWS
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
    if (MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                     MOVEFILE_WRITE_THROUGH))
        return MoveResult::moved;

    const auto error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? MoveResult::nameTaken : MoveResult::failed;
#else
    const auto src = from.getFullPathName().toRawUTF8();
    const auto dst = to.getFullPathName().toRawUTF8();

    // Hard-linking never replaces an entry: the new name either appears with
    // our take behind it or the call fails because the name is taken.
    if (::link (src, dst) == 0)
    {
        if (::unlink (src) != 0)
        {
            ::unlink (dst);
            return MoveResult::failed;
        }
        return MoveResult::moved;
    }

    if (errno == EEXIST)
        return MoveResult::nameTaken;

    // File systems without hard links: claim the name exclusively, then move
    // the take over the claim we own.
    const auto fd = ::open (dst, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return errno == EEXIST ? MoveResult::nameTaken : MoveResult::failed;
    ::close (fd);

    if (std::rename (src, dst) == 0)
        return MoveResult::moved;

    ::unlink (dst);
    return MoveResult::failed;
#endif
}

void setTakeFileMover (TakeFileMover mover) noexcept
{
    currentMover() = mover;
}

juce::var readEditsFile (const juce::File& folder)
{
    const auto file = folder.getChildFile (editsFileName);
    if (! file.existsAsFile() || file.getSize() > maxEditsFileBytes)
        return {};

    const auto text = file.loadFileAsString();
    if (nestingDepth (text) > maxEditsNesting)
        return {};

    auto root = juce::JSON::parse (text);
    return root.getDynamicObject() != nullptr ? root : juce::var();
}

bool writeJsonFile (const juce::File& target, const juce::var& root, bool replaceExisting)
{
    auto text = juce::JSON::toString (root, false, 15);
    text = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto utf8 = text.toUTF8();

    // A hidden temporary file of its own beside the target, so that a reader
    // never sees half a file and two writers never share a temporary.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    if (! writeCompletely (temp.getFile(), utf8.getAddress(), utf8.sizeInBytes() - 1, 16384))
        return false;

    if (replaceExisting)
        return replaceWithTemporary (temp.getFile(), target);

    return moveFileWithoutReplacing (temp.getFile(), target) == MoveResult::moved;
}

bool writeEditsFile (const juce::File& folder, const juce::var& root)
{
    return writeJsonFile (folder.getChildFile (editsFileName), root, true);
}

bool forgetTakeEdits (const juce::File& folder, const juce::String& fileName)
{
    return forgetTakeEdits (folder, juce::StringArray (fileName));
}

bool forgetTakeEdits (const juce::File& folder, const juce::StringArray& fileNames)
{
    const auto root = readEditsFile (folder);
    auto* object = root.getDynamicObject();

    if (object == nullptr)
        return true;

    bool changed = false;
    for (const auto& name : fileNames)
    {
        if (object->hasProperty (name))
        {
            object->removeProperty (name);
            changed = true;
        }
    }

    return ! changed || writeEditsFile (folder, root);
}

bool replaceWithTemporary (const juce::File& temp, const juce::File& target)
{
#if JUCE_WINDOWS
    // The C library's rename refuses an existing target here.
    return MoveFileExW (temp.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return std::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
#endif
}

MoveResult copyFileWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (to.exists())
        return MoveResult::nameTaken;

    juce::TemporaryFile temp (to, juce::TemporaryFile::useHiddenFile);
    if (! copyCompletely (from, temp.getFile()))
        return MoveResult::failed;

    return moveFileWithoutReplacing (temp.getFile(), to);
}

juce::File moveToFreeName (const juce::File& from, const juce::File& wanted)
{
    return placeUnderFreeName (from, wanted, moveFileWithoutReplacing);
}

juce::File copyToFreeName (const juce::File& from, const juce::File& wanted)
{
    return placeUnderFreeName (from, wanted, copyFileWithoutReplacing);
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
