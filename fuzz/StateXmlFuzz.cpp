// The state reader against expat, a conforming XML parser, fed the same
// text. What the reader takes, expat takes too and reads to the same tree;
// what expat takes and the reader refuses, the reader refuses as going
// beyond a state, never as malformed.
//
// Two things beyond XML the reader takes on purpose, both written by the
// framework or older builds: decimal references to control characters, and
// in a state property of the root decimal references to no character (the
// property is then left out). Before expat reads the text, each such
// reference is rewritten as a reference to a private-use character (a mark)
// so that expat reads it; the reader's control characters are compared as
// their marks, and a no-character mark tells where the reader must drop a
// property or refuse the text.

#include "FuzzSupport.h"
#include "processor/PluginState.h"

#include <expat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using vlmn::fuzz::require;

constexpr juce::uint32 controlMark = 0x10FF00;    // + the control character
constexpr juce::uint32 noCharacterMark = 0x10FF80;

std::string utf8Of (juce::uint32 c)
{
    return { static_cast<char> (0xF0 | (c >> 18)), static_cast<char> (0x80 | ((c >> 12) & 0x3F)),
             static_cast<char> (0x80 | ((c >> 6) & 0x3F)), static_cast<char> (0x80 | (c & 0x3F)) };
}

bool isXmlCharacter (juce::uint64 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isDigit (char c) { return c >= '0' && c <= '9'; }

// The text with each decimal reference the reader takes beyond XML written
// as a hexadecimal reference to its mark. (Inside comments, instructions and
// CDATA this changes text nobody keeps.)
std::string rewritten (std::string_view text)
{
    std::string out;
    out.reserve (text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text.compare (i, 2, "&#") == 0 && i + 2 < text.size() && isDigit (text[i + 2]))
        {
            auto j = i + 2;
            juce::uint64 value = 0;
            for (; j < text.size() && isDigit (text[j]); ++j)
                value = std::min<juce::uint64> (value * 10 + (juce::uint64) (text[j] - '0'), 0x110000);

            if (j < text.size() && text[j] == ';' && ! isXmlCharacter (value))
            {
                const auto mark = (value >= 1 && value < 0x20) ? controlMark + (juce::uint32) value : noCharacterMark;
                out += "&#x" + juce::String::toHexString ((int) mark).toStdString() + ";";
                i = j + 1;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

// A value as the reader's tree holds it, its control characters written as
// their marks: only a decimal reference puts one there.
std::string marked (const juce::String& value)
{
    std::string out;
    for (const auto* p = value.toRawUTF8(); *p != 0; ++p)
    {
        const auto c = (unsigned char) *p;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            out += utf8Of (controlMark + c);
        else
            out += (char) c;
    }
    return out;
}

const std::vector<std::string>& keptRootProperties()
{
    static const std::vector<std::string> names { "vlmn_version", "guiScale2", "vaultZoom", "vaultOpen", "advOpen",
                                                  "vaultLoop", "capDisplay", "vaultExportDir", "vaultFull" };
    return names;
}

bool isKeptRootProperty (const std::string& name)
{
    const auto& names = keptRootProperties();
    return std::find (names.begin(), names.end(), name) != names.end();
}

// What expat read of the text, in the reader's terms.
struct ExpatRead
{
    struct Child
    {
        std::string type, id, value;
        bool hasValue = false;
    };

    int depth = 0;
    bool rootSeen = false;
    std::string rootType;
    std::vector<std::pair<std::string, std::string>> rootProperties;  // kept ones that hold no mark
    std::vector<Child> children;
    bool noCharacterElsewhere = false;  // a mark where the reader refuses it

    static bool hasNoCharacterMark (std::string_view s)
    {
        static const auto mark = utf8Of (noCharacterMark);
        return s.find (mark) != std::string_view::npos;
    }

    static void XMLCALL start (void* user, const XML_Char* name, const XML_Char** attributes)
    {
        auto& self = *static_cast<ExpatRead*> (user);
        const auto depth = self.depth++;
        if (depth == 0)
            self.rootType = name;

        Child child;
        bool hasId = false;
        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            const std::string key (a[0]), value (a[1]);
            const bool marked = hasNoCharacterMark (value);

            if (depth == 0 && isKeptRootProperty (key))
            {
                if (! marked)
                    self.rootProperties.emplace_back (key, value);
                continue;
            }
            if (marked)
                self.noCharacterElsewhere = true;

            if (depth == 1 && key == "id")
            {
                hasId = true;
                child.id = value;
            }
            else if (depth == 1 && key == "value")
            {
                child.hasValue = true;
                child.value = value;
            }
        }

        if (depth == 1 && hasId)
        {
            child.type = name;
            self.children.push_back (child);
        }
    }

    static void XMLCALL end (void* user, const XML_Char*)
    {
        --static_cast<ExpatRead*> (user)->depth;
    }

    static void XMLCALL text (void* user, const XML_Char* s, int length)
    {
        if (hasNoCharacterMark ({ s, (size_t) length }))
            static_cast<ExpatRead*> (user)->noCharacterElsewhere = true;
    }

    bool read (const std::string& text)
    {
        auto* parser = XML_ParserCreate (nullptr);
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, start, end);
        XML_SetCharacterDataHandler (parser, ExpatRead::text);
        const auto ok = XML_Parse (parser, text.data(), (int) text.size(), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree (parser);
        return ok;
    }
};

void requireSameTree (const juce::ValueTree& tree, const ExpatRead& expat)
{
    require (tree.getType().toString().toStdString() == expat.rootType, "the same root");

    require (tree.getNumProperties() == (int) expat.rootProperties.size(), "the same state properties");
    for (const auto& [name, value] : expat.rootProperties)
    {
        require (tree.hasProperty (juce::Identifier (name)), "a state property expat reads is kept");
        require (marked (tree.getProperty (juce::Identifier (name)).toString()) == value, "a state property reads as expat reads it");
    }

    require (tree.getNumChildren() == (int) expat.children.size(), "the same children with an id");
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        const auto child = tree.getChild (i);
        const auto& expected = expat.children[(size_t) i];
        require (child.getType().toString().toStdString() == expected.type, "a child's type as expat reads it");
        require (marked (child.getProperty ("id").toString()) == expected.id, "a child's id as expat reads it");
        require (child.hasProperty ("value") == expected.hasValue, "a child's value where expat reads one");
        if (expected.hasValue)
            require (marked (child.getProperty ("value").toString()) == expected.value, "a child's value as expat reads it");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    using namespace vlmn;
    if (size > state::maxXmlBytes)
        return 0;

    const auto text = fuzz::textOf (data, size);

    // A text that holds the no-character mark itself, in any form, would be
    // taken for one the rewriting made. (The text is lowered byte by byte:
    // it need not be UTF-8.)
    std::string lower (text);
    for (auto& c : lower)
        c = (c >= 'A' && c <= 'Z') ? (char) (c - 'A' + 'a') : c;
    if (lower.find (utf8Of (noCharacterMark)) != std::string::npos || lower.find ("10ff80") != std::string::npos
        || lower.find ("1113984") != std::string::npos)
        return 0;

    juce::String error;
    const auto tree = state::stateTreeOfText (text, error);

    ExpatRead expat;
    const auto expatReads = expat.read (rewritten (text));

    if (! expatReads || expat.noCharacterElsewhere)
    {
        require (! tree.isValid(), "what expat refuses the reader refuses");
        return 0;
    }

    if (! tree.isValid())
    {
        require (error.startsWith (state::beyondStateError), "well-formed text is refused only as going beyond a state");
        return 0;
    }

    requireSameTree (tree, expat);
    return 0;
}
