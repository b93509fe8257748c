// Folder listings meet names that are not text: the bytes of a name are
// checked as UTF-8 before any of them becomes a string, and the listing of a
// crowded folder ends after a bounded number of entries.

#include "HostileNames.h"

#include "vault/FolderListing.h"

#include <gtest/gtest.h>

#include <string>

using namespace vlmn;
using namespace vlmn::test;

// Each byte sequence is checked twice: by the validator directly, and through the conversion that
// turns a folder entry's raw name into a string.
TEST (FolderListing, StrictUtf8IsTheShortestFormOfAValidCodePoint)
{
    // `strict` is the validator's expected verdict; the name conversion's result is derived from
    // it in the loop.
    struct Case { const char* what; std::string bytes; bool strict; };
    const Case cases[] = {
        { "empty", "", true },
        { "ASCII", "take 7.wav", true },
        { "two bytes, lowest", "\xc2\x80", true },
        { "e acute", "\xc3\xa9", true },
        { "euro sign", "\xe2\x82\xac", true },
        { "last before the surrogates", "\xed\x9f\xbf", true },
        { "first after the surrogates", "\xee\x80\x80", true },
        { "four bytes, a note", "\xf0\x9f\x8e\xb5", true },
        { "U+10FFFF", "\xf4\x8f\xbf\xbf", true },
        { "overlong zero in two bytes", "\xc0\x80", false },
        { "overlong slash in two bytes", "\xc0\xaf", false },
        { "overlong U+007F", "\xc1\xbf", false },
        { "overlong U+07FF in three bytes", "\xe0\x9f\xbf", false },
        { "overlong U+FFFF in four bytes", "\xf0\x8f\xbf\xbf", false },
        { "high surrogate", "\xed\xa0\x80", false },
        { "low surrogate", "\xed\xbf\xbf", false },
        { "past U+10FFFF", "\xf4\x90\x80\x80", false },
        { "lead byte F5", "\xf5\x80\x80\x80", false },
        { "byte FE", "\xfe", false },
        { "byte FF", "a\xff" "b", false },
        { "lone continuation", "\x80", false },
        { "continuation after ASCII", "a\xbf", false },
        { "three-byte form cut short", "\xe2\x82", false },
        { "two-byte form at the end", "ok\xc3", false },
        { "second byte not a continuation", "\xe2\x28\xa1", false },
        { "third byte not a continuation", "\xe2\x82\x28", false },
        { "third of four bytes not a continuation", "\xf0\x9f\x28\xb5", false },
        { "fourth byte not a continuation", "\xf0\x9f\x8e\x41", false },
        { "zero byte", std::string ("a\0b", 3), false },
    };

    for (const auto& c : cases)
    {
        // Labels any failing expectation with the case's description, so a failure in the table
        // names its case.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (isStrictUtf8 (c.bytes.data(), c.bytes.size()), c.strict);
        // A name comes back non-empty only when the bytes are strict and there is at least one
        // byte, so the empty case is strict yet gives an empty name.
        EXPECT_EQ (folderEntryName (c.bytes.data(), c.bytes.size()).isNotEmpty(), c.strict && ! c.bytes.empty());
    }

    const std::string note ("\xf0\x9f\x8e\xb5 take.wav");
    // The decoded name must equal the framework's own UTF-8 decoding, so a four-byte character
    // survives next to ASCII.
    EXPECT_EQ (folderEntryName (note.data(), note.size()), juce::String (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5 take.wav")));
}

TEST (FolderListing, ListsFilesOrFoldersAndSkipsNamesThatAreNotText)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vlmn listing test");
    RawNamedFiles hostile;
    // Leftovers of an earlier run are removed first: the raw-named files through the helper that
    // made them, then the folder itself.
    hostile.removeAllIn (folder);
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());

    folder.getChildFile ("plain.wav").replaceWithText ("x");
    folder.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xf0\x9f\x8e\xb5.wav")).replaceWithText ("x");
    folder.getChildFile (".hidden").replaceWithText ("x");
    // Built by hand: the framework's child-file step reads "~" as a home.
    juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + "~tilde.wav").replaceWithText ("x");
    folder.getChildFile ("Edits").createDirectory();
    // The hostile files are made with the same "x" content and ".wav" extension as the readable
    // ones, so only their names set them apart.
    hostile.createAll (folder, "x", ".wav");

    juce::StringArray files, folders;
    for (const auto& f : listFolder (folder, FolderEntryKind::files))
        files.add (f.getFileName());
    for (const auto& f : listFolder (folder, FolderEntryKind::folders))
        folders.add (f.getFileName());
    // A case-sensitive sort fixes the order whatever order the file system returns: '.' sorts
    // before letters and '~' after them, which gives the expected string below.
    files.sort (false);

    EXPECT_EQ (files.joinIntoString ("|"),
               juce::String (juce::CharPointer_UTF8 (".hidden|caf\xc3\xa9 \xf0\x9f\x8e\xb5.wav|plain.wav|~tilde.wav")));
    // Every listed entry must be a direct child of the folder, so a name such as "~tilde.wav" is
    // joined to the folder path and not resolved as a home.
    for (const auto& f : listFolder (folder, FolderEntryKind::files))
        EXPECT_EQ (f.getParentDirectory(), folder) << f.getFullPathName();
    EXPECT_EQ (folders.joinIntoString ("|"), "Edits");
    // The listing only reads the folder, so the files whose names are not text must still be on
    // disk afterwards.
    EXPECT_TRUE (hostile.allStillThere()) << "a name that is not text is skipped, never removed";

    hostile.removeAll();
    folder.deleteRecursively();
}

TEST (FolderListing, ACrowdedFolderIsReadOnlyUpToTheBound)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vlmn crowded test");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    for (int i = 0; i < 40; ++i)
        folder.getChildFile ("f" + juce::String (i)).replaceWithText ("x");

    // Without a bound, all 40 files are listed.
    EXPECT_EQ (listFolder (folder, FolderEntryKind::files).size(), 40u);
    // "." and ".." count as read: at most 10 of the 40 come back.
    const auto some = listFolder (folder, FolderEntryKind::files, 10);
    // Ten reads, less at most two dot entries, leaves at least 8 files.
    EXPECT_GE (some.size(), 8u);
    EXPECT_LE (some.size(), 10u);
    folder.deleteRecursively();
}
