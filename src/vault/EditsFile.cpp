#include "EditsFile.h"

#include "FolderListing.h"
#include "NoReplaceFiles.h"
#include "PlatformFiles.h"

#include <algorithm>
#include <cmath>

namespace vlmn
{

namespace
{
// An edits file that nests deeper than this is not ours; refusing it keeps
// the parser's recursion short.
constexpr int maxEditsNesting = 32;

// Far above the edits of any real vault (about 80 bytes a take); parsing and
// rewriting grow faster than the file, so a larger one would stall every
// scan and save.
constexpr juce::int64 maxEditsFileBytes = 1024 * 1024;

// The framework's JSON parser gathers the whole part of a number in a 64-bit
// integer and the digits of an exponent in an int without a check on either,
// and overflows both. Our own numbers are fractions written with at most 15
// decimals; a number whose whole part or exponent is longer than these is
// not ours.
constexpr int maxWholeDigits = 15;
constexpr int maxExponentDigits = 4;

// What the text holds outside strings (quoted by '"' or '\'' as the
// framework's parser reads them): its deepest nesting of arrays and objects,
// and whether a number has more whole or exponent digits than the parser
// reads safely. Read from the bytes: every character that matters here is
// ASCII, and no byte of a longer UTF-8 character is.
struct EditsTextShape
{
    int deepestNesting = 0;
    bool overlongNumber = false;
};

EditsTextShape shapeOf (const std::string& text)
{
    EditsTextShape shape;
    int depth = 0;
    char quote = 0;
    bool escaped = false;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            continue;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
            continue;
        }

        if (c == '{' || c == '[')
        {
            shape.deepestNesting = std::max (shape.deepestNesting, ++depth);
            continue;
        }

        if (c == '}' || c == ']')
        {
            --depth;
            continue;
        }

        if (c < '0' || c > '9')
            continue;

        // A run of digits: the whole part, then an optional fraction and
        // exponent. (A sign before it, with or without spaces, is no digit.)
        int whole = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++whole, ++i;
        shape.overlongNumber = shape.overlongNumber || whole > maxWholeDigits;

        if (i < text.size() && text[i] == '.')
            for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9';)
                ++i;

        if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
        {
            ++i;
            if (i < text.size() && (text[i] == '+' || text[i] == '-'))
                ++i;
            int exponent = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9')
                ++exponent, ++i;
            shape.overlongNumber = shape.overlongNumber || exponent > maxExponentDigits;
        }

        --i;  // the loop steps past the character that ended the number
    }

    return shape;
}

int hexValue (const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (juce::uint8) p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The framework's JSON writer escapes a character beyond the Basic
// Multilingual Plane as the two \u escapes of its UTF-16 surrogates, and its
// parser reads them back as two broken characters: a file name with an emoji
// would never match its member again. Every such pair becomes the character
// itself, which JSON allows unescaped.
juce::String joinSurrogateEscapes (const juce::String& json)
{
    const auto in = json.toStdString();
    if (in.find ("\\u") == std::string::npos)
        return json;

    std::string out;
    out.reserve (in.size());

    for (size_t i = 0; i < in.size();)
    {
        if (in[i] != '\\' || i + 1 >= in.size())
        {
            out += in[i++];
            continue;
        }

        if (in[i + 1] == 'u' && i + 12 <= in.size() && in[i + 6] == '\\' && in[i + 7] == 'u')
        {
            const auto high = hexValue (in.data() + i + 2);
            const auto low = hexValue (in.data() + i + 8);

            if (high >= 0xd800 && high <= 0xdbff && low >= 0xdc00 && low <= 0xdfff)
            {
                const auto c = (juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
                char utf8[4];
                juce::CharPointer_UTF8 (utf8).write (c);
                out.append (utf8, 4);
                i += 12;
                continue;
            }
        }

        // Any other escape, "\\" included, is kept whole.
        out += in[i];
        out += in[i + 1];
        i += 2;
    }

    return juce::String::fromUTF8 (out.data(), (int) out.size());
}

// A number of the edits file as a double: 0 when it is missing, and when it
// is no number at all (a string, an object, an array) or not finite.
double readEditNumber (const juce::var& v)
{
    if (! (v.isDouble() || v.isInt() || v.isInt64() || v.isBool()))
        return 0.0;

    const auto value = (double) v;
    return std::isfinite (value) ? value : 0.0;
}

float readEditValue (const juce::var& object, const char* key)
{
    const auto* dyn = object.getDynamicObject();
    // Clamped as a double: a value beyond a float's range never meets a cast.
    return (float) juce::jlimit (0.0, 1.0, readEditNumber (dyn->getProperty (key)));
}
} // namespace

void applyTakeEdits (std::vector<TakeRecord>& list, const juce::var& root)
{
    auto* rootObject = root.getDynamicObject();
    if (rootObject == nullptr)
        return;

    for (auto& take : list)
    {
        const auto& member = rootObject->getProperty (take.file.getFileName());
        auto* edits = member.getDynamicObject();
        if (edits == nullptr)
            continue;

        take.start = readEditValue (member, "s");
        take.end = readEditValue (member, "e");
        take.fadeIn = readEditValue (member, "fi");
        take.fadeOut = readEditValue (member, "fo");

        if (take.start >= take.end)
        {
            take.start = 0.0f;
            take.end = 1.0f;
        }

        // The integer part of the value, found without casting a number that
        // may lie far outside an int's range.
        if (edits->hasProperty ("src"))
            take.fullOutput = std::trunc (readEditNumber (edits->getProperty ("src"))) == 1.0 ? 1 : 0;
    }
}

juce::var readEditsFile (const juce::File& folder)
{
    const auto file = folder.getChildFile (editsFileName);
    if (! platform::isRegularFile (file) || file.getSize() > maxEditsFileBytes)
        return {};

    // Read as bytes and checked before anything treats them as text: the
    // framework's character steps run past the end of a string that stops
    // inside a character.
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxEditsFileBytes)
        return {};

    std::string raw (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // A byte-order mark, as editors put in front of UTF-8 text, is no part
    // of the JSON.
    if (raw.rfind ("\xef\xbb\xbf", 0) == 0)
        raw.erase (0, 3);
    if (! isStrictUtf8 (raw.data(), raw.size()))
        return {};
    // Joining surrogate escapes below changes no character counted here.
    if (const auto shape = shapeOf (raw); shape.overlongNumber || shape.deepestNesting > maxEditsNesting)
        return {};

    const auto text = joinSurrogateEscapes (juce::String::fromUTF8 (raw.data(), (int) raw.size()));

    auto root = juce::JSON::parse (text);
    return root.getDynamicObject() != nullptr ? root : juce::var();
}

bool writeJsonFile (const juce::File& target, const juce::var& root, bool replaceExisting)
{
    auto text = joinSurrogateEscapes (juce::JSON::toString (root, false, 15));
    text = text.replace ("\r\n", "\n").replace ("\n", "\r\n");
    const auto utf8 = text.toUTF8();

    // A hidden temporary file of its own beside the target, so that a reader
    // never sees half a file and two writers never share a temporary.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    if (! writeCompletely (temp.getFile(), utf8.getAddress(), utf8.sizeInBytes() - 1, 16384))
        return false;

    if (replaceExisting)
        return replaceWithTemporary (temp.getFile(), target);

    return moveFileWithoutReplacing (temp.getFile(), target) == MoveResult::moved;
}

bool writeEditsFile (const juce::File& folder, const juce::var& root)
{
    return writeJsonFile (folder.getChildFile (editsFileName), root, true);
}

bool forgetTakeEdits (const juce::File& folder, const juce::String& fileName)
{
    return forgetTakeEdits (folder, juce::StringArray (fileName));
}

bool forgetTakeEdits (const juce::File& folder, const juce::StringArray& fileNames)
{
    const auto root = readEditsFile (folder);
    auto* object = root.getDynamicObject();

    if (object == nullptr)
        return true;

    bool changed = false;
    for (const auto& name : fileNames)
    {
        if (object->hasProperty (name))
        {
            object->removeProperty (name);
            changed = true;
        }
    }

    return ! changed || writeEditsFile (folder, root);
}

} // namespace vlmn
