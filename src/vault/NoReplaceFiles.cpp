#include "NoReplaceFiles.h"

#include "PlatformFiles.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

namespace vlmn
{

namespace
{
// Copies a file's bytes into a new file with the checks of writeCompletely.
bool copyCompletely (const juce::File& from, const juce::File& to)
{
    if (! platform::isRegularFile (from))
        return false;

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
    // A name counts as taken when anything at all lies under it, a dangling
    // link included: the framework's existence test follows links.
    const auto parent = wanted.getParentDirectory();
    const auto stem = wanted.getFileNameWithoutExtension();
    const auto extension = wanted.getFileExtension();
    int number = 1;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        auto candidate = wanted;
        while (platform::nameIsTaken (candidate) && number < 100000)
            candidate = parent.getChildFile (stem + "(" + juce::String (++number) + ")" + extension);

        switch (operation (from, candidate))
        {
            case MoveResult::moved:     return candidate;
            case MoveResult::failed:    return {};
            case MoveResult::nameTaken: break;
        }
    }

    return {};
}
} // namespace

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

MoveResult moveFileWithoutReplacing (const juce::File& from, const juce::File& to)
{
    // A second name never replaces an entry: the new name either appears with
    // our file behind it or the call fails because the name is taken.
    switch (platform::linkWithoutReplacing (from, to))
    {
        case platform::NameResult::done:
            if (! platform::removeFileName (from))
            {
                platform::removeFileName (to);
                return MoveResult::failed;
            }
            return MoveResult::moved;

        case platform::NameResult::nameTaken:
            return MoveResult::nameTaken;

        case platform::NameResult::failed:
            break;
    }

    // File systems without hard links: claim the name exclusively, then move
    // the file over the claim we own.
    switch (platform::createEmptyFileExclusively (to))
    {
        case platform::NameResult::done:      break;
        case platform::NameResult::nameTaken: return MoveResult::nameTaken;
        case platform::NameResult::failed:    return MoveResult::failed;
    }

    if (platform::renameReplacing (from, to))
        return MoveResult::moved;

    platform::removeFileName (to);
    return MoveResult::failed;
}

bool replaceWithTemporary (const juce::File& temp, const juce::File& target)
{
    return platform::renameReplacing (temp, target);
}

MoveResult copyFileWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (platform::nameIsTaken (to))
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

namespace
{
// What identifies a file's bytes cheaply: its size and a 64-bit hash of its
// bytes, remembered with the modification time it was read at.
struct Fingerprint
{
    juce::int64 size = -1;
    juce::int64 modified = 0;
    std::uint64_t hash = 0;
};

// FNV-1a over the bytes, eight at a time. Not a defence against a crafted
// collision: a match is confirmed byte by byte before it counts.
bool hashFile (const juce::File& file, std::uint64_t& hash)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    constexpr int blockBytes = 1 << 16;
    juce::HeapBlock<char> block (blockBytes);
    std::uint64_t h = 14695981039346656037ull;

    for (;;)
    {
        const auto n = in.read (block.get(), blockBytes);
        if (n <= 0)
            break;

        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            std::uint64_t word;
            std::memcpy (&word, block.get() + i, 8);
            h = (h ^ word) * 1099511628211ull;
        }
        for (; i < n; ++i)
            h = (h ^ (std::uint64_t) (juce::uint8) block[i]) * 1099511628211ull;
    }

    hash = h;
    return true;
}

// Fingerprints of the files met under numbered names, by path: each is read
// once while it stays unchanged, not once per new file placed beside it.
// Shared by the process and forgotten wholesale when it grows large; not
// thread_local, whose strings would be destroyed with the host's thread,
// possibly after the module is gone.
struct KnownFingerprints
{
    std::mutex lock;
    std::map<juce::String, Fingerprint> byPath;
};

KnownFingerprints& knownFingerprints()
{
    static KnownFingerprints known;
    return known;
}

Fingerprint knownFingerprint (const juce::String& path)
{
    auto& known = knownFingerprints();
    const std::lock_guard<std::mutex> hold (known.lock);
    const auto found = known.byPath.find (path);
    return found == known.byPath.end() ? Fingerprint() : found->second;
}

void rememberFingerprint (const juce::String& path, const Fingerprint& fingerprint)
{
    auto& known = knownFingerprints();
    const std::lock_guard<std::mutex> hold (known.lock);
    if (known.byPath.size() >= 4096)
        known.byPath.clear();
    known.byPath[path] = fingerprint;
}

// True when `candidate` holds exactly the bytes of `from`, whose size and
// hash are given. Sizes are compared first, so something that is not a
// regular file (a pipe has size 0) is never opened.
bool holdsSameBytes (const juce::File& candidate, const juce::File& from, const Fingerprint& fresh)
{
    if (candidate.getSize() != fresh.size || ! platform::isRegularFile (candidate))
        return false;

    const auto modified = candidate.getLastModificationTime().toMilliseconds();
    auto known = knownFingerprint (candidate.getFullPathName());
    if (known.size != fresh.size || known.modified != modified)
    {
        known = {};
        if (! hashFile (candidate, known.hash))
            return false;
        known.size = fresh.size;
        known.modified = modified;
        rememberFingerprint (candidate.getFullPathName(), known);
    }

    return known.hash == fresh.hash && candidate.hasIdenticalContentTo (from);
}

juce::File numberedSibling (const juce::File& wanted, int number)
{
    if (number < 2)
        return wanted;

    return wanted.getSiblingFile (wanted.getFileNameWithoutExtension() + "(" + juce::String (number) + ")"
                                  + wanted.getFileExtension());
}
} // namespace

juce::File moveToFreeOrIdenticalName (const juce::File& from, const juce::File& wanted)
{
    // The new file is read once; every earlier file of the same size is
    // compared by its remembered fingerprint, and only a match byte by byte.
    Fingerprint fresh;
    fresh.size = from.getSize();
    if (! hashFile (from, fresh.hash))
        return {};

    for (int number = 1; number <= 1000; ++number)
    {
        const auto candidate = numberedSibling (wanted, number);

        // Another writer may take a free name between the look and the move:
        // the name is then looked at once more.
        for (int look = 0; look < 2; ++look)
        {
            if (platform::nameIsTaken (candidate))
            {
                if (holdsSameBytes (candidate, from, fresh))
                {
                    from.deleteFile();
                    return candidate;
                }
                break;
            }

            switch (moveFileWithoutReplacing (from, candidate))
            {
                case MoveResult::moved:
                {
                    auto placed = fresh;
                    placed.modified = candidate.getLastModificationTime().toMilliseconds();
                    rememberFingerprint (candidate.getFullPathName(), placed);
                    return candidate;
                }
                case MoveResult::failed:    return {};
                case MoveResult::nameTaken: break;
            }
        }
    }

    return {};
}

} // namespace vlmn
