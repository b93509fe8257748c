// Reading a state's text: the framework's state block, the XML inside it and
// the tree this build keeps of it. Nothing here touches a processor, so the
// same code serves host restores, case files and the fuzzing targets.
//
// The XML is read by our own single pass, not by the framework's parser: the
// framework keeps an element's attributes in a linked list and removes text
// one node at a time, both quadratic in the size of hostile input, and it
// would keep whatever a file smuggles in. The reader below builds nothing but
// what the state format has, in time proportional to the text. It reads XML
// 1.0 as a conforming parser does (the fuzzing target StateXml holds it to
// expat's reading), refusing what goes beyond a state, and takes two things
// earlier saves hold beyond XML (see readReference).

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

bool isXmlCharacter (juce::uint32 c) noexcept
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The framework writes a control character of a property's text as a decimal
// reference ("&#1;"), which XML does not allow; states it saved hold them, so
// those read as the character they name.
bool isWrittenControlCharacter (juce::uint32 c) noexcept
{
    return c >= 1 && c < 0x20;
}

enum class Characters { fine, notUtf8, notXml };

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) of
// characters XML allows in a text (no zero byte, no control character but
// tab, line feed and carriage return, neither U+FFFE nor U+FFFF). The
// framework's own check lets overlong forms through, and its strings then
// miscount their bytes.
Characters checkCharacters (std::string_view text, bool controlCharacters) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* end = p + text.size();

    while (p < end)
    {
        const auto lead = *p++;
        juce::uint32 c = lead;

        if (lead >= 0x80)
        {
            int extra = 0;
            juce::uint32 least = 0;
            if ((lead & 0xE0) == 0xC0)      { extra = 1; c = lead & 0x1Fu; least = 0x80; }
            else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0Fu; least = 0x800; }
            else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07u; least = 0x10000; }
            else return Characters::notUtf8;

            if (end - p < extra)
                return Characters::notUtf8;
            for (int i = 0; i < extra; ++i)
            {
                if ((p[i] & 0xC0) != 0x80)
                    return Characters::notUtf8;
                c = (c << 6) | (p[i] & 0x3Fu);
            }
            p += extra;

            if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                return Characters::notUtf8;
        }

        if (! isXmlCharacter (c) && ! (controlCharacters && isWrittenControlCharacter (c)))
            return Characters::notXml;
    }
    return Characters::fine;
}

// Appends the UTF-8 form of a character.
void appendCodePoint (std::string& out, juce::uint32 c)
{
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
}

// What a reference reads as.
enum class Reference
{
    character,    // the character it names
    noCharacter,  // a well-formed decimal reference to a number that is no character
    refused,      // anything else XML does not read
};

// Reads the reference starting at the '&' at text[pos] and, unless refused,
// moves `pos` past its ';'. XML's rules: the five named entities, spelt
// exactly; decimal "&#65;" and hexadecimal "&#x41;" (a small x) references to
// characters XML allows. Beyond them, decimal references to control
// characters, as the framework writes them, and (as noCharacter) decimal
// references to numbers that are no character, which older builds wrote for
// folder names that were not UTF-8.
Reference readReference (std::string_view text, size_t& pos, juce::uint32& code)
{
    auto i = pos + 1;

    if (i < text.size() && text[i] == '#')
    {
        ++i;
        const bool hex = i < text.size() && text[i] == 'x';
        if (hex)
            ++i;

        // Digits are read one at a time, the value held just past the
        // largest character, so a long run of them costs no more than its
        // length and cannot overflow.
        const auto digitsStart = i;
        juce::uint32 value = 0;
        for (; i < text.size(); ++i)
        {
            const auto c = text[i];
            juce::uint32 digit = 0;
            if (c >= '0' && c <= '9')                 digit = (juce::uint32) (c - '0');
            else if (hex && c >= 'a' && c <= 'f')     digit = (juce::uint32) (c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')     digit = (juce::uint32) (c - 'A' + 10);
            else break;
            value = std::min<juce::uint32> (value * (hex ? 16u : 10u) + digit, 0x110000u);
        }

        if (i == digitsStart || i >= text.size() || text[i] != ';')
            return Reference::refused;

        pos = i + 1;
        code = value;
        if (isXmlCharacter (value) || (! hex && isWrittenControlCharacter (value)))
            return Reference::character;
        return hex ? Reference::refused : Reference::noCharacter;
    }

    // A named reference: at most four letters, then ';'.
    const auto nameStart = i;
    while (i < text.size() && i - nameStart < 5 && isNameChar (text[i]))
        ++i;
    if (i >= text.size() || text[i] != ';')
        return Reference::refused;

    const auto name = text.substr (nameStart, i - nameStart);
    if (name == "amp")       code = '&';
    else if (name == "lt")   code = '<';
    else if (name == "gt")   code = '>';
    else if (name == "quot") code = '"';
    else if (name == "apos") code = '\'';
    else return Reference::refused;

    pos = i + 1;
    return Reference::character;
}

// An attribute value as XML reads it: references replaced, and each raw tab,
// line feed or carriage return read as a space (a carriage return and line
// feed together as one). A reference to no character is left out, and the
// result says so.
Reference decodeAttribute (std::string_view raw, std::string& out)
{
    out.clear();
    out.reserve (raw.size());
    auto result = Reference::character;

    for (size_t i = 0; i < raw.size();)
    {
        const auto c = raw[i];
        if (c == '&')
        {
            juce::uint32 code = 0;
            const auto reference = readReference (raw, i, code);
            if (reference == Reference::refused)
                return reference;
            if (reference == Reference::noCharacter)
                result = reference;
            else
                appendCodePoint (out, code);
            continue;
        }

        if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
            ++i;
        out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
        ++i;
    }
    return result;
}

// One attribute as it stands in the text.
struct RawAttribute
{
    std::string_view name;
    std::string_view value;  // between the quotes, references not yet replaced
};

// A single pass over the text as an XML 1.0 parser reads it: an XML
// declaration only as the very first thing (version 1.0, UTF-8 if it names
// an encoding), comments without "--" inside, processing instructions,
// exactly one root element, closing tags matching, quoted attributes none of
// which an element repeats, text and CDATA without a "]]>" of their own,
// references as readReference takes them. Within what a state needs: no
// document type (so no entities of its own), names in ASCII, nesting at most
// `maxDepth`, bounded counts; past those the text is refused as going beyond
// a state, not as malformed. Text and CDATA are checked and skipped, never
// kept. When `root` is given it receives the root's type and kept
// properties, and one child per element directly below the root that
// carries an "id", with that id and its "value"; no two of those children
// may carry the same id.
class StateReader
{
public:
    StateReader (std::string_view textIn, int maxDepthIn, juce::ValueTree* rootIn)
        : text (textIn), maxDepth (maxDepthIn), root (rootIn) {}

    bool read()
    {
        if (startsWith ("<?") && ! instruction (true))
            return false;

        if (! miscellany())
            return false;

        if (startsWith ("<!DOCTYPE"))
            return limit ("a document type");

        if (! elements() || ! miscellany())
            return false;

        if (! atEnd())
            return fail ("text after the root element");
        return true;
    }

    juce::String error;

private:
    // Whitespace, comments and processing instructions, as before and after
    // the root element.
    bool miscellany()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (! comment())
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! instruction (false))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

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

            std::string_view name;
            if (! readName (name, "an element without a name"))
                return false;

            if (++elementCount > maxStateElements)
                return limit ("too many elements");

            bool selfClosing = false;
            if (! attributes (open.size(), selfClosing))
                return false;

            if (! took (name, open.size()))
                return false;

            if (! selfClosing)
            {
                if ((int) open.size() >= maxDepth)
                    return limit ("nested too deeply");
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
                if (! characterData())
                    return false;

                if (atEnd())
                    return fail ("unclosed element");

                if (startsWith ("<!--"))
                {
                    if (! comment())
                        return false;
                }
                else if (startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return fail ("unclosed CDATA");
                }
                else if (startsWith ("<?"))
                {
                    if (! instruction (false))
                        return false;
                }
                else if (startsWith ("</"))
                {
                    pos += 2;
                    std::string_view closing;
                    if (! readName (closing, "a closing tag without a name"))
                        return false;
                    if (closing != open.back())
                        return fail ("closing tag does not match");
                    skipSpace();
                    if (! consume ('>'))
                        return fail ("unclosed closing tag");
                    open.pop_back();
                    if (open.empty())
                        return true;
                }
                else if (startsWith ("<!"))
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

    // Text up to the next '<': checked, not kept.
    bool characterData()
    {
        while (! atEnd() && text[pos] != '<')
        {
            if (text[pos] == '&')
            {
                juce::uint32 code = 0;
                if (readReference (text, pos, code) != Reference::character)
                    return fail ("a reference XML does not read in text");
            }
            else if (text[pos] == ']' && startsWith ("]]>"))
            {
                return fail ("']]>' in text");
            }
            else
            {
                ++pos;
            }
        }
        return true;
    }

    bool attributes (size_t depth, bool& selfClosing)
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

            std::string_view name;
            if (! readName (name, "an attribute without a name"))
                return false;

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

            // Every value must read, whether or not the attribute is kept;
            // only a kept property of the root may name no character (it is
            // then dropped, see took()).
            const auto reference = decodeAttribute (value, decoded);
            if (reference == Reference::refused)
                return fail ("a reference XML does not read in an attribute value");
            if (reference == Reference::noCharacter && ! (depth == 0 && keptRootProperty (name) != nullptr))
                return fail ("a reference to no character");

            if ((int) current.size() >= maxAttributesPerElement)
                return limit ("too many attributes");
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
                // A property an older build saved from a name that was not
                // UTF-8 (a folder's) holds a reference to no character: it
                // names nothing this machine can find again, so it is left
                // out and the rest of the state stands.
                if (const auto* id = keptRootProperty (a.name))
                    if (decodeAttribute (a.value, decoded) == Reference::character)
                        root->setProperty (*id, juce::String::fromUTF8 (decoded.data(), (int) decoded.size()), nullptr);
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

        decodeAttribute (id->value, decoded);

        // One child per identifier: the framework's own readers of the tree
        // do not agree which of two would count.
        if (! ids.insert (decoded).second)
            return limit ("two children with the id " + juce::String::fromUTF8 (decoded.data(), (int) decoded.size()).substring (0, 64));

        juce::ValueTree child (juce::Identifier (juce::String::fromUTF8 (name.data(), (int) name.size())));
        child.setProperty (idProperty, juce::String::fromUTF8 (decoded.data(), (int) decoded.size()), nullptr);
        if (value != nullptr)
        {
            decodeAttribute (value->value, decoded);
            child.setProperty (valueProperty, juce::String::fromUTF8 (decoded.data(), (int) decoded.size()), nullptr);
        }
        root->appendChild (child, nullptr);
        return true;
    }

    // A processing instruction, or at the very start of the text the XML
    // declaration; `pos` is on its "<?".
    bool instruction (bool atStart)
    {
        pos += 2;
        std::string_view target;
        if (! readName (target, "a processing instruction without a name"))
            return false;

        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
        {
            if (! atStart || target != "xml")
                return fail ("an XML declaration that is not the first thing in the text");
            return declaration();
        }

        if (! startsWith ("?>") && ! skipSpace())
            return fail ("a processing instruction without a space after its name");
        if (! skipPast ("?>"))
            return fail ("unclosed processing instruction");
        return true;
    }

    // The XML declaration after its "<?xml": the version, then optionally
    // the encoding and whether the document stands alone, in that order.
    bool declaration()
    {
        std::string_view value;
        if (! skipSpace() || ! keyword ("version") || ! quotedValue (value))
            return fail ("an XML declaration without its version");
        if (value != "1.0")
            return limit ("an XML version other than 1.0");

        auto spaced = skipSpace();
        if (spaced && keyword ("encoding"))
        {
            if (! quotedValue (value) || ! isEncodingName (value))
                return fail ("a malformed encoding in the XML declaration");

            // The text is read as UTF-8 and nothing else; a text that
            // declares another encoding would read differently elsewhere.
            if (! juce::String::fromUTF8 (value.data(), (int) value.size()).equalsIgnoreCase ("UTF-8"))
                return limit ("an encoding other than UTF-8");
            spaced = skipSpace();
        }

        if (spaced && keyword ("standalone"))
        {
            if (! quotedValue (value) || (value != "yes" && value != "no"))
                return fail ("a malformed standalone declaration");
            skipSpace();
        }

        if (! startsWith ("?>"))
            return fail ("a malformed XML declaration");
        pos += 2;
        return true;
    }

    static bool isEncodingName (std::string_view name)
    {
        const auto isLetter = [] (char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        if (name.empty() || ! isLetter (name[0]))
            return false;
        return std::all_of (name.begin(), name.end(), [&] (char c) {
            return isLetter (c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        });
    }

    bool keyword (std::string_view word)
    {
        if (! startsWith (word))
            return false;
        pos += word.size();
        return true;
    }

    // '=' with optional space around it, then a quoted value.
    bool quotedValue (std::string_view& value)
    {
        skipSpace();
        if (! consume ('='))
            return false;
        skipSpace();
        if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
            return false;
        const auto quote = text[pos++];
        const auto end = text.find (quote, pos);
        if (end == std::string_view::npos)
            return false;
        value = text.substr (pos, end - pos);
        pos = end + 1;
        return true;
    }

    // A name in ASCII. XML allows most letters of other scripts as well;
    // none of the state's names need them, so a name holding one goes beyond
    // a state rather than being malformed.
    bool readName (std::string_view& name, const char* missing)
    {
        const auto start = pos;
        if (! atEnd() && isNameStart (text[pos]))
            while (! atEnd() && isNameChar (text[pos]))
                ++pos;
        name = text.substr (start, pos - start);

        if (! atEnd() && (unsigned char) text[pos] >= 0x80)
            return limit ("a name beyond ASCII");
        if (name.empty())
            return fail (missing);
        return true;
    }

    bool comment()
    {
        pos += 4;
        const auto dashes = text.find ("--", pos);
        if (dashes == std::string_view::npos)
            return fail ("unclosed comment");
        if (dashes + 2 >= text.size() || text[dashes + 2] != '>')
            return fail ("'--' inside a comment");
        pos = dashes + 3;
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
            error = malformedStateError + why;
        return false;
    }

    bool limit (const juce::String& why)
    {
        if (error.isEmpty())
            error = beyondStateError + why;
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

// The text of a state with a byte-order mark before it (editors on some
// systems write one) left out, as XML reads it.
std::string_view withoutByteOrderMark (std::string_view text)
{
    constexpr std::string_view mark ("\xEF\xBB\xBF");
    if (text.substr (0, mark.size()) == mark)
        text.remove_prefix (mark.size());
    return text;
}

bool textError (std::string_view text, juce::String& error)
{
    switch (checkCharacters (text, false))
    {
        case Characters::fine:    return false;
        case Characters::notUtf8: error = beyondStateError + "not UTF-8"; return true;
        case Characters::notXml:  error = malformedStateError + "a character XML does not allow"; return true;
    }
    return true;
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

// Whether a property's text saves and reads back exactly: strict UTF-8 of
// characters a state's text may carry (control characters included, which
// the framework writes as references), within maxPropertyBytes, so that it
// stays far inside the size a restore accepts once written with escapes.
bool savesBackExactly (const juce::String& text)
{
    // The bytes as they stand: the framework counts them by decoding, which
    // miscounts those that are not UTF-8.
    const auto bytes = std::string_view (text.toRawUTF8());
    return bytes.size() <= (size_t) maxPropertyBytes && checkCharacters (bytes, true) == Characters::fine;
}

// The text of a kept editor property, or nothing when the property cannot be
// kept: one that would not save back exactly, or a scale that is not a number.
std::optional<juce::var> keptPropertyValue (const juce::Identifier& name, const juce::var& value)
{
    if (name == versionProperty)
        return juce::var (currentVersion);

    if (! savesBackExactly (value.toString()))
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
bool keepsProperty (const juce::Identifier& name, const juce::var& value)
{
    return keptRootProperty (name.toString().toRawUTF8()) != nullptr && keptPropertyValue (name, value).has_value();
}

juce::ValueTree stateTreeOfText (std::string_view text, juce::String& error)
{
    if (text.size() > maxXmlBytes)
    {
        error = beyondStateError + juce::String ("more than 1 MiB");
        return {};
    }

    text = withoutByteOrderMark (text);
    if (textError (text, error))
        return {};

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
