#pragma once

// Case files: user presets, the plug-in's state tree as a plain XML text file
// with the extension ".vlmncase". Case files are shared and edited by hand,
// so a loaded one is outside input and takes the same checked road as a
// host's saved state. Everything here runs on the message thread.

#include <juce_core/juce_core.h>

namespace vlmn
{

class VellumineProcessor;

inline constexpr const char* caseFileExtension = "vlmncase";
inline constexpr const char* caseFilePattern = "*.vlmncase";

// Documents / "Quorvane" / "Vellumine Presets". Not created here.
juce::File caseFileFolder();

// The file a save to `chosen` writes: its name with the extension
// "vlmncase", a typed extension replaced, a missing one added.
juce::File caseFileTarget (const juce::File& chosen);

// What a save to `chosen` needs first: the file it writes, and whether that
// file exists already and so must not be replaced without the user's word.
struct CaseFileSavePlan
{
    juce::File target;
    bool needsConfirmation = false;
};

CaseFileSavePlan planCaseFileSave (const juce::File& chosen);

// The question asked before an existing case file is replaced; the first
// button replaces it, the second keeps it.
struct ReplaceQuestion
{
    juce::String title;
    juce::String message;
    juce::String replaceButton;
    juce::String cancelButton;
};

ReplaceQuestion caseFileReplaceQuestion (const juce::File& target);

// What the SAVE and LOAD choosers are opened with.
struct CaseFileChooserSpec
{
    juce::String title;
    juce::File folder;
    juce::String pattern;
    int flags = 0;  // juce::FileBrowserComponent flags
};

CaseFileChooserSpec caseFileChooserSpec (bool forSaving);

// Writes the current state to caseFileTarget (file), replacing a file that
// is there. The saved copy carries the state version; the export folder, a
// path of this machine, is left out. The live state is not changed. True when
// the file was written.
bool saveCaseFile (VellumineProcessor& processor, const juce::File& file);

// Reads a case file and installs it: a regular file of bounded size whose
// text is plain XML with the root "PARAMS" and values inside their ranges.
// The live export folder stays as it is, whatever the file holds. The host
// gets one gesture per parameter that changes, and the preset box then names
// no factory preset. A refused file changes nothing; the result says why.
juce::Result installCaseFile (VellumineProcessor& processor, const juce::File& file);

// installCaseFile, reporting only whether the file was installed.
bool loadCaseFile (VellumineProcessor& processor, const juce::File& file);

} // namespace vlmn
