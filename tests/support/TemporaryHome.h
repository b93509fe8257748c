#pragma once

// A fresh, empty HOME for one test or benchmark program: the vault, the logs,
// exports and case files land in a throw-away folder, removed with it, and
// the user's own folders are never touched.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace vlmn::test
{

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

} // namespace vlmn::test
