#include "StateTestSupport.h"
#include "processor/PluginState.h"
#include "vault/TakeEdits.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <tuple>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
std::string savedText (VellumineProcessor& p)
{
    const auto block = savedBlock (p);
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}
} // namespace

TEST (PluginState, BlockIsTheFrameworksLayoutWithVersionTwo)
{
    VellumineProcessor processor;
    makeDistinct (processor);

    const auto block = savedBlock (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = savedText (processor);
    EXPECT_EQ (text.find ('\n'), std::string::npos);
    EXPECT_EQ (text.find ('\0'), std::string::npos);

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("vlmn_version"), "2");
    EXPECT_EQ (xml->getStringAttribute ("guiScale2"), "1.25");
    ASSERT_EQ (xml->getNumChildElements(), numParameters);
    juce::StringArray ids;
    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
    }
    // One child per parameter (the framework orders them its own way).
    for (const auto& spec : parameterTable)
        EXPECT_TRUE (ids.contains (parameterId (spec.param))) << parameterId (spec.param);

    // Saving leaves the live tree without the version property.
    EXPECT_FALSE (processor.parameters.state.hasProperty ("vlmn_version"));
}

TEST (PluginState, RoundTripRestoresValuesAndEditorPropertiesButNotThePresetIndex)
{
    VellumineProcessor source;
    makeDistinct (source);
    const auto block = savedBlock (source);

    VellumineProcessor target;
    target.setFactoryPresetIndex (7);
    setValue (target, Param::chase, 90.0f);  // not in the source's changes: must return to 0

    ASSERT_TRUE (restore (target, block).wasOk());
    EXPECT_EQ (allValues (target), allValues (source));
    EXPECT_EQ (valueOf (target, Param::chase), 0.0f);
    EXPECT_EQ ((double) target.parameters.state.getProperty ("guiScale2"), 1.25);
    EXPECT_TRUE ((bool) target.parameters.state.getProperty ("advOpen"));
    EXPECT_EQ (target.getFactoryPresetIndex(), 7);
    EXPECT_EQ (target.parameters.state.getType().toString(), "PARAMS");

    // And the host's own entry point does the same.
    VellumineProcessor viaHost;
    viaHost.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (viaHost), allValues (source));
}

TEST (PluginState, ParametersMissingFromTheStateTakeTheirDefaults)
{
    // A state of an older build that knew only a few parameters.
    VellumineProcessor target;
    makeDistinct (target);
    setValue (target, Param::texture, 33.0f);

    const auto text = stateText ({ { "texture", "61.5" }, { "adv_engine", "1" } });
    ASSERT_TRUE (restore (target, blockAround (text)).wasOk());

    auto expected = defaultValues();
    expected[(size_t) indexOf (Param::texture)] = 61.5f;
    expected[(size_t) indexOf (Param::advEngine)] = 1.0f;
    EXPECT_EQ (allValues (target), expected);

    // Every parameter has its child again, so the next save is complete.
    EXPECT_EQ (target.parameters.state.getNumChildren(), numParameters);
    // Editor properties the state does not carry are gone with it.
    EXPECT_FALSE (target.parameters.state.hasProperty ("guiScale2"));
}

TEST (PluginState, RootTagInAnotherLetterCaseIsAcceptedAndSavedAsPARAMS)
{
    VellumineProcessor target;
    const auto text = stateText ({ { "mix", "77" } }, "vlmn_version=\"2\"", "params");
    ASSERT_TRUE (restore (target, blockAround (text)).wasOk());
    EXPECT_EQ (valueOf (target, Param::mix), 77.0f);
    EXPECT_EQ (target.parameters.state.getType().toString(), "PARAMS");

    const auto saved = savedText (target);
    const auto xml = juce::parseXML (juce::String::fromUTF8 (saved.data(), (int) saved.size()));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
}

TEST (PluginState, ValuesThatAreNotFiniteNumbersFallBackToTheDefault)
{
    for (const char* bad : { "nan", "NaN", "inf", "-inf", "1e999", "-1e999", "abc", "", "12abc", "0x10", "base64:AAAA" })
    {
        VellumineProcessor target;
        makeDistinct (target);
        const auto text = stateText ({ { "freeze", bad }, { "mix", "20" }, { "adv_sample_time", bad } },
                                     std::string ("vlmn_version=\"2\" advOpen=\"1\" guiScale2=\"") + bad + "\"");
        ASSERT_TRUE (restore (target, blockAround (text)).wasOk()) << bad;
        EXPECT_FALSE (target.parameters.state.hasProperty ("guiScale2")) << bad;  // the editor fits itself
        EXPECT_TRUE ((bool) target.parameters.state.getProperty ("advOpen")) << bad;

        EXPECT_EQ (valueOf (target, Param::freeze), 50.0f) << bad;
        EXPECT_EQ (valueOf (target, Param::advSampleTime), 850.0f) << bad;
        EXPECT_EQ (valueOf (target, Param::mix), 20.0f) << bad;
        for (const auto v : allValues (target))
            EXPECT_TRUE (std::isfinite (v)) << bad;
    }
}

TEST (PluginState, NumbersAreReadWhateverTheirWrittenForm)
{
    VellumineProcessor target;
    const auto text = stateText ({ { "freeze", " 2.5e1 " }, { "mix", "+60" }, { "out_trim", "-12.5" },
                                   { "adv_mode", "3.0" }, { "bypass", "1" } });
    ASSERT_TRUE (restore (target, blockAround (text)).wasOk());
    EXPECT_EQ (valueOf (target, Param::freeze), 25.0f);
    EXPECT_EQ (valueOf (target, Param::mix), 60.0f);
    EXPECT_FLOAT_EQ (valueOf (target, Param::outTrim), -12.5f);
    EXPECT_EQ (valueOf (target, Param::advMode), 3.0f);
    EXPECT_EQ (valueOf (target, Param::bypass), 1.0f);
}

// What a state smuggles in beside its values is not kept: an accepted state
// saves back about as small as a fresh one, whatever it held.
TEST (PluginState, ForeignChildrenAndAttributesAreDropped)
{
    VellumineProcessor target;
    const std::string text = "<PARAMS vlmn_version=\"2\" note=\"x\" advOpen=\"1\" Advopen=\"0\" vaultFull=\"1\">"
                             "<PARAM id=\"mix\" value=\"10\" extra=\"&quot;\"/>"
                             "<LATER id=\"future_knob\" value=\"3\"/>"
                             "<NOTE text=\"dropped\"><INNER/></NOTE>"
                             "<PARAM value=\"5\"/>"
                             "</PARAMS>";
    ASSERT_TRUE (restore (target, blockAround (text)).wasOk());
    EXPECT_EQ (valueOf (target, Param::mix), 10.0f);

    const auto& tree = target.parameters.state;
    EXPECT_EQ (tree.getNumChildren(), numParameters);
    for (const auto& child : tree)
    {
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getNumProperties(), 2) << child.getProperty ("id").toString();
    }
    // Only the version and the editor's own properties, in their exact
    // spelling; the full-window flag no build writes is read, so it is kept.
    EXPECT_EQ (tree.getNumProperties(), 3);
    EXPECT_TRUE ((bool) tree.getProperty ("advOpen"));
    EXPECT_TRUE ((bool) tree.getProperty ("vaultFull"));
    EXPECT_FALSE (tree.hasProperty ("note"));
    EXPECT_FALSE (tree.hasProperty ("Advopen"));
}

// Each hostile text is refused whole or taken without what it smuggles: the
// next save fits easily in what a restore reads, restores to the same values
// and saves back the same bytes. (How long each takes is measured in
// bench/StateBench.cpp.)
TEST (PluginState, HostileStatesAreRefusedOrSaveBackSmall)
{
    VellumineProcessor fresh;
    const auto freshSize = savedBlock (fresh).getSize();

    for (const auto& c : hostileStates())
    {
        ASSERT_LE (c.text.size(), state::maxXmlBytes) << c.what;

        VellumineProcessor target;
        makeDistinct (target);
        const auto before = snapshot (target);

        const auto result = restore (target, blockAround (c.text));
        EXPECT_EQ (result.wasOk(), c.accepted) << c.what << ": " << result.getErrorMessage();
        if (! c.accepted)
        {
            EXPECT_EQ (snapshot (target), before) << c.what;
            continue;
        }

        auto expected = defaultValues();
        expected[(size_t) indexOf (Param::mix)] = 70.0f;
        EXPECT_EQ (allValues (target), expected) << c.what;
        EXPECT_FALSE (target.parameters.state.hasProperty ("vaultExportDir")) << c.what;

        // A fresh state saves in about 2.5 KB: the version and the 41 values.
        const auto saved = savedBlock (target);
        EXPECT_LT (saved.getSize(), freshSize + 64) << c.what;

        VellumineProcessor reopened;
        ASSERT_TRUE (restore (reopened, saved).wasOk()) << c.what;
        EXPECT_EQ (allValues (reopened), expected) << c.what;
        EXPECT_EQ (savedBlock (reopened), saved) << c.what;
    }
}

// Hosts compare state blocks to tell whether a project changed: a state
// saved, restored and saved again gives the same bytes, whatever order its
// children came in and whatever text its values were written as.
TEST (PluginState, SaveRestoreSaveIsByteIdentical)
{
    // Characters the framework writes as references, control characters
    // among them (a folder name may hold any but '/').
    const auto exported = juce::String (juce::CharPointer_UTF8 ("/tmp/Gr\xc3\xbc\xc3\x9f" "e \"&<>' \xe6\x97\xa5\x06\x1f\t\r\n\xf0\x9f\x8e\xb5"));

    struct Case
    {
        const char* what;
        std::function<void (VellumineProcessor&)> prepare;
    };
    const Case cases[] = {
        { "fresh", [] (VellumineProcessor&) {} },
        { "distinct", [] (VellumineProcessor& p) { makeDistinct (p); } },
        { "shuffled", [] (VellumineProcessor& p) { p.randomiseParameters(); p.randomiseParameters(); } },
        { "every editor property", [&] (VellumineProcessor& p) {
              makeDistinct (p);
              p.setEditorProperty ("vaultZoom", true);
              p.setEditorProperty ("vaultOpen", false);
              p.setEditorProperty ("vaultLoop", false);
              p.setEditorProperty ("capDisplay", true);
              p.setEditorProperty ("guiScale2", 0.8);
              p.setExportFolder (exported);
          } },
        { "children in reverse, values as hand-written text", [] (VellumineProcessor& p) {
              std::string text = "<PARAMS vaultLoop=\"0\" guiScale2=\"1.50\" vlmn_version=\"2\">";
              for (auto spec = parameterTable.rbegin(); spec != parameterTable.rend(); ++spec)
                  text += "<PARAM id=\"" + std::string (spec->id) + "\" value=\"" + std::to_string (spec->defaultValue) + "\"/>";
              ASSERT_TRUE (restore (p, blockAround (text + "</PARAMS>")).wasOk());
          } },
        { "a state without some children", [] (VellumineProcessor& p) {
              ASSERT_TRUE (restore (p, blockAround (stateText ({ { "speed", "1.25" }, { "adv_sync_div", "3" } }))).wasOk());
          } },
    };

    for (const auto& c : cases)
    {
        VellumineProcessor source;
        c.prepare (source);
        const auto first = savedBlock (source);

        VellumineProcessor target;
        ASSERT_TRUE (restore (target, first).wasOk()) << c.what;
        EXPECT_EQ (savedBlock (target), first) << c.what;

        // Restored into the instance that saved it, too.
        ASSERT_TRUE (restore (source, first).wasOk()) << c.what;
        EXPECT_EQ (savedBlock (source), first) << c.what;
    }
}

// Whatever text an editor property is given, the state saved restores to the
// same values: a text a saved state could not hold exactly (bytes that are
// not UTF-8, characters XML cannot carry even as references, more than 4096
// bytes) is refused by the setter, and the property keeps what it had.
TEST (PluginState, EveryEditorPropertyRestoresWhateverItIsGiven)
{
    struct Text
    {
        const char* what;
        std::string bytes;
        bool kept;  // as text; the scale keeps only numbers
    };
    const Text texts[] = {
        { "a path", "/tmp/Exports", true },
        { "a number", "1.5", true },
        { "control characters", "/tmp/\x01\x06\x1F\x7F", true },
        { "quotes", "/tmp/\"a\" 'b'", true },
        { "markup", "/tmp/<a>&amp;&b;]]>", true },
        { "line ends", "/tmp/a\r\nb\rc\n", true },
        { "tabs", "/tmp/\ta\t", true },
        { "other scripts", "/tmp/Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xF0\x9F\x8E\xB5", true },
        { "4096 bytes", "/" + std::string (4095, 'a'), true },
        { "4097 bytes", "/" + std::string (4096, 'a'), false },
        { "a lone surrogate", "/tmp/x\xED\xA0\x80", false },
        { "past U+10FFFF", "/tmp/\xF4\x90\x80\x80", false },
        { "U+FFFE", "/tmp/\xEF\xBF\xBE", false },
        { "an overlong '/'", "/tmp/a\xC0\xAF" "b", false },
        { "Latin-1 and a space", "/tmp/\xE0 x", false },
        { "Latin-1 at the end", "/tmp/caf\xE9", false },
    };

    for (const auto& property : { "guiScale2", "advOpen", "vaultOpen", "vaultFull", "vaultZoom",
                                  "capDisplay", "vaultLoop", "vaultExportDir" })
    {
        const bool isScale = juce::String (property) == "guiScale2";
        for (const auto& t : texts)
        {
            SCOPED_TRACE (std::string (property) + ", " + t.what);
            const auto given = juce::String::fromUTF8 (t.bytes.data(), (int) t.bytes.size());
            const bool kept = t.kept && (! isScale || t.bytes == "1.5");

            VellumineProcessor source;
            setValue (source, Param::freeze, 81.0f);
            ASSERT_TRUE (source.setEditorProperty (property, "0.75"));
            const auto taken = juce::String (property) == "vaultExportDir" ? source.setExportFolder (given)
                                                                        : source.setEditorProperty (property, given);
            EXPECT_EQ (taken, kept);
            const auto expected = kept ? t.bytes : std::string ("0.75");
            EXPECT_EQ (source.getEditorProperty (property, {}).toString().toStdString(), expected);

            const auto saved = savedBlock (source);
            VellumineProcessor target;
            ASSERT_TRUE (restore (target, saved).wasOk());
            EXPECT_EQ (valueOf (target, Param::freeze), 81.0f);
            EXPECT_EQ (target.getEditorProperty (property, {}).toString().toStdString(), expected);
            EXPECT_EQ (savedBlock (target), saved);
        }
    }

    // Whatever else the live tree came to hold, the save leaves out what a
    // restore would not keep as it is.
    VellumineProcessor source;
    source.parameters.state.setProperty ("vaultExportDir", juce::String::fromUTF8 ("/tmp/\xED\xA0\x80"), nullptr);
    source.parameters.state.setProperty ("guiScale2", "big", nullptr);
    source.parameters.state.setProperty ("advOpen", true, nullptr);
    const auto text = savedText (source);
    EXPECT_EQ (text.find ("vaultExportDir"), std::string::npos) << text;
    EXPECT_EQ (text.find ("guiScale2"), std::string::npos) << text;
    EXPECT_NE (text.find ("advOpen=\"1\""), std::string::npos) << text;
}

// A project an older build saved with a folder named by bytes that are not
// UTF-8 holds a reference to no character in its export folder: it restores
// its values and other properties, and exports go to the default folder.
TEST (PluginState, OldStatesWithAnUnreadableExportFolderRestore)
{
    for (const auto* folder : { "/tmp/x&#55296;", "/tmp/&#1114112;", "/tmp/&#0;", "/tmp/caf&#65535;" })
    {
        SCOPED_TRACE (folder);
        const auto text = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS vaultOpen=\"1\" vaultExportDir=\"")
                        + folder + "\" guiScale2=\"1.5\" vlmn_version=\"2\"><PARAM id=\"freeze\" value=\"81.0\"/></PARAMS>";
        VellumineProcessor target;
        target.setExportFolder ("/tmp");
        ASSERT_TRUE (restore (target, blockAround (text)).wasOk());
        EXPECT_EQ (valueOf (target, Param::freeze), 81.0f);
        EXPECT_EQ (target.getEditorProperty ("vaultOpen", {}).toString(), "1");
        EXPECT_EQ (target.getEditorProperty ("guiScale2", {}).toString(), "1.5");
        EXPECT_FALSE (target.parameters.state.hasProperty ("vaultExportDir"));
        EXPECT_EQ (target.getExportFolder(), defaultExportFolder());
    }
}

// Version 1 stored the sync length as one of seven indices.
TEST (PluginState, VersionOneSyncLengthsMigrate)
{
    struct Case
    {
        const char* stored;  // nullptr: the child has no value
        float expected;
    };
    const Case cases[] = {
        { "0", 2 }, { "1", 5 }, { "2", 8 }, { "3", 11 }, { "3.7", 11 }, { "4", 13 }, { "5", 14 }, { "6", 15 },
        { "-2", 2 }, { "-0.5", 2 }, { "9", 15 }, { "1e30", 15 }, { "-1e30", 2 }, { nullptr, 13 }, { "nan", 13 },
        { "inf", 13 },
    };

    for (const auto& c : cases)
    {
        const std::string label = c.stored == nullptr ? "missing" : c.stored;

        // The migration alone, on a tree.
        juce::ValueTree tree ("PARAMS");
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", "adv_sync_div", nullptr);
        if (c.stored != nullptr)
            child.setProperty ("value", juce::String (c.stored), nullptr);
        tree.appendChild (child, nullptr);

        VellumineProcessor::applyStateTree (tree);
        EXPECT_EQ ((int) tree.getProperty ("vlmn_version"), 2) << label;
        EXPECT_TRUE (child.getProperty ("value").isDouble()) << label;
        EXPECT_EQ ((double) child.getProperty ("value"), c.expected) << label;

        // Through a restored host state, without the version property.
        VellumineProcessor target;
        const auto attribute = c.stored == nullptr ? std::string() : std::string (" value=\"") + c.stored + "\"";
        const auto text = "<PARAMS guiScale2=\"1\"><PARAM id=\"adv_sync_div\"" + attribute + "/></PARAMS>";
        ASSERT_TRUE (restore (target, blockAround (text)).wasOk()) << label;
        EXPECT_EQ (valueOf (target, Param::advSyncDiv), c.expected) << label;
    }

    // Explicit version 1 behaves like a missing version.
    VellumineProcessor target;
    ASSERT_TRUE (restore (target, blockAround (stateText ({ { "adv_sync_div", "3" } }, "vlmn_version=\"1\""))).wasOk());
    EXPECT_EQ (valueOf (target, Param::advSyncDiv), 11.0f);
}

TEST (PluginState, VersionTwoStatesAreNotMigrated)
{
    for (const char* version : { "2", "3", "2.5" })
    {
        juce::ValueTree tree ("PARAMS");
        tree.setProperty ("vlmn_version", juce::String (version), nullptr);
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", "adv_sync_div", nullptr);
        child.setProperty ("value", 3, nullptr);
        tree.appendChild (child, nullptr);

        const auto before = tree.toXmlString();
        VellumineProcessor::applyStateTree (tree);
        EXPECT_EQ (tree.toXmlString(), before) << version;

        VellumineProcessor target;
        const auto attributes = std::string ("vlmn_version=\"") + version + "\"";
        ASSERT_TRUE (restore (target, blockAround (stateText ({ { "adv_sync_div", "3" } }, attributes))).wasOk());
        EXPECT_EQ (valueOf (target, Param::advSyncDiv), 3.0f) << version;  // "1/16D"
    }
}

TEST (PluginState, MigrationTouchesOnlyTheSyncLengthAndTheVersion)
{
    juce::ValueTree tree ("PARAMS");
    tree.setProperty ("vaultLoop", false, nullptr);
    const std::tuple<const char*, const char*, double> children[] = {
        { "PARAM", "mix", 3.0 }, { "PARAM", "vault_manual_len", 6.0 }, { "OTHER", "adv_sync_div", 1.0 }
    };
    for (const auto& [type, id, value] : children)
    {
        juce::ValueTree child (type);
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }

    VellumineProcessor::applyStateTree (tree);
    EXPECT_EQ ((int) tree.getProperty ("vlmn_version"), 2);
    EXPECT_FALSE ((bool) tree.getProperty ("vaultLoop"));
    EXPECT_EQ ((double) tree.getChild (0).getProperty ("value"), 3.0);
    EXPECT_EQ ((double) tree.getChild (1).getProperty ("value"), 6.0);
    // Every child counts, whatever its type.
    EXPECT_EQ ((double) tree.getChild (2).getProperty ("value"), 5.0);

    juce::ValueTree empty ("PARAMS");
    VellumineProcessor::applyStateTree (empty);
    EXPECT_EQ (empty.getNumProperties(), 1);
    EXPECT_EQ (empty.getNumChildren(), 0);
}

// Every kind of damaged block is refused whole: nothing of the plug-in changes.
TEST (PluginState, DamagedBlocksChangeNothing)
{
    VellumineProcessor reference;
    const auto good = stateText ({ { "mix", "20" } });

    std::string nested = "<PARAMS>";
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";

    std::string deepButClosed = "<PARAMS>";
    for (int i = 0; i < 20; ++i)
        deepButClosed += "<a>";
    for (int i = 0; i < 20; ++i)
        deepButClosed += "</a>";
    deepButClosed += "</PARAMS>";

    const std::string entityBomb = "<!DOCTYPE PARAMS [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                                   "<PARAMS><PARAM id=\"mix\" value=\"&b;\"/></PARAMS>";

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    const auto truncated = [] (juce::MemoryBlock b, size_t n) { b.setSize (n); return b; };
    auto wrongMagic = blockAround (good);
    static_cast<char*> (wrongMagic.getData())[3] = 'X';
    auto innerZero = blockAround (good);
    static_cast<char*> (innerZero.getData())[20] = 0;
    auto badUtf8 = blockAround (good);
    static_cast<unsigned char*> (badUtf8.getData())[30] = 0xC0;

    const Case cases[] = {
        { "empty", {} },
        { "header only", truncated (blockAround (good), 8) },
        { "nine bytes", truncated (blockAround (good), 9) },
        { "truncated text", truncated (blockAround (good), 40) },
        { "no zero byte", truncated (blockAround (good), good.size() + 8) },
        { "wrong magic", wrongMagic },
        { "length zero", blockAround (good, 0) },
        { "length negative", blockAround (good, 0xFFFFFFF0) },
        { "length too long", blockAround (good, (juce::int64) good.size() + 1) },
        { "length too short", blockAround (good, (juce::int64) good.size() - 3) },
        { "zero inside the text", innerZero },
        { "not UTF-8", badUtf8 },
        { "not XML", blockAround ("this is not a state") },
        { "unclosed XML", blockAround ("<PARAMS><PARAM id=\"mix\" value=\"20\"/>") },
        { "mismatched tags", blockAround ("<PARAMS><PARAM id=\"mix\" value=\"20\"></PARAMZ></PARAMS>") },
        { "other root", blockAround (stateText ({ { "mix", "20" } }, "vlmn_version=\"2\"", "STATE")) },
        { "root with a longer name", blockAround (stateText ({ { "mix", "20" } }, "vlmn_version=\"2\"", "PARAMSX")) },
        { "two roots", blockAround (good + good) },
        { "nesting bomb", blockAround (nested) },
        { "nesting too deep", blockAround (deepButClosed) },
        { "entity bomb", blockAround (entityBomb) },
        { "float above range", blockAround (stateText ({ { "mix", "150" } })) },
        { "float below range", blockAround (stateText ({ { "adv_sample_time", "10" } })) },
        { "choice above range", blockAround (stateText ({ { "adv_sync_div", "16" } })) },
        { "two-state above range", blockAround (stateText ({ { "bypass", "2" } })) },
        // Only the migration of version 1's sync length clamps (it maps the
        // old seven lengths); every other value is checked as in version 2.
        { "version 1, float above range", blockAround (stateText ({ { "adv_sync_div", "9" }, { "mix", "150" } }, "")) },
        { "one bad value among good ones", blockAround (stateText ({ { "mix", "20" }, { "freeze", "60" },
                                                                      { "out_trim", "-30" } })) },
    };

    for (const auto& c : cases)
    {
        VellumineProcessor target;
        makeDistinct (target);
        target.setFactoryPresetIndex (3);
        const auto before = snapshot (target);
        const auto valuesBefore = allValues (target);

        const auto result = target.restoreState (c.block.getData(), (int) c.block.getSize());
        EXPECT_TRUE (result.failed()) << c.what;
        EXPECT_FALSE (result.getErrorMessage().isEmpty()) << c.what;
        EXPECT_EQ (snapshot (target), before) << c.what;
        EXPECT_EQ (allValues (target), valuesBefore) << c.what;
        EXPECT_EQ (target.getFactoryPresetIndex(), 3) << c.what;

        target.setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (snapshot (target), before) << c.what;
    }

    // A null pointer with a size is refused too.
    VellumineProcessor target;
    const auto before = snapshot (target);
    target.setStateInformation (nullptr, 100);
    EXPECT_EQ (snapshot (target), before);
}

TEST (PluginState, BytesAfterTheBlocksZeroByteAreTolerated)
{
    VellumineProcessor source;
    makeDistinct (source);
    auto block = savedBlock (source);
    block.append ("\0\0\0\0\0\0\0\0JUCEPrivateData", 23);

    VellumineProcessor target;
    ASSERT_TRUE (restore (target, block).wasOk());
    EXPECT_EQ (allValues (target), allValues (source));
}

// The reader takes what an XML 1.0 parser reads, refuses what it does not,
// and refuses well-formed text beyond what a state holds with an error that
// says which of the two it is.
TEST (PluginState, StateTextIsReadAsXmlReadsIt)
{
    enum Outcome { read, malformed, beyond };
    struct Case
    {
        std::string text;
        Outcome outcome;
    };
    const auto depth = [] (int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "<a>";
        for (int i = 0; i < n; ++i)
            s += "</a>";
        return s;
    };
    const Case cases[] = {
        // Structure.
        { "<PARAMS/>", read },
        { "<?xml version=\"1.0\"?>\r\n<!-- saved --><?app x?><P a='1' b = \"x>y\">text<![CDATA[<raw>]]><Q/></P><!-- end -->\n", read },
        { "\xEF\xBB\xBF<P/>", read },
        { "<P><?pi inside?><?xml-stylesheet href=\"s\"?><?pi?></P>", read },
        { "<P><!----></P>", read },
        { depth (state::maxXmlDepth), read },
        { depth (state::maxXmlDepth + 1), beyond },
        { "", malformed },
        { "<P>", malformed },
        { "<P></Q>", malformed },
        { "<P a=\"1\"b=\"2\"/>", malformed },
        { "<P a=\"x<y\"/>", malformed },
        { "<P a=\"unclosed/>", malformed },
        { "<P a/>", malformed },
        { "< P/>", malformed },
        { "<1P/>", malformed },
        { "<P/><Q/>", malformed },
        { "<P/>trailing", malformed },
        { "<P a=\"1\" b=\"2\" a=\"3\"/>", malformed },
        { "<P a=\"1\" a=\"1\"/>", malformed },
        { "<P><!ENTITY x \"y\"></P>", malformed },
        { "<P><!-- unterminated </P>", malformed },
        { "<P><?pi\"x\"?></P>", malformed },
        { "<P><?pi unclosed</P>", malformed },
        { "<!DOCTYPE P><P/>", beyond },
        { "<P\xC3\xA9/>", beyond },
        { "<P a\xC3\xA9=\"1\"/>", beyond },

        // Comments: no "--" inside, none just before the end.
        { "<P><!-- a -- b --></P>", malformed },
        { "<P><!-- a ---></P>", malformed },
        { "<P/><!-- a - b -->", read },

        // The XML declaration: first, once, in its order, version 1.0, UTF-8.
        { "<?xml version='1.0' encoding='utf-8' standalone='no'?><P/>", read },
        { "<?xml version=\"1.0\" standalone=\"yes\" ?><P/>", read },
        { " <?xml version=\"1.0\"?><P/>", malformed },
        { "<!-- c --><?xml version=\"1.0\"?><P/>", malformed },
        { "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><P/>", malformed },
        { "<P><?xml version=\"1.0\"?></P>", malformed },
        { "<P/><?xml version=\"1.0\"?>", malformed },
        { "<?XML version=\"1.0\"?><P/>", malformed },
        { "<?xml?><P/>", malformed },
        { "<?xml encoding=\"UTF-8\" version=\"1.0\"?><P/>", malformed },
        { "<?xml version=\"1.0\"encoding=\"UTF-8\"?><P/>", malformed },
        { "<?xml version=\"1.0\" standalone=\"maybe\"?><P/>", malformed },
        { "<?xml version=\"1.0\" encoding=\"8bit\"?><P/>", malformed },
        { "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><P/>", beyond },
        { "<?xml version=\"1.0\" encoding=\"UTF-16\"?><P/>", beyond },
        { "<?xml version=\"1.1\"?><P/>", beyond },

        // References: the five entities spelt exactly, characters XML
        // allows, and the framework's decimal control characters.
        { "<P a=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x41;&#x10FFFF;&#0065;&#1;&#31;&#9;\">&#x7F;&amp;&#xFFFD;</P>", read },
        { "<P>a ]] > b ]]</P>", read },
        { "<P a=\"&#X41;\"/>", malformed },
        { "<P a=\"&#xFFFE;\"/>", malformed },
        { "<P a=\"&#65535;\"/>", malformed },
        { "<P a=\"&#x1;\"/>", malformed },
        { "<P a=\"&#0;\"/>", malformed },
        { "<P a=\"&AMP;\"/>", malformed },
        { "<P a=\"&Lt;\"/>", malformed },
        { "<P a=\"&foo;\"/>", malformed },
        { "<P a=\"&;\"/>", malformed },
        { "<P a=\"&#;\"/>", malformed },
        { "<P a=\"&#x;\"/>", malformed },
        { "<P a=\"&#12a;\"/>", malformed },
        { "<P a=\"&amp\"/>", malformed },
        { "<P>a & b</P>", malformed },
        { "<P>&#55296;</P>", malformed },
        { "<P>&#1114112;</P>", malformed },
        { "<P>&Amp;</P>", malformed },
        { "<P>a ]]> b</P>", malformed },

        // Characters XML does not allow, raw.
        { "<P>\x01</P>", malformed },
        { "<P a=\"\x1F\"/>", malformed },
        { "<P>\xEF\xBF\xBE</P>", malformed },
        { "<P>\xEF\xBF\xBF</P>", malformed },
        { std::string ("<P>\0</P>", 8), malformed },
        { "<P>\xC0\xAF</P>", beyond },
        { "<P>\xED\xA0\x80</P>", beyond },
        { "<P>\xF4\x90\x80\x80</P>", beyond },
        { "<P>\xE0 </P>", beyond },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        const auto tree = state::stateTreeOfText (c.text, error);
        EXPECT_EQ (tree.isValid(), c.outcome == read) << c.text << ": " << error;
        if (c.outcome == malformed)
            EXPECT_TRUE (error.startsWith (state::malformedStateError)) << c.text << ": " << error;
        if (c.outcome == beyond)
            EXPECT_TRUE (error.startsWith (state::beyondStateError)) << c.text << ": " << error;
    }
}

// Attribute values read as XML reads them: a raw tab, line feed or carriage
// return is a space (a line end of two characters one space), references
// give the characters they name. A state property of the root holding a
// decimal reference to no character, as older builds wrote for a folder
// named by bytes that are not UTF-8, is left out and the rest of the state
// read; anywhere else such a reference refuses the state.
TEST (PluginState, AttributeValuesReadAsXmlReadsThem)
{
    struct Case
    {
        std::string written;
        const char* read;  // nullptr: the property is left out
    };
    const Case cases[] = {
        { "a\tb", "a b" },
        { "a\nb", "a b" },
        { "a\rb", "a b" },
        { "a\r\nb", "a b" },
        { "a\n\rb", "a  b" },
        { "a\r\r\nb", "a  b" },
        { "a&#9;b&#10;c&#13;d&#13;&#10;e", "a\tb\nc\rd\r\ne" },
        { "&#x41;&#65;&#0000065;&#x00e9;", "AAA\xC3\xA9" },
        { "&#1;&#31;&#127;", "\x01\x1F\x7F" },
        { "&#x10FFFF;&#xFFFD;", "\xF4\x8F\xBF\xBF\xEF\xBF\xBD" },
        { "&amp;&lt;&gt;&quot;&apos;>", "&<>\"'>" },
        { "/tmp/x&#55296;", nullptr },
        { "/tmp/&#57343;x", nullptr },
        { "&#0;", nullptr },
        { "&#65534;", nullptr },
        { "&#65535;", nullptr },
        { "&#1114112;", nullptr },
        { "&#99999999999999999999;", nullptr },
        { "ok&#9;&#55296;", nullptr },
    };

    for (const auto& c : cases)
    {
        for (const auto* property : { "vaultExportDir", "vaultOpen" })
        {
            const auto text = std::string ("<PARAMS advOpen=\"1\" ") + property + "=\"" + c.written + "\"><PARAM id=\"freeze\" value=\"81\"/></PARAMS>";
            juce::String error;
            const auto tree = state::stateTreeOfText (text, error);
            ASSERT_TRUE (tree.isValid()) << c.written << ": " << error;
            EXPECT_EQ (tree.getProperty ("advOpen").toString(), "1") << c.written;
            EXPECT_EQ (tree.getChild (0).getProperty ("value").toString(), "81") << c.written;
            if (c.read == nullptr)
                EXPECT_FALSE (tree.hasProperty (property)) << c.written;
            else
                EXPECT_EQ (tree.getProperty (property).toString().toStdString(), std::string (c.read)) << c.written;
        }

        // Anywhere else a reference to no character refuses the state.
        if (c.read != nullptr)
            continue;
        for (const auto& elsewhere : { "<PARAMS note=\"" + c.written + "\"/>",
                                       "<PARAMS><PARAM id=\"freeze\" value=\"" + c.written + "\"/></PARAMS>",
                                       "<PARAMS><PARAM id=\"" + c.written + "\" value=\"1\"/></PARAMS>",
                                       "<PARAMS><X><Y vaultExportDir=\"" + c.written + "\"/></X></PARAMS>",
                                       "<PARAMS>" + c.written + "</PARAMS>" })
        {
            juce::String error;
            EXPECT_FALSE (state::stateTreeOfText (elsewhere, error).isValid()) << elsewhere;
        }
    }

    // A hexadecimal reference to no character was never written: refused.
    juce::String error;
    EXPECT_FALSE (state::stateTreeOfText ("<PARAMS vaultExportDir=\"/tmp/&#xD800;\"/>", error).isValid());
}

TEST (PluginState, InstallingATreeDirectly)
{
    VellumineProcessor target;
    makeDistinct (target);
    const auto before = snapshot (target);

    EXPECT_TRUE (target.installStateTree (juce::ValueTree ("STATE")).failed());
    EXPECT_TRUE (target.installStateTree (juce::ValueTree()).failed());
    EXPECT_EQ (snapshot (target), before);

    // Numbers stored as numbers (not text) count as well; a NaN double is dropped.
    juce::ValueTree tree ("Params");
    const std::pair<const char*, juce::var> values[] = {
        { "mix", juce::var (30) }, { "freeze", juce::var (std::nan ("")) }, { "bypass", juce::var (true) }
    };
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    const auto source = tree.toXmlString();

    // A tree naming one parameter twice is refused, whatever the children's types.
    auto twice = tree.createCopy();
    juce::ValueTree again ("OTHER");
    again.setProperty ("id", "mix", nullptr);
    twice.appendChild (again, nullptr);
    EXPECT_TRUE (target.installStateTree (twice).failed());
    EXPECT_EQ (snapshot (target), before);

    ASSERT_TRUE (target.installStateTree (tree).wasOk());
    EXPECT_EQ (tree.toXmlString(), source);  // the caller's tree is left alone
    EXPECT_EQ (valueOf (target, Param::mix), 30.0f);
    EXPECT_EQ (valueOf (target, Param::freeze), 50.0f);
    EXPECT_EQ (valueOf (target, Param::bypass), 1.0f);
    EXPECT_EQ (valueOf (target, Param::advSyncDiv), 13.0f);  // migrated "missing" and default agree
    EXPECT_EQ (target.parameters.state.getType().toString(), "PARAMS");
}

// A bounded, deterministic mutation loop over valid blocks: whatever the bytes,
// a restore either installs a complete, valid state or leaves the old one.
TEST (PluginState, MutatedBlocksRestoreAValidStateOrNothing)
{
    std::vector<juce::MemoryBlock> seeds;
    {
        VellumineProcessor p;
        seeds.push_back (savedBlock (p));
        makeDistinct (p);
        p.parameters.state.setProperty ("vaultExportDir", "/tmp/exports", nullptr);
        seeds.push_back (savedBlock (p));
        seeds.push_back (blockAround ("<PARAMS guiScale2=\"2\"><PARAM id=\"adv_sync_div\" value=\"5\"/>"
                                      "<PARAM id=\"mix\" value=\"55.5\"/></PARAMS>"));
    }

    VellumineProcessor target;
    makeDistinct (target);
    const auto oldState = target.parameters.copyState();
    auto before = snapshot (target);

    juce::Random random (20261214);
    int installed = 0, refused = 0;
    const char interesting[] = { '<', '>', '/', '"', '=', '0', '9', '.', 'e', '-', ' ', 0, '\xff', '&' };

    for (int iteration = 0; iteration < 10000; ++iteration)
    {
        auto block = seeds[(size_t) random.nextInt ((int) seeds.size())];
        const auto mutations = 1 + random.nextInt (3);

        for (int m = 0; m < mutations; ++m)
        {
            auto* bytes = static_cast<char*> (block.getData());
            const auto size = (int) block.getSize();
            if (size == 0)
                break;

            switch (random.nextInt (6))
            {
                case 0:  // bit flips
                    for (int k = 1 + random.nextInt (4); --k >= 0;)
                        bytes[random.nextInt (size)] ^= (char) (1 << random.nextInt (8));
                    break;
                case 1:  // truncation
                    block.setSize ((size_t) random.nextInt (size));
                    break;
                case 2:  // splice from another seed, overwriting
                {
                    const auto& other = seeds[(size_t) random.nextInt ((int) seeds.size())];
                    const auto from = random.nextInt ((int) other.getSize());
                    const auto length = juce::jmin (1 + random.nextInt (40), (int) other.getSize() - from);
                    const auto at = random.nextInt (size);
                    block.removeSection ((size_t) at, (size_t) juce::jmin (length, size - at));
                    block.insert (static_cast<const char*> (other.getData()) + from, (size_t) length, (size_t) at);
                    break;
                }
                case 3:  // duplicate a section in place
                {
                    const auto from = random.nextInt (size);
                    const auto length = juce::jmin (1 + random.nextInt (60), size - from);
                    juce::MemoryBlock piece (bytes + from, (size_t) length);
                    block.insert (piece.getData(), piece.getSize(), (size_t) from);
                    break;
                }
                case 4:  // an interesting byte in the text
                    bytes[(8 + random.nextInt (juce::jmax (1, size - 8))) % size]
                        = interesting[random.nextInt ((int) sizeof (interesting))];
                    break;
                default:  // the length field, near its right value
                    if (size >= 8)
                    {
                        const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4) + random.nextInt (9) - 4;
                        const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) length);
                        std::memcpy (bytes + 4, &le, 4);
                    }
                    break;
            }
        }

        // Half the time the header is made to fit again, so the mutation
        // reaches the text, the XML and the values instead of the length check.
        if (random.nextBool() && block.getSize() >= 10)
        {
            auto* bytes = static_cast<char*> (block.getData());
            const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - 9));
            std::memcpy (bytes + 4, &le, 4);
            bytes[block.getSize() - 1] = 0;
        }

        const auto result = restore (target, block);

        if (result.failed())
        {
            ++refused;
            ASSERT_EQ (snapshot (target), before) << "iteration " << iteration;
            continue;
        }

        ++installed;
        const auto& tree = target.parameters.state;
        ASSERT_EQ (tree.getType().toString(), "PARAMS") << iteration;
        ASSERT_GE ((double) tree.getProperty ("vlmn_version"), 2.0) << iteration;
        if (tree.hasProperty ("guiScale2"))
        {
            ASSERT_TRUE (state::finiteNumberOf (tree.getProperty ("guiScale2"))) << iteration;
        }
        for (const auto& spec : parameterTable)
        {
            const auto& range = parameterOf (target, spec.param).getNormalisableRange();
            const auto value = valueOf (target, spec.param);
            ASSERT_TRUE (std::isfinite (value)) << iteration;
            ASSERT_GE (value, range.start) << iteration;
            ASSERT_LE (value, range.end) << iteration;

            int children = 0;
            for (const auto& child : tree)
                children += child.getProperty ("id").toString() == parameterId (spec.param) ? 1 : 0;
            ASSERT_EQ (children, 1) << iteration;
        }

        ASSERT_TRUE (target.installStateTree (oldState).wasOk());
        before = snapshot (target);
    }

    // Both outcomes were exercised.
    EXPECT_GT (installed, 100);
    EXPECT_GT (refused, 100);
}
