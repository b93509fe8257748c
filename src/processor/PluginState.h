#pragma once

// Reading the plug-in's saved state safely. A state block or a case file is
// outside input: it may come from a damaged project, an older build or a hand
// edit, so nothing in it reaches the framework's parser or the parameter tree
// before it has been checked.

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>
#include <string_view>

namespace vlmn::state
{

// The version every state written by this build carries in `vlmn_version`.
inline constexpr int currentVersion = 2;

// Bounds on outside text: a real state is a few kilobytes, two levels deep.
inline constexpr size_t maxXmlBytes = 1 << 20;
inline constexpr int maxXmlDepth = 16;

// Magic number of the framework's state block ("VC2!" in little-endian order).
inline constexpr juce::uint32 blockMagic = 0x21324356;

// Checks that `text` is one plain XML element tree: an optional declaration,
// comments, elements with quoted attributes, text and CDATA, no document type
// (so no entity definitions), closing tags matching their opening tags, and
// nesting no deeper than `maxDepth`. The framework's parser recurses once per
// level, so a deeply nested document must be refused before it gets there.
bool isPlainXml (std::string_view text, int maxDepth = maxXmlDepth);

// Parses the text of a state after the checks above; null with `error` set when
// the text is refused or does not parse.
std::unique_ptr<juce::XmlElement> parseStateXml (std::string_view text, juce::String& error);

// The state tree of a state's XML text: parsed as above, with any text between
// elements dropped (the tree has no place for it). Invalid, with `error` set,
// when the text is refused. Nothing here checks the root's type or the values.
juce::ValueTree stateTreeOfText (std::string_view text, juce::String& error);

// Takes the XML text out of a framework state block: magic number, a length
// that fits inside the block and ends on the block's zero byte, valid UTF-8.
// Bytes after the zero byte are tolerated (hosts and wrappers may append).
std::optional<std::string_view> xmlTextOfBlock (const void* data, int sizeInBytes, juce::String& error);

// A stored number: a numeric var, or text that is entirely one decimal number.
// Anything else (no value, other text, "nan", "inf", a number too large for a
// double) gives nothing.
std::optional<double> finiteNumberOf (const juce::var& value);

} // namespace vlmn::state
