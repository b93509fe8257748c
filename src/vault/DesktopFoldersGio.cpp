// The desktop calls of DesktopFolders.h through GIO: the default handler of
// the folder's URI is started directly, never through a shell.

#include "DesktopFolders.h"

#if ! JUCE_WINDOWS

#include <gio/gio.h>

namespace vlmn::platform
{

juce::String fileUriOf (const juce::File& file)
{
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri (file.getFullPathName().toRawUTF8(), nullptr, &error);
    if (uri == nullptr)
    {
        if (error != nullptr)
            g_error_free (error);
        return {};
    }

    const auto text = juce::String::fromUTF8 (uri);
    g_free (uri);
    return text;
}

bool showInFileManager (const juce::File& folder)
{
    const auto uri = fileUriOf (folder);
    if (uri.isEmpty())
        return false;

    GError* error = nullptr;
    const auto launched = g_app_info_launch_default_for_uri (uri.toRawUTF8(), nullptr, &error);
    if (error != nullptr)
        g_error_free (error);
    return launched != FALSE;
}

} // namespace vlmn::platform

#endif
