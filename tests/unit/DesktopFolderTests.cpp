/*
 * Tests how folders are handed to the desktop. On non-Windows systems, file URIs must escape
 * reserved, non-ASCII and shell characters, and GLib must read each URI back as the same path.
 * Opening the vault goes through a replaceable shower function, which the test swaps for one that
 * records the folder instead of launching a file manager. With the XDG data directories pointed at
 * an empty folder, showing the vault must fail.
 */
#include "VaultFixtures.h"

#include "vault/DesktopFolders.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
 #include <gio/gio.h>
#endif

#include <cstdlib>

using namespace vlmn;

namespace
{
// What the file manager would be shown.
juce::File shownFolder;
// watchShow fills shownFolder and shows, then reports success, so the test sees what would be
// shown without anything opening.
int shows = 0;

bool watchShow (const juce::File& folder)
{
    shownFolder = folder;
    ++shows;
    return true;
}

#if ! JUCE_WINDOWS
// Converts a URI back to a path with GLib. "(refused)" marks a rejected URI and can never equal a
// real path. The returned string belongs to GLib's allocator, hence g_free.
juce::String pathBack (const juce::String& uri)
{
    gchar* path = g_filename_from_uri (uri.toRawUTF8(), nullptr, nullptr);
    if (path == nullptr)
        return "(refused)";
    const auto text = juce::String::fromUTF8 (path);
    g_free (path);
    return text;
}
#endif
} // namespace

#if ! JUCE_WINDOWS
TEST (DesktopFolders, FileUrisEscapeWhatAUriMayNotHold)
{
    struct Case
    {
        const char* path;
        const char* uri;
    };

    // One case per hazard: a space; a literal '%', escaped to %25 so it is not read as an escape;
    // '#' and '?', which would start a fragment or query; UTF-8 bytes escaped one by one; and ';'
    // with spaces. '~' and '-' stay as they are.
    const Case cases[] = {
        { "/tmp/Vellumine Vault", "file:///tmp/Vellumine%20Vault" },
        { "/tmp/50% mix.wav", "file:///tmp/50%25%20mix.wav" },
        { "/tmp/a#b?c", "file:///tmp/a%23b%3Fc" },
        { "/tmp/caf\xc3\xa9", "file:///tmp/caf%C3%A9" },
        { "/tmp/x;rm -rf ~", "file:///tmp/x%3Brm%20-rf%20~" },
    };

    for (const auto& c : cases)
    {
        const juce::File file (juce::String::fromUTF8 (c.path));
        const auto uri = platform::fileUriOf (file);
        EXPECT_EQ (uri, juce::String (c.uri)) << c.path;
        EXPECT_EQ (pathBack (uri), file.getFullPathName()) << "the desktop reads the same path back";
    }
}
#endif

TEST (DesktopFolders, OpenFolderShowsTheVaultFolderMadeWhenMissing)
{
    auto vault = getVaultFolder();
    vault.deleteRecursively();

    // The shower is restored to nullptr afterwards so later tests get the default, and the global
    // count is reset first because it outlives each test.
    setFolderShower (watchShow);
    shows = 0;
    EXPECT_TRUE (showVaultFolder());
    setFolderShower (nullptr);

    EXPECT_EQ (shows, 1);
    EXPECT_EQ (shownFolder, vault);
    // The folder was deleted above, so showing it must also create it.
    EXPECT_TRUE (vault.isDirectory());
}

#if JUCE_WINDOWS
TEST (DesktopFolders, WithoutAFileManagerNothingIsShown)
{
    GTEST_SKIP() << "Explorer cannot be taken away from Windows; a missing folder is never shown";
}

TEST (DesktopFolders, AMissingFolderIsNeverShown)
{
    EXPECT_FALSE (platform::showInFileManager (getVaultFolder().getChildFile ("not there")));
}
#else
TEST (DesktopFolders, WithoutAFileManagerNothingIsShown)
{
    // No application data anywhere: the desktop knows no handler for folders.
    const auto empty = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("no-apps");
    empty.createDirectory();
    // Overwriting both variables hides all system and user application data, so no folder handler
    // can be found.
    setenv ("XDG_DATA_DIRS", empty.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", empty.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (platform::showInFileManager (getVaultFolder()));
    unsetenv ("XDG_DATA_DIRS");
    unsetenv ("XDG_DATA_HOME");
}
#endif
