// Reading a state's text: the framework's state block, the XML inside it and
// the tree this build keeps of it. Nothing here touches a processor, so the
// same code serves host restores, case files and the fuzzing targets.
//
// The XML is read by our own single pass, not by the framework's parser: the
// framework keeps an element's attributes in a linked list and removes text
// one node at a time, both quadratic in the size of hostile input, and it
// would keep whatever a file smuggles in. The reader below builds nothing but
// what the state format has, in time proportional to the text.

#include "EditorProperties.h"
#include "PluginState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace vlmn::state
{

namespace
{
const juce::Identifier versionProperty ("vlmn_version");
const juce::Identifier idProperty ("id");
const juce::Identifier valueProperty ("value");
const juce::Identifier paramType ("PARAM");

// New indices of the seven sync lengths that version 1 stored.
constexpr int syncDivisionFromVersion1[7] = { 2, 5, 8, 11, 13, 14, 15 };

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameStart (char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
}

bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The root properties a state keeps, in no particular order.
const std::vector<juce::Identifier>& keptRootProperties()
{
    static const std::vector<juce::Identifier> names {
        versionProperty,
        editorProperty::scale,
        editorProperty::vaultZoom,
        editorProperty::vaultOpen,
        editorProperty::advancedOpen,
        editorProperty::vaultLoop,
        editorProperty::captureDisplay,
        editorProperty::exportFolder,
        editorProperty::vaultFull,
    };
    return names;
}

const juce::Identifier* keptRootProperty (std::string_view name)
{
    for (const auto& id : keptRootProperties())
        if (name == id.toString().toRawUTF8())
            return &id;
    return nullptr;
}

bool isScalarValue (juce::uint32 c) noexcept
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no
// zero byte. The framework's own check lets overlong forms through, and its
// strings then miscount their bytes.
bool isStrictUtf8 (std::string_view text) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* end = p + text.size();

    while (p < end)
    {
        const auto lead = *p++;
        if (lead == 0)
            return false;
        if (lead < 0x80)
            continue;

        int extra = 0;
        juce::uint32 c = 0, least = 0;
        if ((lead & 0xE0) == 0xC0)      { extra = 1; c = lead & 0x1Fu; least = 0x80; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0Fu; least = 0x800; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07u; least = 0x10000; }
        else return false;

        if (end - p < extra)
            return false;
        for (int i = 0; i < extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3Fu);
        }
        p += extra;

        if (c < least || ! isScalarValue (c))
            return false;
    }
    return true;
}

// Appends the UTF-8 form of a code point. Every character a state's text may
// carry counts, control characters included: the framework writes those as
// numeric references, so a state it saved must read back.
bool appendCodePoint (std::string& out, juce::uint32 c)
{
    if (c == 0 || ! isScalarValue (c))
        return false;

    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xC0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xE0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
    else
    {
        out += (char) (0xF0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3F));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
    return true;
}

// An attribute value with its references replaced: the five named ones (in
// any letter case, as the framework's parser reads them) and numeric ones.
// Anything else after an '&' is refused: no writer of states produces it.
bool decodeAttribute (std::string_view raw, std::string& out)
{
    out.clear();
    out.reserve (raw.size());

    for (size_t i = 0; i < raw.size();)
    {
        const auto c = raw[i];
        if (c != '&')
        {
            out += c;
            ++i;
            continue;
        }

        const auto end = raw.find (';', i);
        if (end == std::string_view::npos || end - i > 12)
            return false;

        const auto name = raw.substr (i + 1, end - i - 1);
        const auto is = [&] (std::string_view n) {
            return name.size() == n.size()
                && std::equal (name.begin(), name.end(), n.begin(), [] (char a, char b) { return (a | 0x20) == b; });
        };

        if (name.size() >= 2 && name[0] == '#')
        {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const auto digits = name.substr (hex ? 2 : 1);
            juce::uint32 code = 0;
            const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()
                || ! appendCodePoint (out, code))
                return false;
        }
        else if (is ("amp")) out += '&';
        else if (is ("lt")) out += '<';
        else if (is ("gt")) out += '>';
        else if (is ("quot")) out += '"';
        else if (is ("apos")) out += '\'';
        else return false;

        i = end + 1;
    }
    return true;
}

// One attribute as it stands in the text.
struct RawAttribute
{
    std::string_view name;
    std::string_view value;  // between the quotes, references not yet replaced
};

// A single pass over the XML subset states are written in: an optional
// declaration, comments, elements with quoted attributes, text and CDATA; no
// document type (so no entity definitions), closing tags matching, nesting at
// most `maxDepth`, no element repeating an attribute, bounded counts. Text
// and CDATA are skipped, never kept. When `root` is given it receives the
// root's type and kept properties, and one child per element directly below
// the root that carries an "id", with that id and its "value"; no two of
// those children may carry the same id.
class StateReader
{
public:
    StateReader (std::string_view textIn, int maxDepthIn, juce::ValueTree* rootIn)
        : text (textIn), maxDepth (maxDepthIn), root (rootIn) {}

    bool read()
    {
        // Prolog: whitespace, comments, the declaration and other instructions.
        for (;;)
        {
            skipSpace();
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return fail ("unclosed declaration");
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

        if (! elements())
            return false;

        // Epilogue: whitespace and comments only.
        for (;;)
        {
            skipSpace();
            if (atEnd())
                return true;
            if (! startsWith ("<!--"))
                return fail ("text after the root element");
            if (! skipComment())
                return false;
        }
    }

    juce::String error;

private:
    // The root element and everything inside it, without recursion: `open`
    // holds the names of the elements entered and not yet closed.
    bool elements()
    {
        std::vector<std::string_view> open;

        for (;;)
        {
            // Here we stand on the '<' of a start tag.
            if (! consume ('<'))
                return fail ("no element");

            const auto name = readName();
            if (name.empty())
                return fail ("an element without a name");

            if (++elementCount > maxStateElements)
                return fail ("too many elements");

            bool selfClosing = false;
            if (! attributes (selfClosing))
                return false;

            if (! took (name, open.size()))
                return false;

            if (! selfClosing)
            {
                if ((int) open.size() >= maxDepth)
                    return fail ("nested too deeply");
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
                    ++pos;  // character data, skipped

                if (atEnd())
                    return fail ("unclosed element");

                if (startsWith ("<!--"))
                {
                    if (! skipComment())
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return fail ("unclosed CDATA");
                }
                else if (startsWith ("</"))
                {
                    pos += 2;
                    if (readName() != open.back())
                        return fail ("closing tag does not match");
                    skipSpace();
                    if (! consume ('>'))
                        return fail ("unclosed closing tag");
                    open.pop_back();
                    if (open.empty())
                        return true;
                }
                else if (startsWith ("<!") || startsWith ("<?"))
                {
                    return fail ("a declaration inside the root element");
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
        current.clear();

        for (;;)
        {
            const auto hadSpace = skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                selfClosing = true;
                return noRepeatedAttribute();
            }

            if (consume ('>'))
                return noRepeatedAttribute();

            if (! hadSpace)
                return fail ("attributes not separated");

            const auto name = readName();
            if (name.empty())
                return fail ("an attribute without a name");

            skipSpace();
            if (! consume ('='))
                return fail ("an attribute without a value");
            skipSpace();

            if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
                return fail ("an attribute value without quotes");

            const auto quote = text[pos++];
            const auto start = pos;
            while (! atEnd() && text[pos] != quote)
                if (text[pos++] == '<')
                    return fail ("'<' inside an attribute value");

            if (atEnd())
                return fail ("unclosed attribute value");

            const auto value = text.substr (start, pos - start);
            ++pos;

            // Every value's references must be ones a state writer makes,
            // whether or not the attribute is kept.
            if (value.find ('&') != std::string_view::npos && ! decodeAttribute (value, decoded))
                return fail ("a reference the state format does not use");

            if ((int) current.size() >= maxAttributesPerElement)
                return fail ("too many attributes");
            current.push_back ({ name, value });
        }
    }

    // XML allows an attribute once per element. The framework's parser keeps
    // both copies and its readers disagree on which counts, so a repeat could
    // hide a value from one reader and give it to the next.
    bool noRepeatedAttribute()
    {
        if (current.size() < 2)
            return true;

        names.clear();
        for (const auto& a : current)
            names.push_back (a.name);
        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return fail ("an attribute repeated in one element");
        return true;
    }

    // Keeps what the state format has of the element just read, whose
    // attributes are in `current`, at `depth` (0 for the root).
    bool took (std::string_view name, size_t depth)
    {
        if (root == nullptr || depth > 1)
            return true;

        if (depth == 0)
        {
            *root = juce::ValueTree (juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())));
            for (const auto& a : current)
            {
                if (const auto* id = keptRootProperty (a.name))
                {
                    if (! decodeAttribute (a.value, decoded))
                        return fail ("a reference the state format does not use");
                    root->setProperty (*id, juce::String::fromUTF8 (decoded.data(), (int) decoded.size()), nullptr);
                }
            }
            return true;
        }

        const RawAttribute* id = nullptr;
        const RawAttribute* value = nullptr;
        for (const auto& a : current)
        {
            if (a.name == "id")
                id = &a;
            else if (a.name == "value")
                value = &a;
        }

        if (id == nullptr)
            return true;  // nothing a state needs

        if (! decodeAttribute (id->value, decoded))
            return fail ("a reference the state format does not use");

        // One child per identifier: the framework's own readers of the tree
        // do not agree which of two would count.
        if (! ids.insert (decoded).second)
            return fail ("two children with the id " + juce::String::fromUTF8 (decoded.data(), (int) decoded.size()).substring (0, 64));

        juce::ValueTree child (juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())));
        child.setProperty (idProperty, juce::String::fromUTF8 (decoded.data(), (int) decoded.size()), nullptr);
        if (value != nullptr)
        {
            if (! decodeAttribute (value->value, decoded))
                return fail ("a reference the state format does not use");
            child.setProperty (valueProperty, juce::String::fromUTF8 (decoded.data(), (int) decoded.size()), nullptr);
        }
        root->appendChild (child, nullptr);
        return true;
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
        if (! skipPast ("-->"))
            return fail ("unclosed comment");
        return true;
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

    bool fail (const juce::String& why)
    {
        if (error.isEmpty())
            error = "state text is not a plain XML state: " + why;
        return false;
    }

    bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }
    bool atEnd() const { return pos >= text.size(); }

    std::string_view text;
    size_t pos = 0;
    int maxDepth;
    juce::ValueTree* root;
    int elementCount = 0;
    std::vector<RawAttribute> current;
    std::vector<std::string_view> names;
    std::unordered_set<std::string> ids;
    std::string decoded;
};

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

// The text of a kept editor property, or nothing when the property cannot be
// kept: too long to save back safely, or a scale that is not a number.
std::optional<juce::var> keptPropertyValue (const juce::Identifier& name, const juce::var& value)
{
    if (name == versionProperty)
        return juce::var (currentVersion);

    const auto text = value.toString();
    if (text.getNumBytesAsUTF8() > maxPropertyBytes)
        return {};

    // The editor's scale is the one numeric editor property: one that is not a
    // finite number is dropped, and the editor fits itself to the screen.
    if (name == editorProperty::scale && ! finiteNumberOf (value))
        return {};

    // Numbers and flags set by the editor keep their own type; text read from
    // a state stays text, so that it saves back as it was read.
    return value;
}
} // namespace

//==============================================================================
bool isPlainXml (std::string_view text, int maxDepth)
{
    return StateReader (text, maxDepth, nullptr).read();
}

juce::ValueTree stateTreeOfText (std::string_view text, juce::String& error)
{
    if (text.size() > maxXmlBytes)
    {
        error = "state text too large";
        return {};
    }

    if (! isStrictUtf8 (text))
    {
        error = "state text is not UTF-8";
        return {};
    }

    juce::ValueTree tree;
    StateReader reader (text, maxXmlDepth, &tree);
    if (! reader.read())
    {
        error = reader.error;
        return {};
    }
    return tree;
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

void migrateToCurrentVersion (juce::ValueTree& tree, const juce::String& syncDivisionId)
{
    // Outside numbers are clamped as doubles before any conversion to an
    // integer: a huge, infinite or NaN value must not reach the conversion.
    const auto version = finiteNumberOf (tree.getProperty (versionProperty, 1));
    if (version && *version >= currentVersion)
        return;

    for (auto child : tree)
    {
        if (child.getProperty (idProperty).toString() != syncDivisionId)
            continue;

        // A missing or unreadable value counts as the old default, "1 Bar";
        // one outside the old seven is clamped to the nearest, as old builds
        // read it.
        const auto old = finiteNumberOf (child.getProperty (valueProperty)).value_or (4.0);
        const auto oldIndex = (int) (float) juce::jlimit (0.0, 6.0, old);
        child.setProperty (valueProperty, (double) syncDivisionFromVersion1[oldIndex], nullptr);
    }

    tree.setProperty (versionProperty, currentVersion, nullptr);
}

juce::ValueTree keptStateTree (const juce::ValueTree& migrated, const juce::Identifier& type,
                               const std::vector<ParameterRule>& parameters, juce::String& error)
{
    // The tree to install is built from scratch: its type, the properties the
    // format has (in the order they came, so a save restored saves back the
    // same), then one child per parameter.
    juce::ValueTree kept (type);
    for (int i = 0; i < migrated.getNumProperties(); ++i)
    {
        const auto name = migrated.getPropertyName (i);
        if (std::find (keptRootProperties().begin(), keptRootProperties().end(), name) == keptRootProperties().end())
            continue;
        if (const auto value = keptPropertyValue (name, migrated.getProperty (name)))
            kept.setProperty (name, *value, nullptr);
    }

    const auto ruleOf = [&] (const juce::String& id) -> const ParameterRule* {
        for (const auto& rule : parameters)
            if (rule.id == id)
                return &rule;
        return nullptr;
    };

    std::vector<bool> seen (parameters.size(), false);
    const auto addChild = [&] (const ParameterRule& rule, double value) {
        juce::ValueTree param (paramType);
        param.setProperty (idProperty, rule.id, nullptr);
        param.setProperty (valueProperty, value, nullptr);
        kept.appendChild (param, nullptr);
        seen[(size_t) (&rule - parameters.data())] = true;
    };

    // Parameter children in the order the state holds them; a child of any
    // type counts by its "id", as the framework matches them. Children naming
    // no parameter of this build are dropped.
    for (const auto& child : migrated)
    {
        const auto* rule = ruleOf (child.getProperty (idProperty).toString());
        if (rule == nullptr)
            continue;

        if (seen[(size_t) (rule - parameters.data())])
        {
            error = "two children for the parameter " + rule->id;
            return {};
        }

        double value = rule->defaultValue;

        // A value that is not a finite number is dropped: the default stands.
        if (const auto stored = finiteNumberOf (child.getProperty (valueProperty)))
        {
            const auto slack = 1.0e-6 * (rule->end - rule->start);
            if (*stored < rule->start - slack || *stored > rule->end + slack)
            {
                error = "value of " + rule->id + " out of range";
                return {};
            }
            value = juce::jlimit (rule->start, rule->end, *stored);
        }

        addChild (*rule, value);
    }

    // A parameter the state does not carry (an older build had fewer) takes
    // its default, instead of keeping whatever the instance held before.
    for (const auto& rule : parameters)
        if (! seen[(size_t) (&rule - parameters.data())])
            addChild (rule, rule.defaultValue);

    return kept;
}

juce::ValueTree caseFileTreeOfText (std::string_view text, const juce::Identifier& type, juce::String& error)
{
    // Editors on some systems put a byte-order mark before the text.
    constexpr std::string_view mark ("\xEF\xBB\xBF");
    if (text.substr (0, mark.size()) == mark)
        text.remove_prefix (mark.size());

    auto tree = stateTreeOfText (text, error);
    if (! tree.isValid())
        return {};

    // Exactly the state's type: a host restore forgives the letter case, a
    // file that merely looks like a state does not get that far.
    if (tree.getType() != type)
    {
        error = "case file root is not " + type.toString();
        return {};
    }

    // The export folder is this machine's business, never a shared file's.
    tree.removeProperty (editorProperty::exportFolder, nullptr);
    return tree;
}

} // namespace vlmn::state
