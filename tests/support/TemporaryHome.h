#pragma once

// A fresh, empty HOME for one test or benchmark program: the vault, the logs,
// exports and case files land in a throw-away folder, removed with it, and
// the user's own folders are never touched.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if ! defined (_WIN32)
 #include <unistd.h>
#endif

namespace vlmn::test
{

#if defined (_WIN32)

// On Windows the home, Documents and Music folders are the shell's known
// folders, which no environment variable moves. The Windows test programs
// therefore run only inside a throw-away profile: scripts/wine-run.sh starts
// each in a fresh wine prefix and says so in VELLUMINE_THROWAWAY_PROFILE.
// Anywhere else the program refuses to run rather than touch a real user's
// folders.
class TemporaryHome
{
public:
    explicit TemporaryHome (const std::string&)
    {
        const char* flag = std::getenv ("VELLUMINE_THROWAWAY_PROFILE");
        ready = flag != nullptr && std::string (flag) == "1";
        if (! ready)
            std::fprintf (stderr, "Refusing to run outside a throw-away profile: use scripts/wine-run.sh\n");
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    bool isReady() const noexcept { return ready; }

private:
    bool ready = false;
};

#else

class TemporaryHome
{
public:
    // `prefix` names the folder under the system's temporary directory.
    explicit TemporaryHome (const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (mkdtemp (pattern.data()) == nullptr)
            return;

        folder = pattern;
        setenv ("HOME", folder.c_str(), 1);
        // These would point the Music and Documents folders elsewhere.
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR" })
            unsetenv (name);
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ignored);
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    // False when the folder could not be made: HOME is then unchanged.
    bool isReady() const noexcept { return ! folder.empty(); }

private:
    std::string folder;
};

#endif

} // namespace vlmn::test
