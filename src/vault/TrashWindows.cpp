// The Windows trash is the Recycle Bin, which the framework's own call uses
// (with undo allowed, so Explorer can put the file back).

#include "Trash.h"

#if JUCE_WINDOWS

namespace vlmn
{

TrashResult moveFileToTrash (const juce::File& file)
{
    if (! file.exists())
        return TrashResult::gone;

    if (file.moveToTrash() && ! file.exists())
        return TrashResult::moved;

    return file.exists() ? TrashResult::failed : TrashResult::gone;
}

} // namespace vlmn

#endif
