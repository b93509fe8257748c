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

// How the error of a refused state text begins: text that is not
// well-formed XML, or well-formed XML that goes beyond what a state holds
// (larger than maxXmlBytes, not UTF-8, a document type, an XML version other
// than 1.0 or an encoding other than UTF-8, a name beyond ASCII, nesting
// deeper than allowed, more than maxStateElements elements or
// maxAttributesPerElement attributes in one, two children with one "id").
inline const juce::String malformedStateError ("state text is not well-formed XML: ");
inline const juce::String beyondStateError ("state text goes beyond a state: ");

// The tree of a state's XML text, read in one pass as an XML 1.0 parser reads
// it: the root's type, those of its attributes that are state properties
// (`vlmn_version` and the editor's), and one child per element below the root
// that has an "id", carrying its "id" and "value" as text. Everything else
// (other attributes, other elements, text) is checked and left out.
// Invalid, with `error` set, when the text is not well-formed XML or goes
// beyond a state (see above). Two things beyond XML are read, both written by
// the framework or older builds: decimal references to control characters
// ("&#1;"), read as those characters, and in a state property of the root
// decimal references to numbers that are no character (a surrogate, zero,
// U+FFFE, past U+10FFFF), which leave that property out. Nothing here checks
// the root's type or the values.
juce::ValueTree stateTreeOfText (std::string_view text, juce::String& error);

// Whether a restore keeps the root property `name` holding `value` as it is:
// one of the state's properties, its text strict UTF-8 of characters a
// state's text may carry (control characters included, which the framework
// writes as references), at most maxPropertyBytes bytes, and for the scale a
// finite number. What a save writes is held to this, so it restores exactly.
bool keepsProperty (const juce::Identifier& name, const juce::var& value);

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
// properties it carries (in its order; the version as currentVersion, one
// that keepsProperty refuses dropped) and one "PARAM" child per parameter of
// `parameters`, in the order the tree holds them and then the missing ones at their defaults. A value
// that is not a finite number gives the default. Invalid, with `error` set,
// when a value lies outside its range or two children name one parameter.
juce::ValueTree keptStateTree (const juce::ValueTree& migrated, const juce::Identifier& type,
                               const std::vector<ParameterRule>& parameters, juce::String& error);

// The tree of a case file's text: as stateTreeOfText after an optional
// byte-order mark, with a root of exactly `type`, and without the export
// folder, which never comes from a file.
juce::ValueTree caseFileTreeOfText (std::string_view text, const juce::Identifier& type, juce::String& error);

} // namespace vlmn::state
