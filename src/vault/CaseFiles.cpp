#include "CaseFiles.h"

#include "DocumentsFolder.h"

#include "../processor/PluginState.h"
#include "../processor/VellumineProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace vlmn
{

namespace
{
const juce::Identifier versionProperty ("vlmn_version");
const juce::Identifier exportDirProperty ("vaultExportDir");

// Reads a whole file of at most `maxBytes` into `out`. Only a regular file is
// read: a FIFO would block the open until a writer comes, and a device such
// as /dev/zero never ends, though both "exist as a file" to the framework.
// At most maxBytes + 1 bytes are read, enough to tell a file that is too large.
juce::Result readBoundedFile (const juce::File& file, size_t maxBytes, std::string& out)
{
    out.clear();

#if JUCE_WINDOWS
    if (! file.existsAsFile())
        return juce::Result::fail ("not a file");

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return juce::Result::fail ("cannot be opened");

    out.resize (maxBytes + 1);
    const auto got = in.read (out.data(), (int) out.size());
    if (got < 0)
        return juce::Result::fail ("cannot be read");
    out.resize ((size_t) got);
#else
    // Non-blocking, so that opening a FIFO returns at once; the type is then
    // checked on the opened descriptor, not on a name that could change.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return juce::Result::fail ("cannot be opened");

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        return juce::Result::fail ("not a regular file");
    }

    out.resize (maxBytes + 1);
    size_t got = 0;
    while (got < out.size())
    {
        const auto n = ::read (fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close (fd);
            return juce::Result::fail ("cannot be read");
        }
        if (n == 0)
            break;
        got += (size_t) n;
    }
    ::close (fd);
    out.resize (got);
#endif

    if (out.size() > maxBytes)
        return juce::Result::fail ("too large");

    return juce::Result::ok();
}

} // namespace

juce::File caseFileFolder()
{
    return userDocumentsFolder().getChildFile ("Quorvane").getChildFile ("Vellumine Presets");
}

juce::File caseFileTarget (const juce::File& chosen)
{
    return chosen.withFileExtension (caseFileExtension);
}

CaseFileSavePlan planCaseFileSave (const juce::File& chosen)
{
    CaseFileSavePlan plan;
    plan.target = caseFileTarget (chosen);
    plan.needsConfirmation = plan.target.exists();
    return plan;
}

ReplaceQuestion caseFileReplaceQuestion (const juce::File& target)
{
    return { "Replace case file?",
             target.getFileName() + " already exists.\n\nREPLACE overwrites it with the current settings.",
             "REPLACE",
             "CANCEL" };
}

CaseFileChooserSpec caseFileChooserSpec (bool forSaving)
{
    using Browser = juce::FileBrowserComponent;
    return { forSaving ? "Save case file" : "Load case file",
             caseFileFolder(),
             caseFilePattern,
             (forSaving ? Browser::saveMode : Browser::openMode) | Browser::canSelectFiles };
}

bool saveCaseFile (VellumineProcessor& processor, const juce::File& file)
{
    // copyState writes the current values into the live tree under the
    // parameter tree's lock and returns a deep copy: the version and the
    // export folder change on the copy only.
    auto copy = processor.parameters.copyState();
    copy.setProperty (versionProperty, state::currentVersion, nullptr);
    copy.removeProperty (exportDirProperty, nullptr);

    const auto xml = copy.createXml();
    if (xml == nullptr)
        return false;

    // The framework writes a temporary file beside the target and renames it
    // over the target, so a failed write leaves an existing file intact.
    return xml->writeTo (caseFileTarget (file));
}

juce::Result installCaseFile (VellumineProcessor& processor, const juce::File& file)
{
    std::string bytes;
    if (const auto read = readBoundedFile (file, state::maxXmlBytes, bytes); read.failed())
        return juce::Result::fail ("case file " + read.getErrorMessage());

    // The export folder never comes from the file: the live one is kept.
    juce::String error;
    auto tree = state::caseFileTreeOfText (bytes, processor.parameters.state.getType(), error);
    if (! tree.isValid())
        return juce::Result::fail (error);

    const auto& live = processor.parameters.state;
    if (live.hasProperty (exportDirProperty))
        tree.setProperty (exportDirProperty, live.getProperty (exportDirProperty), nullptr);

    const auto installed = processor.installStateTree (tree, VellumineProcessor::StateWrites::asGestures);
    if (installed.failed())
        return installed;

    // The state now matches no factory preset: the box names none, and any
    // preset, "INIT" included, can be chosen.
    processor.setFactoryPresetIndex (-1);
    return juce::Result::ok();
}

bool loadCaseFile (VellumineProcessor& processor, const juce::File& file)
{
    return installCaseFile (processor, file).wasOk();
}

} // namespace vlmn
