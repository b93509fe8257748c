#pragma once

// File names that are not text: byte runs a POSIX file system keeps but no
// UTF-8 reader may take as characters. Made and removed with the system's own
// calls, never through the framework, whose listing of them is what the
// vault's own listing replaces.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#if ! JUCE_WINDOWS
 #include <dirent.h>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vlmn::test
{

struct HostileNamePart
{
    const char* what;
    const char* bytes;
};

inline const HostileNamePart hostileNameParts[] = {
    { "an overlong zero", "\xc0\x80" },
    { "an overlong slash", "\xc0\xaf" },
    { "an overlong A in two bytes", "\xc1\x81" },
    { "an overlong A in three bytes", "\xe0\x81\x81" },
    { "an overlong A in four bytes", "\xf0\x80\x81\x81" },
    { "a lone continuation byte", "\x80" },
    { "an encoded high surrogate", "\xed\xa0\x80" },
    { "an encoded low surrogate", "\xed\xbf\xbf" },
    { "a 0xFF byte", "\xff" },
    { "a form cut short", "\xe2\x82" },
    { "a code point past U+10FFFF", "\xf4\x90\x80\x80" },
};

// One file per hostile part, named prefix + the part four times + a tail +
// suffix, in a folder: long enough that a string sized by the characters the
// bytes decode to is too short for the bytes themselves.
// Windows names are UTF-16, which cannot carry these bytes: nothing is made
// there.
class RawNamedFiles
{
public:
    RawNamedFiles() = default;
    ~RawNamedFiles() { removeAll(); }

    void createAll (const juce::File& folder, const std::string& prefix, const std::string& suffix)
    {
#if ! JUCE_WINDOWS
        for (const auto& part : hostileNameParts)
        {
            const std::string bytes (part.bytes);
            const auto path = std::string (folder.getFullPathName().toRawUTF8()) + "/" + prefix + bytes + bytes + bytes
                              + bytes + " and a tail long enough to pass any rounding of a string" + suffix;
            const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0)
            {
                const char text[] = "RIFF";
                (void) ! ::write (fd, text, 4);
                ::close (fd);
                paths.push_back (path);
            }
        }
#else
        juce::ignoreUnused (folder, prefix, suffix);
#endif
    }

    // One file of exactly these bytes in `folder`.
    void create (const juce::File& folder, const std::string& rawName)
    {
#if ! JUCE_WINDOWS
        const auto path = std::string (folder.getFullPathName().toRawUTF8()) + "/" + rawName;
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            const char text[] = "<?xml version=\"1.0\"?>\n<PARAMS/>\n";
            (void) ! ::write (fd, text, sizeof (text) - 1);
            ::close (fd);
            paths.push_back (path);
        }
#else
        juce::ignoreUnused (folder, rawName);
#endif
    }

    // A folder of exactly these bytes in `folder`.
    void createFolder (const juce::File& folder, const std::string& rawName)
    {
#if ! JUCE_WINDOWS
        const auto path = std::string (folder.getFullPathName().toRawUTF8()) + "/" + rawName;
        if (::mkdir (path.c_str(), 0755) == 0)
            folders.push_back (path);
#else
        juce::ignoreUnused (folder, rawName);
#endif
    }

    // The two case-file names a user's folder was seen holding: an ordinary
    // Latin-1 name, and an overlong zero before a long tail.
    void createCaseFileNames (const juce::File& folder)
    {
        create (folder, "voil\xe0 - chanson enregistr\xe9" "e en direct, version longue.vlmncase");
        create (folder, "x\xc0\x80" + std::string (200, 'y') + ".vlmncase");
    }

    int count() const { return (int) paths.size(); }

    bool allStillThere() const
    {
#if ! JUCE_WINDOWS
        for (const auto& p : paths)
            if (::access (p.c_str(), F_OK) != 0)
                return false;
        for (const auto& p : folders)
            if (::access (p.c_str(), F_OK) != 0)
                return false;
#endif
        return true;
    }

    void removeAll()
    {
#if ! JUCE_WINDOWS
        for (const auto& p : paths)
            ::unlink (p.c_str());
        for (auto f = folders.rbegin(); f != folders.rend(); ++f)
            ::rmdir (f->c_str());
#endif
        paths.clear();
        folders.clear();
    }

    // Removes whatever hostile names an earlier, interrupted run left in
    // `folder` under any prefix and suffix, so that the framework's own
    // clean-up of the folder never meets them.
    void removeAllIn (const juce::File& folder)
    {
#if ! JUCE_WINDOWS
        if (auto* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
        {
            std::vector<std::string> doomed;
            while (auto* e = ::readdir (dir))
            {
                const std::string name (e->d_name);
                const bool latin1 = name.rfind ("voil\xe0", 0) == 0;
                const bool hostile = latin1 || std::any_of (std::begin (hostileNameParts), std::end (hostileNameParts),
                                                            [&name] (const HostileNamePart& part)
                                                            { return name.find (part.bytes) != std::string::npos; });
                if (hostile)
                    doomed.push_back (std::string (folder.getFullPathName().toRawUTF8()) + "/" + name);
            }
            ::closedir (dir);
            for (const auto& p : doomed)
                ::unlink (p.c_str());
        }
#else
        juce::ignoreUnused (folder);
#endif
    }

private:
    std::vector<std::string> paths, folders;
};

} // namespace vlmn::test
