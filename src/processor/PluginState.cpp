// Saving and restoring the plug-in's state: the parameter tree as single-line
// XML inside the framework's state block, with the migration of older trees.
//
// Everything that comes back from a host is treated as outside input. A block
// is checked whole (header, length, text, XML structure, every value) before
// anything of the running plug-in changes, so a damaged block either restores
// a complete, valid state or leaves the old one exactly as it was.

#include "EditorProperties.h"
#include "PluginState.h"
#include "VellumineProcessor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace vlmn
{

namespace
{
const juce::Identifier versionProperty ("vlmn_version");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier paramType ("PARAM");

// New indices of the seven sync lengths that version 1 stored.
constexpr int syncDivisionFromVersion1[7] = { 2, 5, 8, 11, 13, 14, 15 };

//==============================================================================
bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameStart (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A strict reader of the XML subset that states are written in. It does not
// build anything: it only decides whether the framework's parser may see the
// text. Whatever it accepts has an unambiguous element structure, so the depth
// it measures is the depth the framework's parser will recurse to.
class PlainXmlChecker
{
public:
    PlainXmlChecker (std::string_view textIn, int maxDepthIn) : text (textIn), maxDepth (maxDepthIn) {}

    bool check()
    {
        // Prolog: whitespace, comments, the declaration and other instructions.
        for (;;)
        {
            skipSpace();
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipComment())
                    return false;
            }
            else
            {
                break;
            }
        }

        if (! element())
            return false;

        // Epilogue: whitespace and comments only.
        for (;;)
        {
            skipSpace();
            if (atEnd())
                return true;
            if (! startsWith ("<!--") || ! skipComment())
                return false;
        }
    }

private:
    // One element and everything inside it, without recursion: `open` holds
    // the names of the elements entered and not yet closed.
    bool element()
    {
        std::vector<std::string_view> open;

        for (;;)
        {
            // Here we stand on the '<' of a start tag.
            if (! consume ('<'))
                return false;

            const auto name = readName();
            if (name.empty())
                return false;

            bool selfClosing = false;
            if (! attributes (selfClosing))
                return false;

            if (! selfClosing)
            {
                if ((int) open.size() >= maxDepth)
                    return false;
                open.push_back (name);
            }
            else if (open.empty())
            {
                return true;
            }

            // Content of the innermost open element, up to its next child or
            // up to closing tags.
            for (;;)
            {
                while (! atEnd() && text[pos] != '<')
                    ++pos;  // character data

                if (atEnd())
                    return false;

                if (startsWith ("<!--"))
                {
                    if (! skipComment())
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    pos += 2;
                    if (readName() != open.back())
                        return false;
                    skipSpace();
                    if (! consume ('>'))
                        return false;
                    open.pop_back();
                    if (open.empty())
                        return true;
                }
                else
                {
                    break;  // a child element starts here
                }
            }
        }
    }

    bool attributes (bool& selfClosing)
    {
        for (;;)
        {
            const auto hadSpace = skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                selfClosing = true;
                return true;
            }

            if (consume ('>'))
                return true;

            if (! hadSpace || readName().empty())
                return false;

            skipSpace();
            if (! consume ('='))
                return false;
            skipSpace();

            if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
                return false;

            const auto quote = text[pos++];
            while (! atEnd() && text[pos] != quote)
                if (text[pos++] == '<')
                    return false;

            if (! consume (quote))
                return false;
        }
    }

    std::string_view readName()
    {
        const auto start = pos;
        if (atEnd() || ! isNameStart (text[pos]))
            return {};
        while (! atEnd() && isNameChar (text[pos]))
            ++pos;
        return text.substr (start, pos - start);
    }

    bool skipComment()
    {
        pos += 4;
        return skipPast ("-->");
    }

    bool skipPast (std::string_view terminator)
    {
        const auto found = text.find (terminator, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + terminator.size();
        return true;
    }

    bool skipSpace()
    {
        const auto start = pos;
        while (! atEnd() && isSpace (text[pos]))
            ++pos;
        return pos != start;
    }

    bool consume (char c)
    {
        if (atEnd() || text[pos] != c)
            return false;
        ++pos;
        return true;
    }

    bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }
    bool atEnd() const { return pos >= text.size(); }

    std::string_view text;
    size_t pos = 0;
    int maxDepth;
};

// The state tree has no place for text content: what a hand edit may have put
// between elements is dropped before the XML becomes a tree.
void removeTextElements (juce::XmlElement& element)
{
    element.deleteAllTextElements();
    for (auto* child : element.getChildIterator())
        removeTextElements (*child);
}

bool isDecimalNumber (std::string_view s)
{
    size_t i = 0;
    const auto digitsFrom = [&] {
        const auto start = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };

    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;

    auto mantissaDigits = digitsFrom();
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        mantissaDigits += digitsFrom();
    }

    if (mantissaDigits == 0)
        return false;

    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digitsFrom() == 0)
            return false;
    }

    return i == s.size();
}

} // namespace

//==============================================================================
namespace state
{

bool isPlainXml (std::string_view text, int maxDepth)
{
    return PlainXmlChecker (text, maxDepth).check();
}

std::unique_ptr<juce::XmlElement> parseStateXml (std::string_view text, juce::String& error)
{
    if (text.size() > maxXmlBytes)
    {
        error = "state text too large";
        return {};
    }

    if (text.find ('\0') != std::string_view::npos
        || ! juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
    {
        error = "state text is not UTF-8";
        return {};
    }

    if (! isPlainXml (text))
    {
        error = "state text is not plain XML of bounded depth";
        return {};
    }

    juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) text.size()));
    auto root = document.getDocumentElement();
    if (root == nullptr)
        error = "state text does not parse: " + document.getLastParseError();

    return root;
}

juce::ValueTree stateTreeOfText (std::string_view text, juce::String& error)
{
    auto xml = parseStateXml (text, error);
    if (xml == nullptr)
        return {};

    removeTextElements (*xml);  // depth is bounded by the check in parseStateXml
    return juce::ValueTree::fromXml (*xml);
}

std::optional<std::string_view> xmlTextOfBlock (const void* data, int sizeInBytes, juce::String& error)
{
    if (data == nullptr || sizeInBytes <= 9)
    {
        error = "state block too short";
        return {};
    }

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != blockMagic)
    {
        error = "state block has the wrong magic number";
        return {};
    }

    // The text and its terminating zero byte must lie inside the block.
    const auto length = (juce::int64) (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0 || 8 + length + 1 > (juce::int64) sizeInBytes || bytes[8 + length] != 0)
    {
        error = "state block length does not match its contents";
        return {};
    }

    return std::string_view (bytes + 8, (size_t) length);
}

std::optional<double> finiteNumberOf (const juce::var& value)
{
    double number = 0.0;

    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
    {
        number = (double) value;
    }
    else if (value.isString())
    {
        const auto text = value.toString().trim().toStdString();
        if (! isDecimalNumber (text))
            return {};

        // Locale-independent; a number beyond the double range reports an error.
        const auto* first = text.data() + (text[0] == '+' ? 1 : 0);
        const auto result = std::from_chars (first, text.data() + text.size(), number);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            return {};
    }
    else
    {
        return {};
    }

    if (! std::isfinite (number))
        return {};

    return number;
}

} // namespace state

//==============================================================================
void VellumineProcessor::setEditorProperty (const juce::Identifier& key, const juce::var& value)
{
    const juce::ScopedLock lock (stateCopyLock);
    if (parameters.state.isValid())
        parameters.state.setProperty (key, value, nullptr);
}

juce::var VellumineProcessor::getEditorProperty (const juce::Identifier& key, const juce::var& fallback) const
{
    return parameters.state.getProperty (key, fallback);
}

void VellumineProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    {
        const juce::ScopedLock lock (stateCopyLock);
        copy = parameters.copyState();
    }
    copy.setProperty (versionProperty, state::currentVersion, nullptr);

    if (const auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void VellumineProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A refused block leaves everything as it was; the host has no channel for
    // the reason, so it is only returned to direct callers of restoreState.
    restoreState (data, sizeInBytes);
}

juce::Result VellumineProcessor::restoreState (const void* data, int sizeInBytes)
{
    juce::String error;

    const auto text = state::xmlTextOfBlock (data, sizeInBytes, error);
    if (! text)
        return juce::Result::fail (error);

    const auto tree = state::stateTreeOfText (*text, error);
    if (! tree.isValid())
        return juce::Result::fail (error);

    return installStateTree (tree);
}

void VellumineProcessor::applyStateTree (juce::ValueTree& tree)
{
    // Outside numbers are clamped as doubles before any conversion to an
    // integer: a huge, infinite or NaN value must not reach the conversion.
    const auto version = state::finiteNumberOf (tree.getProperty (versionProperty, 1));
    if (version && *version >= state::currentVersion)
        return;

    const auto syncDivId = parameterId (Param::advSyncDiv);

    for (auto child : tree)
    {
        if (child.getProperty (idProperty).toString() != syncDivId)
            continue;

        // A missing or unreadable value counts as the old default, "1 Bar".
        const auto old = state::finiteNumberOf (child.getProperty (valueProperty)).value_or (4.0);
        const auto oldIndex = (int) (float) juce::jlimit (0.0, 6.0, old);
        child.setProperty (valueProperty, (double) syncDivisionFromVersion1[oldIndex], nullptr);
    }

    tree.setProperty (versionProperty, state::currentVersion, nullptr);
}

juce::Result VellumineProcessor::installStateTree (const juce::ValueTree& source, StateWrites writes)
{
    const auto stateType = parameters.state.getType();

    // The framework's own check ignores letter case; the live tree must keep
    // its exact type, or every later save would write the wrong root tag.
    if (! source.isValid() || ! source.getType().toString().equalsIgnoreCase (stateType.toString()))
        return juce::Result::fail ("state root is not " + stateType.toString());

    auto migrated = source.createCopy();
    applyStateTree (migrated);

    // Build the tree to install from scratch: its type, its properties (the
    // version and the editor's), then one child per parameter in the
    // processor's order. Every parameter gets a child, so one the state does
    // not carry (an older build had fewer) takes its default, instead of
    // keeping whatever value the instance held before.
    juce::ValueTree installed (stateType);
    installed.copyPropertiesFrom (migrated, nullptr);

    // The editor's scale is the one numeric editor property: one that is not a
    // finite number is dropped, and the editor fits itself to the screen.
    if (installed.hasProperty (editorProperty::scale)
        && ! state::finiteNumberOf (installed.getProperty (editorProperty::scale)))
        installed.removeProperty (editorProperty::scale, nullptr);

    for (const auto& spec : parameterTable)
    {
        const auto id = parameterId (spec.param);
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;

        double value = spec.defaultValue;

        // The first child naming the parameter counts, whatever its type: the
        // framework matches children by "id" alone.
        const auto child = migrated.getChildWithProperty (idProperty, id);
        if (child.isValid())
        {
            // A value that is not a finite number is dropped: the default stands.
            if (const auto stored = state::finiteNumberOf (child.getProperty (valueProperty)))
            {
                const auto& range = parameter->getNormalisableRange();
                const auto slack = 1.0e-6 * (double) (range.end - range.start);
                if (*stored < range.start - slack || *stored > range.end + slack)
                    return juce::Result::fail ("value of " + id + " out of range");

                value = juce::jlimit ((double) range.start, (double) range.end, *stored);
            }
        }

        juce::ValueTree param (paramType);
        param.setProperty (idProperty, id, nullptr);
        param.setProperty (valueProperty, value, nullptr);
        installed.appendChild (param, nullptr);
    }

    // Children that are not parameter children (a later build's, for instance)
    // travel on unchanged; the duplicates of a parameter child are dropped.
    for (const auto& child : migrated)
    {
        const auto id = child.getProperty (idProperty).toString();
        if (id.isEmpty() || parameters.getParameter (id) == nullptr)
            installed.appendChild (child.createCopy(), nullptr);
    }

    if (writes == StateWrites::asGestures)
        writeChangesAsGestures (installed);

    parameters.replaceState (installed);
    return juce::Result::ok();
}

void VellumineProcessor::writeChangesAsGestures (juce::ValueTree& installed)
{
    for (auto child : installed)
    {
        const auto id = child.getProperty (idProperty).toString();
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr)
            continue;  // a child that only travels along

        // What the parameter would hold after the install, compared with what
        // it holds now, both as the parameter tree's own snapped values.
        auto* live = parameters.getRawParameterValue (id);
        const auto wanted = parameter->convertFrom0to1 (
            parameter->convertTo0to1 ((float) (double) child.getProperty (valueProperty)));

        if (wanted != live->load())
            setAsGesture (*parameter, parameter->convertTo0to1 (wanted));

        // The installed child then holds exactly the value the parameter has,
        // so replacing the tree tells the host nothing more.
        child.setProperty (valueProperty, (double) live->load(), nullptr);
    }
}

} // namespace vlmn
