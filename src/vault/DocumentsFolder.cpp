/*
 * Finds the Documents folder, falling back to one below the home folder.
 */
#include "DocumentsFolder.h"

namespace vlmn
{

juce::File userDocumentsFolder()
{
    auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // An empty path means the framework found none.
    if (documents.getFullPathName().isEmpty())
        documents = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Documents");

    return documents;
}

} // namespace vlmn
