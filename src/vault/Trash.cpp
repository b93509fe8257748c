#include "Trash.h"

#if ! JUCE_WINDOWS

#include <gio/gio.h>

namespace vlmn
{

TrashResult moveFileToTrash (const juce::File& file)
{
    // A dangling link still "exists" for the trash: only a name with nothing
    // behind it at all counts as already gone.
    if (! file.exists() && ! file.isSymbolicLink())
        return TrashResult::gone;

    // The framework's own trash on this platform fails when the trash folder
    // does not exist yet and writes no restore information; GIO does both.
    GFile* target = g_file_new_for_path (file.getFullPathName().toRawUTF8());
    GError* error = nullptr;
    const auto trashed = g_file_trash (target, nullptr, &error);
    g_object_unref (target);

    if (trashed)
        return TrashResult::moved;

    auto result = TrashResult::failed;
    if (error != nullptr)
    {
        if (g_error_matches (error, G_IO_ERROR, G_IO_ERROR_NOT_FOUND))
            result = TrashResult::gone;
        else if (g_error_matches (error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED))
            result = TrashResult::unavailable;
        g_error_free (error);
    }

    return result;
}

} // namespace vlmn

#endif
