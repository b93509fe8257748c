#pragma once

#include <juce_core/juce_core.h>

namespace vlmn
{

// The user's Documents folder, where exports and case files live below
// "Quorvane": the framework's special location (on Linux the desktop's
// configured Documents folder when it exists, else ~/Documents). Without one
// it is Documents below the home folder, never whatever the current
// directory happens to be.
juce::File userDocumentsFolder();

} // namespace vlmn
