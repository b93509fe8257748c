/*
 * Checks a name's raw bytes as strict UTF-8 before any string is made from them. folderEntryName
 * turns only names that pass into a juce::String, and gives an empty string otherwise; the Windows
 * listing also calls isStrictUtf8 directly.
 */
#include "FolderListing.h"

namespace vlmn
{

bool isStrictUtf8 (const char* bytes, std::size_t size) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);
    std::size_t i = 0;

    while (i < size)
    {
        const auto lead = p[i];

        // A zero byte fails the check, so no name can carry a terminator partway through its
        // bytes.
        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The second byte's range carries the rules against overlong forms,
        // surrogates and code points above U+10FFFF.
        int extra = 0;
        unsigned char low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
        else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
        else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
        else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
        else                                    return false;

        // The lead byte needs `extra` bytes after it: a lead of 0xc3 as the last byte leaves size
        // - i = 1, not more than 1, so the name fails.
        if (size - i <= (std::size_t) extra)
            return false;

        // For the overlong E0 80 80, the second byte 0x80 is below low 0xa0 and the name fails.
        if (p[i + 1] < low || p[i + 1] > high)
            return false;

        for (int k = 2; k <= extra; ++k)
            if ((p[i + (std::size_t) k] & 0xc0) != 0x80)
                return false;

        i += (std::size_t) extra + 1;
    }

    return true;
}

juce::String folderEntryName (const char* bytes, std::size_t size)
{
    // A zero or over-long size also returns the empty string that callers skip.
    if (size == 0 || size > 4096 || ! isStrictUtf8 (bytes, size))
        return {};

    return juce::String::fromUTF8 (bytes, (int) size);
}

} // namespace vlmn
