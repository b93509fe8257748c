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
#include <vector>

namespace vlmn::state
{

// The version every state written by this build carries in `vlmn_version`.
inline constexpr int currentVersion = 2;

// Bounds on outside text: a real state is a few kilobytes, two levels deep.
inline constexpr size_t maxXmlBytes = 1 << 20;
inline constexpr int maxXmlDepth = 16;

// Magic number of the framework's state block ("VC2!" in little-endian order).
inline constexpr juce::uint32 blockMagic = 0x21324356;

// Bounds that keep the work on outside text in proportion to its size and
// far below what a host waits for: a real state has 42 elements, the root
// carries at most nine attributes and a child two.
inline constexpr int maxStateElements = 4096;
inline constexpr int maxAttributesPerElement = 256;

// The longest text a kept editor property may hold (the export folder, a
// path): written back with its characters escaped, it stays far inside the
// size a restore accepts.
inline constexpr int maxPropertyBytes = 4096;

// Checks that `text` is one plain XML element tree: an optional declaration,
// comments, elements with quoted attributes, text and CDATA, no document type
// (so no entity definitions), closing tags matching their opening tags,
// nesting no deeper than `maxDepth`, no attribute repeated in an element, at
// most maxStateElements elements of at most maxAttributesPerElement
// attributes.
bool isPlainXml (std::string_view text, int maxDepth = maxXmlDepth);

// The tree of a state's XML text, read in one pass: the root's type, those of
// its attributes that are state properties (`vlmn_version` and the editor's),
// and one child per element below the root that has an "id", carrying its
// "id" and "value" as text. Everything else (other attributes, other
// elements, text) is left out. Invalid, with `error` set, when the text is
// not strict UTF-8 (no overlong forms, no surrogates), not plain XML as above, holds a reference other than the five
// named ones and numeric ones, or two children with the same "id". Nothing
// here checks the root's type or the values.
juce::ValueTree stateTreeOfText (std::string_view text, juce::String& error);

// Takes the XML text out of a framework state block: magic number, a length
// that fits inside the block and ends on the block's zero byte, valid UTF-8.
// Bytes after the zero byte are tolerated (hosts and wrappers may append).
std::optional<std::string_view> xmlTextOfBlock (const void* data, int sizeInBytes, juce::String& error);

// A stored number: a numeric var, or text that is entirely one decimal number.
// Anything else (no value, other text, "nan", "inf", a number too large for a
// double) gives nothing.
std::optional<double> finiteNumberOf (const juce::var& value);

// Brings a tree written by an older build up to currentVersion in place: a
// version-1 tree has the sync length of the child whose "id" is
// `syncDivisionId` moved from the seven old lengths to the current list.
void migrateToCurrentVersion (juce::ValueTree& tree, const juce::String& syncDivisionId);

// What the state of one parameter may hold: its identifier, its range in its
// own units and its default.
struct ParameterRule
{
    juce::String id;
    double start = 0.0;
    double end = 1.0;
    double defaultValue = 0.0;
};

// The tree to install for a migrated tree: of type `type`, with the state
// properties it carries (in its order; the version as currentVersion, a
// property longer than maxPropertyBytes or a scale that is not a number
// dropped) and one "PARAM" child per parameter of `parameters`, in the order
// the tree holds them and then the missing ones at their defaults. A value
// that is not a finite number gives the default. Invalid, with `error` set,
// when a value lies outside its range or two children name one parameter.
juce::ValueTree keptStateTree (const juce::ValueTree& migrated, const juce::Identifier& type,
                               const std::vector<ParameterRule>& parameters, juce::String& error);

// The tree of a case file's text: as stateTreeOfText after an optional
// byte-order mark, with a root of exactly `type`, and without the export
// folder, which never comes from a file.
juce::ValueTree caseFileTreeOfText (std::string_view text, const juce::Identifier& type, juce::String& error);

} // namespace vlmn::state
