#pragma once

// Shared by the fuzzing targets: a scratch folder of their own (HOME points
// there, so the vault and the logs the readers look for lie inside it), a
// bounded view of the input, and the check that ends a run on a broken rule.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <unistd.h>

namespace vlmn::fuzz
{

// A fresh folder below TMPDIR for this process, made HOME on first use.
inline const juce::File& scratch()
{
    static const juce::File folder = [] {
        const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto f = base.getChildFile ("vlmn-fuzz-" + juce::String (getpid()));
        f.deleteRecursively();
        f.createDirectory();
        setenv ("HOME", f.getFullPathName().toRawUTF8(), 1);
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_MUSIC_DIR", "XDG_DOCUMENTS_DIR" })
            unsetenv (name);
        std::atexit ([] { juce::File (juce::File::getSpecialLocation (juce::File::userHomeDirectory)).deleteRecursively(); });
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
