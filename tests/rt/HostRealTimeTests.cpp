// The audio thread as a host sees it: the built Vellumine.vst3 is loaded
// through the framework's VST3 hosting and rendered on a dedicated audio
// thread, so the framework's VST3 wrapper around our processor is watched
// too. Every allocation, free and mutex lock on that thread inside
// processBlock is counted (RtWatch.cpp) and attributed by its call stack:
//
// - ours: a function of our own code (namespace vlmn) is on the stack;
// - the framework's known copy: the VST3 wrapper copies a channel map per
//   input bus and block (JUCE 7.0.5, juce_VST3Common.h, setUpInputChannels:
//   `const auto mapping = map[busIndex];`), an 8-byte allocation and its
//   free, inlined into JuceVST3Component::processAudio; we cannot change
//   Debian's framework (see the README's limits);
// - the framework's other events inside the module (its callback lock);
// - the host's: nothing of the module on the stack (this test's host side).
//
// Ours must be zero; the framework's may not grow beyond its known copy.

#include "RtWatch.h"

#include "host/HostedPlugin.h"
#include "support/MessageThread.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vlmn;

namespace
{
constexpr double rate = 48000.0;
constexpr int announced = 512;

// The module's own symbol table (its functions are hidden from the dynamic
// one), read once with nm, to name the module's frames.
class ModuleSymbols
{
public:
    explicit ModuleSymbols (const juce::File& library)
    {
        const auto command = "nm -C -S --defined-only '" + library.getFullPathName().toStdString() + "'";
        std::unique_ptr<FILE, int (*) (FILE*)> pipe (popen (command.c_str(), "r"), pclose);
        if (pipe == nullptr)
            return;
        char line[8192];
        while (std::fgets (line, sizeof (line), pipe.get()) != nullptr)
        {
            unsigned long long start = 0, size = 0;
            char type = 0;
            int consumed = 0;
            if (std::sscanf (line, "%llx %llx %c %n", &start, &size, &type, &consumed) != 3 || (type != 't' && type != 'T'))
                continue;
            std::string name (line + consumed);
            while (! name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.pop_back();
            symbols[(std::uintptr_t) start] = { (std::uintptr_t) size, name };
        }
    }

    bool isEmpty() const { return symbols.empty(); }

    std::string nameAt (std::uintptr_t offset) const
    {
        auto it = symbols.upper_bound (offset);
        if (it == symbols.begin())
            return {};
        --it;
        return offset < it->first + it->second.size ? it->second.name : std::string {};
    }

private:
    struct Symbol { std::uintptr_t size; std::string name; };
    std::map<std::uintptr_t, Symbol> symbols;
};

enum class Owner { ours, frameworkCopy, framework, host };

struct Attribution
{
    Owner owner;
    std::string stack;  // the module's frames, innermost first
};

Attribution attribute (const rtwatch::Event& event, const ModuleSymbols& module)
{
    bool inModule = false, ourFrame = false, inProcessAudio = false;
    std::ostringstream stack;
    for (int i = 0; i < event.depth; ++i)
    {
        // A return address points just past its call.
        const auto address = (std::uintptr_t) event.frames[i] - 1;
        Dl_info info {};
        if (dladdr ((void*) address, &info) == 0 || info.dli_fname == nullptr)
            continue;
        if (! juce::String (info.dli_fname).endsWith ("/Vellumine.so"))
            continue;
        inModule = true;
        const auto name = module.nameAt (address - (std::uintptr_t) info.dli_fbase);
        ourFrame = ourFrame || name.find ("vlmn::") != std::string::npos;
        inProcessAudio = inProcessAudio || name.find ("JuceVST3Component::processAudio") != std::string::npos;
        stack << "\n      " << (name.empty() ? "?" : name);
    }

    if (ourFrame)
        return { Owner::ours, stack.str() };
    if (! inModule)
        return { Owner::host, {} };
    const bool knownCopy = inProcessAudio && event.kind != rtwatch::Kind::mutexLock && (event.size == 8 || event.size == 0);
    return { knownCopy ? Owner::frameworkCopy : Owner::framework, stack.str() };
}

const char* kindName (rtwatch::Kind kind)
{
    switch (kind)
    {
        case rtwatch::Kind::allocation: return "allocation";
        case rtwatch::Kind::free:       return "free";
        case rtwatch::Kind::mutexLock:  return "mutex lock";
    }
    return "?";
}

struct Tally
{
    int ours = 0, frameworkCopies = 0, frameworkLocks = 0, frameworkOther = 0, host = 0;
    std::string report;
};

class HostRealTime : public testing::Test
{
protected:
    void SetUp() override
    {
        rtwatch::prepareStackRecording();
        instance = test::loadBuiltModule (rate, announced);
        ASSERT_NE (instance, nullptr);
        instance->setPlayHead (&playHead);
        playHead.position = hostAt (120.0, 0.0, true);
        instance->prepareToPlay (rate, announced);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < storage.getNumSamples(); ++i)
                storage.setSample (ch, i, 0.5f * std::sin (0.021f * (float) i + (float) ch));
    }

    void TearDown() override
    {
        if (instance != nullptr)
        {
            instance->releaseResources();
            instance->setPlayHead (nullptr);
        }
    }

    static juce::AudioPlayHead::PositionInfo hostAt (double bpm, double ppq, bool playing)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setTimeInSamples ((juce::int64) (ppq * 60.0 / bpm * rate));
        info.setIsPlaying (playing);
        return info;
    }

    // Renders `blocks` blocks of `length` samples on a dedicated audio thread.
    // `beforeBlock` runs on that thread ahead of each block, unwatched: it is
    // the host's own work (its parameter queue, its transport). `meanwhile`
    // runs on this thread while the audio thread renders.
    Tally render (const std::string& step, int length, int blocks,
                  const std::function<void (int)>& beforeBlock = {},
                  const std::function<void()>& meanwhile = {})
    {
        rtwatch::reset();
        rtwatch::recordStacks = true;
        std::atomic<bool> finished { false };

        std::thread audio ([&]
        {
            float* channels[2] = { storage.getWritePointer (0), storage.getWritePointer (1) };
            juce::AudioBuffer<float> block (channels, 2, length);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
            {
                if (beforeBlock)
                    beforeBlock (b);
                rtwatch::watching = true;
                instance->processBlock (block, midi);
                rtwatch::watching = false;
            }
            finished = true;
        });

        if (meanwhile)
            while (! finished.load())
                meanwhile();
        audio.join();
        rtwatch::recordStacks = false;

        Tally tally;
        std::map<std::string, int> lockSites;
        const int recorded = std::min (rtwatch::eventCount.load(), rtwatch::maxEvents);
        for (int i = 0; i < recorded; ++i)
        {
            const auto& event = rtwatch::events[i];
            const auto who = attribute (event, symbols);
            switch (who.owner)
            {
                case Owner::ours:          ++tally.ours; break;
                case Owner::frameworkCopy: ++tally.frameworkCopies; break;
                case Owner::host:          ++tally.host; break;
                case Owner::framework:
                    ++(event.kind == rtwatch::Kind::mutexLock ? tally.frameworkLocks : tally.frameworkOther);
                    if (event.kind == rtwatch::Kind::mutexLock)
                        ++lockSites[who.stack.substr (0, who.stack.find ('\n', 1))];
                    break;
            }
            if ((who.owner == Owner::ours || who.owner == Owner::framework) && tally.report.size() < 6000
                && ! (who.owner == Owner::framework && event.kind == rtwatch::Kind::mutexLock))
                tally.report += std::string ("\n  ") + (who.owner == Owner::ours ? "ours" : "framework") + ": "
                                + kindName (event.kind) + " of " + std::to_string (event.size) + " bytes at" + who.stack;
        }

        // The framework's own locks (its callback lock around every block, its
        // parameters' listener lock per change) are the framework's; listed.
        std::printf ("%-40s framework: %d copies, %d locks", step.c_str(), tally.frameworkCopies, tally.frameworkLocks);
        for (const auto& [site, count] : lockSites)
            std::printf ("\n    %d locks at%s", count, site.c_str());
        std::printf ("\n");

        EXPECT_LE (rtwatch::eventCount.load(), rtwatch::maxEvents) << "\"" << step << "\": more events than the watch keeps stacks for";
        EXPECT_EQ (tally.ours, 0) << "our code allocated, freed or locked on the audio thread during \"" << step << "\":" << tally.report;
        EXPECT_EQ (tally.frameworkOther, 0) << "the framework's wrapper did more than its known copy during \"" << step << "\":" << tally.report;
        return tally;
    }

    void setHost (const juce::String& name, float normalised)
    {
        auto* parameter = test::findHostParameter (*instance, name);
        ASSERT_NE (parameter, nullptr) << name;
        parameter->setValue (normalised);
    }

    ModuleSymbols symbols { test::builtModule().getChildFile ("Contents/x86_64-linux/Vellumine.so") };
    std::unique_ptr<juce::AudioPluginInstance> instance;
    test::StubPlayHead playHead;
    juce::AudioBuffer<float> storage { 2, 4096 };
};
} // namespace

TEST_F (HostRealTime, NothingOfOursAllocatesFreesOrLocksThroughTheWrapper)
{
    ASSERT_FALSE (symbols.isEmpty()) << "the module's symbol table could not be read with nm";

    const auto copies = render ("announced blocks", announced, 32).frameworkCopies;
    // The known copy shows that the watch sees inside the module. Should it
    // vanish, the framework changed: the README's limits say otherwise.
    EXPECT_GT (copies, 0) << "the watch did not see the framework's known per-block copy";

    render ("smaller blocks", 64, 32);
    render ("single samples", 1, 64);
    render ("odd blocks", 100, 16);

    double ppq = 0.0;
    const auto transport = [&] (bool playing)
    {
        return [&, playing] (int)
        {
            ppq += announced / rate * 2.0;
            playHead.position = hostAt (120.0, ppq, playing);
        };
    };
    render ("transport stopped", announced, 16, transport (false));
    render ("transport started", announced, 16, transport (true));
    playHead.position = {};
    render ("no position from the host", announced, 8);
    playHead.position = hostAt (120.0, ppq, true);

    // Automation through the host's parameter queue, every block and every
    // sample of a single-sample run.
    const auto automate = [&] (int b)
    {
        const float swing = 0.5f + 0.5f * std::sin (0.3f * (float) b);
        for (const char* name : { "Speed", "Texture", "Drift", "Mix", "Macro Damage", "Macro Motion", "Output Trim" })
            setHost (name, swing);
    };
    render ("automation", announced, 32, automate);
    render ("automation at single samples", 1, 64, automate);

    setHost ("Arm Capture", 1.0f);
    render ("capturing a layer", announced, 200);
    setHost ("Freeze Mode", 0.75f);
    setHost ("Engine", 1.0f);
    render ("held layer, other mode, other engine", announced, 16);
    setHost ("Engine", 0.0f);

    render ("bypass toggled", announced, 32, [&] (int b) { setHost ("Bypass", b % 8 < 4 ? 1.0f : 0.0f); });
    setHost ("Bypass", 0.0f);

    // The message thread meanwhile: a user moving parameters in the editor
    // and the host restoring a saved state.
    juce::MemoryBlock saved;
    test::onMessageThread ([&] { instance->getStateInformation (saved); });
    juce::Random random (7);
    render ("parameters from the message thread", announced, 64, {}, [&]
    {
        test::onMessageThread ([&]
        {
            if (auto* p = test::findHostParameter (*instance, "Chase"))
                p->setValueNotifyingHost (random.nextFloat());
        });
    });
    render ("state restored meanwhile", announced, 64, {}, [&]
    {
        test::onMessageThread ([&] { instance->setStateInformation (saved.getData(), (int) saved.getSize()); });
    });
}

// The watch itself: an allocation and a lock on the watched thread are seen
// with their stacks, and the host's own work is told apart from the module's.
TEST_F (HostRealTime, TheWatchSeesAndAttributesEvents)
{
    rtwatch::reset();
    rtwatch::recordStacks = true;
    rtwatch::watching = true;
    // Called as functions, not as new-expressions, which may be elided.
    void* allocated = ::operator new (24);
    ::operator delete (allocated);
    juce::CriticalSection lock;
    {
        const juce::ScopedLock held (lock);
    }
    rtwatch::watching = false;
    rtwatch::recordStacks = false;

    EXPECT_EQ (rtwatch::allocations.load(), 1);
    EXPECT_EQ (rtwatch::frees.load(), 1);
    EXPECT_GE (rtwatch::mutexLocks.load(), 1);
    ASSERT_GE (rtwatch::eventCount.load(), 3);
    for (int i = 0; i < rtwatch::eventCount.load(); ++i)
    {
        EXPECT_GT (rtwatch::events[i].depth, 2);
        EXPECT_EQ (attribute (rtwatch::events[i], symbols).owner, Owner::host);
    }
}
