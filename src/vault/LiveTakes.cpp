/*
 * Keeps one list of files a recorder is writing, held in a function-local static and shared by
 * every caller of these three functions.
 */
#include "LiveTakes.h"

namespace vlmn
{

namespace
{
juce::Array<juce::File>& liveTakes()
{
    // Message thread only, like every caller.
    static juce::Array<juce::File> files;
    return files;
}
} // namespace

void registerLiveTake (const juce::File& file)
{
    // A file registered twice is still held only once.
    liveTakes().addIfNotAlreadyThere (file);
}

void releaseLiveTake (const juce::File& file)
{
    liveTakes().removeAllInstancesOf (file);
}

bool isLiveTake (const juce::File& file)
{
    return liveTakes().contains (file);
}

} // namespace vlmn
