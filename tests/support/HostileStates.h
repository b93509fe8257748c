/*
 * Builds the list of odd and oversized state texts that the state and case-file tests feed to a
 * restore, each paired with whether it must be taken or refused. Each text is made by closed,
 * which wraps the given root attributes and children in a PARAMS root carrying a version attribute
 * and one known mix parameter. filled repeats a piece up to a byte limit. The largest texts are
 * built by loops before the list is assembled.
 */
#pragma once

// Hostile and odd state texts, shared by the state and case-file tests and the
// benchmarks that time them.

#include <string>
#include <vector>

namespace vlmn::test
{

// Hostile and odd state texts of the shapes outside reviews and fuzzing
// found, each near the 1 MiB a state may hold. `accepted` says whether a
// restore takes it (what it smuggles in is then dropped) or refuses it whole.
struct HostileState
{
    // The label that tests print beside a failure.
    const char* what;
    std::string text;
    // When false, the restore must refuse the whole text; when true, it must take the text while
    // dropping what it carries beyond the known parameters.
    bool accepted;
};

// The strings are built anew on each call, so every caller gets its own list.
inline std::vector<HostileState> hostileStates()
{
    // The root tag is left open so that closed can append attributes before the ">".
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS vlmn_version=\"2\"";
    const std::string mix = "<PARAM id=\"mix\" value=\"70\"/>";
    // Every text therefore holds mix at 70 ahead of any added children. closed ("", "") yields
    // head, then "><PARAM id=\"mix\" value=\"70\"/></PARAMS>".
    const auto closed = [&] (const std::string& rootAttributes, const std::string& children) {
        return head + rootAttributes + ">" + mix + children + "</PARAMS>";
    };
    const auto filled = [] (const std::string& piece, size_t bytes) {
        // Only whole copies are appended while they fit, so the result never exceeds bytes, and
        // the piece must be non-empty for the loop to end. The 6-byte "&quot;" fills 180000
        // exactly with 30000 copies; the 5-byte "<a/>x" gives 208000 copies for 1040000.
        std::string s;
        while (s.size() + piece.size() <= bytes)
            s += piece;
        return s;
    };

    std::string uniqueAttributes;  // 105,000 unique names on the root
    // Names a0 to a104999 are all distinct, so the count of unique names is what grows.
    for (int i = 0; i < 105000; ++i)
        uniqueAttributes += " a" + std::to_string (i) + "=\"\"";

    std::string rootAttributes400k;  // 41,000 root attributes in 400 KB
    // Starting at 100000 keeps every name six digits long, so each attribute is exactly 11 bytes.
    for (int i = 0; i < 41000; ++i)
        rootAttributes400k += " v" + std::to_string (100000 + i) + "=\"\"";

    std::string wideChildren;  // 41 children of 1,000 attributes each
    // Names x0 to x999 repeat in each child but are unique within it, giving 41 × 1000 = 41,000
    // attributes on PARAM children.
    for (int c = 0; c < 41; ++c)
    {
        wideChildren += "<PARAM";
        for (int i = 0; i < 1000; ++i)
            wideChildren += " x" + std::to_string (i) + "=\"1\"";
        wideChildren += "/>";
    }

    std::string allowedWidth;  // 41 junk children of 200 attributes each
    // 41 × 200 = 8,200 attributes, each valued "&quot;&gt;". Unlike the PARAM children above, this
    // case is listed as accepted.
    for (int c = 0; c < 41; ++c)
    {
        allowedWidth += "<JUNK";
        for (int i = 0; i < 200; ++i)
            allowedWidth += " x" + std::to_string (i) + "=\"&quot;&gt;\"";
        allowedWidth += "/>";
    }

    const auto quotes = filled ("&quot;", 180000);
    // The 6-byte piece fills 300000 with 50000 copies, each a line-end reference followed by a
    // bare '>'.
    const auto lines = filled ("&#10;>", 300000);

    // Most refusals come from small texts: a repeated attribute or id, an unused or malformed
    // entity or reference, or a bad UTF-8 sequence.
    return {
        { "1 MiB of <a/>x", closed ("", filled ("<a/>x", 1040000)), false },
        { "105,000 unique root attributes", closed (uniqueAttributes, ""), false },
        { "41,000 attributes on the children", closed ("", wideChildren), false },
        { "41,000 root attributes in 400 KB", closed (rootAttributes400k, ""), false },
        { "8,200 attributes on junk children", closed ("", allowedWidth), true },
        { "180 KB of quotes in an unknown attribute", closed (" note=\"" + quotes + "\"", ""), true },
        { "180 KB of quotes in the export folder", closed (" vaultExportDir=\"/" + quotes + "\"", ""), true },
        { "300 KB of line ends and '>' in an unknown attribute", closed (" note='" + lines + "'", ""), true },
        { "a few unknown elements with text", closed ("", "notes<LATER id=\"future_knob\" value=\"3\">text<INNER a=\"1\"/></LATER><!-- c --><![CDATA[x]]>"), true },
        { "text between the children", closed ("", filled ("x", 900000)), true },
        { "the export folder twice", closed (" vaultExportDir=\"/tmp/a\" vaultExportDir=\"/tmp/b\"", ""), false },
        { "the scale twice", closed (" guiScale2=\"1\" guiScale2=\"2\"", ""), false },
        { "an unknown attribute twice", closed (" note=\"1\" note=\"1\"", ""), false },
        { "a child with two ids", closed ("", "<PARAM id=\"freeze\" id=\"chase\" value=\"20\"/>"), false },
        { "a child with its id twice and nothing else", closed ("", "<PARAM id=\"freeze\" id=\"chase\"/>"), false },
        { "an unknown child with one attribute twice", closed ("", "<JUNK a=\"1\" a=\"2\"/>"), false },
        { "a parameter inside an unknown element", closed ("", "<LATER><PARAM id=\"freeze\" value=\"20\"/></LATER>"), true },
        { "a parameter two elements down", closed ("", "<LATER><INNER><PARAM id=\"freeze\" value=\"20\"/></INNER></LATER>"), true },
        { "a parameter inside a parameter", closed ("", "<PARAM id=\"chase\"><PARAM id=\"freeze\" value=\"20\"/></PARAM>"), true },
        { "a child with two values", closed ("", "<PARAM id=\"freeze\" value=\"20\" value=\"30\"/>"), false },
        { "two children with one id", closed ("", "<PARAM id=\"freeze\" value=\"20\"/><PARAM id=\"freeze\" value=\"90\"/>"), false },
        { "one id on children of two types", closed ("", "<OTHER id=\"mix\" value=\"20\"/>"), false },
        { "an entity the format does not use", closed (" note=\"&nbsp;\"", ""), false },
        { "a reference to character zero", closed (" note=\"&#0;\"", ""), false },
        { "a reference to a lone surrogate", closed (" note=\"&#xD800;\"", ""), false },
        { "a bare ampersand", closed (" advOpen=\"1&2\"", ""), false },
        { "an overlong UTF-8 form", closed (" note=\"\xC0\xAF\"", ""), false },
        { "a UTF-8 encoded surrogate", closed (" note=\"\xED\xA0\x80\"", ""), false },
        { "a reference to no character in the export folder", closed (" vaultExportDir=\"/tmp/&#55296;\"", ""), true },
        { "a reference to no character in an unknown attribute", closed (" note=\"&#55296;\"", ""), false },
        { "a reference to no character in a value", closed ("", "<PARAM id=\"freeze\" value=\"&#1114112;\"/>"), false },
        { "a hexadecimal control character", closed (" vaultExportDir=\"&#x1;\"", ""), false },
        { "an entity in capitals", closed (" vaultExportDir=\"&AMP;\"", ""), false },
        { "a bare ampersand in text", closed ("", "a & b"), false },
        { "'--' inside a comment", closed ("", "<!-- a -- b -->"), false },
        { "a second XML declaration", closed ("", "<?xml version=\"1.0\"?>"), false },
    };
}

} // namespace vlmn::test
