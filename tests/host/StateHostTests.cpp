// Saving and reopening a project, as a host does it through the VST3 interface.
// The framework's hosting wraps the plug-in's component state in an XML
// document of its own ("VST3PluginState", with the component's bytes in
// base64 under "IComponent"); the plug-in's state block is at the start of
// those bytes, followed by the VST3 wrapper's private trailer.

#include "HostedPlugin.h"
#include "support/TestSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace vlmn;
using namespace vlmn::test;

namespace
{
std::vector<float> hostValues (juce::AudioPluginInstance& instance)
{
    std::vector<float> values;
    for (auto* p : instance.getParameters())
        values.push_back (p->getValue());
    return values;
}

void setHost (juce::AudioPluginInstance& instance, const char* name, float normalised)
{
    auto* p = test::findHostParameter (instance, name);
    ASSERT_NE (p, nullptr) << name;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

void expectAtDefaultsExcept (juce::AudioPluginInstance& instance, const juce::StringArray& except)
{
    for (auto* p : instance.getParameters())
        if (! except.contains (p->getName (256)))
            EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6) << p->getName (256);
}
} // namespace

TEST (StateHost, SavedProjectReopensWithTheSameValues)
{
    auto original = test::loadBuiltModule();
    ASSERT_NE (original, nullptr);

    setHost (*original, "Freeze", 0.8f);
    setHost (*original, "Mix", 0.25f);
    setHost (*original, "Sync Length", 8.0f / 15.0f);
    setHost (*original, "Bypass", 1.0f);
    setHost (*original, "Engine", 1.0f);
    setHost (*original, "Sample Time", 0.7f);
    const auto expected = hostValues (*original);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    // The plug-in's own block at the start of the component chunk.
    const auto chunk = componentChunkOf (saved);
    ASSERT_GT (chunk.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
    EXPECT_EQ (bytes[0], 0x56);
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto blockSize = length + 9;  // the length field is the block's size minus 9
    const auto trailerSize = 8 + 8 + std::strlen (wrapperMagic);
    ASSERT_EQ (chunk.getSize(), blockSize + trailerSize);
    EXPECT_EQ (bytes[blockSize - 1], 0);
    EXPECT_EQ (std::memcmp (bytes + chunk.getSize() - std::strlen (wrapperMagic), wrapperMagic,
                            std::strlen (wrapperMagic)), 0);

    const auto xml = juce::parseXML (juce::String::fromUTF8 ((const char*) bytes + 8, (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("vlmn_version"), "2");
    EXPECT_EQ (xml->getNumChildElements(), 41);
    int paramChildren = 0;
    for (const auto* child : xml->getChildIterator())
        paramChildren += child->hasTagName ("PARAM") ? 1 : 0;
    EXPECT_EQ (paramChildren, 41);

    // Reopened in a fresh instance: the same values, everything else at defaults.
    auto reopened = test::loadBuiltModule();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());

    // The host kept what it wrote; the plug-in holds that value snapped to the
    // parameter's step, and that is what comes back: equal within half a step,
    // and equal as the text a host shows.
    const auto values = hostValues (*reopened);
    ASSERT_EQ (values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
    {
        auto* before = original->getParameters()[(int) i];
        auto* after = reopened->getParameters()[(int) i];
        EXPECT_NEAR (values[i], expected[i], 1.0e-4) << after->getName (256);
        EXPECT_EQ (after->getCurrentValueAsText(), before->getCurrentValueAsText()) << after->getName (256);
    }

    expectAtDefaultsExcept (*reopened, { "Freeze", "Mix", "Sync Length", "Bypass", "Engine", "Sample Time" });
    EXPECT_EQ (test::findHostParameter (*reopened, "Sync Length")->getCurrentValueAsText(), "1/4");
    EXPECT_EQ (test::findHostParameter (*reopened, "Engine")->getCurrentValueAsText(), "Stakeout");
}

TEST (StateHost, StateOfTheFirstVersionMigrates)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    setHost (*instance, "Chase", 0.9f);  // not in the old state: back to its default
    const auto old = test::blockAround ("<PARAMS><PARAM id=\"adv_sync_div\" value=\"3\"/>"
                                        "<PARAM id=\"mix\" value=\"20\"/></PARAMS>");
    const auto state = hostStateWithBlock (hostState, old);
    instance->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (test::findHostParameter (*instance, "Sync Length")->getCurrentValueAsText(), "1/2");
    EXPECT_NEAR (test::findHostParameter (*instance, "Mix")->getValue(), 0.2f, 1.0e-6);
    expectAtDefaultsExcept (*instance, { "Sync Length", "Mix" });
}

TEST (StateHost, DamagedStatesChangeNothing)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    setHost (*instance, "Freeze", 0.1f);
    setHost (*instance, "Vault Fixed Length", 1.0f);
    setHost (*instance, "Safe Random", 0.0f);
    const auto before = hostValues (*instance);

    std::string bomb = "<PARAMS>";
    for (int i = 0; i < 100000; ++i)
        bomb += "<PARAM>";

    auto wrongLength = test::blockAround ("<PARAMS><PARAM id=\"mix\" value=\"20\"/></PARAMS>");
    static_cast<char*> (wrongLength.getData())[4] += 7;

    const std::pair<const char*, juce::MemoryBlock> damaged[] = {
        { "value out of range", test::blockAround ("<PARAMS><PARAM id=\"mix\" value=\"20\"/>"
                                                   "<PARAM id=\"freeze\" value=\"101\"/></PARAMS>") },
        { "other root", test::blockAround ("<STATE><PARAM id=\"mix\" value=\"20\"/></STATE>") },
        { "nesting bomb", test::blockAround (bomb) },
        { "wrong length", wrongLength },
        { "not XML", test::blockAround ("mix=20") },
        { "too short", juce::MemoryBlock ("VC2!", 4) },
    };

    for (const auto& [what, block] : damaged)
    {
        const auto state = hostStateWithBlock (hostState, block);
        instance->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (hostValues (*instance), before) << what;
    }
}

// Hosts compare state chunks to tell whether a project changed, and the next
// save must fit in what a restore reads: a project saved and reopened saves
// the same chunk again, and one reopened from a state stuffed with what the
// format does not have saves back as small as a fresh one.
TEST (StateHost, ReopenedProjectsSaveTheSameChunkAndNothingSmuggled)
{
    auto original = test::loadBuiltModule();
    ASSERT_NE (original, nullptr);
    setHost (*original, "Mix", 0.3f);
    setHost (*original, "Sync Length", 4.0f / 15.0f);
    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    auto reopened = test::loadBuiltModule();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    reopened->getStateInformation (again);
    EXPECT_EQ (componentChunkOf (again), componentChunkOf (saved));

    // 300 KB of quotes and line ends in an attribute the format does not
    // have: written back escaped, it once grew past the 1 MiB limit.
    std::string junk;
    while (junk.size() < 300000)
        junk += "\"\n>";
    const auto stuffed = test::blockAround ("<PARAMS vlmn_version=\"2\" note='" + junk + "'>"
                                            "<PARAM id=\"mix\" value=\"20\"/><LATER id=\"x\" value=\"1\"/></PARAMS>");
    const auto state = hostStateWithBlock (saved, stuffed);
    reopened->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (test::findHostParameter (*reopened, "Mix")->getValue(), 0.2f, 1.0e-6);

    juce::MemoryBlock afterJunk;
    reopened->getStateInformation (afterJunk);
    EXPECT_LT (componentChunkOf (afterJunk).getSize(), componentChunkOf (saved).getSize() + 64);
    const auto text = componentTextOf (afterJunk);
    EXPECT_TRUE (text.contains ("<PARAMS")) << text;
    EXPECT_FALSE (text.contains ("note")) << text;
    EXPECT_FALSE (text.contains ("LATER")) << text;
}

// A project an older build saved after SET FOLDER took a folder named by
// bytes that are not UTF-8: its export folder holds a reference to no
// character. The project reopens with its values and the vault drawer as
// saved; only the export folder is dropped, and the next save leaves it out.
TEST (StateHost, AProjectWithAnUnreadableExportFolderReopensWithItsValues)
{
    auto instance = test::loadBuiltModule();
    ASSERT_NE (instance, nullptr);
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    const auto saved = test::blockAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PARAMS vaultOpen=\"1\" "
                                          "vaultExportDir=\"/home/user/x&#55296;\" vlmn_version=\"2\">"
                                          "<PARAM id=\"freeze\" value=\"81.0\"/></PARAMS>");
    const auto state = hostStateWithBlock (hostState, saved);
    instance->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_NEAR (test::findHostParameter (*instance, "Freeze")->getValue(), 0.81f, 1.0e-6);

    juce::MemoryBlock again;
    instance->getStateInformation (again);
    const auto chunk = componentTextOf (again);
    EXPECT_TRUE (chunk.contains ("vaultOpen=\"1\"")) << chunk;
    EXPECT_FALSE (chunk.contains ("vaultExportDir")) << chunk;
}

// The point of it all: a reopened project renders exactly what the saved one
// did, and differently from a fresh instance.
TEST (StateHost, ReopenedProjectSoundsTheSame)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    const auto render = [] (juce::AudioPluginInstance& instance) {
        // The same history for every instance: prepared, one silent block
        // (which delivers pending parameter changes), prepared afresh.
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> buffer (2, blockSize);
        instance.prepareToPlay (rate, blockSize);
        buffer.clear();
        instance.processBlock (buffer, midi);
        instance.releaseResources();
        instance.prepareToPlay (rate, blockSize);

        std::vector<float> out;
        for (int block = 0; block < 120; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto n = block * blockSize + i;
                    const auto burst = (n / 6000) % 2 == 0 ? 0.6f : 0.05f;
                    buffer.setSample (ch, i, burst * std::sin (0.021f * (float) n + 0.7f * (float) ch));
                }
            instance.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + blockSize);
        }
        instance.releaseResources();
        return out;
    };

    auto original = test::loadBuiltModule (rate, blockSize);
    ASSERT_NE (original, nullptr);
    setHost (*original, "Freeze", 0.75f);
    setHost (*original, "Mix", 0.8f);
    setHost (*original, "Texture", 0.4f);
    setHost (*original, "Drift", 0.3f);
    setHost (*original, "Speed", 0.35f);
    setHost (*original, "Macro Dust", 0.5f);
    setHost (*original, "Sample Time", 0.2f);
    const auto originalSound = render (*original);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    auto reopened = test::loadBuiltModule (rate, blockSize);
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (saved.getData(), (int) saved.getSize());
    const auto reopenedSound = render (*reopened);

    auto fresh = test::loadBuiltModule (rate, blockSize);
    ASSERT_NE (fresh, nullptr);
    const auto freshSound = render (*fresh);

    ASSERT_EQ (reopenedSound.size(), originalSound.size());
    size_t differing = 0;
    for (size_t i = 0; i < originalSound.size(); ++i)
        differing += reopenedSound[i] != originalSound[i] ? 1 : 0;
    EXPECT_EQ (differing, 0u);

    size_t differingFromFresh = 0;
    for (size_t i = 0; i < originalSound.size(); ++i)
        differingFromFresh += std::abs (freshSound[i] - originalSound[i]) > 1.0e-4f ? 1 : 0;
    EXPECT_GT (differingFromFresh, originalSound.size() / 4);
}
