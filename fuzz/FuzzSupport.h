#pragma once

// Shared by the fuzzing targets: a scratch folder of their own (HOME points
// there, so the vault and the logs the readers look for lie inside it), a
// bounded view of the input, and the check that ends a run on a broken rule.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace vlmn::fuzz
{

// A fresh folder below TMPDIR for this process, made HOME on first use.
// Removes a folder and everything in it without the framework's listing,
// which writes past a buffer on a file name that is not strict UTF-8: the
// folder-name target puts such names there on purpose.
inline void removeAll (const juce::File& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), ignored);
}

inline const juce::File& scratch()
{
    static const juce::File folder = [] {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto f = base.getChildFile ("vlmn-fuzz-" + juce::String (getpid()));
        removeAll (f);
        f.createDirectory();
        setenv ("HOME", f.getFullPathName().toRawUTF8(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR" })
            unsetenv (name);
        std::atexit ([] { removeAll (juce::File::getSpecialLocation (juce::File::userHomeDirectory)); });
        return f;
    }();
    return folder;
}

inline std::string_view textOf (const std::uint8_t* data, size_t size)
{
    return { reinterpret_cast<const char*> (data), size };
}

// A broken rule ends the run the way a sanitizer's report does, so the
// fuzzer keeps the input that broke it.
inline void require (bool rule, const char* what)
{
    if (! rule)
    {
        std::fprintf (stderr, "rule broken: %s\n", what);
        std::abort();
    }
}

} // namespace vlmn::fuzz
