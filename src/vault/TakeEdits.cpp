#include "TakeEdits.h"

#include "DocumentsFolder.h"
#include "PlatformFiles.h"
#include "Vault.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

namespace vlmn
{

namespace
{
constexpr int renderBlockSamples = 65536;

bool isInList (const std::vector<TakeRecord>& list, int index) noexcept
{
    return index >= 0 && (size_t) index < list.size();
}

const juce::String& copyFailedSentence()
{
    static const juce::String text (juce::CharPointer_UTF8 ("Copy failed \xe2\x80\x94 check the folder permissions"));
    return text;
}

// Gain of region sample d of a region of `length` samples with fades of
// `fadeIn` and `fadeOut` samples.
float regionGain (juce::int64 d, juce::int64 length, juce::int64 fadeIn, juce::int64 fadeOut) noexcept
{
    auto g = 1.0f;
    if (fadeIn >= 1 && d < fadeIn)
        g = (float) (d + 1) / (float) fadeIn;
    if (fadeOut >= 1 && length - d <= fadeOut)
        g *= (float) (length - d) / (float) fadeOut;
    return g;
}
// Why a take file cannot be opened for reading, or an empty string. Only a
// regular file is ever opened: a pipe would wait for a writer.
juce::String unreadableTakeProblem (const juce::File& file)
{
    if (! file.exists())
        return "Capture file is missing on disk";
    if (! platform::isRegularFile (file) || ! juce::FileInputStream (file).openedOk())
        return "Capture file could not be read";
    return {};
}
} // namespace

bool isEditedTake (const TakeRecord& take) noexcept
{
    return take.start > 0.0005f || take.end < 0.9995f || take.fadeIn > 0.0005f || take.fadeOut > 0.0005f;
}

juce::var takeEditsMember (const TakeRecord& take)
{
    const bool nameSaysOut = take.name.contains ("_OUT");
    const bool sourceDiffers = (take.fullOutput == 1) != nameSaysOut;

    if (! isEditedTake (take) && ! sourceDiffers)
        return {};

    auto* member = new juce::DynamicObject();
    member->setProperty ("s", (double) take.start);
    member->setProperty ("e", (double) take.end);
    member->setProperty ("fi", (double) take.fadeIn);
    member->setProperty ("fo", (double) take.fadeOut);
    if (sourceDiffers)
        member->setProperty ("src", take.fullOutput);
    return juce::var (member);
}

juce::String takeNameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return "Name is empty";
    if (name.containsChar ('/') || name.containsChar ('\\'))
        return "Name cannot contain / or \\";
    if (name.contains (".."))
        return "Name cannot contain ..";
    // The framework reads a path that starts with "~" as a home folder.
    if (name.startsWithChar ('~'))
        return "Name cannot start with ~";
    // Hidden and temporary files are never listed as takes.
    if (name.startsWith (tempTakePrefix) || name.startsWithChar ('.'))
        return "Name cannot start with a dot";
    // As the scan hides them: a foreign "X.TMP.wav" is listed, so it must
    // also export and archive.
    if (name.contains (".tmp"))
        return "Name cannot contain .tmp";
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return "Name cannot contain control characters";
    return {};
}

juce::String takeNameLengthProblem (const juce::String& name)
{
    if ((int) name.getNumBytesAsUTF8() <= maxTakeNameBytes)
        return {};

    return "Name is too long: at most " + juce::String (maxTakeNameBytes) + " bytes (fewer letters in most scripts)";
}

namespace
{
// A take that came into the vault with a name too long for the names made
// from it: it keeps its own file, and a render or export says why it fails
// instead of blaming the disk or the folder.
juce::String derivedNamesProblem (const TakeRecord& take)
{
    if (takeNameLengthProblem (take.name).isEmpty())
        return {};

    return "Take name is too long for its renders and copies; rename the take first";
}
} // namespace

void saveTakeEdits (const std::vector<TakeRecord>& list)
{
    const auto folder = getVaultFolder();
    if (! folder.isDirectory())
        return;

    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    juce::StringArray listed;

    for (const auto& take : list)
    {
        const auto fileName = take.file.getFileName();
        listed.add (fileName);
        if (auto member = takeEditsMember (take); ! member.isVoid())
            root->setProperty (fileName, member);
    }

    // Another instance's takes that this list has not seen yet keep theirs.
    const auto previous = readEditsFile (folder);
    if (auto* old = previous.getDynamicObject())
    {
        for (const auto& property : old->getProperties())
        {
            const auto key = property.name.toString();
            if (! listed.contains (key) && takeNameProblem (key).isEmpty() && key.endsWithIgnoreCase (".wav")
                && folder.getChildFile (key).existsAsFile())
                root->setProperty (property.name, property.value);
        }
    }
    else if (root->getProperties().isEmpty() && ! folder.getChildFile (editsFileName).exists())
    {
        return;
    }

    // A failed write leaves the previous edits file as it was.
    writeEditsFile (folder, rootVar);
}

namespace
{
// Renders take `index` straight into `target`, a file of our own that nobody
// else reads until it is complete.
bool renderInto (const std::vector<TakeRecord>& list, int index, const juce::File& target, juce::String& error)
{
    if (! isInList (list, index))
    {
        error = "No capture selected";
        return false;
    }

    const auto& take = list[(size_t) index];
    if (const auto problem = unreadableTakeProblem (take.file); problem.isNotEmpty())
    {
        error = problem;
        return false;
    }

    // The header is outside input: its rate, length and sample size are
    // checked before the framework's reader or the render allocates anything
    // for them.
    const auto facts = probeWavFile (take.file);
    const auto reader = openTakeReader (take.file, facts);

    if (reader == nullptr)
    {
        error = "Capture file could not be read";
        return false;
    }

    const auto total = std::min (reader->lengthInSamples, facts.lengthInSamples);
    const auto s = (juce::int64) ((double) editFraction (take.start, 0.0f) * (double) total);
    const auto f = (juce::int64) ((double) editFraction (take.end, 1.0f) * (double) total);
    const auto e = std::min (std::max (s + 64, f), total);
    const auto length = e - s;
    const auto fadeIn = (juce::int64) ((double) editFraction (take.fadeIn, 0.0f) * (double) length);
    const auto fadeOut = (juce::int64) ((double) editFraction (take.fadeOut, 0.0f) * (double) length);

    auto stream = std::make_unique<juce::FileOutputStream> (target, 32768);
    if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
    {
        error = "Could not open the render file";
        return false;
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), reader->sampleRate, juce::AudioChannelSet::stereo(), 24, {}, 0));
    if (writer == nullptr)
    {
        error = "WAV writer could not be created";
        return false;
    }
    stream.release();

    const auto writeFailed = [&]
    {
        error = "Render write failed (disk full?)";
        writer.reset();
        return false;
    };

    if (length > 0)
    {
        juce::AudioBuffer<float> block (2, renderBlockSamples);

        for (juce::int64 pos = 0; pos < length; pos += renderBlockSamples)
        {
            const auto n = (int) std::min<juce::int64> (length - pos, renderBlockSamples);
            if (! reader->read (&block, 0, n, s + pos, true, true))
            {
                error = "Capture file could not be read";
                writer.reset();
                return false;
            }

            auto* left = block.getWritePointer (0);
            auto* right = block.getWritePointer (1);
            for (int k = 0; k < n; ++k)
            {
                const auto g = regionGain (pos + k, length, fadeIn, fadeOut);
                if (g < 1.0f)
                {
                    left[k] *= g;
                    right[k] *= g;
                }
            }

            if (! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), 2, n))
                return writeFailed();
        }
    }

    // Closing completes the header. The stream reports no failure of its last
    // writes, so the file is read back: it must hold every sample.
    writer.reset();
    const auto written = probeWavFile (target);
    if (! written.readable || written.numChannels != 2 || written.lengthInSamples != length)
        return writeFailed();

    return true;
}
} // namespace

bool renderTakeEdit (const std::vector<TakeRecord>& list, int index, const juce::File& out, juce::String& error)
{
    // The render goes to a hidden file beside `out` and takes its name only
    // when it is complete, so `out` never holds half a render.
    juce::TemporaryFile temp (out, juce::TemporaryFile::useHiddenFile);
    if (! renderInto (list, index, temp.getFile(), error))
        return false;

    if (! replaceWithTemporary (temp.getFile(), out))
    {
        error = "Could not open the render file";
        return false;
    }

    return true;
}

namespace
{
// A render handed out, with what it was made from. Renders never change once
// handed out, so the same edits of the same, unchanged take file are answered
// with the same render without making it again.
struct HandedRender
{
    juce::String takePath;
    juce::int64 takeSize = 0, takeModified = 0;
    float start = 0, end = 1, fadeIn = 0, fadeOut = 0;
    juce::File render;
    juce::int64 renderSize = 0, renderModified = 0;
};

// The newest few renders handed out, shared by every instance in the
// process. Not thread_local: a per-thread object holding strings is destroyed
// when its thread ends, which for a host's message thread can be after the
// module is gone (MinGW's emulated thread storage crashed at exit).
struct HandedRenders
{
    std::mutex lock;
    std::vector<HandedRender> renders;
};

HandedRenders& handedRenders()
{
    static HandedRenders handed;
    return handed;
}

constexpr size_t rememberedRenders = 32;

HandedRender describe (const TakeRecord& take)
{
    HandedRender r;
    r.takePath = take.file.getFullPathName();
    r.takeSize = take.file.getSize();
    r.takeModified = take.file.getLastModificationTime().toMilliseconds();
    r.start = take.start, r.end = take.end, r.fadeIn = take.fadeIn, r.fadeOut = take.fadeOut;
    return r;
}

bool sameSource (const HandedRender& a, const HandedRender& b) noexcept
{
    return a.takePath == b.takePath && a.takeSize == b.takeSize && a.takeModified == b.takeModified
           && a.start == b.start && a.end == b.end && a.fadeIn == b.fadeIn && a.fadeOut == b.fadeOut;
}

// The render already handed out for these edits of this take file, when it
// is still on disk as it was; an empty file otherwise.
juce::File rememberedRender (const HandedRender& wanted)
{
    std::optional<HandedRender> found;
    {
        auto& handed = handedRenders();
        const std::lock_guard<std::mutex> hold (handed.lock);
        for (const auto& r : handed.renders)
            if (sameSource (r, wanted))
                found = r;
    }

    if (found && platform::isRegularFile (found->render) && found->render.getSize() == found->renderSize
        && found->render.getLastModificationTime().toMilliseconds() == found->renderModified)
        return found->render;

    return {};
}

void rememberRender (HandedRender made, const juce::File& render)
{
    made.render = render;
    made.renderSize = render.getSize();
    made.renderModified = render.getLastModificationTime().toMilliseconds();

    auto& handed = handedRenders();
    const std::lock_guard<std::mutex> hold (handed.lock);
    auto& renders = handed.renders;
    renders.erase (std::remove_if (renders.begin(), renders.end(), [&] (const HandedRender& r) { return sameSource (r, made); }),
                   renders.end());
    renders.push_back (std::move (made));
    if (renders.size() > rememberedRenders)
        renders.erase (renders.begin());
}
} // namespace

juce::File editedTakeFile (const std::vector<TakeRecord>& list, int index, juce::String& error)
{
    if (! isInList (list, index))
    {
        error = "No capture selected";
        return {};
    }

    const auto& take = list[(size_t) index];
    if (! isEditedTake (take))
    {
        error = unreadableTakeProblem (take.file);
        return error.isEmpty() ? take.file : juce::File();
    }

    if (auto problem = takeNameProblem (take.name); problem.isNotEmpty() || (problem = derivedNamesProblem (take)).isNotEmpty())
    {
        error = problem;
        return {};
    }

    // Renders go only into a real folder inside the vault, never through a
    // link that leads out of it.
    const auto edits = getVaultFolder().getChildFile ("Edits");
    if (! platform::nameIsTaken (edits))
        platform::createFolderExclusively (edits);
    if (! platform::isRealFolder (edits))
    {
        error = "Could not open the render file";
        return {};
    }
    const auto out = edits.getChildFile (take.name + "_edit.wav");

    const auto source = describe (take);
    if (const auto earlier = rememberedRender (source); earlier.getParentDirectory() == edits)
        return earlier;

    // A host may play a dropped render from where it lies, so a render never
    // changes once handed out: a new one takes the next free name, unless an
    // earlier render of the name holds the same audio.
    juce::TemporaryFile fresh (out, juce::TemporaryFile::useHiddenFile);
    if (! renderInto (list, index, fresh.getFile(), error))
        return {};

    const auto placed = moveToFreeOrIdenticalName (fresh.getFile(), out);
    if (placed == juce::File())
        error = "Could not open the render file";
    else
        rememberRender (source, placed);
    return placed;
}

bool renameTake (std::vector<TakeRecord>& list, int index, const juce::String& newName, juce::String& error)
{
    if (! isInList (list, index))
    {
        error = "No capture selected";
        return false;
    }

    // Separators are refused before the framework's legal-name pass could
    // quietly drop them and glue the parts together.
    const auto typed = newName.trim();
    if (typed.containsChar ('/') || typed.containsChar ('\\'))
    {
        error = takeNameProblem (typed);
        return false;
    }

    const auto name = juce::File::createLegalFileName (typed).trim();
    if (auto problem = takeNameProblem (name); problem.isNotEmpty() || (problem = takeNameLengthProblem (name)).isNotEmpty())
    {
        error = problem;
        return false;
    }

    auto& take = list[(size_t) index];
    const auto wanted = take.file.getParentDirectory().getChildFile (name + ".wav");
    if (wanted == take.file)
        return true;

    // Never replaces: a name in use gets the next free bracketed number.
    const auto target = moveToFreeName (take.file, wanted);
    if (target == juce::File())
    {
        error = "Rename failed on disk";
        return false;
    }

    take.file = target;
    take.name = target.getFileNameWithoutExtension();
    saveTakeEdits (list);
    return true;
}

bool exportTakes (const std::vector<TakeRecord>& list, int index, const juce::File& folder, juce::String& error)
{
    if (! isInList (list, index))
    {
        error = "No capture selected";
        return false;
    }

    if (! folder.isDirectory()
        && (folder.getFullPathName().isEmpty() || folder.createDirectory().failed() || ! folder.isDirectory()))
    {
        error = "Export folder is missing or not writable";
        return false;
    }

    const auto& take = list[(size_t) index];
    if (auto problem = takeNameProblem (take.name); problem.isNotEmpty() || (problem = derivedNamesProblem (take)).isNotEmpty())
    {
        error = problem;
        return false;
    }

    const auto source = editedTakeFile (list, index, error);
    if (source == juce::File())
        return false;

    const auto wanted = folder.getChildFile (take.name + ".wav");
    if (wanted == source)
        return true;

    if (copyToFreeName (source, wanted) == juce::File())
    {
        error = copyFailedSentence();
        return false;
    }

    return true;
}

int exportTakes (const std::vector<TakeRecord>& list, const juce::File& folder, juce::String& error)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (! exportTakes (list, (int) i, folder, error))
            return (int) i;

    return (int) list.size();
}

juce::File defaultExportFolder()
{
    return userDocumentsFolder().getChildFile ("Quorvane").getChildFile ("Vellumine Exports");
}

juce::File exportFolderFor (const juce::String& savedPath)
{
    if (savedPath.isNotEmpty() && juce::File::isAbsolutePath (savedPath))
    {
        const juce::File folder (savedPath);
        if (folder.isDirectory())
            return folder;
    }

    return defaultExportFolder();
}

} // namespace vlmn
